/*
 * Keeps the saved words of the novel page and owns two screen-sized byte buffers, the page alpha
 * and the backdrop mask. Novel_Init fills the buffers and Novel_Shutdown frees them; the accessors
 * hand out the pointers without passing on ownership. During play the page counters change as
 * messages end and pages turn, while a reset or a loaded record overwrites them.
 */
#include "text/novel_state.h"

#include <cstdlib>
#include <cstring>

#include "data/arc.h"
#include "data/img.h"
#include "gfx/surface.h"
#include "surface_slots.h"
#include "text/message_state.h"
#include "text/sjis.h"

u32 g_NovelModeByte;
i32 g_NovelPageLeft = NOVEL_TEXT_LEFT;
u32 g_NovelLinesCounted;
u32 g_NovelMessageCount;

namespace {
u8* s_PageAlphaRaw;
u8* s_PageAlpha;
u8* s_BackdropMaskRaw;
u8* s_BackdropMask;
}  // namespace

NovelState Novel_GatherState() {
  NovelState s{};
  s.modeByte = g_NovelModeByte;
  s.mode = g_NovelMode;
  s.pageWait = g_NovelPageWait;
  s.pageLeft = g_NovelPageLeft;
  s.pageLines = g_NovelPageLines;
  s.pageEntries = g_NovelPageEntries;
  s.linesCounted = g_NovelLinesCounted;
  s.messageCount = g_NovelMessageCount;
  return s;
}

void Novel_ApplyState(const NovelState& s) {
  g_NovelModeByte = s.modeByte;
  // Any nonzero word counts as on, so a record holding 5 still gives 1.
  g_NovelMode = s.mode != 0;
  g_NovelPageWait = s.pageWait;
  g_NovelPageLines = s.pageLines;
  g_NovelPageEntries = s.pageEntries;
  g_NovelLinesCounted = s.linesCounted;
  g_NovelMessageCount = s.messageCount;
}

u32 Novel_ModeByte() { return g_NovelModeByte; }
u8* Novel_BackdropMask() { return s_BackdropMask; }
i32 Novel_PageLeft() { return g_NovelPageLeft; }
u8* Novel_PageAlpha() { return s_PageAlpha; }

int Novel_Init() {
  if (!s_PageAlpha) s_PageAlpha = Img_AllocAligned((size_t)SCREEN_WIDTH * SCREEN_HEIGHT, &s_PageAlphaRaw);
  // The mask pointer stands for picture and mask together: if the mask fails to load, the slot is
  // released again, and a later call retries both.
  if (!s_BackdropMask) {
    KelFrameRecord r{};
    u32 depth = 0;
    if (Img_LoadToSurfaceWithRect(SLOT_NOVEL_BACKDROP, 1, Arc_SelectImageArchive("novel.kel"), "novel.kel", &r,
                                  &depth) &&
        !Img_LoadMaskOfSize(Arc_SelectImageArchive("novel.msk"), "novel.msk", 1, SCREEN_WIDTH, SCREEN_HEIGHT, 0,
                            &s_BackdropMaskRaw, &s_BackdropMask))
      Gfx_ReleaseSurface(SLOT_NOVEL_BACKDROP);
  }
  return s_PageAlpha != nullptr;
}

void Novel_Shutdown() {
  std::free(s_PageAlphaRaw);
  s_PageAlphaRaw = s_PageAlpha = nullptr;
  // Must run before the mask pointer is cleared, as that pointer tells whether the slot is filled.
  if (s_BackdropMask) Gfx_ReleaseSurface(SLOT_NOVEL_BACKDROP);
  std::free(s_BackdropMaskRaw);
  s_BackdropMaskRaw = s_BackdropMask = nullptr;
}

void Novel_ResetState() {
  g_NovelModeByte = 0;
  g_NovelMode = 0;
  g_NovelPageWait = 0;
  g_NovelPageLeft = NOVEL_TEXT_LEFT;
  g_NovelPageLines = g_NovelPageEntries = 0;
  g_NovelLinesCounted = g_NovelMessageCount = 0;
  g_NovelDraw = NovelDrawState{};
}

void Novel_NewPage() {
  g_MsgNeedsRedraw = 1;
  g_NovelPageLines = 0;
  g_NovelPageEntries = 0;
}

void Novel_CountPageOnSkip() {
  if (!g_NovelMode || g_NovelLinesCounted) return;
  // The line index is zero-based: a message ending at index 2 adds 3 lines.
  if (!g_MessageState.fadeOutMessage) g_NovelPageLines += g_MsgLineIndex + 1;
  // Set for a fading message too, so a repeated call adds nothing.
  g_NovelLinesCounted = 1;
}

int Novel_FormatNameLine(char* out, size_t size, const char* name) {
  static const char kOpen[] = "\x81\x79", kClose[] = "\x81\x7A";  // 【 】 in Shift-JIS
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (size < sizeof kOpen + 2) return 0;  // not even the brackets fit
  // Room left after the NUL and two 2-byte brackets: size 80 gives 75, so a name of double-byte
  // characters keeps at most 74 bytes and the result is 78.
  const int room = (int)size - 1 - 4;
  const int keep = name ? Text_SjisFitBytes(name, room) : 0;
  std::memcpy(out, kOpen, 2);
  if (keep > 0) std::memcpy(out + 2, name, (size_t)keep);
  std::memcpy(out + 2 + keep, kClose, 2);
  out[4 + keep] = 0;
  return 4 + keep;
}
