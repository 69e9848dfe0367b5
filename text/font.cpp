/*
 * Wraps a glyph source behind font handles. A font remembers the function table that opened it,
 * and its metrics, rendering and closing go through that table, so replacing the current one
 * affects only fonts created afterwards. The adapters at the top translate between this interface
 * and the platform's font calls.
 */
#include "text/font.h"

#include <cstring>

#include "gfx/surface.h"
#include "platform/fonts.h"
#include "text/sjis.h"

u32 g_FontClearType = 1;

struct Font {
  const GlyphProvider* provider;  // the one that made it, even if another is put in place
  void* handle;
  i32 smoothing;
};

namespace {

void* PlatOpen(const char* face, int width, int height, int smoothing) {
  // The platform call takes the opposite flag: 0 for a smoothed font, 1 for an unsmoothed one.
  return Plat_FontOpen(face, width, height, smoothing ? 0 : 1);
}

void PlatClose(void* font) { Plat_FontClose((PlatFont*)font); }

int PlatMetrics(void* font, TextMetrics* out) {
  PlatFontMetrics m{};
  if (!Plat_FontGetMetrics((const PlatFont*)font, &m)) return 0;
  // Fields not assigned below, such as the leadings and the overhang, stay 0.
  std::memset(out, 0, sizeof *out);
  out->tmHeight = m.height;
  out->tmAscent = m.ascent;
  out->tmDescent = m.descent;
  out->tmAveCharWidth = m.aveCharWidth;
  out->tmMaxCharWidth = m.maxCharWidth;
  out->tmWeight = 400;
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
  out->tmFirstChar = 0x20;
  out->tmLastChar = 0xFF;
  out->tmDefaultChar = 0x1F;
  out->tmBreakChar = 0x20;
  out->tmPitchAndFamily = 0x36;  // fixed pitch (bit 0 clear), outline, TrueType, modern
  out->tmCharSet = 128;          // Shift-JIS
  return 1;
}

i32 PlatRender(void* font, u32 code, GlyphMetrics* m, u8* buffer, size_t bufferSize) {
  PlatGlyphMetrics pm{};
  const i32 r = Plat_FontRenderGlyph((PlatFont*)font, Plat_SjisCodeToUnicode(code), &pm, buffer, bufferSize);
  // Written even when r reports a failure, so the caller must test the result before using the
  // box.
  if (m) *m = GlyphMetrics{pm.blackBoxX, pm.blackBoxY, pm.originX, pm.originY, (i16)pm.advanceX, (i16)pm.advanceY};
  return r;
}

const GlyphProvider* g_Provider = &g_PlatformGlyphProvider;

}  // namespace

const GlyphProvider g_PlatformGlyphProvider = {PlatOpen, PlatClose, PlatMetrics, PlatRender};

void Font_SetGlyphProvider(const GlyphProvider* provider) {
  g_Provider = provider ? provider : &g_PlatformGlyphProvider;
}

const GlyphProvider* Font_GlyphProvider() { return g_Provider; }

int Font_Create(FontHandle* font, int width, int height, int smoothing, const char* face) {
  if (!font) return 0;
  *font = nullptr;
  // A font's face name holds 31 bytes; a longer one is cut where a character ends.
  char name[FONT_FACE_MAX + 1] = {};
  if (face) {
    // The zeroed array is one byte longer than the longest cut, so the name stays terminated.
    const int n = Text_SjisFitBytes(face, FONT_FACE_MAX);
    std::memcpy(name, face, (size_t)n);
  }
  const GlyphProvider* p = g_Provider;
  void* handle = p->open(name, width, height, smoothing ? 1 : 0);
  if (!handle) return 0;
  *font = new Font{p, handle, smoothing ? 1 : 0};
  return 1;
}

void Font_Delete(FontHandle font) {
  if (!font) return;
  // The handle goes back to the provider that opened it, before the struct holding both is
  // deleted.
  font->provider->close(font->handle);
  delete font;
}

int Font_GetTextMetrics(FontHandle font, TextMetrics* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!font || !font->provider->metrics(font->handle, out)) {
    // The provider may have written part of the record before failing.
    std::memset(out, 0, sizeof *out);
    return 0;
  }
  return 1;
}

int Font_ReadTextMetrics(FontHandle font, int slot, TextMetrics* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  // The surface only decides whether there is an answer; the numbers come from the font alone.
  if (!Gfx_SlotSurface(slot)) return 0;
  return Font_GetTextMetrics(font, out);
}

i32 Font_RenderGlyph(FontHandle font, u32 code, GlyphMetrics* m, u8* buffer, size_t bufferSize) {
  if (!font) return -1;
  return font->provider->render(font->handle, code, m, buffer, bufferSize);
}

// Tells what was asked for at creation, not what the provider delivered.
int Font_IsSmoothed(FontHandle font) { return font ? font->smoothing : 0; }
