// Slots, the screen format, uploads, fills and reloading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/window.h"
#include "gfx/device.h"
#include "gfx/gfx_test_display.h"
#include "gfx/pixel_format.h"
#include "gfx/surface.h"
#include "platform/plat.h"

namespace {

// Three planes (blue, green, red) from a function of (x, y) giving 0xRRGGBB.
std::vector<u8> Planes(int w, int h, u32 (*rgb)(int, int)) {
  // Sizes go through size_t before they are multiplied, so a large w by h is not worked out in
  // int. Each plane holds w * h bytes without row padding.
  std::vector<u8> p(3 * (size_t)w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      u32 c = rgb(x, y);
      size_t i = (size_t)y * w + x;
      // The same index i serves all three planes, each w * h bytes after the one before. In a 4 x
      // 3 picture pixel (1, 2) has i = 9, so its blue is at 9, green at 21 and red at 33.
      p[i] = c & 0xFF;
      p[(size_t)w * h + i] = (c >> 8) & 0xFF;
      p[2 * (size_t)w * h + i] = (c >> 16) & 0xFF;
    }
  }
  return p;
}

TEST(PixelFormat, LossesShiftsAndMasksPerLayout) {
  struct Case {
    GfxDepth depth;
    // The two-byte layouts keep each mask doubled in both halves of the word: red 0xF800 is stored
    // as 0xF800F800, covering two neighbouring pixels.
    u32 r, g, b;  // the stored masks
    // Loss is the number of low bits dropped from an 8-bit channel, shift the bit where the rest
    // lands. Green in the third layout keeps 6 bits: loss 2, shift 5, which gives 0x07E0.
    u8 rLoss, gLoss, bLoss, rShift, gShift, bShift;
  } cases[] = {
      {kAllDepths[0], 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 16, 8, 0},
      {kAllDepths[1], 0xFF0000, 0xFF00, 0xFF, 0, 0, 0, 16, 8, 0},
      {kAllDepths[2], 0xF800F800, 0x07E007E0, 0x001F001F, 3, 2, 3, 11, 5, 0},
      {kAllDepths[3], 0x7C007C00, 0x03E003E0, 0x001F001F, 3, 3, 3, 10, 5, 0},
  };
  for (const Case& c : cases) {
    GfxTestDisplay d(c.depth);
    ASSERT_TRUE(d.ok()) << c.depth.name;
    // A reference to the global record, so it describes the display opened in this round of the
    // loop and has to be read while d is alive.
    const PixelFormatInfo& f = g_PixelFormat;
    EXPECT_EQ(f.rMask, c.r) << c.depth.name;
    EXPECT_EQ(f.gMask, c.g) << c.depth.name;
    EXPECT_EQ(f.bMask, c.b) << c.depth.name;
    EXPECT_EQ(f.rLoss, c.rLoss) << c.depth.name;
    EXPECT_EQ(f.gLoss, c.gLoss) << c.depth.name;
    EXPECT_EQ(f.bLoss, c.bLoss) << c.depth.name;
    EXPECT_EQ(f.rShift, c.rShift) << c.depth.name;
    EXPECT_EQ(f.gShift, c.gShift) << c.depth.name;
    EXPECT_EQ(f.bShift, c.bShift) << c.depth.name;
    EXPECT_EQ(g_ScreenBpp, c.depth.bpp);
    // Reading the format back from any surface gives the same record.
    ASSERT_EQ(Gfx_CreateSurface(20, 4, 4), 1);
    PixelFormatInfo again{};
    ASSERT_EQ(Gfx_ReadPixelFormat(&again, Gfx_SlotSurface(20)), 1);
    // Comparing the raw bytes also covers fields that the table above does not list.
    EXPECT_EQ(std::memcmp(&again, &f, sizeof f), 0) << c.depth.name;
  }
}

TEST(PixelFormat, PackAndUnpack) {
  struct Case {
    GfxDepth depth;
    u32 r, g, b;      // 8-bit colour in
    u32 packed;       // the pixel
    // Unpacking shifts the stored bits back up and leaves the lost ones at 0, so the round trip is
    // not exact. For 8, 4, 8 in the third layout: 8 >> 3 = 1 goes to bit 11, 4 >> 2 = 1 to bit 5
    // and 8 >> 3 = 1 to bit 0, giving 0x0821, which unpacks to 8, 4, 8.
    u8 ur, ug, ub;    // unpacked again
  } cases[] = {
      {kAllDepths[0], 0x12, 0x34, 0x56, 0x123456, 0x12, 0x34, 0x56},
      {kAllDepths[1], 0xFF, 0x00, 0x80, 0xFF0080, 0xFF, 0x00, 0x80},
      {kAllDepths[2], 0xFF, 0xFF, 0xFF, 0xFFFF, 248, 252, 248},  // 31 unpacks to 248
      {kAllDepths[2], 0x07, 0x03, 0x07, 0x0000, 0, 0, 0},        // lost low bits
      {kAllDepths[2], 0x08, 0x04, 0x08, 0x0821, 8, 4, 8},
      {kAllDepths[3], 0xFF, 0xFF, 0xFF, 0x7FFF, 248, 248, 248},
      {kAllDepths[3], 0x00, 0xF8, 0x00, 0x03E0, 0, 248, 0},
  };
  for (const Case& c : cases) {
    GfxTestDisplay d(c.depth);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(Gfx_PackRgb(c.r, c.g, c.b), c.packed) << c.depth.name;
    u8 px[4] = {};
    Gfx_StorePixel(c.depth.bpp, px, c.packed);
    // No row expects a 1, so an output that the call failed to write would show up.
    u8 r = 1, g = 1, b = 1;
    Gfx_UnpackPixel(c.depth.bpp, px, &r, &g, &b);
    EXPECT_EQ(r, c.ur) << c.depth.name;
    EXPECT_EQ(g, c.ug) << c.depth.name;
    EXPECT_EQ(b, c.ub) << c.depth.name;
  }
  GfxTestDisplay d(kAllDepths[0]);
  u8 r = 7, g = 7, b = 7, px[4] = {1, 2, 3, 4};
  Gfx_UnpackPixel(8, px, &r, &g, &b);  // other depths leave the outputs alone
  EXPECT_EQ(r + g + b, 21);
  // COLORREF: red in the low byte.
  EXPECT_EQ(Gfx_PackColorref(0x0000FF), 0xFF0000u);
  // Red is 0x00, green 0x20 and blue 0x40 here; packing puts red on top, so the bytes come out in
  // reverse order.
  EXPECT_EQ(Gfx_PackColorref(0x402000), 0x002040u);
}

TEST(Slots, CreateKeepsSameSizeAndRemakesOtherSizes) {
  GfxTestDisplay d(kAllDepths[0]);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(30, 8, 6), 1);
  TestSetPixel(30, 3, 3, 0x00ABCDEF);
  // A fresh surface has key 0, so a nonzero key tells a kept surface from a remade one.
  Gfx_SlotSurface(30)->colorKey = 0x123456;
  // Same size: pixels and key stay.
  ASSERT_EQ(Gfx_CreateSurface(30, 8, 6), 1);
  EXPECT_EQ(TestPixel(30, 3, 3), 0x00ABCDEFu);
  EXPECT_EQ(Gfx_SlotSurface(30)->colorKey, 0x123456u);
  // Another size: black, black key, new size recorded.
  ASSERT_EQ(Gfx_CreateSurface(30, 9, 6), 1);
  // (3, 3) lies inside both the old and the new size, so a 0 here means the old pixels were not
  // carried over.
  EXPECT_EQ(TestPixel(30, 3, 3), 0u);
  EXPECT_EQ(Gfx_SlotSurface(30)->colorKey, 0u);
  EXPECT_EQ(g_SurfaceSlotInfo[30].used, 1u);
  EXPECT_EQ(g_SurfaceSlotInfo[30].width, 9u);
  i32 w = 0, h = 0;
  EXPECT_EQ(Gfx_GetSurfaceSize(30, &w, &h), 1);
  EXPECT_EQ(w, 9);
  EXPECT_EQ(h, 6);
  // Slot 0 starts black.
  ASSERT_EQ(Gfx_CreateSurface(SLOT_SCALED_FRAME, 16, 16), 1);
  EXPECT_EQ(TestPixel(0, 15, 15), 0u);
  // Release: unused, not reloadable, size query fails; releasing again is harmless.
  std::strcpy(g_SurfaceSlotSource[30].imageName, "bg01");
  Gfx_ReleaseSurface(30);
  EXPECT_EQ(Gfx_SlotSurface(30), nullptr);
  EXPECT_EQ(g_SurfaceSlotInfo[30].used, 0u);
  EXPECT_EQ(g_SurfaceSlotSource[30].imageName[0], 0);
  EXPECT_EQ(Gfx_GetSurfaceSize(30, &w, &h), 0);
  Gfx_ReleaseSurface(30);
}

TEST(Slots, BadSlotNumbersAndSizesAreRefused) {
  {
    // Without a display nothing can be made.
    Gfx_Shutdown();
    EXPECT_EQ(Gfx_CreateSurface(5, 4, 4), 0);
  }
  // From here on a display exists, so the refusals below come from the arguments and not from a
  // missing device.
  GfxTestDisplay d(kAllDepths[0]);
  ASSERT_TRUE(d.ok());
  for (int slot : {-1, -2, SURFACE_SLOT_COUNT, 100000}) {
    EXPECT_EQ(Gfx_CreateSurface(slot, 4, 4), 0) << slot;
    Gfx_ReleaseSurface(slot);
    // -1 is a valid target for fills, the back buffer, so -3 takes its place to keep every call in
    // this loop on a bad slot.
    Gfx_FillSlot(slot == -1 ? -3 : slot, 0xFF);
    EXPECT_EQ(Gfx_GetSurfaceSize(slot, nullptr, nullptr), 0) << slot;
  }
  struct {
    i32 w, h;
  } sizes[] = {{0, 4}, {4, 0}, {-1, 4}, {4, -5}, {GFX_MAX_SURFACE_SIDE + 1, 1}, {16384, 16384}};
  for (auto s : sizes) {
    EXPECT_EQ(Gfx_CreateSurface(40, s.w, s.h), 0) << s.w << "x" << s.h;
    EXPECT_EQ(Gfx_SlotSurface(40), nullptr);
  }
  // Both limits are inclusive: the last slot number and the longest side are accepted. Two rows
  // keep the surface small.
  EXPECT_EQ(Gfx_CreateSurface(SURFACE_SLOT_COUNT - 1, GFX_MAX_SURFACE_SIDE, 2), 1);
}

TEST(Slots, UploadImageWritesItsRectangleKeyAndReloadRecord) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(50, 6, 5), 1);
    Gfx_FillSlot(50, 0x00FF00);
    // Read back instead of written as a constant, because the stored value of green depends on the
    // depth.
    const u32 green = TestPixel(50, 5, 4);
    // Colours step by 8 in red per column and by 0x10 in blue per row: (1, 2) gives 0x102030 +
    // 0x080000 + 0x20 = 0x182050, the value checked below.
    auto planes = Planes(4, 3, [](int x, int y) { return (u32)(0x102030 + x * 0x080000 + y * 0x10); });
    // Larger than the slot: refused, nothing written.
    auto big = Planes(7, 2, [](int, int) { return 0xFFFFFFu; });
    EXPECT_EQ(Gfx_UploadImage(big.data(), 50, 7, 2, 0, nullptr, "x", 0), 0);
    EXPECT_EQ(TestPixel(50, 0, 0), green);
    // Smaller: only its rectangle at the top left; key = top-left pixel.
    ASSERT_EQ(Gfx_UploadImage(planes.data(), 50, 4, 3, 2, "CHIP.ARC", "bg01", 7), 1) << depth.name;
    EXPECT_EQ(TestPixel(50, 1, 2), Gfx_PackRgb(0x18, 0x20, 0x50));
    // (4, 0) is the first pixel right of the 4 x 3 picture and (0, 3) the first one below it.
    EXPECT_EQ(TestPixel(50, 4, 0), green);
    EXPECT_EQ(TestPixel(50, 0, 3), green);
    EXPECT_EQ(Gfx_SlotSurface(50)->colorKey, Gfx_PackRgb(0x10, 0x20, 0x30));
    // A reference to the slot's live record, so the later uploads in this round show through it as
    // well.
    const SurfaceSlotSource& src = g_SurfaceSlotSource[50];
    EXPECT_EQ(src.hasAddedFrames, 0u);
    EXPECT_EQ(src.frameIndex, 2u);
    EXPECT_EQ(src.width, 4u);
    EXPECT_EQ(src.height, 3u);
    EXPECT_EQ(src.loadOption, 7u);
    EXPECT_STREQ(src.archiveName, "CHIP.ARC");
    EXPECT_STREQ(src.imageName, "bg01");
    // No archive given: empty archive name. Empty slot and bad sizes: 0.
    ASSERT_EQ(Gfx_UploadImage(planes.data(), 50, 4, 3, 0, nullptr, "bg02", 0), 1);
    EXPECT_STREQ(src.archiveName, "");
    EXPECT_EQ(Gfx_UploadImage(planes.data(), 51, 4, 3, 0, nullptr, "bg02", 0), 0);
    EXPECT_EQ(Gfx_UploadImage(planes.data(), 50, 0, 3, 0, nullptr, "bg02", 0), 0);
    EXPECT_EQ(Gfx_UploadImage(planes.data(), -4, 4, 3, 0, nullptr, "bg02", 0), 0);
    // An over-long name is cut and terminated.
    std::string longName(400, 'n');
    ASSERT_EQ(Gfx_UploadImage(planes.data(), 50, 4, 3, 0, longName.c_str(), longName.c_str(), 0), 1);
    // 259 characters and the terminator remain of the 400.
    EXPECT_EQ(std::strlen(src.imageName), 259u);
    EXPECT_EQ(std::strlen(src.archiveName), 259u);
  }
}

// Rows wider than the sixteen pixels the 32-bit path writes at once, with a tail, whole
// and placed at an offset: every pixel is the packed colour, and nothing past the frame
// is written.
TEST(Slots, UploadedRowsMatchThePackedColourAtEveryDepth) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth);
    ASSERT_TRUE(d.ok());
    // 37 is two runs of sixteen and a tail of 5. At offset 5 the frame ends at column 42 of 45,
    // and the slot has one row more than the frame, so overruns to the right and below land on
    // pixels that are checked.
    constexpr int W = 37, H = 3, SW = 45;
    ASSERT_EQ(Gfx_CreateSurface(50, SW, H + 1), 1);
    auto colour = [](int x, int y) {
      // Blue stays within a byte without a mask: its lowest value, at x = 36, y = 2, is 255 - 252
      // - 2 = 1.
      return (u32)((x * 37 + y * 11) & 0xFF) << 16 | (u32)((x * 5 + 200) & 0xFF) << 8 | (u32)(255 - x * 7 - y);
    };
    auto planes = Planes(W, H, colour);
    // Offset 0 goes through the whole-picture upload and offset 5 through the frame upload, so
    // both are held to the same expected pixels.
    for (const int at : {0, 5}) {
      Gfx_FillSlot(50, 0x00FF00);
      const u32 green = TestPixel(50, 0, H);
      ASSERT_EQ(at ? Gfx_UploadFrameAt(planes.data(), 50, W, H, at, 0, 1, 0)
                   : Gfx_UploadImage(planes.data(), 50, W, H, 0, nullptr, "wide", 0),
                1)
          << depth.name;
      for (int y = 0; y <= H; ++y)
        for (int x = 0; x < SW; ++x) {
          const bool inside = y < H && x >= at && x < at + W;
          const u32 c = inside ? colour(x - at, y) : 0;
          EXPECT_EQ(TestPixel(50, x, y), inside ? Gfx_PackRgb(c >> 16, (c >> 8) & 0xFF, c & 0xFF) : green)
              << depth.name << " at " << at << " pixel " << x << "," << y;
        }
    }
  }
}

TEST(Slots, UploadFrameAtSkipsPureGreenAndRefusesFramesOutsideTheSlot) {
  GfxTestDisplay d(kAllDepths[0]);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(Gfx_CreateSurface(60, 8, 4), 1);
  Gfx_FillSlot(60, 0x0000FF);  // red
  // An odd key that no upload here would produce: a whole-picture upload sets the key from its
  // first pixel, while a frame upload must leave it alone.
  Gfx_SlotSurface(60)->colorKey = 0x777777;
  // Row: pure green, (0, 254, 0), blue.
  auto planes = Planes(3, 1, [](int x, int) { return x == 0 ? 0x00FF00u : (x == 1 ? 0x00FE00u : 0x0000FFu); });
  ASSERT_EQ(Gfx_UploadFrameAt(planes.data(), 60, 3, 1, 4, 2, 0x6, 1), 1);
  EXPECT_EQ(TestPixel(60, 4, 2), 0xFF0000u);  // left as it was
  EXPECT_EQ(TestPixel(60, 5, 2), 0x00FE00u);
  EXPECT_EQ(TestPixel(60, 6, 2), 0x0000FFu);
  EXPECT_EQ(g_SurfaceSlotSource[60].hasAddedFrames, 1u);
  EXPECT_EQ(g_SurfaceSlotSource[60].frameMask, 0x6u);
  EXPECT_EQ(Gfx_SlotSurface(60)->colorKey, 0x777777u);
  // Without the flag green is written.
  ASSERT_EQ(Gfx_UploadFrameAt(planes.data(), 60, 3, 1, 0, 0, 0x1, 0), 1);
  EXPECT_EQ(TestPixel(60, 0, 0), 0x00FF00u);
  // Frames that do not lie inside the slot write nothing.
  auto before = TestSlotBytes(60);
  struct {
    i32 x, y;
  } outside[] = {{6, 0}, {-1, 0}, {0, -1}, {0, 4}, {6, 3}};
  for (auto o : outside) {
    EXPECT_EQ(Gfx_UploadFrameAt(planes.data(), 60, 3, 1, o.x, o.y, 0x8, 0), 0) << o.x << "," << o.y;
  }
  // Two rows from row 3 would end at 5, past the height of 4. The planes hold one row only, so the
  // refusal has to come before the data is read.
  EXPECT_EQ(Gfx_UploadFrameAt(planes.data(), 60, 3, 2, 0, 3, 0x8, 0), 0);
  EXPECT_EQ(TestSlotBytes(60), before);
  // The mask is that of the last successful upload: 0x1 replaced 0x6 instead of being merged with
  // it, and the refused 0x8 left no trace.
  EXPECT_EQ(g_SurfaceSlotSource[60].frameMask, 0x1u);
  EXPECT_EQ(Gfx_UploadFrameAt(planes.data(), 61, 3, 1, 0, 0, 0x8, 0), 0);
}

TEST(Slots, FillsAndClears) {
  for (const GfxDepth& depth : kAllDepths) {
    GfxTestDisplay d(depth, 64, 32);
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(Gfx_CreateSurface(70, 5, 3), 1);
    Gfx_FillSlot(70, 0x0000FF);
    EXPECT_EQ(TestPixel(70, 4, 2), Gfx_PackRgb(255, 0, 0)) << depth.name;
    // Green 0x20 and blue 0x40 are multiples of 8, so they survive the 5- and 6-bit channels and
    // can be compared exactly at every depth.
    Gfx_FillSlot(70, 0x402000);
    u8 r, g, b;
    u32 p = TestPixel(70, 2, 1);
    Gfx_UnpackPixel(depth.bpp, &p, &r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x40);
    // -1 is the back buffer, of the window's size.
    Gfx_FillSlot(BLT_TARGET_BACKBUFFER, 0xFFFFFF);
    EXPECT_EQ(g_BackBuffer->width, 64);
    // Row 31 is the last of 32; rows are reached by pitch, which may be more than the width in
    // bytes.
    EXPECT_EQ(Gfx_LoadPixel(depth.bpp, g_BackBuffer->pixels + (size_t)31 * g_BackBuffer->pitch),
              Gfx_PackRgb(255, 255, 255));
    // An empty slot is left alone; a clear is clipped to the slot.
    Gfx_FillSlot(71, 0xFF);
    EXPECT_EQ(Gfx_SlotSurface(71), nullptr);
    // Right and bottom are exclusive. Clipped to the 5 x 3 slot this leaves columns 3 and 4 of
    // rows 0 and 1.
    Gfx_ClearSlotRect(70, GfxRect{3, -5, 50, 2});
    EXPECT_EQ(TestPixel(70, 3, 0), 0u);
    EXPECT_EQ(TestPixel(70, 4, 1), 0u);
    EXPECT_NE(TestPixel(70, 2, 0), 0u);
    EXPECT_NE(TestPixel(70, 4, 2), 0u);
    // A rectangle of a padded surface, in a colour whose bytes differ and in one whose bytes
    // are alike: every pixel inside it, nothing outside it, no padding byte.
    ASSERT_EQ(TestCreatePaddedSurface(72, 9, 6, 12), 1);
    GfxSurface* s = Gfx_SlotSurface(72);
    for (u32 pixel : {Gfx_PackRgb(0x12, 0x34, 0x56), Gfx_PackRgb(255, 255, 255)}) {
      // Clears whole rows by pitch, padding included, so the padding check at the end of the round
      // starts from zeros.
      std::memset(s->pixels, 0, (size_t)s->pitch * s->height);
      // Takes a pixel already packed for the current depth, whereas Gfx_FillSlot takes a COLORREF.
      Gfx_FillRectPixel(s, GfxRect{2, 1, 7, 5}, pixel);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
          const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
          EXPECT_EQ(TestPixel(72, x, y), inside ? pixel : 0u) << depth.name << " " << x << "," << y;
        }
      const int bytes = Gfx_BytesPerPixel(depth.bpp);
      for (int y = 0; y < 6; ++y)
        for (int i = 9 * bytes; i < s->pitch; ++i) EXPECT_EQ(s->pixels[(size_t)y * s->pitch + i], 0) << depth.name;
    }
  }
}

// The reload hooks are plain functions without a context argument, so they share their log and the
// failure switch through this global.
struct ReloadLog {
  std::vector<std::string> calls;
  int fail = -1;  // slot whose reload fails
} g_ReloadLog;

// Logs the request before it can fail, then stands in for the image code by uploading one grey
// pixel, 0x404040, into the slot's top left corner.
int LoadOne(int slot, u32 frame, const char* arc, const char* name, u32 option) {
  g_ReloadLog.calls.push_back("one " + std::to_string(slot) + " " + std::to_string(frame) + " " + arc + " " +
                              name + " " + std::to_string(option));
  if (slot == g_ReloadLog.fail) return 0;
  std::vector<u8> planes(3, 0x40);
  return Gfx_UploadImage(planes.data(), slot, 1, 1, frame, arc, name, option);
}

// Only logs and reports success. A slot reloaded this way keeps its recreated surface undrawn, so
// the test checks its size and not its pixels.
int LoadFrames(int slot, u32 mask, const char* arc, const char* name, u32 option) {
  g_ReloadLog.calls.push_back("frames " + std::to_string(slot) + " " + std::to_string(mask) + " " + arc + " " +
                              name + " " + std::to_string(option));
  return 1;
}

TEST(Slots, ShutdownAndRecreateKeepSizesAndReloadEveryPicture) {
  GfxTestDisplay d(kAllDepths[0]);
  ASSERT_TRUE(d.ok());
  g_GfxReloadHooks = GfxReloadHooks{LoadOne, LoadFrames};
  g_ReloadLog = ReloadLog{};
  std::vector<u8> planes(3 * 4, 0x99);
  ASSERT_EQ(Gfx_CreateSurface(14, 2, 2), 1);
  ASSERT_EQ(Gfx_UploadImage(planes.data(), 14, 2, 2, 3, "CHIP.ARC", "bg01", 2), 1);  // toned picture
  ASSERT_EQ(Gfx_CreateSurface(115, 4, 2), 1);
  ASSERT_EQ(Gfx_UploadImage(planes.data(), 115, 2, 2, 0, "", "chara", 0), 1);
  // The added frame turns the slot's record into the frames kind, while the name "chara" from the
  // upload before stays. The rebuild therefore asks for mask 0xA, logged as 10, and not for a
  // single picture.
  ASSERT_EQ(Gfx_UploadFrameAt(planes.data(), 115, 2, 2, 2, 0, 0xA, 0), 1);
  ASSERT_EQ(Gfx_CreateSurface(2038, 3, 3), 1);  // drawn only: comes back black
  Gfx_FillSlot(2038, 0xFFFFFF);

  // Shutting down frees the surfaces but keeps the size and source records; the rebuild below
  // depends on them.
  Gfx_Shutdown();
  EXPECT_EQ(g_DisplayReady, 0u);
  EXPECT_EQ(Gfx_SlotSurface(14), nullptr);
  EXPECT_EQ(g_SurfaceSlotInfo[115].width, 4u);
  EXPECT_STREQ(g_SurfaceSlotSource[14].imageName, "bg01");

  ASSERT_EQ(Gfx_InitWindowed(WINDOW_HANDLE, 1), 1);
  // Lower slots come first. Slot 2038 has no source name and so causes no call, and the double
  // space is the empty archive name of slot 115.
  std::vector<std::string> want = {"one 14 3 CHIP.ARC bg01 2", "frames 115 10  chara 0"};
  EXPECT_EQ(g_ReloadLog.calls, want);
  i32 w = 0, h = 0;
  ASSERT_EQ(Gfx_GetSurfaceSize(115, &w, &h), 1);
  EXPECT_EQ(w, 4);
  ASSERT_EQ(Gfx_GetSurfaceSize(2038, &w, &h), 1);
  EXPECT_EQ(TestPixel(2038, 1, 1), 0u);
  // The grey comes from LoadOne and replaces the 0x99 uploaded at first, which shows that the
  // hook's pixels reached the new surface.
  EXPECT_EQ(TestPixel(14, 0, 0), 0x404040u);

  // A reload that fails makes the rebuild fail; recreate flag 0 forgets every record.
  Gfx_Shutdown();
  g_ReloadLog.fail = 14;
  EXPECT_EQ(Gfx_InitWindowed(WINDOW_HANDLE, 1), 0);
  // With flag 0 nothing is recreated, so the hook that still fails for slot 14 is not reached and
  // the start succeeds.
  EXPECT_EQ(Gfx_InitWindowed(WINDOW_HANDLE, 0), 1);
  EXPECT_EQ(g_SurfaceSlotInfo[14].used, 0u);
  EXPECT_EQ(g_SurfaceSlotSource[14].imageName[0], 0);
  // Without the image code's hooks a picture cannot come back.
  g_GfxReloadHooks = GfxReloadHooks{};
  ASSERT_EQ(Gfx_CreateSurface(14, 2, 2), 1);
  ASSERT_EQ(Gfx_UploadImage(planes.data(), 14, 2, 2, 0, "", "bg01", 0), 1);
  // The slot has a source name but no hook to load it, which counts as a failure; slot 15 has no
  // source, which counts as success.
  EXPECT_EQ(Gfx_ReloadSlot(14), 0);
  EXPECT_EQ(Gfx_ReloadSlot(15), 1);  // nothing to reload
}

TEST(Display, InitNeedsAWindowAndSetsTheModeValues) {
  Plat_Init(PLAT_BACKEND_HEADLESS);
  Plat_DestroyWindow();
  EXPECT_EQ(Gfx_InitWindowed(WINDOW_HANDLE, 0), 0);
  EXPECT_EQ(g_DisplayReady, 0u);
  Plat_CreateWindow("t", 0, 0, 800, 450, 0, 0);
  // The configured 1920 x 1080 applies to full screen only; windowed mode takes its size from the
  // 800 x 450 window. The leading 1 comes back as g_VSyncWait.
  g_GfxDisplayConfig = GfxDisplayConfig{1, 1920, 1080, 32, 0};
  ASSERT_EQ(Gfx_InitWindowed(WINDOW_HANDLE, 0), 1);
  EXPECT_EQ(g_DisplayWidth, 800);
  EXPECT_EQ(g_DisplayHeight, 450);
  EXPECT_EQ(g_DisplayWindowed, 1u);
  EXPECT_EQ(g_VSyncWait, 1u);
  EXPECT_EQ(g_FlipChain, 0u);
  Gfx_Shutdown();
  // The depth argument wins over the 32 in the configuration, while the size now comes from the
  // configuration.
  ASSERT_EQ(Gfx_InitFullScreen(WINDOW_HANDLE, 16, 0), 1);
  EXPECT_EQ(g_DisplayWidth, 1920);
  EXPECT_EQ(g_DisplayHeight, 1080);
  EXPECT_EQ(g_ScreenBpp, 16);
  EXPECT_EQ(g_DisplayWindowed, 0u);
  EXPECT_EQ(g_BackBuffer->bpp, 16);
  EXPECT_EQ(Gfx_InitFullScreen(WINDOW_HANDLE, 8, 0), 0);
  Gfx_Shutdown();
  // The configuration is global, so the test leaves it with windowed-size defaults for the tests
  // that run after it.
  g_GfxDisplayConfig = GfxDisplayConfig{0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, 0};
  Plat_DestroyWindow();
}

}  // namespace
