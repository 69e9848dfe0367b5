// Every transition type through its frame steps: the counts and end tests of all of them
// as one table, skipping, the rule masks (loaded, missing, refused), and the pictures of the
// types built from several pieces (trails, masked fades, rotations, ripples, zooms, the
// rolling jitter) at their first and last steps and where their formulas are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/settings.h"
#include "app/sys.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/blit.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_effects.h"
#include "gfx/transition_mask.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/vars.h"
#include "text/message_state.h"
#include "test_support.h"

namespace {

constexpr int OLD = SLOT_PAGE_A, NEW = SLOT_PAGE_B;
constexpr int W = 1280, H = 720;
constexpr u32 kT0 = 200000;
constexpr u32 kOld = 0x203040, kNew = 0xC0A080;  // COLORREFs

u32 Ch(u32 p, int k) { return (p >> (8 * k)) & 0xFF; }
// The blend rule on 0xRRGGBB pixels, mixing or adding.
u32 Mix(u32 p1, u32 p2, int a) {
  u32 out = 0;
  for (int k = 0; k < 3; ++k)
    out |= (u32)(((int)Ch(p1, k) * 256 + ((int)Ch(p2, k) - (int)Ch(p1, k)) * a) >> 8) << (8 * k);
  return out;
}
u32 Add(u32 p1, u32 p2, int a) {
  u32 out = 0;
  for (int k = 0; k < 3; ++k) out |= std::min(255u, Ch(p1, k) + ((Ch(p2, k) * (u32)a) >> 8)) << (8 * k);
  return out;
}
int MaskAlpha(int m) { return m ? m + 1 : 0; }

u32 Stripes(int, int y) { return (u32)((y * 3) & 0xFF) << 16 | (u32)((y * 7) & 0xFF) << 8 | 0x40; }
u32 OtherStripes(int, int y) { return (u32)((255 - y) & 0xFF) << 16 | 0x2000 | (u32)(y & 0xFF); }
u32 Coord(int x, int y) { return (u32)(x & 0xFF) << 16 | (u32)(y & 0xFF) << 8 | (u32)((x >> 8) | (y >> 8) << 4); }

// A 1280 x 720 mask (or another size) with a byte per position.
std::vector<u8> MaskKel(u32 w, u32 h, u8 (*at)(int x, int y)) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.pixels.resize((size_t)w * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) f.pixels[(size_t)y * w + x] = at((int)x, (int)y);
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 8, {f}, &out, &error)) << error;
  return out;
}
u8 ByColumn(int x, int) { return (u8)(x & 0xFF); }
u8 Zero(int, int) { return 0; }

class TransitionSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    g_Settings.EffectSkip = 0;
    Trans_FreeBuiltInMask();
    display_.reset();  // a repeated set-up replaces the display
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, OLD, NEW}) ASSERT_TRUE(Gfx_CreateSurface(slot, W, H));
    Flat();
    Gfx_FillSlot(SLOT_SCREEN, 0x101010);
    g_Transition = {};
    g_Transition.shownPage = OLD;
    g_Transition.targetPage = NEW;
  }
  void TearDown() override {
    Trans_FreeMask();
    Trans_FreeBuiltInMask();
    display_.reset();
  }
  void Flat() {
    Gfx_FillSlot(OLD, kOld);
    Gfx_FillSlot(NEW, kNew);
  }
  // rule.msk by column, zero.msk all 0 and small.msk of 640 x 360 into CHIP+.ARC; the
  // built-in mask by column as well.
  void PackMasks() {
    std::vector<u8> arc;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes({{"rule.msk", MaskKel(W, H, ByColumn), {}},
                                      {"zero.msk", MaskKel(W, H, Zero), {}},
                                      {"small.msk", MaskKel(640, 360, ByColumn), {}},
                                      {"SaveEf.msk", MaskKel(W, H, ByColumn), {}}},
                                     &arc, &error))
        << error;
    dir_.WriteFile("CHIP+.ARC", arc);
  }
  void LoadMasks(const char* rule = "rule") {
    PackMasks();
    ASSERT_EQ(Trans_LoadRuleMask(rule), 1);
    ASSERT_EQ(Trans_LoadBuiltInMask(), 1);
  }
  void Start(int type, u32 duration) {
    PlatHeadless_SetTime(kT0);
    Trans_Start(type, duration);
  }
  // A fresh start from the first pair of pages, whatever ran before.
  void Restart(int type, u32 duration) {
    g_Transition.active = 0;
    g_Transition.shownPage = OLD;
    g_Transition.targetPage = NEW;
    Start(type, duration);
  }
  void StepAt(u32 ms) {
    PlatHeadless_SetTime(kT0 + ms);
    Trans_Step();
  }
  static u32 Px(int slot, int x, int y) { return TestPixel(slot, x, y) & 0xFFFFFF; }

  TempGameDir dir_;
  std::unique_ptr<GfxTestDisplay> display_;
};

TEST_F(TransitionSteps, EveryTypeCountsAndEndsByItsOwnTest) {
  LoadMasks();
  // Type, its step count n, and whether it ends past n (p > n) or at it (p >= n).
  struct Case {
    int type;
    u32 n;
    bool past;
  } cases[] = {
      {1, 16, false},    {2, 16, false},    {3, 16, false},  {4, 16, false},    {5, 32, false},   {6, 64, false},
      {7, 360, false},   {8, 16, false},    {9, 16, false},  {10, 128, false},  {11, 52, false},  {12, 52, false},
      {13, 80, false},   {14, 80, false},   {15, 72, false}, {16, 640, false},  {17, 720, false}, {18, 720, false},
      {19, 1280, false}, {20, 1280, false}, {21, 18, true},  {22, 32, true},    {23, 255, true},  {24, 255, true},
      {25, 255, true},   {26, 511, true},   {27, 767, true}, {28, 720, false},  {29, 720, false}, {30, 1280, false},
      {31, 1280, false}, {32, 15, false},   {33, 15, false}, {34, 32, true},    {35, 32, true},   {36, 720, true},
      {37, 1280, true},  {38, 360, true},   {39, 360, true}, {40, 360, true},   {41, 360, true},  {42, 511, true},
      {43, 255, true},   {44, 511, true},   {45, 767, true}, {46, 12960, true}, {127, 767, true}, {142, 511, true},
      {144, 511, true},  {145, 767, true},
  };
  for (const Case& c : cases) {
    // With a duration of n ms the step is the elapsed time.
    Restart(c.type, c.n);
    StepAt(1);
    StepAt(c.n - 1);
    ASSERT_EQ(g_Transition.active, 1u) << c.type;
    EXPECT_GE(g_Transition.progress, c.n - 2) << c.type;
    StepAt(c.n);
    EXPECT_EQ(g_Transition.progress, c.n) << c.type;
    EXPECT_EQ(g_Transition.active, c.past ? 1u : 0u) << c.type << " at its count";
    if (c.past) StepAt(c.n + 2);
    EXPECT_EQ(g_Transition.active, 0u) << c.type;
    EXPECT_EQ(g_Transition.shownPage, (u32)NEW) << c.type;
    EXPECT_EQ(Px(SLOT_SCREEN, 3, 3), Px(NEW, 3, 3)) << c.type << ": the end shows the new page";
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << c.type << ": its work surfaces are released";
    // The shared table differs from the steps' own counts for these two.
    EXPECT_EQ(Trans_GetStepCount(c.type), c.type == 32 || c.type == 33 ? 90u : c.type == 46 ? 255u : c.n) << c.type;
  }
}

TEST_F(TransitionSteps, SkippingCutsEveryKind) {
  LoadMasks();
  const int types[] = {1, 5, 8, 15, 21, 22, 23, 26, 27, 28, 31, 32, 34, 36, 38, 41, 42, 43, 46, 47, 127, 142};
  for (int type : types) {
    for (int how = 0; how < 3; ++how) {
      g_SkipMode = how == 0;
      g_ReadSkip = how == 1;
      g_Settings.EffectSkip = how == 2 ? 2 : 0;
      Gfx_FillSlot(SLOT_SCREEN, 0x101010);
      Restart(type, 1000);
      StepAt(0);
      EXPECT_EQ(g_Transition.active, 0u) << type << " way " << how;
      EXPECT_EQ(g_Transition.type, 0u) << type << " way " << how;
      EXPECT_EQ(Px(SLOT_SCREEN, 100, 100), Px(NEW, 100, 100)) << type << " way " << how;
    }
    g_SkipMode = g_ReadSkip = 0;
    // Skipped effects alone halve it.
    g_Settings.EffectSkip = 1;
    Restart(type, 1000);
    StepAt(0);
    EXPECT_EQ(g_Transition.duration, 500u) << type;
    EXPECT_EQ(g_Transition.type, (u32)type);
    g_Settings.EffectSkip = 0;
    g_Transition.active = 0;
  }
}

TEST_F(TransitionSteps, MissingRuleMaskFadesAcross) {
  // No script mask and no built-in one: every masked type is a cross-fade of 255 steps.
  for (int type : {23, 24, 27, 34, 35, 42, 44, 45, 127, 142, 144, 145}) {
    SetUp();
    Start(type, 255);
    StepAt(100);
    ASSERT_EQ(g_Transition.active, 1u) << type;
    EXPECT_EQ(Px(SLOT_SCREEN, 500, 300), Mix(Px(OLD, 0, 0), Px(NEW, 0, 0), 100)) << type;
    StepAt(257);
    EXPECT_EQ(g_Transition.active, 0u) << type;
  }
  EXPECT_EQ(Trans_BuildMaskAlpha(TRANS_MASK_SCRIPT, 0, 10), 0);
  EXPECT_EQ(Trans_BuildMaskAlpha(TRANS_MASK_BUILT_IN, 0, 10), 0);
}

TEST_F(TransitionSteps, RuleMasksOfAnotherSizeAreRefused) {
  PackMasks();
  ASSERT_EQ(Trans_LoadRuleMask("rule"), 1);
  EXPECT_EQ(Trans_LoadRuleMask("small"), -1);
  EXPECT_EQ(g_TransMask.loaded, 1u) << "the refused mask changes nothing";
  EXPECT_STREQ(g_TransMask.name, "rule");
  EXPECT_EQ(Trans_LoadRuleMask("sixteen_bytes_xx"), -1) << "a stem that does not fit";
  EXPECT_EQ(Trans_LoadRuleMask("none"), 0);
  EXPECT_EQ(g_TransMask.loaded, 0u) << "a failed load has dropped the old mask";
  EXPECT_EQ(Trans_RuleMaskPixels(TRANS_MASK_SCRIPT), nullptr);
}

TEST_F(TransitionSteps, RuleCutsAndMaskedFadesFollowTheMask) {
  LoadMasks();
  const u32 o = Px(OLD, 0, 0), n = Px(NEW, 0, 0);
  struct Case {
    int type;
    u32 duration, at;
    int x;  // the mask byte there is x mod 256
    u32 want;
  } cases[] = {
      {23, 255, 100, 99, n},
      {23, 255, 100, 100, o},
      {24, 255, 100, 156, n},  // threshold 155, new above it
      {24, 255, 100, 155, o},
      {42, 511, 300, 100, Mix(o, n, MaskAlpha(200))},
      {42, 511, 300, 350, Mix(o, n, MaskAlpha(206))},  // 300 - 94
      {44, 511, 50, 100, Mix(o, n, MaskAlpha(151))},   // 100 + 50 + 1
      {44, 511, 50, 250, n},                           // 301 clamped to 255
      {142, 511, 300, 100, Mix(o, n, MaskAlpha(200))},
      {144, 511, 50, 100, Mix(o, n, MaskAlpha(151))},
      {27, 767, 300, 100, Add(o, n, MaskAlpha(200))},  // the additive phase
      {45, 767, 50, 100, Add(o, n, MaskAlpha(151))},
      {127, 767, 300, 100, Add(o, n, MaskAlpha(200))},
      {145, 767, 50, 100, Add(o, n, MaskAlpha(151))},
      {27, 767, 600, 100, Add(n, o, 167)},  // then the old page's addition fades
      {145, 767, 700, 5, Add(n, o, 67)},
  };
  for (const Case& c : cases) {
    Restart(c.type, c.duration);
    StepAt(c.at);
    ASSERT_EQ(g_Transition.progress, c.at) << c.type;
    EXPECT_EQ(Px(SLOT_SCREEN, c.x, 400), c.want) << c.type << " at step " << c.at << ", x " << c.x;
  }
  // A mask of 0 everywhere: 44 reaches the new page at step 254, 42 only at 255.
  ASSERT_EQ(Trans_LoadRuleMask("zero"), 1);
  for (auto [type, at, want] : {std::tuple{44, 254u, n}, {42, 254u, Mix(o, n, 255)}, {42, 255u, n}}) {
    Restart(type, 511);
    StepAt(at);
    ASSERT_EQ(g_Transition.progress, at);
    EXPECT_EQ(Px(SLOT_SCREEN, 640, 360), want) << type << " at " << at;
  }
}

TEST_F(TransitionSteps, PushesLeaveATrail) {
  const u32 o = Px(OLD, 0, 0), n = Px(NEW, 0, 0);
  for (int type : {28, 29, 30, 31}) {
    SetUp();
    const u32 len = type < 30 ? H : W;
    Start(type, len);
    StepAt(0);
    EXPECT_EQ(Px(SLOT_SCREEN, 640, 360), o) << type << ": the first step shows the old page";
    ASSERT_NE(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr);
    EXPECT_EQ(Px(SLOT_TRANS_TEMP_B, 5, 5), o);
    StepAt(10);
    StepAt(len / 2);
    // Where the new page is pushed in by now, but not yet at step 10: over it the trail of
    // the last frame (the old page there) at 176, then the old page fading at 255 - 127.
    const int x = type == 30 ? W - 20 : type == 31 ? 20 : 640, y = type == 28 ? H - 20 : type == 29 ? 20 : 360;
    const u32 want = Mix(Mix(n, o, 176), o, 128);
    EXPECT_EQ(Px(SLOT_SCREEN, x, y), want) << type;
    EXPECT_EQ(Px(SLOT_TRANS_TEMP_B, x, y), want) << type << ": slot 1 is the next trail";
  }
}

TEST_F(TransitionSteps, RotationBlurSettlesOnTheNewPage) {
  // A flat new page turns into itself: each step lays eight copies at 17 over slot 1.
  for (int type : {32, 33}) {
    SetUp();
    u32 want = 0x101010;
    Start(type, 15);
    for (u32 at : {0u, 5u, 14u}) {
      StepAt(at);
      for (int k = 0; k < 8; ++k) want = Mix(want, Px(NEW, 0, 0), 17);
      EXPECT_EQ(Px(SLOT_SCREEN, 7, 700), want) << type << " at " << at;
      EXPECT_EQ(Px(SLOT_SCREEN, 1270, 3), want) << type << " at " << at;
    }
  }
  // A patterned page at step 14 of 32: one copy a degree off, then seven of the page
  // itself, as the rotation and the blends give them one after the other.
  TestFillRgb(NEW, Coord);
  const int REF = 60;
  ASSERT_TRUE(Gfx_CreateSurface(REF, W, H));
  ASSERT_TRUE(Gfx_CreateSurface(SLOT_TRANS_TEMP_A, W, H));
  Gfx_FillSlot(REF, 0);
  Trans_RotateSurface(SLOT_TRANS_TEMP_A, NEW, 359, 1);
  const GfxSize size{W, H};
  const GfxPoint z{0, 0};
  Blt_Blend(size, z, REF, REF, SLOT_TRANS_TEMP_A, z, z, 17, nullptr, 0);
  for (int k = 0; k < 7; ++k) Blt_Blend(size, z, REF, REF, NEW, z, z, 17, nullptr, 0);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  g_Transition.shownPage = OLD;
  g_Transition.targetPage = NEW;
  Start(32, 15);
  StepAt(14);
  EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), TestSlotBytes(REF));
}

TEST_F(TransitionSteps, WarpsStartOnTheOldPageAndEndOnTheNew) {
  LoadMasks();
  const u32 o = Px(OLD, 0, 0), n = Px(NEW, 0, 0);
  // The first step with a patterned old page shows it exactly.
  TestFillRgb(OLD, Coord);
  for (int type : {21, 22, 36, 37, 38, 39, 40, 41}) {
    Restart(type, 1000);
    StepAt(0);
    EXPECT_EQ(TestSlotBytes(SLOT_SCREEN), TestSlotBytes(OLD)) << type;
  }
  Flat();
  // The last step drawn, on flat pages.
  struct Case {
    int type;
    u32 n;
    u32 want;
  } cases[] = {
      {22, 32, Mix(o, n, 255)},
      {34, 32, n},
      {36, 720, Mix(o, n, (int)(255.0 / 720 * 720))},
      {37, 1280, Mix(o, n, (int)(255.0 / 1280 * 1280))},
      {38, 360, Mix(o, n, 254)},
      {39, 360, Mix(o, n, 254)},
      {40, 360, Mix(o, n, 254)},
      {41, 360, Mix(o, n, 254)},
      {21, 18, Mix(o, n, 255)},
  };
  for (const Case& c : cases) {
    Restart(c.type, c.n);
    StepAt(c.n);
    ASSERT_EQ(g_Transition.active, 1u) << c.type;
    EXPECT_EQ(Px(SLOT_SCREEN, 0, 0), c.want) << c.type;
    EXPECT_EQ(Px(SLOT_SCREEN, 640, 360), c.want) << c.type;
  }
  // The zoom double blend the other way round starts on the old page.
  Restart(35, 32);
  StepAt(0);
  EXPECT_EQ(Px(SLOT_SCREEN, 640, 360), o);
}

TEST_F(TransitionSteps, RollingJitterScrollsInItsMiddleRange) {
  // Pages that only change from row to row: the sideways jitter leaves them as they are.
  TestFillRgb(OLD, Stripes);
  TestFillRgb(NEW, OtherStripes);
  Sys_Srand(5);
  struct Case {
    u32 at;
    int scroll;
  } cases[] = {{1000, 0}, {5000, 5000 % 720}, {10799, 10799 % 720}, {11000, 0}};
  for (const Case& c : cases) {
    Restart(46, 12960);
    StepAt(c.at);
    const int a = (int)((double)c.at / 12960 * 255) + 1;
    for (int y : {0, 39, 719 - c.scroll, 700}) {
      const int from = (y + c.scroll) % H;
      EXPECT_EQ(Px(SLOT_SCREEN, 77, y), Mix(Px(OLD, 0, from), Px(NEW, 0, from), a)) << c.at << " row " << y;
    }
  }
  // The jitter dissolve of its own type.
  g_Transition.active = 0;
  Start(43, 255);
  StepAt(100);
  EXPECT_EQ(Px(SLOT_SCREEN, 900, 50), Mix(Px(OLD, 0, 50), Px(NEW, 0, 50), 100));
}

}  // namespace
