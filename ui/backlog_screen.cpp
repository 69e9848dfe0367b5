// The backlog screen: opening and closing, its pictures, drawing, the hit tests and the
// actions of its buttons and lines.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/settings.h"
#include "audio/voice.h"
#include "audio/voice_replay.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "gfx/blit.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "text/font.h"
#include "text/glyph_render.h"
#include "text/message_history.h"
#include "text/msg_draw.h"
#include "ui/backlog.h"
#include "ui/backlog_parts.h"
#include "ui/glossary.h"
#include "ui/key_parts.h"
#include "ui/ui_services.h"

using namespace ui_keys;

// Runs the open backlog: it takes pictures and buffers, draws the page and turns pointer and key
// actions into scrolling, voice replay, a glossary jump or closing. Backlog_Open loads the
// pictures and builds the lines, and if either fails everything is released again. Input code puts
// an id into g_BacklogCursor, and Backlog_HandleInput acts on it, changing g_BacklogScroll and
// setting the redraw flags. Backlog_Draw then paints from that shared state and redoes the text
// layer only when g_UiRecompose is set. Leaving goes through Backlog_FreeResources, which drops
// buffers, lines and links together.
i32 g_BacklogCursor;
i32 g_BacklogScroll;
i32 g_BacklogLineCount;
const i32* g_BacklogLineEntry;
const i32* g_BacklogLineInEntry;
u32 g_BacklogThumbDrag;
i32 g_BacklogOpenFlag;
u32 g_BacklogVoiceReplayed;

namespace {

constexpr int kFramesUsed = 17;  // records 0..16 are drawn or measured
constexpr i32 kTextWidth = 1024;
constexpr size_t kTextPixels = (size_t)kTextWidth * SCREEN_HEIGHT;
constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr GfxRect kTextRect = {0, 0, kTextWidth, SCREEN_HEIGHT};
constexpr int kTrackRecord = 15;
constexpr int kThumbRecord = 16;
constexpr i32 kTrackTop = 65;
constexpr i32 kTrackRun = 545;  // the thumb's top travels 65..610
constexpr i32 kThumbHeight = 30;
constexpr i32 kRowPitch = 31;
constexpr i32 kCell = 11;  // glyph cells 11 x 22
constexpr i32 kGlyphHeight = 22;

// Where the parts lie in "NmBase.kel": the name plate on top, the three voice markers
// (none, voice, voice hovered) below it, the scroll thumb below them.
constexpr GfxRect kPlateSrc = {0, 0, 240, 30};
constexpr i32 kMarkerTop = 30, kMarkerW = 40, kMarkerH = 28;
constexpr i32 kThumbSrcY = kMarkerTop + 3 * kMarkerH;
constexpr GfxPoint kPlateAt = {24, 51};
constexpr i32 kMarkerX = 1024, kMarkerY = 52;

// What the open screen holds besides the lines; empty while closed.
struct BacklogBuffers {
  KelFrameRecord frames[BACKLOG_FRAME_MAX];
  int frameCount;
  // The Raw pointers are the allocated blocks and the ones FreeBuffers frees; the pointer beside
  // each is the one used for the pixels.
  u8* idMaskRaw;
  u8* idMask;
  u32 idMaskWidth, idMaskHeight;
  u8* textAlphaRaw;
  u8* textAlpha;
  u8* plateMaskRaw;
  u8* plateMask;
};
BacklogBuffers g_BacklogBuffers;

void CopyRect(int dst, int src, const GfxRect& srcRect, const GfxRect& dstRect, u32 flags = 0) {
  BltListEntry list[2] = {{dst, src, &srcRect, &dstRect, flags}, {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(list);
}

// The frames over the scene behind them, at the message window's opacity.
bool BlendFrames() {
  const BacklogBuffers& b = g_BacklogBuffers;
  // A setting of 1 gives 0, 6 gives 127 (127.5 cut off) and 11 gives 255.
  const i32 alpha = (i32)((g_Settings.MsgAlpha - 1) * 25.5);
  return Ui_LoadScreenMasks(b.frames, b.frameCount, "blog.msk", 0, alpha) != 0;
}

// Stops at the first failure and leaves what it has taken so far; Backlog_Open releases that
// through Backlog_FreeResources.
bool LoadPictures() {
  BacklogBuffers& b = g_BacklogBuffers;
  // A nineteenth frame would land on the name plates' slot.
  if (!Ui_LoadScreenFrames("blog.kel", kFramesUsed, BACKLOG_FRAME_MAX, b.frames, &b.frameCount)) return false;
  if (!BlendFrames()) return false;
  const char* ids = "blogip.msk";
  if (!Img_LoadMask(Arc_SelectImageArchive(ids), ids, 1, &b.idMaskRaw, &b.idMask, &b.idMaskWidth, &b.idMaskHeight))
    return false;
  if (!Gfx_CreateSurface(SLOT_BACKLOG_TEXT, kTextWidth, SCREEN_HEIGHT)) return false;
  b.textAlpha = Img_AllocAligned(kTextPixels, &b.textAlphaRaw);
  if (!b.textAlpha) return false;
  const char* parts = "NmBase.kel";
  const char* partsMask = "NmBase.msk";
  if (!Img_LoadToSurface(SLOT_BACKLOG_PARTS, 1, Arc_SelectImageArchive(parts), parts, 0)) return false;
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_BACKLOG_PARTS, &w, &h);
  return Img_LoadMaskOfSize(Arc_SelectImageArchive(partsMask), partsMask, 1, (u32)w, (u32)h, 0, &b.plateMaskRaw,
                            &b.plateMask) != 0;
}

bool AtTop() { return g_BacklogScroll <= 0; }
bool AtEnd() { return !Backlog_HasScrollBar(); }
int LastFirstLine() { return std::max(g_BacklogLineCount - BACKLOG_ROWS, 0); }

i32 ThumbTop() {
  const int span = g_BacklogLineCount - BACKLOG_ROWS;
  // With 120 lines and scroll 50 the span is 100 and the top 65 + 545 * 50 / 100 = 337. The
  // product is taken in 64 bits so that a long list cannot overflow it; a span of 0 keeps the
  // thumb at the top.
  return kTrackTop + (span > 0 ? (i32)((i64)kTrackRun * g_BacklogScroll / span) : 0);
}

// The display line under the hover id, -1 when it is no row of the page or no line.
int HoveredLine() {
  const int row = g_BacklogCursor - 8;
  if (row < 0 || row >= BACKLOG_ROWS) return -1;
  const int line = g_BacklogScroll + row;
  return line >= 0 && line < g_BacklogLineCount ? line : -1;
}

// Accepts the -1 of HoveredLine and an entry out of range and gives -1 for both, so callers can
// chain the two and index the history after one test.
int LineEntry(int line) {
  if (line < 0 || line >= g_BacklogLineCount || !g_BacklogLineEntry) return -1;
  const int e = g_BacklogLineEntry[line];
  return e >= 0 && e < HISTORY_ENTRY_COUNT ? e : -1;
}

// A voice on an append counts as well as the message's own; a choice list counts as silent.
bool EntryHasVoice(int e) {
  if (e < 0) return false;
  const MessageHistoryEntry& h = g_MessageHistory.entries[e];
  if (h.isChoice) return false;
  if (h.voicePresent) return true;
  for (int i = 0; i < std::clamp(h.appendCount, 0, HISTORY_APPEND_MAX); ++i)
    if (h.appends[i].voicePresent) return true;
  return false;
}

// Goes by the text alone, so the choice header, which is built with the same opening bracket, is
// matched too.
bool IsNameLine(const char* t) { return (u8)t[0] == 0x81 && (u8)t[1] == 0x7A; }

void DrawRuby(int line, int row, u8* alpha) {
  const int e = LineEntry(line);
  if (e < 0) return;
  const MessageHistoryEntry& h = g_MessageHistory.entries[e];
  const BacklogLine& l = g_BacklogLines.text[(size_t)line];
  const u32 count = std::min(h.ruby.count, (u32)RUBY_MAX);
  for (u32 k = 0; k < count; ++k) {
    const RubyEntry& r = h.ruby.entries[k];
    const i64 baseEnd = (i64)r.position + r.baseBytes;
    // A reading belongs to the line on which its base text ends. For the range 70..140 a base
    // ending at 70 is the previous line's and one ending at 140 is this line's.
    if (baseEnd <= l.range[0] || baseEnd > l.range[1]) continue;
    char reading[RUBY_READING_SIZE + 1] = {};
    std::memcpy(reading, r.reading, RUBY_READING_SIZE);
    // Each byte takes one 11-pixel cell: position 74 on a line from 70 gives 38 + 11 * 4 = 82.
    const i32 x = 38 + kCell * ((i32)r.position - l.range[0]);
    Text_DrawRuby(kCell * (int)r.baseBytes, SLOT_BACKLOG_TEXT, g_BacklogLines.colour[(size_t)line], x,
                  47 + kRowPitch * row, (int)r.readingChars, 1.0, reading, alpha, kTextWidth);
  }
}

void DrawText() {
  BacklogBuffers& b = g_BacklogBuffers;
  // Links of the page drawn before would otherwise still answer Text_HitTestLink.
  g_TextLinks.clear();
  // The text is held in one of two ways: with ClearType as an alpha value per pixel, cleared here
  // and blended later by Backlog_Draw; else in the surface alone, filled with 0 and copied with
  // the colour key.
  u8* alpha = g_FontClearType ? b.textAlpha : nullptr;
  if (alpha)
    std::memset(b.textAlpha, 0, kTextPixels);
  else
    Gfx_FillSlot(SLOT_BACKLOG_TEXT, 0);
  for (int row = 0; row < BACKLOG_ROWS; ++row) {
    const int line = g_BacklogScroll + row;
    if (line < 0 || line >= g_BacklogLineCount) break;
    const BacklogLine& l = g_BacklogLines.text[(size_t)line];
    const int colour = g_BacklogLines.colour[(size_t)line];
    const u32 font = (u32)g_BacklogLines.font[(size_t)line];
    if (!l.text[0]) continue;
    DrawRuby(line, row, alpha);
    const i32 y = 55 + kRowPitch * row;
    if (IsNameLine(l.text)) {
      // The name between the brackets.
      std::string name(l.text + 2);
      if (name.size() >= 2) name.resize(name.size() - 2);
      if (!name.empty())
        Text_DrawToSurface(SLOT_BACKLOG_TEXT, colour, 34, y, kCell, kGlyphHeight, Cfg_GetFontFace((int)font),
                           name.c_str(), alpha, nullptr, 0, 0);
    } else {
      Text_DrawLinkedLine(l.text, (u32)std::strlen(l.text), l.keywordIds, SLOT_BACKLOG_TEXT, 38, y, colour, kCell,
                          kGlyphHeight, alpha, nullptr, font);
    }
  }
}

void Blend(int target, GfxSize size, GfxPoint src, GfxPoint at) {
  Blt_Blend(size, src, target, target, SLOT_BACKLOG_PARTS, at, at, 0, g_BacklogBuffers.plateMask, BLEND_MASK_ALPHA);
}

void FreeBuffers() {
  BacklogBuffers& b = g_BacklogBuffers;
  std::free(b.idMaskRaw);
  std::free(b.textAlphaRaw);
  std::free(b.plateMaskRaw);
  b = BacklogBuffers{};
}

// Scroll to a first line: the decide sound unless silent, then the text again.
void ScrollTo(int first, int silent) {
  if (!silent) Sound(UI_SOUND_DECIDE);
  g_BacklogScroll = std::clamp(first, 0, LastFirstLine());
  // g_UiRecompose makes Backlog_Draw write the lines anew; with g_UiRedraw alone the old page's
  // text would stay.
  g_UiRecompose = g_UiRedraw = 1;
}

void ActOnLine(i32 x, i32 y, int byMouse) {
  const int line = HoveredLine();
  if (line < 0) return;
  if (byMouse) {
    const int link = Text_HitTestLink(x, y);
    // link is held in a local because Backlog_FreeResources clears g_TextLinks. Unlike
    // Backlog_Close this neither rebuilds the message text nor returns to the scene, and it must
    // leave at once, as the lines are gone.
    if (link != -1) {
      // The glossary page takes the backlog's place.
      Backlog_FreeResources();
      g_MessageHistory.backlogOpen = 0;
      g_BacklogOpenFlag = 0;
      if (g_BacklogVoiceReplayed) Voice_FadeOut(-1);
      g_BacklogVoiceReplayed = 0;
      Kw_OpenPage((u32)link, 0);
      return;
    }
  }
  if (!EntryHasVoice(LineEntry(line))) return;
  Msg_PlayVoice(0);
  g_BacklogVoiceReplayed = 1;
}

}  // namespace

void Backlog_HandleInput(int x, int y, int byMouse, int silent) {
  const int first = g_BacklogScroll;
  switch (g_BacklogCursor) {
    case 0:
      if (byMouse && g_BacklogLineCount > BACKLOG_ROWS) {
        // The bar gives -1 for a miss or when the press begins a thumb drag; that and an unchanged
        // line make neither sound nor redraw.
        const int p = Backlog_ScrollBarHitTest(x, y);
        if (p >= 0 && p != first) ScrollTo(p, silent);
      }
      break;
    case 1:
      if (!AtTop()) ScrollTo(first - 1, silent);
      break;
    case 2:
      if (!AtEnd()) ScrollTo(first + 1, silent);
      break;
    case 3:
      if (!AtTop()) ScrollTo(0, silent);
      break;
    case 4:
      if (!AtTop()) ScrollTo(std::max(first - BACKLOG_ROWS, 0), silent);
      break;
    case 5:
      // Stops at the last full page: with 50 lines, 15 + 20 is cut to 30.
      if (!AtEnd()) ScrollTo(std::min(first + BACKLOG_ROWS, LastFirstLine()), silent);
      break;
    case 6:
      if (!AtEnd()) ScrollTo(LastFirstLine(), silent);
      break;
    case 7:
      Sound(UI_SOUND_CANCEL);
      Backlog_Close();
      break;
    default:
      if (g_BacklogCursor >= 8) ActOnLine(x, y, byMouse);
      break;
  }
}

void Backlog_OpenIfAny() {
  if (g_MessageHistory.count >= 1 && !g_MessageHistory.backlogOpen) Backlog_Open(0);
}

// ---- opening and closing ----------------------------------------------------------------

void Backlog_RestoreAfterDeviceLoss() {
  if (!g_MessageHistory.backlogOpen) return;
  // The frames came back as loaded and the text layer empty: blended again, and the
  // lines drawn anew by the next drawing.
  Ui_RedrawScene(0, 0);
  // The frames are blended over the scene, so this has to follow the redraw.
  BlendFrames();
  g_UiRecompose = g_UiRedraw = 1;
}

int Backlog_Open(int flag) {
  g_BacklogCursor = 0;
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  // The picture on screen is kept before anything is redrawn: a failed open puts it back, and a
  // successful one shows it as the page the transition starts from.
  CopyRect(SLOT_TRANS_TEMP_B, SLOT_SCREEN, kScreenRect, kScreenRect);
  Ui_PauseGameClock();
  Ui_RedrawScene(0, 0);
  Backlog_FreeResources();
  if (!LoadPictures() || !Backlog_BuildLines(flag)) {
    // Nothing of the screen stays: the picture it covered comes back, the clock runs on
    // and the game returns to its scene.
    Backlog_FreeResources();
    CopyRect(SLOT_SCREEN, SLOT_TRANS_TEMP_B, kScreenRect, kScreenRect);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
    Ui_ResumeGameClock(0);
    Ui_ReturnToScene();
    return 0;
  }
  g_BacklogOpenFlag = flag;
  g_BacklogThumbDrag = 0;
  g_MessageHistory.backlogOpen = 1;
  g_UiRecompose = g_UiRedraw = 1;
  // The new screen goes into the target page and the old picture into the shown page, so both must
  // be ready before Trans_Start. g_UiRecompose has to be set before this, or the page would be
  // drawn without its text.
  Backlog_Draw();
  CopyRect((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B, kScreenRect, kScreenRect);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  Trans_Start(142, 300);
  g_BacklogVoiceReplayed = 0;
  return 1;
}

void Backlog_FreeResources() {
  for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
    Gfx_ReleaseSurface(slot);
  FreeBuffers();
  Backlog_FreeLines();
  g_TextLinks.clear();
}

void Backlog_Close() {
  Backlog_FreeResources();
  g_MessageHistory.backlogOpen = 0;
  g_BacklogOpenFlag = 0;
  g_BacklogThumbDrag = 0;
  g_BacklogCursor = 0;
  if (g_BacklogVoiceReplayed) Voice_FadeOut(-1);
  g_BacklogVoiceReplayed = 0;
  Msg_RebuildTextImage(0);
  Ui_ReturnToScene();
}

void Backlog_ResetState() {
  // Releasing takes the whole range of screen picture slots, so it is done only when the backlog
  // holds something.
  if (g_BacklogBuffers.frameCount || g_BacklogLineCount) Backlog_FreeResources();
  g_BacklogCursor = g_BacklogScroll = 0;
  Backlog_FreeLines();
  g_BacklogThumbDrag = 0;
  g_BacklogOpenFlag = 0;
  g_BacklogVoiceReplayed = 0;
}

int Ui_BacklogOpenedByScript() { return g_MessageHistory.backlogOpen && g_BacklogOpenFlag == 1; }

// ---- drawing ----------------------------------------------------------------------------

void Backlog_Draw() {
  const BacklogBuffers& b = g_BacklogBuffers;
  if (b.frameCount < kFramesUsed || g_BacklogLineCount <= 0) return;
  const int target = (int)g_Transition.targetPage;
  std::vector<GfxRect> rects;
  // list keeps pointers into rects, so rects must not reallocate. Room for 16 covers the most that
  // is added: two each for the background, the track and six buttons.
  rects.reserve(2 * 8);
  std::vector<BltListEntry> list;
  auto whole = [&](int record) {
    const KelFrameRecord& r = b.frames[record];
    rects.push_back(GfxRect{0, 0, (i32)r.width, (i32)r.height});
    rects.push_back(GfxRect{(i32)r.x, (i32)r.y, (i32)(r.x + r.width), (i32)(r.y + r.height)});
    list.push_back({target, SLOT_SCREEN_IMAGE_FIRST + record, &rects[rects.size() - 2], &rects.back(), 0});
  };
  whole(0);
  const bool scrolls = g_BacklogLineCount > BACKLOG_ROWS;
  if (scrolls) {
    whole(kTrackRecord);
    for (int id = 1; id <= 6; ++id) {
      // Ids 1, 3 and 4 scroll up, while 2, 5 and 6 scroll down.
      const bool usable = (id == 1 || id == 3 || id == 4) ? !AtTop() : !AtEnd();
      // The lit frame of a button is record id + 7, so 4 uses 11; a button that cannot scroll
      // further stays unlit under the cursor.
      whole(g_BacklogCursor == id && usable ? id + 7 : id);
    }
  }
  list.push_back({BLT_LIST_END, 0, nullptr, nullptr, 0});
  Gfx_BltFastList(list.data());

  if (scrolls) {
    const KelFrameRecord& t = b.frames[kThumbRecord];
    const GfxPoint at{(i32)t.x, ThumbTop()};
    Blend(target, {(i32)t.width, kThumbHeight}, {0, kThumbSrcY}, at);
  }
  if (g_UiRecompose) {
    DrawText();
    g_UiRecompose = 0;
  }
  const int hovered = HoveredLine();
  const int hoveredEntry = LineEntry(hovered);
  int lastEntry = -1;
  for (int row = 0; row < BACKLOG_ROWS; ++row) {
    const int line = g_BacklogScroll + row;
    if (line >= g_BacklogLineCount) break;
    if (IsNameLine(g_BacklogLines.text[(size_t)line].text))
      Blend(target, {kPlateSrc.right - kPlateSrc.left, kPlateSrc.bottom - kPlateSrc.top},
            {kPlateSrc.left, kPlateSrc.top}, {kPlateAt.x, kPlateAt.y + kRowPitch * row});
    // The voice marker on the first line of each message on the page.
    const int e = LineEntry(line);
    // A name line carries its message's entry, so the marker sits there when it is on the page,
    // else on the first line of the message still visible.
    if (e < 0 || e == lastEntry || g_MessageHistory.entries[e].isChoice) continue;
    lastEntry = e;
    // Marker pictures are 28 high from y 30, so a hovered voice reads from 30 + 28 * 2 = 86.
    const int markerRow = !EntryHasVoice(e) ? 0 : (e == hoveredEntry ? 2 : 1);
    Blend(target, {kMarkerW, kMarkerH}, {0, kMarkerTop + kMarkerH * markerRow}, {kMarkerX, kMarkerY + kRowPitch * row});
  }
  if (g_FontClearType && b.textAlpha) {
    Blt_Blend({kTextWidth, SCREEN_HEIGHT}, {0, 0}, target, target, SLOT_BACKLOG_TEXT, {0, 0}, {0, 0}, 0, b.textAlpha,
              BLEND_MASK_ALPHA);
  } else {
    CopyRect(target, SLOT_BACKLOG_TEXT, kTextRect, kTextRect, BLT_SRCCOLORKEY);
  }
}

// ---- pointer ------------------------------------------------------------------------------

int Backlog_HasScrollBar() {
  return g_BacklogLineCount > BACKLOG_ROWS && g_BacklogScroll + BACKLOG_ROWS < g_BacklogLineCount;
}

int Backlog_HitTest(i32 x, i32 y) {
  const BacklogBuffers& b = g_BacklogBuffers;
  if (g_BacklogThumbDrag || !b.idMask || x < 0 || y < 0 || (u32)x >= b.idMaskWidth || (u32)y >= b.idMaskHeight)
    return 0;
  return b.idMask[(size_t)y * b.idMaskWidth + (size_t)x];
}

int Backlog_ScrollBarHitTest(i32 x, i32 y) {
  const BacklogBuffers& b = g_BacklogBuffers;
  const int span = g_BacklogLineCount - BACKLOG_ROWS;
  if (b.frameCount < kFramesUsed || span <= 0) return -1;
  const KelFrameRecord& t = b.frames[kThumbRecord];
  const i32 h = (i32)t.height;
  if (!Backlog_InThumbColumn(x) || y < kTrackTop || y >= h + 608) return -1;
  const i32 top = ThumbTop();
  if (y >= top && y < top + h) {
    // A press on the thumb moves nothing yet; the flag marks the drag, and Backlog_HitTest gives 0
    // while it is set.
    g_BacklogThumbDrag = 1;
    return -1;
  }
  const i32 d = y - kTrackTop, half = h / 2;
  if (d < half) return 0;
  if (d > half + kTrackRun) return span;
  return (int)((i64)span * (d - half) / (h + kTrackRun));
}

int Backlog_InThumbColumn(i32 x) {
  const BacklogBuffers& b = g_BacklogBuffers;
  if (b.frameCount < kFramesUsed) return 0;
  const KelFrameRecord& t = b.frames[kThumbRecord];
  return x >= (i32)t.x && (i64)x < (i64)t.x + t.width;
}

void Backlog_EndThumbDrag() {
  if (!g_BacklogThumbDrag) return;
  g_BacklogThumbDrag = 0;
  g_UiRedraw = 1;
}

int Backlog_GetHoveredEntry(ReplayEntryView* out, int* lineInEntry) {
  if (!g_MessageHistory.backlogOpen) return 0;
  const int line = HoveredLine();
  const int e = LineEntry(line);
  // An entry that passed also proves that line is not -1, which makes the index below valid.
  if (e < 0 || !g_BacklogLineInEntry) return 0;
  *lineInEntry = g_BacklogLineInEntry[line];
  return Backlog_GetEntryView(e, out);
}
