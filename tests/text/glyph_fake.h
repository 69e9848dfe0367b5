// A glyph provider with glyphs of known shape, and a fixture that draws with it into a
// small slot and an alpha buffer with canary bytes on both sides.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "test_support.h"
#include "text/font.h"
#include "text/glyph_cache.h"
#include "text/glyph_render.h"

// Glyphs of the fake, for a font of cell width w and height h (descent h / 8):
//   most codes  solid (all 64), box (cells * w - 2) x (h / 2), origin (1, h / 2 + 1)
//   'P'         the same box with the levels (3r + 5c) % 65
//   'g'         solid, origin y 2 (reaches below the cell)
//   'L'         solid, origin x -3 (starts left of its cell)
//   'W'         solid, three cells wide
//   'E'         empty (no pixels), as are the two spaces
//   'F'         the rasteriser fails
// Faces: "missing" cannot be opened; "nosmooth" only without smoothing.
struct FakeGlyphs {
  int opens = 0, renders = 0;
  std::string lastFace;
};
inline FakeGlyphs g_Fake;

struct FakeFont {
  int width, height;
};

inline int FakeDescent(int h) { return h / 8; }

inline void* FakeOpen(const char* face, int width, int height, int smoothing) {
  ++g_Fake.opens;
  g_Fake.lastFace = face;
  if (!std::strcmp(face, "missing") || (smoothing && !std::strcmp(face, "nosmooth")) || height < 1) return nullptr;
  return new FakeFont{width, height};
}
inline void FakeClose(void* f) { delete (FakeFont*)f; }
inline int FakeMetrics(void* font, TextMetrics* out) {
  const FakeFont* f = (const FakeFont*)font;
  std::memset(out, 0, sizeof *out);
  out->tmHeight = f->height;
  out->tmDescent = FakeDescent(f->height);
  out->tmAscent = f->height - out->tmDescent;
  out->tmAveCharWidth = f->width;
  return 1;
}

struct FakeShape {
  int w, h, ox, oy;
  bool pattern;
};
inline FakeShape FakeShapeOf(int cellW, int height, u32 code) {
  const int cells = code > 0xFF ? 2 : (code == 'W' ? 3 : 1);
  FakeShape s{std::max(1, cells * cellW - 2), height / 2, 1, height / 2 + 1, code == 'P'};
  if (code == 'g') s.oy = 2;
  if (code == 'L') s.ox = -3;
  return s;
}
inline u8 FakeLevel(const FakeShape& s, int r, int c) { return s.pattern ? (u8)((3 * r + 5 * c) % 65) : 64; }

inline i32 FakeRender(void* font, u32 code, GlyphMetrics* m, u8* buffer, size_t size) {
  ++g_Fake.renders;
  const FakeFont* f = (const FakeFont*)font;
  if (code == 'F') return -1;
  if (code == 'E' || code == 0x20 || code == 0x8140) {
    *m = GlyphMetrics{0, 0, 0, 0, (i16)f->width, 0};
    return 0;
  }
  const FakeShape s = FakeShapeOf(f->width, f->height, code);
  const int pitch = (s.w + 3) & ~3;
  *m = GlyphMetrics{(u32)s.w, (u32)s.h, s.ox, s.oy, (i16)f->width, 0};
  const i32 bytes = pitch * s.h;
  if (!buffer) return bytes;
  if (size < (size_t)bytes) return -1;
  std::memset(buffer, 0, (size_t)bytes);
  for (int r = 0; r < s.h; ++r)
    for (int c = 0; c < s.w; ++c) buffer[r * pitch + c] = FakeLevel(s, r, c);
  return bytes;
}

inline const GlyphProvider kFakeProvider = {FakeOpen, FakeClose, FakeMetrics, FakeRender};

// An 8-bit buffer of w x h with canary bytes before and after it.
class CanaryBuffer {
 public:
  static constexpr size_t kPad = 256;
  static constexpr u8 kCanary = 0xA5;
  CanaryBuffer(int w, int h, u8 fill = 0) : w_(w), h_(h), mem_(kPad * 2 + (size_t)w * h, kCanary) {
    std::fill(data(), data() + (size_t)w * h, fill);
  }
  u8* data() { return mem_.data() + kPad; }
  u8 at(int x, int y) const { return mem_[kPad + (size_t)y * w_ + x]; }
  std::vector<u8> inner() const { return {mem_.begin() + kPad, mem_.begin() + kPad + (size_t)w_ * h_}; }
  bool canariesIntact() const {
    for (size_t i = 0; i < kPad; ++i)
      if (mem_[i] != kCanary || mem_[mem_.size() - 1 - i] != kCanary) return false;
    return true;
  }

 private:
  int w_, h_;
  std::vector<u8> mem_;
};

class GlyphFixture : public ::testing::Test {
 protected:
  static constexpr int kSlot = 100, kRefSlot = 101;
  static constexpr int kW = 64, kH = 40;
  static constexpr u32 kBack = 0x1EC80A;  // COLORREF of (10, 200, 30)

  void SetUp() override {
    Test_ResetEngine();
    UseDepth(kAllDepths[0]);
    Font_SetGlyphProvider(&kFakeProvider);
    g_Fake = FakeGlyphs{};
    g_FontClearType = 1;
    g_Settings.FontEdge = 0;
    Glyph_FreeCache(&g_GlyphCache);
  }
  void TearDown() override {
    Font_SetGlyphProvider(nullptr);
    Glyph_FreeCache(&g_GlyphCache);
    g_FontClearType = 1;
    g_Settings.FontEdge = 0;
    display_.reset();
  }

  // A display of that depth with a fresh slot filled with the background.
  void UseDepth(const GfxDepth& depth) {
    display_.reset();
    display_ = std::make_unique<GfxTestDisplay>(depth);
    ASSERT_TRUE(display_->ok());
    ASSERT_EQ(Gfx_CreateSurface(kSlot, kW, kH), 1);
    Gfx_FillSlot(kSlot, kBack);
  }

  static u32 Pixel(int x, int y, int slot = kSlot) { return TestPixel(slot, x, y); }
  static u32 Rgb(int r, int g, int b) { return Gfx_PackRgb((u32)r, (u32)g, (u32)b); }
  static u32 Back() { return Rgb(10, 200, 30); }

  std::unique_ptr<GfxTestDisplay> display_;
};
