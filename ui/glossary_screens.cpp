// The glossary's list and page windows: opening and closing, choosing the entry and page,
// drawing, the hit tests and the keyboard grids.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "data/tips.h"
#include "gfx/blit.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "script/system_save.h"
#include "text/font.h"
#include "text/glyph_render.h"
#include "text/markup.h"
#include "text/msg_draw.h"
#include "text/sjis.h"
#include "ui/glossary.h"
#include "ui/nav_grid.h"
#include "ui/ui_services.h"

KwListWindow g_KwList;
KwPageWindow g_KwPage;

namespace {

constexpr GfxRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
constexpr size_t kScreenPixels = (size_t)SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr const char* kListMask = "key_w.msk";
constexpr const char* kPageMask = "key_d.msk";
constexpr int kCellWidth = 11, kCellHeight = 22, kTextColour = 15;
static_assert(SLOT_SCREEN_IMAGE_FIRST + KW_LIST_FRAMES <= SLOT_KW_LIST_TEXT);
static_assert(SLOT_SCREEN_IMAGE_FIRST + KW_PAGE_FRAMES <= SLOT_KW_PAGE_TEXT);

// What the open window holds besides its state; at most one window is open, so one set.
struct KwBuffers {
  int owner;  // SLOT_KW_LIST_TEXT or SLOT_KW_PAGE_TEXT while a window holds them, else 0
  KelFrameRecord frames[KW_LIST_FRAMES];
  int frameCount;
  u8* mapRaw;
  u8* map;
  u32 mapWidth, mapHeight;
  u8* alphaRaw;
  u8* alpha;
  u8* newMaskRaw;  // the "new" badge's mask (the list only)
  u8* newMask;
};
KwBuffers g_KwBuffers;

// Releases what the window whose text layer is textSlot took (nothing when the other one
// holds the buffers).
void FreeBuffers(int textSlot) {
  KwBuffers& b = g_KwBuffers;
  if (b.owner != textSlot) return;
  for (int f = 0; f < b.frameCount; ++f) Gfx_ReleaseSurface(SLOT_SCREEN_IMAGE_FIRST + f);
  Gfx_ReleaseSurface(textSlot);
  std::free(b.mapRaw);
  std::free(b.alphaRaw);
  std::free(b.newMaskRaw);
  b = KwBuffers{};
}

u32 CategoryCount(u32 category) { return g_Tips && category < (u32)TIPS_CATEGORY_COUNT ? g_Tips->count[category] : 0; }
u32 EntryAt(u32 category, u32 index) { return g_Tips->ids[category][index]; }
u8 UnlockFlag(u32 id) { return id < (u32)UNLOCK_FLAG_COUNT ? g_UnlockFlags[id] : 0; }

// The window's pictures: every frame into slots 923.., the frames pre-blended through their
// mask, the button map, the text layer and its alpha. A file with more frames than the
// window draws is refused: its frames would run into the text layer's slot.
bool LoadPictures(const char* image, const char* mask, const char* buttons, int maxFrames, int textSlot) {
  KwBuffers& b = g_KwBuffers;
  b.owner = textSlot;
  const char* archive = Arc_SelectImageArchive(image);
  const u32 count = Kel_GetFrameCount(archive, image);
  if (count == 0 || count > (u32)maxFrames) return false;
  b.frameCount = (int)count;
  for (u32 f = 1; f <= count; ++f) {
    u32 depth = 0;
    if (!Img_LoadToSurfaceWithRect(SLOT_SCREEN_IMAGE_FIRST - 1 + (int)f, (int)f, archive, image, &b.frames[f - 1],
                                   &depth))
      return false;
  }
  if (!Ui_LoadScreenMasks(b.frames, b.frameCount, mask, 0, 255)) return false;
  if (!Img_LoadMask(Arc_SelectImageArchive(buttons), buttons, 1, &b.mapRaw, &b.map, &b.mapWidth, &b.mapHeight))
    return false;
  if (!Gfx_CreateSurface(textSlot, SCREEN_WIDTH, SCREEN_HEIGHT)) return false;
  b.alpha = Img_AllocAligned(kScreenPixels, &b.alphaRaw);
  if (!b.alpha) return false;
  // The list's "new" badge (loaded at start-up) needs its mask; without one it is not drawn.
  i32 w = 0, h = 0;
  Gfx_GetSurfaceSize(SLOT_NEW_MARK, &w, &h);
  if (textSlot == SLOT_KW_LIST_TEXT && w > 0 && h > 0 &&
      !Img_LoadMaskOfSize(Arc_SelectImageArchive("new.msk"), "new.msk", 1, (u32)w, (u32)h, 0, &b.newMaskRaw,
                          &b.newMask))
    b.newMaskRaw = b.newMask = nullptr;
  return true;
}

// The common opening: the picture before the opening kept in slot 2040, the clock paused,
// the scene redrawn without screens, then the window's own pictures and first drawing; the
// shown page keeps the old picture and the 300 ms return wipe brings the window in.
bool OpenWindow(const char* image, const char* mask, const char* buttons, int maxFrames, int textSlot, u32* open,
                void (*draw)()) {
  Gfx_CreateSurface(SLOT_TRANS_TEMP_B, SCREEN_WIDTH, SCREEN_HEIGHT);
  Gfx_CopyScreenSlot(SLOT_TRANS_TEMP_B, SLOT_SCREEN);
  Ui_PauseGameClock();
  Ui_RedrawScene(0, 0);
  if (!LoadPictures(image, mask, buttons, maxFrames, textSlot)) {
    FreeBuffers(textSlot);
    *open = 0;
    Gfx_CopyScreenSlot(SLOT_SCREEN, SLOT_TRANS_TEMP_B);
    Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
    Ui_ResumeGameClock(0);
    Ui_ReturnToScene();
    return false;
  }
  *open = 1;
  g_UiRecompose = 1;
  draw();
  Gfx_CopyScreenSlot((int)g_Transition.shownPage, SLOT_TRANS_TEMP_B);
  Trans_Start(142, 300);
  Gfx_ReleaseSurface(SLOT_TRANS_TEMP_B);
  return true;
}

// One blit list of whole frames, each at its record's place, onto the target page.
struct FrameList {
  std::vector<BltListEntry> list;
  std::vector<GfxRect> rects;
  FrameList() { rects.reserve(2 * KW_LIST_FRAMES + 2); }
  void Add(int index) {
    const KwBuffers& b = g_KwBuffers;
    if (index < 0 || index >= b.frameCount) return;
    const KelFrameRecord& r = b.frames[index];
    rects.push_back(GfxRect{0, 0, (i32)r.width, (i32)r.height});
    rects.push_back(GfxRect{(i32)r.x, (i32)r.y, (i32)r.x + (i32)r.width, (i32)r.y + (i32)r.height});
    list.push_back(
        {(int)g_Transition.targetPage, SLOT_SCREEN_IMAGE_FIRST + index, &rects[rects.size() - 2], &rects.back(), 0});
  }
  void Blit() {
    list.push_back({BLT_LIST_END, 0, nullptr, nullptr, 0});
    Gfx_BltFastList(list.data());
  }
};

void ClearTextLayer(int slot) {
  Gfx_FillSlot(slot, 0);
  if (g_KwBuffers.alpha) std::memset(g_KwBuffers.alpha, 0, kScreenPixels);
}
u8* TextAlpha() { return g_FontClearType ? g_KwBuffers.alpha : nullptr; }

// The text layer onto the page: through its alpha with smoothed glyphs, else keyed.
void PutTextLayer(int slot) {
  const int target = (int)g_Transition.targetPage;
  if (g_FontClearType && g_KwBuffers.alpha) {
    Blt_Blend({SCREEN_WIDTH, SCREEN_HEIGHT}, {0, 0}, target, target, slot, {0, 0}, {0, 0}, 0, g_KwBuffers.alpha,
              BLEND_MASK_ALPHA);
  } else {
    BltListEntry list[2] = {{target, slot, &kScreenRect, &kScreenRect, BLT_SRCCOLORKEY},
                            {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
  }
}

void DrawText(int slot, i32 x, i32 y, const char* text) {
  Text_DrawToSurface(slot, kTextColour, x, y, kCellWidth, kCellHeight, Cfg_GetFontFace(0), text, TextAlpha(), nullptr,
                     0, 0);
}

// An entry's title with its punctuation narrowed ("" without one).
std::string NarrowTitle(int category, int index) {
  char buf[MSG_TEXT_SIZE];
  const char* title = Tips_GetTitle(category, index);
  const int n = title ? Text_SjisFitBytes(title, MSG_TEXT_MAX) : 0;
  std::memcpy(buf, title ? title : "", (size_t)n);
  buf[n] = 0;
  Text_NarrowPunctuation(buf, sizeof buf);
  return buf;
}

i32 RowY(int row) { return 48 + 42 * row; }

// ---- grids ------------------------------------------------------------------------------

NavGrid MakeListGrid() {
  NavGrid g{};
  for (int r = 0; r < 10; ++r) {
    g.cells[r][0] = (u8)(6 + r);
    g.cells[r][1] = (u8)(16 + r);
  }
  g.cells[0][2] = 4;
  g.cells[10][1] = 26;
  g.cells[10][2] = 5;
  g.cells[11][0] = 1;
  g.cells[11][1] = 2;
  g.cells[11][2] = 3;
  return g;
}
NavGrid MakePageGrid() {
  NavGrid g{};
  g.cells[0][0] = 5;
  g.cells[0][3] = 6;
  g.cells[1][0] = 4;
  g.cells[1][1] = 1;
  g.cells[1][2] = 2;
  g.cells[1][3] = 3;
  return g;
}
const NavGrid kListGrid = MakeListGrid();
const NavGrid kPageGrid = MakePageGrid();

bool PageButtonUsable(u32 id) {
  if (id == 5) return g_KwPage.page > 0;
  if (id == 6) return g_KwPage.page + 1 < g_KwPage.pageCount;
  return id != 0;
}

int ListUsable(int id, void*) { return id != 0 && Kw_ListButtonEnabled((u32)id); }
int PageUsable(int id, void*) { return PageButtonUsable((u32)id) ? 1 : 0; }

// One window's focus: its grid, its accepted ids, and where it keeps its cell and cursor.
struct KwNav {
  const NavGrid& grid;
  NavEnableFn usable;
  u32& column;
  u32& row;
  u32 cursor;
};
KwNav ListNav() { return {kListGrid, ListUsable, g_KwList.gridColumn, g_KwList.gridRow, g_KwList.cursor}; }
KwNav PageNav() { return {kPageGrid, PageUsable, g_KwPage.gridColumn, g_KwPage.gridRow, g_KwPage.cursor}; }

// A step in a direction, or the first usable cell (first); the new cell is kept.
int NavStep(const KwNav& n, NavDirection d, bool first = false) {
  NavCell cell{n.column, n.row};
  const int id = first ? Ui_NavFirst(n.grid, &cell, n.usable, nullptr)
                       : Ui_NavMove(n.grid, &cell, (int)n.cursor, d, NAV_ORDER_STANDARD, n.usable, nullptr);
  n.column = cell.column;
  n.row = cell.row;
  return id;
}

int MapAt(i32 x, i32 y) {
  const KwBuffers& b = g_KwBuffers;
  if (!b.map || x < 0 || y < 0 || (u32)x >= b.mapWidth || (u32)y >= b.mapHeight) return 0;
  return b.map[(size_t)y * b.mapWidth + (size_t)x];
}

// Sets the page window to an entry and page and parses that page's text. False (nothing
// changed) for an id outside the unlock flags or one that tips.dat does not hold.
bool ChooseEntry(u32 entryId, u32 page) {
  int category = -1, index = -1;
  if (entryId >= (u32)UNLOCK_FLAG_COUNT || !g_Tips || !Tips_FindId(entryId, &category, &index)) return false;
  KwPageWindow& p = g_KwPage;
  p.entryId = entryId;
  g_UnlockFlags[entryId] = 2;
  p.cursor = 0;
  p.page = page;
  p.category = (u32)category;
  p.index = (u32)index;
  p.pageCount = g_Tips->pageCount[entryId];
  const char* text = Tips_GetPageText(category, index, (int)page);
  const int n = text ? Text_SjisFitBytes(text, MSG_TEXT_MAX) : 0;
  std::memset(p.pageText, 0, sizeof p.pageText);
  std::memcpy(p.pageText, text ? text : "", (size_t)n);
  std::fill(std::begin(p.keywordId), std::end(p.keywordId), KEYWORD_NONE);
  std::memset(p.colour, kTextColour, sizeof p.colour);
  Text_NarrowPunctuation(p.pageText, sizeof p.pageText);
  Text_ParseMarkup(p.pageText, p.colour, p.keywordId);
  return true;
}

// The page text's lines: each ends at a written "\n" (skipped) or is cut before 71 bytes on
// a character boundary; at most 11 lines, from y 138 in steps of 28.
void DrawPageLines() {
  KwPageWindow& p = g_KwPage;
  const char* text = p.pageText;
  const u32 len = (u32)strnlen(text, MSG_TEXT_MAX);
  u32 at = 0;
  for (i32 y = 138; y <= 445 && at < len; y += 28) {
    u32 end = at, next = 0;
    bool broke = false;
    while (end < len) {
      if (Text_IsBreakAt(text + end)) {
        broke = true;
        break;
      }
      const u32 step = (u32)Text_SjisCharBytes(text + end);
      if (end + step - at > 70) break;
      end += step;
    }
    next = broke ? end + 2 : end;
    if (end > at)
      Text_DrawLinkedLine(text + at, end - at, p.keywordId + at, SLOT_KW_PAGE_TEXT, 52, y, kTextColour, kCellWidth,
                          kCellHeight, TextAlpha(), p.colour + at, 0);
    at = next;
  }
}

}  // namespace

void Kw_RestoreAfterDeviceLoss() {
  const KwBuffers& b = g_KwBuffers;
  const char* mask = nullptr;
  if (g_KwPage.open && b.owner == SLOT_KW_PAGE_TEXT)
    mask = kPageMask;
  else if (g_KwList.open && b.owner == SLOT_KW_LIST_TEXT)
    mask = kListMask;
  if (!mask) return;
  // The frames came back as loaded and the text layer empty: blended again over the scene,
  // and the text drawn anew by the next drawing.
  Ui_RedrawScene(0, 0);
  Ui_LoadScreenMasks(b.frames, b.frameCount, mask, 0, 255);
  g_UiRecompose = g_UiRedraw = 1;
}

// ---- the list ---------------------------------------------------------------------------

int Kw_OpenList(u32 category, u32 firstRow) {
  // One glossary window at a time.
  if (g_KwPage.open) Kw_ClosePage();
  if (g_KwList.open) Kw_CloseList();
  KwListWindow& l = g_KwList;
  l.category = category < (u32)TIPS_CATEGORY_COUNT ? category : 0;
  l.firstRow = firstRow;
  l.cursor = 0;
  return OpenWindow("key_w.kel", kListMask, "key_wi.msk", KW_LIST_FRAMES, SLOT_KW_LIST_TEXT, &l.open, Kw_DrawList) ? 1
                                                                                                                   : 0;
}

void Kw_CloseList() {
  FreeBuffers(SLOT_KW_LIST_TEXT);
  g_KwList.open = 0;
}

void Kw_SetListPage(u32 category, u32 firstRow) {
  g_KwList.category = category < (u32)TIPS_CATEGORY_COUNT ? category : 0;
  g_KwList.firstRow = firstRow;
  g_UiRedraw = g_UiRecompose = 1;
}

int Kw_ListButtonEnabled(u32 id) {
  const KwListWindow& l = g_KwList;
  const u32 count = CategoryCount(l.category);
  if (id == 4) return l.firstRow != 0;
  if (id == 5) return l.firstRow != count - 1;  // an empty category keeps it enabled
  if (id >= 6 && id <= 15) return id - 6 != l.category;
  if (id >= 16 && id <= 26) return (u64)l.firstRow + (id - 16) < count;
  return 1;
}

int Kw_ListHitTest(i32 x, i32 y) {
  const int id = MapAt(x, y);
  return id != 0 && Kw_ListButtonEnabled((u32)id) ? id : 0;
}

void Kw_DrawList() {
  const KwListWindow& l = g_KwList;
  const KwBuffers& b = g_KwBuffers;
  if (!l.open || b.frameCount == 0) return;
  const int target = (int)g_Transition.targetPage;
  const u32 c = l.cursor;
  FrameList frames;
  frames.Add(0);
  for (u32 id = 1; id <= 3; ++id) frames.Add((int)(c == id ? id + 3 : id));
  frames.Add(c == 4 ? 9 : 7);
  frames.Add(c == 5 ? 10 : 8);
  if (c >= 16 && c <= 26) frames.Add((int)c - 5);
  if (c >= 6 && c <= 15) frames.Add((int)c + 16);
  frames.Add(32 + (int)l.category);
  frames.Blit();

  const u32 count = CategoryCount(l.category);
  auto visible = [&](int row) { return row < KW_LIST_ROWS && (u64)l.firstRow + (u32)row < count; };
  // The badge is the 28 x 10 part at (0, 18) of the "new" picture; a smaller picture has none.
  i32 badgeW = 0, badgeH = 0;
  Gfx_GetSurfaceSize(SLOT_NEW_MARK, &badgeW, &badgeH);
  if (b.newMask && badgeW >= 28 && badgeH >= 28) {
    for (int row = 0; visible(row); ++row) {
      if (UnlockFlag(EntryAt(l.category, l.firstRow + (u32)row)) != 1) continue;
      const GfxPoint at{108, RowY(row)};
      Blt_Blend({28, 10}, {0, 18}, target, target, SLOT_NEW_MARK, at, at, 0, b.newMask, BLEND_MASK_ALPHA);
    }
  }
  if (g_UiRecompose) {
    ClearTextLayer(SLOT_KW_LIST_TEXT);
    for (int row = 0; visible(row); ++row) {
      const u32 index = l.firstRow + (u32)row;
      std::string title = NarrowTitle((int)l.category, (int)index);
      if (UnlockFlag(EntryAt(l.category, index)) == 0) title.assign(title.size(), '?');
      DrawText(SLOT_KW_LIST_TEXT, 140, RowY(row), title.c_str());
    }
    g_UiRecompose = 0;
  }
  PutTextLayer(SLOT_KW_LIST_TEXT);
}

// ---- the page ---------------------------------------------------------------------------

int Kw_OpenPage(u32 entryId, u32 returnTarget) {
  // A link to an entry the store does not hold opens nothing and leaves the caller as it was.
  int category = -1, index = -1;
  if (entryId >= (u32)UNLOCK_FLAG_COUNT || !g_Tips || !Tips_FindId(entryId, &category, &index)) return 0;
  if (g_KwList.open) Kw_CloseList();
  if (g_KwPage.open) Kw_ClosePage();
  KwPageWindow& p = g_KwPage;
  p.returnTarget = returnTarget;
  ChooseEntry(entryId, 0);
  const bool ok =
      OpenWindow("key_d.kel", kPageMask, "key_di.msk", KW_PAGE_FRAMES, SLOT_KW_PAGE_TEXT, &p.open, Kw_DrawPage);
  return ok ? 1 : 0;
}

void Kw_ClosePage() {
  g_TextLinks.clear();
  FreeBuffers(SLOT_KW_PAGE_TEXT);
  g_KwPage.open = 0;
}

void Kw_SetPage(u32 entryId, u32 page) {
  if (!ChooseEntry(entryId, page)) return;
  g_UiRedraw = g_UiRecompose = 1;
}

int Kw_PageHitTest(i32 x, i32 y) {
  const int id = MapAt(x, y);
  return PageButtonUsable((u32)id) ? id : 0;
}

void Kw_DrawPage() {
  KwPageWindow& p = g_KwPage;
  const KwBuffers& b = g_KwBuffers;
  if (!p.open || b.frameCount == 0) return;
  const u32 c = p.cursor;
  FrameList frames;
  frames.Add(0);
  for (u32 id = 1; id <= 4; ++id) frames.Add((int)(c == id ? id + 4 : id));
  frames.Add(c == 5 ? 11 : 9);
  frames.Add(c == 6 ? 12 : 10);
  frames.Blit();

  if (g_UiRecompose) {
    ClearTextLayer(SLOT_KW_PAGE_TEXT);
    DrawText(SLOT_KW_PAGE_TEXT, 82, 50, NarrowTitle((int)p.category, (int)p.index).c_str());
    char counter[32];
    const int n = std::snprintf(counter, sizeof counter, "%u/%u", p.page + 1, p.pageCount);
    DrawText(SLOT_KW_PAGE_TEXT, 700 - kCellWidth * n, 50, counter);
    g_TextLinks.clear();
    DrawPageLines();
    g_UiRecompose = 0;
  }
  PutTextLayer(SLOT_KW_PAGE_TEXT);
}

// ---- focus ------------------------------------------------------------------------------

int Kw_ListNavFirst() { return NavStep(ListNav(), NAV_UP, true); }
int Kw_ListNavUp() { return NavStep(ListNav(), NAV_UP); }
int Kw_ListNavLeft() { return NavStep(ListNav(), NAV_LEFT); }
int Kw_ListNavDown() { return NavStep(ListNav(), NAV_DOWN); }
int Kw_ListNavRight() { return NavStep(ListNav(), NAV_RIGHT); }

int Kw_PageNavFirst() { return NavStep(PageNav(), NAV_UP, true); }
int Kw_PageNavUp() { return NavStep(PageNav(), NAV_UP); }
int Kw_PageNavLeft() { return NavStep(PageNav(), NAV_LEFT); }
int Kw_PageNavDown() { return NavStep(PageNav(), NAV_DOWN); }
int Kw_PageNavRight() { return NavStep(PageNav(), NAV_RIGHT); }

void Kw_ResetState() {
  Kw_ClosePage();
  Kw_CloseList();
  g_KwList = KwListWindow{};
  g_KwPage = KwPageWindow{};
}
