#include "text/text_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/surface.h"
#include "text/glyph_colours.h"
#include "text/glyph_render.h"
#include "text/sjis.h"

TextObject* g_TextObject = nullptr;

namespace {

// Levels of the edge fade: 64 at the window's edge, rising inwards.
constexpr i32 kEdgeLow = 64;
constexpr i32 kEdgeStep = (255 - kEdgeLow) / TEXT_OBJECT_EDGE;

void FreeAlpha(TextObject& t) {
  std::free(t.alphaRaw);
  t.alphaRaw = nullptr;
  t.alpha = nullptr;
}

bool Touches(const GfxRect& a, const GfxRect* b) {
  return b && a.left < b->right && b->left < a.right && a.top < b->bottom && b->top < a.bottom;
}

// Blends text columns [u, u + w) of the strip onto the screen at column `col` of the clip
// window, the parts inside the edge bands through a ramped alpha.
void BlendColumns(TextObject& t, i32 u, i32 col, i32 w) {
  const i32 h = (i32)t.surfaceHeight;
  const i32 vw = t.visibleWidth;
  // Split at the bands so that each piece ramps (or not) as one rectangle.
  const i32 cuts[] = {col, std::clamp(TEXT_OBJECT_EDGE, col, col + w), std::clamp(vw - TEXT_OBJECT_EDGE, col, col + w),
                      col + w};
  for (int k = 0; k < 3; ++k) {
    const i32 c0 = cuts[k];
    const i32 c1 = cuts[k + 1];
    if (c1 <= c0) continue;
    const i32 su = u + (c0 - col);
    const GfxRect r{su, 0, su + (c1 - c0), h};
    MaskSaveRecord rec{};
    if (c0 < TEXT_OBJECT_EDGE) {
      // Rising to the right: level 64 + 5 x (column from the left edge).
      Blt_SaveAndRampMask(r, &rec, kEdgeLow + kEdgeStep * c0, t.alpha, t.surfaceWidth, 0, kEdgeLow + kEdgeStep * c1);
    } else if (c0 >= vw - TEXT_OBJECT_EDGE) {
      // Falling to the right: level 64 + 5 x (columns left to the right edge).
      const i32 fromRight = vw - c1;
      Blt_SaveAndRampMask(r, &rec, kEdgeLow + kEdgeStep * fromRight, t.alpha, t.surfaceWidth, 1,
                          kEdgeLow + kEdgeStep * (fromRight + (c1 - c0)));
    }
    const GfxPoint at{t.x + c0, t.y};
    Blt_Blend(GfxSize{c1 - c0, h}, GfxPoint{su, 0}, SLOT_SCREEN, SLOT_SCREEN, (int)t.slot, at, at, 0, t.alpha,
              BLEND_MASK_ALPHA);
    Blt_RestoreMask(&rec);
  }
}

}  // namespace

int TextObj_CreateObject() {
  if (!g_TextObject) g_TextObject = new TextObject{};
  g_TextObject->slot = SLOT_TEXT_OBJECT;
  return 1;
}

void TextObj_DestroyObject() {
  if (!g_TextObject) return;
  TextObj_Release();
  delete g_TextObject;
  g_TextObject = nullptr;
}

int TextObj_Create(const char* text, i32 cellWidth, i32 fontHeight, i32 colour, i32 fontChoice, i32 speed, u32 once,
                   i32 requestedWidth) {
  if (!g_TextObject) return 0;
  TextObject& t = *g_TextObject;
  FreeAlpha(t);
  // Longer texts are cut where a whole character ends.
  std::memset(t.text, 0, sizeof t.text);
  const char* src = text ? text : "";
  std::memcpy(t.text, src, (size_t)Text_SjisFitBytes(src, TEXT_OBJECT_TEXT_SIZE - 1));
  t.cellWidth = cellWidth;
  t.fontHeight = fontHeight;
  t.colour = colour;
  t.fontChoice = fontChoice;
  t.slot = SLOT_TEXT_OBJECT;
  // Sizes from a save are not trusted: a strip larger than any surface is refused.
  const u64 width = (u64)std::strlen(t.text) * (u64)std::max(cellWidth, 0) + 4;
  const u64 height = (u64)std::max(fontHeight, 0) + 4;
  t.active = 0;
  if (width > (u64)GFX_MAX_SURFACE_SIDE || height > (u64)GFX_MAX_SURFACE_SIDE) return 0;
  t.surfaceWidth = (u32)width;
  t.surfaceHeight = (u32)height;
  if (!Gfx_CreateSurface((int)t.slot, (i32)t.surfaceWidth, (i32)t.surfaceHeight)) return 0;
  t.alpha = Img_AllocAligned((size_t)t.surfaceWidth * t.surfaceHeight, &t.alphaRaw);
  if (!t.alpha) {
    Gfx_ReleaseSurface((int)t.slot);
    return 0;
  }
  t.needsRender = 1;
  t.entering = 1;
  t.active = 1;
  t.scrollPosition = 0;
  t.speed = speed;
  t.once = once;
  t.requestedWidth = requestedWidth;
  t.visibleWidth = std::max(requestedWidth, TEXT_OBJECT_MIN_WIDTH);
  return 1;
}

void TextObj_Release() {
  if (!g_TextObject) return;
  Gfx_ReleaseSurface((int)g_TextObject->slot);
  FreeAlpha(*g_TextObject);
}

void TextObj_Close() {
  if (!g_TextObject) return;
  TextObj_Release();
  g_TextObject->active = 0;
}

void TextObj_AdvanceScroll(int steps) {
  if (!g_TextObject || !g_TextObject->active || g_TextObject->suspended) return;
  TextObject& t = *g_TextObject;
  const i64 move = (i64)t.speed * steps;
  if (move <= 0) return;
  u64 pos = (u64)t.scrollPosition + (u64)move;
  const u64 vw = (u64)t.visibleWidth, sw = t.surfaceWidth;
  // A repeating text wraps round; a single pass stops where it closes.
  if (!t.once && pos >= vw + sw) pos = vw + (pos - vw) % sw;
  if (t.once && pos > vw + sw) pos = vw + sw;
  t.scrollPosition = (u32)pos;
}

int TextObj_Draw(const GfxRect* window, const GfxRect* choice, const GfxRect* face) {
  if (!g_TextObject) return 0;
  TextObject& t = *g_TextObject;
  if (t.suspended || !t.alpha || !t.active) return 0;
  // A text of no width or height has nothing to show.
  if (t.cellWidth <= 0 || t.fontHeight <= 0) return 0;
  if (t.needsRender) {
    Gfx_FillSlot((int)t.slot, 0);
    std::memset(t.alpha, 0, (size_t)t.surfaceWidth * t.surfaceHeight);
    Text_DrawToSurface((int)t.slot, Text_ColourIndex(t.colour), 2, 2, t.cellWidth, t.fontHeight,
                       Cfg_GetFontFace(t.fontChoice), t.text, t.alpha, nullptr, 0, 0);
    t.needsRender = 0;
  }
  const i32 vw = t.visibleWidth;
  const i32 sw = (i32)t.surfaceWidth;
  const i64 pos = t.scrollPosition;
  if (t.entering && pos >= vw) t.entering = 0;
  if (t.once && pos >= (i64)sw + vw) {
    TextObj_Close();
    return 0;
  }
  // Column c of the window shows column pos - vw + c of the text.
  const i64 first = pos - vw;
  i32 col = 0;
  while (col < vw) {
    i64 u = first + col;
    if (u < 0) {
      col = (i32)-first;
      continue;
    }
    if (t.once) {
      if (u >= sw) break;
    } else {
      u %= sw;
    }
    const i32 w = (i32)std::min<i64>(vw - col, sw - u);
    BlendColumns(t, (i32)u, col, w);
    col += w;
  }
  const GfxRect clip{t.x, t.y, t.x + vw, t.y + (i32)t.surfaceHeight};
  return (Touches(clip, window) ? 1 : 0) | (Touches(clip, choice) ? 2 : 0) | (Touches(clip, face) ? 4 : 0);
}

void TextObj_MarkNeedsRender() {
  if (g_TextObject && g_TextObject->active) g_TextObject->needsRender = 1;
}

void TextObj_Save(TextObjectSaveRecord* out) {
  *out = {};
  if (!g_TextObject) return;
  const TextObject& t = *g_TextObject;
  out->x = t.x;
  out->y = t.y;
  out->active = t.active;
  out->speed = t.speed;
  out->once = t.once;
  std::memcpy(out->text, t.text, sizeof out->text);
  out->text[sizeof out->text - 1] = 0;
  out->cellWidth = t.cellWidth;
  out->fontHeight = t.fontHeight;
  out->colour = t.colour;
  out->fontChoice = t.fontChoice;
  out->requestedWidth = t.requestedWidth;
}

void TextObj_Load(const TextObjectSaveRecord& in) {
  if (!g_TextObject) return;
  TextObj_Close();
  TextObject& t = *g_TextObject;
  t.x = in.x;
  t.y = in.y;
  if (!in.active) return;
  char text[TEXT_OBJECT_TEXT_SIZE];
  std::memcpy(text, in.text, sizeof text);
  text[sizeof text - 1] = 0;
  TextObj_Create(text, in.cellWidth, in.fontHeight, in.colour, in.fontChoice, in.speed, in.once, in.requestedWidth);
}

void TextObj_ResetGame() {
  if (!g_TextObject) return;
  TextObj_Release();
  const u32 slot = g_TextObject->slot;
  *g_TextObject = TextObject{};
  g_TextObject->slot = slot;
}
