/*
 * Turns the running game into one flat byte image and back. A save is an optional thumbnail
 * followed by the blocks of the SAVE_BLOCKS table; a load walks the same table to stage, check,
 * commit and rebuild them, so the table's order and sizes are the file format. Everything that can
 * refuse a file runs before Game_ResetState, because after that call there is no running game to
 * go back to. A rebuild that fails later therefore goes to the title instead.
 */
#include "script/game_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/game_reset.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/voice.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/anim_plane.h"
#include "gfx/effects.h"
#include "gfx/scene.h"
#include "gfx/transition.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/save_blocks.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "script/system_save.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/msg_buttons_state.h"
#include "ui/save_screen.h"
#include "ui/ui_services.h"

namespace {

// Four bytes of magic, two of frame count and two of depth make the 8. The assert pins the frame
// record at 24 bytes, since it is copied to and from the file as raw memory.
constexpr size_t kKelHeaderBytes = 8 + sizeof(KelFrameRecord);
static_assert(kKelHeaderBytes == 32);
// A thumbnail's LZSS stream is at most 9/8 of its bytes and the end marker.
constexpr size_t kMaxThumbBytes = kKelHeaderBytes + SAVE_THUMB_BYTES + SAVE_THUMB_BYTES / 8 + 16;
constexpr size_t kMaxSaveFile = kMaxThumbBytes + SAVE_BODY_SIZE;

// The name field of the file holds 17 bytes with the NUL: 16 characters at most.
constexpr size_t kMaxSavedScriptName = 16;

// Packs the pixels before building the header because the frame record carries the packed size,
// and Save_StageFile needs that size to find where the blocks begin. The caller has already
// checked that g_ThumbBuffer is set.
void AppendThumbnail(std::vector<u8>* out) {
  std::vector<u8> packed;
  Kel_LzssEncode(g_ThumbBuffer, SAVE_THUMB_BYTES, &packed);
  const u32 magic = KEL_MAGIC;
  const u16 frames = 1, depth = 24;
  KelFrameRecord frame{};
  frame.width = SAVE_THUMB_WIDTH;
  frame.height = SAVE_THUMB_HEIGHT;
  frame.packedSize = (u32)packed.size();
  u8 header[kKelHeaderBytes];
  std::memcpy(header, &magic, 4);
  std::memcpy(header + 4, &frames, 2);
  std::memcpy(header + 6, &depth, 2);
  std::memcpy(header + 8, &frame, sizeof frame);
  out->insert(out->end(), header, header + sizeof header);
  out->insert(out->end(), packed.begin(), packed.end());
}

// A voice that drives a lip-sync animation is saved with that animation stopped; the
// flags come back once the file is built.
struct LipSyncPause {
  // Stays null for a line whose animation was not touched, so the destructor restarts just what
  // the constructor stopped.
  AnimObject* paused[2] = {};
  LipSyncPause() {
    for (int l = 0; l < 2; ++l) {
      const VoiceLineState& v = g_VoiceLines[l];
      if (!v.playing || !v.lipSyncLinked) continue;
      if (!Anim_PlaneInRange(v.lipSyncPlane) || !Anim_ObjectInRange(v.lipSyncObject)) continue;
      AnimObject& o = g_AnimPlanes[v.lipSyncPlane].obj[v.lipSyncObject];
      // Skipping a stopped animation keeps it stopped afterwards. It also covers two voice lines
      // driving the same object: the second finds it stopped already and records nothing.
      if (!o.playing) continue;
      o.playing = 0;
      paused[l] = &o;
    }
  }
  ~LipSyncPause() {
    for (AnimObject* o : paused)
      if (o) o->playing = 1;
  }
};

// With "refused", 3 and isAutoSave set, the line starts "refused auto-save 3: "; without the flag
// it starts "refused save 3: ".
void Refuse(const char* what, int number, int isAutoSave, const std::string& why) {
  std::fprintf(stderr, "%s %s%d: %s\n", what, isAutoSave ? "auto-save " : "save ", number, why.c_str());
}

// After a rebuild failed the game cannot go on from a half-restored scene: the error box
// names what is missing, and the title starts from a clean game.
void ReturnToTitle(const std::string& missing) {
  Scr_ShowErrorBox(2, g_MainWindow, missing.c_str());
  Game_ResetState();
  if (!Scr_LoadScript("title")) {
    Scr_FatalStop(2, "title.kes");
    return;
  }
  Scene_Compose(0);
  Trans_Start(25, 500);
}

}  // namespace

int Save_BuildFile(u32 now, u32 groupReference, std::vector<u8>* out) {
  out->clear();
  if (!g_Script.body) return 0;
  // A name of 16 characters passes and one of 17 does not, as its NUL would fall outside the
  // field.
  if (strnlen(g_Script.name, SCRIPT_MAX_NAME) > kMaxSavedScriptName) return 0;
  out->reserve(kMaxSaveFile);
  if (g_ThumbCaptured && g_ThumbBuffer) AppendThumbnail(out);
  // Must outlive the loop below: the blocks are gathered while the flags are down, and the
  // destructor raises them again on return.
  LipSyncPause lipSync;
  const SaveWriteContext ctx{now, groupReference};
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    const SaveBlock& b = SAVE_BLOCKS[i];
    const size_t at = out->size();
    // Growing the vector zero-fills the new block, so bytes a gather function leaves alone are 0
    // in the file. The write pointer is taken after the resize, which may move the data.
    out->resize(at + b.size);
    if (b.gather)
      b.gather(out->data() + at, ctx);
    else
      std::memcpy(out->data() + at, b.live, b.size);
  }
  return 1;
}

int Save_WriteSlot(int slot) {
  // The system save goes first, even when the slot cannot be written.
  Save_WriteSystemSave();
  if (slot < SAVE_SLOT_FIRST || slot > QUICK_SAVE_LAST_SLOT) return 0;
  // Save_BuildFile refuses such a name too, but it returns the same 0 as for a missing script.
  // Testing here lets each case print its own message.
  if (strnlen(g_Script.name, SCRIPT_MAX_NAME) > kMaxSavedScriptName) {
    // Cut to the file's field it could never be loaded again.
    std::fprintf(stderr, "save %d: not written: the script name \"%s\" is longer than %zu characters\n", slot,
                 g_Script.name, kMaxSavedScriptName);
    return 0;
  }
  const u32 now = Plat_TimeMs();
  // The save screen holds the clock: its groups are measured at the pause.
  const u32 reference = slot <= SAVE_SLOT_LAST && g_ClockPaused ? g_ClockPauseStartTime : now;
  std::vector<u8> bytes;
  if (!Save_BuildFile(now, reference, &bytes)) {
    std::fprintf(stderr, "save %d: not written: no script runs\n", slot);
    return 0;
  }
  if (!Plat_WriteFileAtomic(Save_SlotPath(slot, 0).c_str(), bytes.data(), bytes.size())) {
    std::fprintf(stderr, "save %d: could not be written; the old save is kept\n", slot);
    return 0;
  }
  // Slots above SAVE_SLOT_LAST belong to the quick ring and do not affect the newest slot of the
  // save screen.
  if (slot <= SAVE_SLOT_LAST) {
    g_SaveScreen.newestSlot = Save_FindNewest(0, 0);
  } else {
    g_SaveScreen.quickSaveExists = 1;
    if (g_ChoiceBlock.active || g_MsgShown) g_QuickSaveLit = 1;
  }
  g_SaveScreen.anySaveExists = 1;
  return 1;
}

int Save_QuickSave() {
  Msg_RebuildTextImage(1);
  Ui_RedrawScene(1, 1);
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  // The old buffer is freed and nulled first because this call stores a new one through the
  // pointer. If the capture fails the flag is 0, and the save is written without a thumbnail.
  g_ThumbCaptured = Fx_MakeThumbnail(&g_ThumbBuffer, (u32)g_Settings.UseFilt) ? 1 : 0;
  Ui_RedrawScene(0, 1);
  Msg_RebuildTextImage(1);
  const int written = Save_WriteSlot(Save_NextQuickSlot());
  // Clearing the flag and the buffer keeps a later save from picking up this picture.
  g_ThumbCaptured = 0;
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  return written;
}

int Save_StageFile(const u8* data, size_t size, SaveStaging* out, std::string* why) {
  *out = SaveStaging{};
  size_t start = 0;
  // The thumbnail is optional: without the magic the blocks start at byte 0.
  if (size >= 4 && std::memcmp(data, "KELF", 4) == 0) {
    if (size < kKelHeaderBytes) {
      *why = "the thumbnail is cut short";
      return 0;
    }
    KelFrameRecord frame;
    std::memcpy(&frame, data + 8, sizeof frame);
    // The size test above guarantees that this subtraction cannot wrap below zero.
    if (frame.packedSize > size - kKelHeaderBytes) {
      *why = "the thumbnail is cut short";
      return 0;
    }
    start = kKelHeaderBytes + frame.packedSize;
  }
  // Only two exact lengths are accepted, with or without the optional blocks, so the copy loop
  // below can take block sizes from the table without testing for the end of the data.
  const size_t body = size - start;
  if (body != SAVE_BODY_SIZE && body != SAVE_BODY_SIZE_NO_OPTIONAL) {
    *why = "its length (" + std::to_string(size) + " bytes) fits no save layout";
    return 0;
  }
  out->hasOptional = body == SAVE_BODY_SIZE;

  // Every block gets its own 16-aligned piece, so that checks read it as its record.
  size_t total = 0;
  out->offset.resize((size_t)SAVE_BLOCK_COUNT);
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    out->offset[(size_t)i] = total;
    // Rounds up to a multiple of 16: a block of 17 bytes takes 32, one of 16 takes 16.
    total += (SAVE_BLOCKS[i].size + 15) & ~(size_t)15;
  }
  // The zero fill matters for a file without the optional blocks: their pieces stay zero, yet they
  // still pass through the checks below.
  out->area.assign(total, 0);
  size_t at = start;
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    const SaveBlock& b = SAVE_BLOCKS[i];
    if (!out->hasOptional && b.index >= SAVE_OPTIONAL_FIRST && b.index <= SAVE_OPTIONAL_LAST) continue;
    std::memcpy(out->Block(i), data + at, b.size);
    at += b.size;
  }

  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    const SaveBlock& b = SAVE_BLOCKS[i];
    const char* reason = nullptr;
    if (b.check && !b.check(out->Block(i), &reason)) {
      *why = "block " + std::to_string(b.index) + " (" + b.record + "): " + reason;
      return 0;
    }
  }
  std::memcpy(&out->serial, out->Block(0), 4);
  std::memcpy(out->scriptName, out->Block(1), 17);
  std::memcpy(&out->readOffset, out->Block(2), 4);
  return 1;
}

// Commits every block before rebuilding any, so a rebuild step can rely on state that comes from
// another block. A failure returns with the game partly restored, and the caller has to replace
// it.
int Save_CommitAndRebuild(SaveStaging& staged, u32 rememberedStyle, std::string* missing) {
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    const SaveBlock& b = SAVE_BLOCKS[i];
    // Blocks the file did not hold are left as they are in the live game, not overwritten with the
    // staged zeros.
    if (!staged.hasOptional && b.index >= SAVE_OPTIONAL_FIRST && b.index <= SAVE_OPTIONAL_LAST) continue;
    if (b.commit)
      b.commit(staged.Block(i));
    else
      std::memcpy(b.live, staged.Block(i), b.size);
  }

  const u32 now = Plat_TimeMs();
  SaveRebuild rb{};
  rb.now = now;
  rb.rememberedStyle = rememberedStyle;
  std::vector<const SaveBlock*> steps;
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i)
    if (SAVE_BLOCKS[i].rebuild) steps.push_back(&SAVE_BLOCKS[i]);
  // Rebuild order comes from rebuildStep, not from the file; the stable sort keeps table order
  // among equal steps.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const SaveBlock* a, const SaveBlock* b) { return a->rebuildStep < b->rebuildStep; });
  for (const SaveBlock* b : steps) {
    if (!b->rebuild(rb)) {
      *missing = rb.missing;
      return 0;
    }
  }

  // What no block names: the voice lines and auto mode start afresh.
  g_VoiceLines[0] = g_VoiceLines[1] = {};
  g_AutoMode = {};
  if (g_MsgWindowStyle != rememberedStyle) {
    // The loader below runs with the style from before the load in place; the style read from the
    // restored script variable is stored only after it.
    g_MsgWindowStyle = rememberedStyle;
    const u16 style = Scr_GetVar(VAR_WINDOW_STYLE);
    Msg_LoadWindowStyle(style);
    g_MsgWindowStyle = style;
  }
  if (g_ChoiceBlock.active)
    g_MsgWindowShown = g_MessageHistory.count >= 1;
  else if (!g_MsgShown)
    g_MsgWindowShown = 0;
  g_QuickSaveLit = 0;
  Scene_Compose(0);
  Trans_Start(43, 500);
  // Comes after the choice test above and overrides it: a shown message brings its window up even
  // when the history is empty.
  if (g_MsgShown) {
    g_MsgWindowShown = 1;
    g_MsgWindowAnimating = 0;
  }
  return 1;
}

int Save_LoadSlot(int number, int isAutoSave) {
  const std::string path = Save_SlotPath(number, isAutoSave);
  if (!isAutoSave && (number < SAVE_SLOT_FIRST || number > QUICK_SAVE_LAST_SLOT)) return 0;
  std::vector<u8> bytes;
  if (!Plat_FileExists(path.c_str()) || !Plat_ReadWholeFile(path.c_str(), &bytes, kMaxSaveFile + 1)) {
    Refuse("no", number, isAutoSave, "the file cannot be read");
    return 0;
  }
  SaveStaging staged;
  std::string why;
  if (!Save_StageFile(bytes.data(), bytes.size(), &staged, &why)) {
    Refuse("refused", number, isAutoSave, why);
    return 0;
  }
  // The staging area holds its own copy, so the file's bytes can go before the script is read.
  bytes = {};
  LoadedScript script;
  if (!Scr_ReadScriptFile(staged.scriptName, &script)) {
    Refuse("refused", number, isAutoSave, std::string("its script \"") + staged.scriptName + "\" cannot be read");
    return 0;
  }
  if (staged.readOffset > script.bodySize) {
    // Until Scr_InstallScript takes it, the script body belongs to this function and must be freed
    // on refusal. An offset equal to the body size is still accepted.
    std::free(script.body);
    Refuse("refused", number, isAutoSave, "its read offset lies outside the script");
    return 0;
  }

  // Everything checked: the running game goes, the saved one comes.
  const u32 rememberedStyle = g_MsgWindowStyle;
  Game_ResetState();
  g_Settings.MsgPos = g_MessageWindowPos;
  // The saved script has to be current before the commit, which restores state on top of it.
  Scr_InstallScript(&script);
  std::string missing;
  if (!Save_CommitAndRebuild(staged, rememberedStyle, &missing)) {
    ReturnToTitle(missing);
    return 0;
  }
  return 1;
}
