/*
 * Keeps one current script in g_Script and a bounded stack of its callers. Loading reads a file
 * into a separate LoadedScript, trying a loose file before the two archives, rotates the body
 * bytes back and then hands the buffer to g_Script. A call stores the caller's name, read offset
 * and scene number but not its body, so a return reads the caller's file again and puts the read
 * pointer back. The old body is freed before the new file is read, so pointers into it do not
 * outlive a load.
 */
#include "script/loader.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/standins.h"
#include "data/arc.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/kes_format.h"
#include "script/commands_motion.h"
#include "script/timers.h"
#include "script/machine.h"
#include "text/message_state.h"

LoadedScript g_Script;
ScriptCallStack g_ScriptCallStack;
u32 g_LogoScriptRunning;
const char* const SCRIPT_SKIPPABLE_NAMES[] = {"brand", nullptr};

namespace {

// A file shorter than its trailer holds no script at all.
constexpr u32 kMinScriptFile = KES_TRAILER_SIZE;

void CopyName(char (&dst)[SCRIPT_MAX_NAME], const char* src) {
  // The destination is zeroed first, so the name ends in a zero even when cut to 19 bytes, and
  // saved frames hold no stale bytes after it. src must not overlap dst.
  std::memset(dst, 0, sizeof dst);
  std::memcpy(dst, src, strnlen(src, SCRIPT_MAX_NAME - 1));
}

}  // namespace

bool Scr_IsValidScriptName(const char* name) {
  if (!name) return false;
  size_t n = strnlen(name, SCRIPT_MAX_NAME);
  if (n == 0 || n >= SCRIPT_MAX_NAME) return false;
  for (size_t i = 0; i < n; ++i) {
    u8 c = (u8)name[i];
    if (Plat_IsSjisLead(c) && i + 1 < n) {
      ++i;  // a trail byte may be 0x5C and is not a separator
      continue;
    }
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return std::strstr(name, "..") == nullptr;
}

void Scr_UnloadScript() {
  std::free(g_Script.body);
  g_Script.body = nullptr;
  g_Script.readPtr = nullptr;
  g_Script.bodySize = 0;
}

int Scr_ReadScriptFile(const char* name, LoadedScript* out) {
  *out = {};
  if (!Scr_IsValidScriptName(name)) return 0;
  char nameCopy[SCRIPT_MAX_NAME];
  CopyName(nameCopy, name);

  char fileName[SCRIPT_FILE_NAME_SIZE];
  std::snprintf(fileName, sizeof fileName, "%s.kes", nameCopy);

  FILE* f = nullptr;
  u32 size = 0;
  u32 fromPatch = 0;
  if (Plat_FileExists(fileName)) {
    // A loose file wins; when it cannot be opened, no archive is tried.
    f = Plat_OpenFile(fileName, "rb");
    if (!f) return 0;
    long n = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
    if (n < 0 || n > 0x7FFFFFFFl || std::fseek(f, 0, SEEK_SET) != 0) {
      std::fclose(f);
      return 0;
    }
    size = (u32)n;
  } else {
    fromPatch = 1;
    f = Arc_OpenEntry("TAM+.ARC", fileName, &size, 1);
    if (!f) {
      fromPatch = 0;
      f = Arc_OpenEntry("TAM.ARC", fileName, &size, 1);
      if (!f) return 0;
    }
  }
  // Reads stop at the member's size, never in the next member.
  auto readBytes = [&](void* dst, u32 n) -> bool { return std::fread(dst, 1, n, f) == n; };
  auto close = [&] { std::fclose(f); };

  if (size < kMinScriptFile) {
    close();
    return 0;
  }
  u32 bodySize = size - KES_TRAILER_SIZE;
  // malloc(0) may return null, which would pass for a failed allocation, so an empty body still
  // gets one byte.
  u8* body = (u8*)std::malloc(bodySize ? bodySize : 1);
  if (!body) {
    close();
    return 0;
  }
  u32 trailer[2] = {0, 0};
  bool ok = readBytes(body, bodySize) && readBytes(trailer, sizeof trailer);
  close();
  if (!ok) {
    std::free(body);
    return 0;
  }
  for (u32 i = 0; i < bodySize; ++i) body[i] = Kes_DecodeByte(body[i]);

  out->fromPatchArchive = fromPatch;
  out->trailer[0] = trailer[0];
  out->trailer[1] = trailer[1];
  CopyName(out->name, nameCopy);
  out->body = body;
  out->bodySize = bodySize;
  out->readPtr = body;
  return 1;
}

void Scr_InstallScript(LoadedScript* script) {
  Scr_UnloadScript();
  // Copying the struct hands over the buffer; emptying the source afterwards leaves one owner, so
  // the body is freed once.
  g_Script = *script;
  *script = {};
  g_LogoScriptRunning = 0;
  for (int i = 0; SCRIPT_SKIPPABLE_NAMES[i]; ++i)
    if (strcasecmp(g_Script.name, SCRIPT_SKIPPABLE_NAMES[i]) == 0) g_LogoScriptRunning = 1;
}

int Scr_LoadScript(const char* name) {
  // The name may point into the body freed below.
  char nameCopy[SCRIPT_MAX_NAME];
  CopyName(nameCopy, name ? name : "");
  Scr_UnloadScript();
  if (!Scr_IsValidScriptName(name)) return 0;
  LoadedScript loaded;
  if (!Scr_ReadScriptFile(nameCopy, &loaded)) return 0;
  Scr_InstallScript(&loaded);
  return 1;
}

int Scr_SetReadOffset(u32 offset) {
  // An offset equal to the size is accepted: it is the end position, where the machine makes its
  // end-of-script stop.
  if (!g_Script.body || offset > g_Script.bodySize) return 0;
  g_Script.readPtr = g_Script.body + offset;
  return 1;
}

int Scr_CallScript(const char* name) {
  if (g_ScriptCallStack.depth >= SCRIPT_CALL_DEPTH) return 0;
  char nameCopy[SCRIPT_MAX_NAME];
  CopyName(nameCopy, name ? name : "");
  ScriptCallFrame& fr = g_ScriptCallStack.frames[g_ScriptCallStack.depth];
  fr.sceneNumber = g_SceneNumber;
  // The pointer is saved as it stands, so a command has to advance past itself before calling, or
  // the return would run it again.
  fr.offset = Scr_ReadOffset();
  CopyName(fr.name, g_Script.name);
  // The frame is filled first because the load replaces g_Script.name, and the depth rises only on
  // success, so a failed call leaves no frame.
  if (!Scr_LoadScript(nameCopy)) return 0;
  g_ScriptCallStack.depth += 1;
  return 1;
}

namespace {
// Pops one frame and resumes its script; the depth drops even when the load fails.
int PopFrame() {
  // Callers check for a depth of 1 to 8 first; at 0 the unsigned depth would wrap.
  g_ScriptCallStack.depth -= 1;
  ScriptCallFrame& fr = g_ScriptCallStack.frames[g_ScriptCallStack.depth];
  char frameName[SCRIPT_MAX_NAME];
  CopyName(frameName, fr.name);
  if (!Scr_LoadScript(frameName)) return 0;
  // A saved offset past the body would put the machine outside it; the end stop catches
  // an offset equal to the size.
  if (!Scr_SetReadOffset(fr.offset)) Scr_SetReadOffset(g_Script.bodySize);
  g_SceneNumber = fr.sceneNumber;
  return 1;
}
}  // namespace

int Scr_ReturnScript() {
  if (g_ScriptCallStack.depth == 0 || g_ScriptCallStack.depth > SCRIPT_CALL_DEPTH) return 0;
  return PopFrame();
}

void Scr_SkipSubScript() {
  if (g_Transition.active) {
    Trans_Step();
    Scr_CopyScreenToShownPage();
  }
  g_InputLocked = 0;
  // The machine's busy test holds the script while a timer wait or a transition is set, so both
  // are cleared before the caller resumes.
  g_ScriptTimer.waiting = 0;
  Scr_ClearGroupsForSkip();
  g_Transition.active = 0;
  Se_FreeScriptChannels();
  Anim_ClearScriptWaits();
  Voice_FadeOut(-1);
  // With an empty stack the current script stays loaded, its waits cleared.
  if (g_ScriptCallStack.depth > 0 && g_ScriptCallStack.depth <= SCRIPT_CALL_DEPTH) PopFrame();
}
