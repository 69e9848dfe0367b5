/*
 * Checks the script commands that load, show, move, filter and swap the background, the layers and
 * their pictures. A test packs small pictures of one colour, builds a script from bytes, runs it,
 * and reads back the global records, the masks and the pixels of the surfaces. Script layer
 * numbers start at 0 and mostly lead to record number + 1, since record 0 is the background. Bad
 * operands are skipped and the script goes on, while a missing or unfit file stops it with a box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/scene_script_fixture.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "text/caption.h"
#include "text/msg_window.h"

namespace {

// The position is ignored, so every pixel has the same colour and any one of them identifies the
// picture.
Rgb Red(int, int) { return {200, 0, 0}; }
Rgb Blue(int, int) { return {0, 0, 200}; }

class SceneCommands : public SceneScriptFixture {
 protected:
  bool Called(const char* name) {
    const auto& c = g_StandInRecord.calls;
    return std::find(c.begin(), c.end(), name) != c.end();
  }
};

// With fromVar 1, x names a variable while y stays literal. The frames value belongs to the
// identity of the loaded background, together with the name.
Bytes& BgLoad(Bytes& b, u16 x, u16 y, u32 frames, u8 fromVar, const char* name) {
  return b.u8_(OP_BG_LOAD).u16_(x).u16_(y).u32_(frames).u8_(fromVar).str(name);
}
// Layer i fills g_Layers[i + 1], but its load effect and its image slot are indexed by i itself.
Bytes& LayerLoad(Bytes& b, int i, i16 x, i16 y, const char* name, u8 noEffect = 0, u8 fromVar = 0) {
  return b.u8_(OP_LAYER_LOAD).u8_((u8)i).u16_((u16)x).u16_((u16)y).u32_(0).u8_(fromVar).u8_(noEffect).str(name);
}
Bytes& Op3(Bytes& b, u8 op, int a, int v) { return b.u8_(op).u8_((u8)a).u8_((u8)v).u8_(0); }

TEST_F(SceneCommands, BackgroundLoadSetsTheRecordAndReloadsOnlyWhenItChanged) {
  Pack({{"bg01.kel", ColourKel(1600, 900, Red)}});
  // Zoom left by an earlier scene; a background load has to put it back to 1.0, as well as the
  // centre to the middle of the screen.
  g_Layers[0].zoomX = 2.0;
  g_Layers[0].zoomed = 1;
  Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, 0, 0, "12:00");
  Caption_Create(&g_ChapterCaption, SLOT_CHAPTER_CAPTION, 0, 0, "one");
  g_ZoomCentre = {1, 2};
  Bytes b;
  Scr_SetVar(50, (u16)-20);
  BgLoad(b, 50, 100, 0, 1, "bg01");  // x from variable 50, y literal
  ASSERT_EQ(Run(b), 1);
  ASSERT_TRUE(WentOn());
  const LayerRecord& bg = g_Layers[0];
  EXPECT_EQ(bg.sourceRect.left, -20);
  EXPECT_EQ(bg.sourceRect.top, 100);
  // The window keeps the screen's size wherever it starts: -20 + 1280 = 1260 and 100 + 720 = 820.
  EXPECT_EQ(bg.sourceRect.right, -20 + 1280);
  EXPECT_EQ(bg.sourceRect.bottom, 820);
  EXPECT_EQ(bg.destRect.right, 1280);
  EXPECT_EQ(bg.destRect.bottom, 720);
  EXPECT_STREQ(bg.name, "bg01");
  EXPECT_EQ(bg.changed, 1u);
  EXPECT_EQ(bg.shown, 1u);
  EXPECT_EQ(bg.zoomed, 0u);
  EXPECT_EQ(bg.zoomX, 1.0);
  // Half of 1280 x 720 is 640,360; both the current centre and its target are reset.
  EXPECT_EQ(g_ZoomCentre.x, 640);
  EXPECT_EQ(g_ZoomCentreTarget.y, 360);
  EXPECT_FALSE(g_TimeCaption.active || g_ChapterCaption.active) << "a new background frees both captions";
  EXPECT_EQ(PixelAt(SLOT_PLANE_FIRST, 5, 5), (Rgb{200, 0, 0}));

  // The same name in other letters and the same frames: no reload, but zoom and centre reset.
  g_Layers[0].changed = 0;
  g_Layers[0].zoomY = 3.0;
  g_ZoomCentre = {0, 0};
  // A second caption shows whether the load counts as a new background, because only a new one
  // frees it.
  Caption_Create(&g_ChapterCaption, SLOT_CHAPTER_CAPTION, 0, 0, "two");
  Bytes again;
  BgLoad(again, 65535, 0, 0, 0, "BG01");  // a literal coordinate is unsigned
  Run(again);
  EXPECT_EQ(g_Layers[0].changed, 0u);
  EXPECT_TRUE(g_ChapterCaption.active) << "no new background, the caption stays";
  EXPECT_EQ(g_Layers[0].zoomY, 1.0);
  EXPECT_EQ(g_ZoomCentre.x, 640);
  EXPECT_EQ(g_Layers[0].sourceRect.left, 65535);
}

TEST_F(SceneCommands, MissingBackgroundIsAFatalStop) {
  Pack({{"other.kel", ColourKel(8, 8, Red)}});
  Bytes b;
  BgLoad(b, 0, 0, 0, 0, "nothere");
  EXPECT_EQ(Run(b), 0);
  EXPECT_FALSE(WentOn());
  ASSERT_EQ(Test_Boxes().size(), 1u);
  // The script gives the bare name; the box reports it with the extension that was looked for.
  EXPECT_NE(Test_Boxes()[0].find("nothere.kel"), std::string::npos);
}

TEST_F(SceneCommands, BackgroundShowAndScroll) {
  Solid(SLOT_SCREEN, 1280, 720, {7, 8, 9});
  g_Layers[0].fillColour = 0x123456;
  // A zoomed background has to be scaled again after a scroll, which the rezoom flag checked below
  // requests.
  g_Layers[0].zoomed = 1;
  Bytes b;
  b.u8_(OP_BG_SHOW).u8_(0).u8_(0);
  b.u8_(OP_BG_SCROLL).u16_(300).u16_(40).u8_(0).u8_(0);
  b.u8_(OP_BG_SHOW).u8_(2).u8_(0);
  g_MsgWindowShown = 1;
  Run(b);
  // Mode 0 hid the background, and neither the scroll nor the later mode 2 shows it again.
  EXPECT_EQ(g_Layers[0].shown, 0u);
  EXPECT_EQ(g_Layers[0].fillColour, 0u);
  EXPECT_EQ(g_Layers[0].sourceRect.left, 300);
  // The scroll starts the window at 40, so it ends at 40 + 720 = 760.
  EXPECT_EQ(g_Layers[0].sourceRect.bottom, 760);
  EXPECT_EQ(g_Layers[0].rezoom, 1u);
  EXPECT_EQ(PixelAt(SLOT_PAGE_A, 3, 3), (Rgb{7, 8, 9})) << "mode 2 copies the screen onto the shown page";
  EXPECT_EQ(g_MsgWindowShown, 0u);
}

TEST_F(SceneCommands, LayerLoadSetsRectanglesMaskAndWorkSurface) {
  Pack({{"ch01.kel", ColourKel(40, 30, Red)}, {"ch01.msk", MaskKel(40, 30, 200)}});
  // The effect table goes by script number 2, while the animated flag on the next line goes by
  // record number 3.
  g_LayerLoadEffect[2] = 20;
  g_LayerAnimated[3] = 1;
  Bytes b;
  LayerLoad(b, 2, -5, 12, "ch01");
  ASSERT_EQ(Run(b), 1);
  ASSERT_TRUE(WentOn());
  const LayerRecord& r = g_Layers[3];
  EXPECT_EQ(r.sourceRect.right, 40);
  EXPECT_EQ(r.sourceRect.bottom, 30);
  EXPECT_EQ(r.destRect.left, -5);
  // The picture is 40 x 30 at -5,12, so it ends at 35,42.
  EXPECT_EQ(r.destRect.right, 35);
  EXPECT_EQ(r.destRect.bottom, 42);
  EXPECT_EQ(r.effect, 20);
  EXPECT_EQ(r.shown, 1u);
  EXPECT_EQ(r.changed, 1u);
  EXPECT_EQ(g_LayerAnimated[3], 0u);
  ASSERT_NE(g_LayerBuffers[3].mask, nullptr);
  EXPECT_EQ(g_LayerBuffers[3].mask[0], 200);
  i32 w = 0, h = 0;
  ASSERT_TRUE(Gfx_GetSurfaceSize(SLOT_LAYER_WORK_FIRST + 3, &w, &h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  const Rgb toned = PixelAt(PLANE_SLOT_BASE[2], 0, 0);  // the load carries the effect kind

  // No-effect reloads what was loaded with an effect.
  g_Layers[3].changed = 0;
  Bytes again;
  // The name is the same, but the no-effect flag differs from the first load, so the toned picture
  // cannot be kept.
  LayerLoad(again, 2, 0, 0, "ch01", 1);
  Run(again);
  EXPECT_EQ(g_Layers[3].changed, 1u);
  EXPECT_EQ(g_Layers[3].effect, 0);
  EXPECT_EQ(PixelAt(PLANE_SLOT_BASE[2], 0, 0), (Rgb{200, 0, 0}));
  EXPECT_NE(toned, (Rgb{200, 0, 0}));
}

// A PNG whose header reads (w x h, 8-bit RGB) but whose pixel data does not decode.
std::vector<u8> BrokenPng(u32 w, u32 h) {
  // PNG stores its numbers with the highest byte first.
  auto be32 = [](std::vector<u8>* o, u32 v) {
    for (int s = 24; s >= 0; s -= 8) o->push_back((u8)(v >> s));
  };
  auto crc = [](const std::vector<u8>& d) {
    u32 c = 0xFFFFFFFFu;
    for (u8 b : d) {
      c ^= b;
      // One bit per step: 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the
      // polynomial is applied only for a set bit.
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* type, std::vector<u8> data) {
    // The length counts the data alone, while the checksum below also covers the four letters of
    // the type.
    be32(&out, (u32)data.size());
    std::vector<u8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(&out, crc(body));
  };
  std::vector<u8> ihdr;
  be32(&ihdr, w);
  be32(&ihdr, h);
  // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace, all 0.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", ihdr);
  // The two-byte zlib header is valid, but the first 0xFF names a reserved block type, so
  // decompression fails. The chunk checksum is still right, so only the pixel data is bad.
  chunk("IDAT", {0x78, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
  chunk("IEND", {});
  return out;
}

TEST_F(SceneCommands, LayerSizeComesFromTheFrameTheLoaderUsed) {
  // The PNG replacement's header reads but its pixels fail: the KEL frame is loaded, and
  // the rectangles and the mask take its size.
  Pack({{"ch03.kel", ColourKel(40, 30, Red)}, {"ch03.msk", MaskKel(40, 30, 200)}, {"ch03.png", BrokenPng(60, 50)}});
  Bytes b;
  LayerLoad(b, 0, 10, 20, "ch03");
  ASSERT_EQ(Run(b), 1);
  EXPECT_TRUE(WentOn());
  EXPECT_TRUE(Test_Boxes().empty());
  const LayerRecord& r = g_Layers[1];
  EXPECT_EQ(r.sourceRect.right, 40);
  EXPECT_EQ(r.sourceRect.bottom, 30);
  // 10 + 40 and 20 + 30 both give 50; with the size from the PNG header they would be 70.
  EXPECT_EQ(r.destRect.right, 50);
  EXPECT_EQ(r.destRect.bottom, 50);
  ASSERT_NE(g_LayerBuffers[1].mask, nullptr);
  EXPECT_EQ(g_LayerBuffers[1].maskWidth, 40u);
  // Loaded again unchanged, the size stays that of the loaded frame.
  Bytes again;
  LayerLoad(again, 0, 0, 0, "ch03");
  ASSERT_EQ(Run(again), 1);
  EXPECT_EQ(g_Layers[1].changed, 1u);
  EXPECT_EQ(g_Layers[1].destRect.right, 40);
}

TEST_F(SceneCommands, LayerMaskOfAnotherSizeIsRefused) {
  Pack({{"ch02.kel", ColourKel(40, 30, Red)}, {"ch02.msk", MaskKel(20, 30, 255)}});
  // The mask has the right height but half the width; both sides have to match the picture.
  Bytes b;
  LayerLoad(b, 0, 0, 0, "ch02");
  EXPECT_EQ(Run(b), 0);
  EXPECT_FALSE(WentOn());
  EXPECT_EQ(g_LayerBuffers[1].mask, nullptr);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  EXPECT_NE(Test_Boxes()[0].find("ch02.msk"), std::string::npos);
}

TEST_F(SceneCommands, OperandsOutOfRangeDoNothing) {
  struct Case {
    const char* what;
    Bytes b;
  };
  std::vector<Case> cases;
  // Builds each case's script in place, with a label that is printed if one of the shared checks
  // below fails.
  auto add = [&](const char* what, auto build) {
    Bytes b;
    build(b);
    cases.push_back({what, b});
  };
  // Nothing is packed in this test, so a load that got past the operand check would find no file
  // and show a box.
  add("load layer 6", [](Bytes& b) { LayerLoad(b, 6, 0, 0, "ch01"); });
  add("load layer -1", [](Bytes& b) { LayerLoad(b, -1, 0, 0, "ch01"); });
  add("load name 16 long", [](Bytes& b) { LayerLoad(b, 0, 0, 0, "abcdefghijklmnop"); });
  add("background name 16 long", [](Bytes& b) { BgLoad(b, 0, 0, 0, 0, "abcdefghijklmnop"); });
  add("show 6", [](Bytes& b) { Op3(b, OP_LAYER_SHOW, 6, 1); });
  add("flag -1", [](Bytes& b) { Op3(b, OP_LAYER_FLAG, -1, 1); });
  add("effect 9", [](Bytes& b) { Op3(b, OP_SET_LAYER_EFFECT, 9, 18); });
  add("pos 6", [](Bytes& b) { b.u8_(OP_LAYER_POS).u8_(6).u16_(1).u16_(1).u8_(0).u8_(0); });
  // One valid number is not enough: both layers have to be in range before anything is exchanged.
  add("swap 0 with 6", [](Bytes& b) { Op3(b, OP_LAYER_SWAP, 0, 6); });
  // The filter command counts the background as 0, so its numbers are one higher than those of the
  // other layer commands.
  add("filter layer 7", [](Bytes& b) { b.u8_(OP_LAYER_FILTER).u8_(7).u8_(0).u8_(1).u8_(0); });
  add("filter kind 2", [](Bytes& b) { b.u8_(OP_LAYER_FILTER).u8_(0).u8_(2).u8_(1).u8_(0); });
  add("filter strength 0", [](Bytes& b) { b.u8_(OP_LAYER_FILTER).u8_(0).u8_(0).u8_(0).u8_(0); });
  // The strength byte 0xFE is read as -2, not as 254.
  add("filter strength -2", [](Bytes& b) { b.u8_(OP_LAYER_FILTER).u8_(0).u8_(1).u8_(0xFE).u8_(0); });
  add("picture 6", [](Bytes& b) { b.u8_(OP_PICTURE_LOAD).u8_(6).u16_(0).u16_(0).str("p"); });
  add("picture show -1", [](Bytes& b) { Op3(b, OP_PICTURE_SHOW, -1, 1); });
  add("background frames differ, bad name", [](Bytes& b) { BgLoad(b, 0, 0, 1, 0, ""); });
  Solid(SLOT_PLANE_FIRST, 8, 8, {1, 1, 1});
  const std::vector<u8> bg = TestSlotBytes(SLOT_PLANE_FIRST);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so the comparison covers the whole record table and a change is
    // charged to the case that made it.
    const std::vector<u8> layersBefore((const u8*)g_Layers, (const u8*)g_Layers + sizeof g_Layers);
    EXPECT_EQ(Run(c.b), 1);
    EXPECT_TRUE(WentOn());
    EXPECT_TRUE(Test_Boxes().empty());
    EXPECT_EQ(std::memcmp(layersBefore.data(), g_Layers, sizeof g_Layers), 0);
    EXPECT_EQ(TestSlotBytes(SLOT_PLANE_FIRST), bg);
  }
  // Load effects are kept outside g_Layers, so the comparison above would not notice a stray
  // write.
  for (i32 e : g_LayerLoadEffect) EXPECT_EQ(e, 0);
}

TEST_F(SceneCommands, ShowFlagEffectAndPosition) {
  // A position command carries no size; the rectangle takes it from this 30 x 20 image, giving -10
  // + 30 = 20 and 7 + 20 = 27.
  Solid(Scene_LayerImageSlot(2), 30, 20, {1, 1, 1});
  g_Layers[2].zoomed = 1;
  Bytes b;
  Op3(b, OP_LAYER_SHOW, 1, 1);
  Op3(b, OP_LAYER_FLAG, 1, 1);
  Op3(b, OP_SET_LAYER_EFFECT, 5, 19);
  b.u8_(OP_LAYER_POS).u8_(1).u16_((u16)-10).u16_(7).u8_(0).u8_(0);
  Run(b);
  const LayerRecord& r = g_Layers[2];
  EXPECT_EQ(r.shown, 1u);
  EXPECT_EQ(r.additive, 1u);
  // The effect is only noted here for the layer's next load.
  EXPECT_EQ(g_LayerLoadEffect[5], 19);
  EXPECT_EQ(r.destRect.left, -10);
  EXPECT_EQ(r.destRect.right, 20);
  EXPECT_EQ(r.destRect.bottom, 27);
  EXPECT_EQ(r.rezoom, 1u);
}

TEST_F(SceneCommands, FilterOfTheOtherKindShowsTheFailureBox) {
  Solid(SLOT_PLANE_FIRST, 16, 16, {50, 60, 70});
  Bytes b;
  b.u8_(OP_LAYER_FILTER).u8_(0).u8_(0).u8_(2).u8_(0);
  b.u8_(OP_LAYER_FILTER).u8_(0).u8_(1).u8_(1).u8_(0);
  Run(b);
  EXPECT_TRUE(WentOn());
  // The first filter stays in force: kind 1 is refused on a plane already filtered with kind 0,
  // and the script still goes on after the box.
  EXPECT_EQ(g_Layers[0].filterStrength, 2);
  ASSERT_EQ(Test_Boxes().size(), 1u);
  const std::string box = Test_Boxes()[0];
  EXPECT_NE(box.find("[0]プレーンのフィルタ適用に失敗しました"), std::string::npos) << box;
}

TEST_F(SceneCommands, PictureLoadAndShow) {
  Pack({{"pic1.kel", ColourKel(12, 6, Blue)}, {"pic1.msk", MaskKel(12, 6, 255)}});
  Bytes b;
  b.u8_(OP_PICTURE_LOAD).u8_(2).u16_((u16)-3).u16_(4).str("pic1");
  Op3(b, OP_PICTURE_SHOW, 2, 0);
  Run(b);
  const LayerPicture& p = g_LayerPictures[2];
  // Pictures are indexed by the script's number directly, without the shift by one that layers
  // have.
  EXPECT_EQ(p.width, 12);
  EXPECT_EQ(p.height, 6);
  EXPECT_EQ(p.x, -3);
  EXPECT_EQ(p.y, 4);
  EXPECT_STREQ(p.name, "pic1");
  EXPECT_EQ(p.shown, 0u);
  EXPECT_NE(g_LayerPictureBuffers[2].mask, nullptr);
  // The last pixel of the 12 x 6 picture, so the full size has arrived in the slot.
  EXPECT_EQ(PixelAt(SLOT_LAYER_PICTURE_FIRST + 2, 11, 5), (Rgb{0, 0, 200}));
}

TEST_F(SceneCommands, SwapCarriesEveryFieldWithItsPicture) {
  // Colour, size and mask value all differ between the two, so a part left behind by the swap
  // cannot go unnoticed.
  Pack({{"red.kel", ColourKel(40, 30, Red)},
        {"red.msk", MaskKel(40, 30, 10)},
        {"blue.kel", ColourKel(20, 50, Blue)},
        {"blue.msk", MaskKel(20, 50, 20)}});
  Bytes b;
  LayerLoad(b, 0, 100, 0, "red");
  LayerLoad(b, 3, 500, 0, "blue");
  // Set on one layer only, before the swap, so that it has to travel from record 4 to record 1.
  Op3(b, OP_LAYER_FLAG, 3, 1);
  Op3(b, OP_LAYER_SWAP, 0, 3);
  Run(b);
  ASSERT_TRUE(WentOn());
  EXPECT_STREQ(g_Layers[1].name, "blue");
  EXPECT_EQ(g_Layers[1].destRect.left, 500);
  EXPECT_EQ(g_Layers[1].additive, 1u);
  EXPECT_STREQ(g_Layers[4].name, "red");
  EXPECT_EQ(g_Layers[4].additive, 0u);
  EXPECT_EQ(PixelAt(PLANE_SLOT_BASE[0], 0, 0), (Rgb{0, 0, 200}));
  EXPECT_EQ(PixelAt(PLANE_SLOT_BASE[3], 0, 0), (Rgb{200, 0, 0}));
  ASSERT_NE(g_LayerBuffers[1].mask, nullptr);
  EXPECT_EQ(g_LayerBuffers[1].mask[0], 20);
  EXPECT_EQ(g_LayerBuffers[1].maskWidth, 20u);
  EXPECT_EQ(g_LayerBuffers[4].mask[0], 10);
  i32 w = 0, h = 0;
  // The work surface has to match its new picture, 20 x 50, or later drawing would use the old
  // size.
  ASSERT_TRUE(Gfx_GetSurfaceSize(SLOT_LAYER_WORK_FIRST + 1, &w, &h));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 50);
}

}  // namespace
