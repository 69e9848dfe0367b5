// The picture across a lost device and a change of screen mode: slots, the scene pages and
// the effect layer's textures come back as they were; the SDL back-end's reset events
// reach the engine as a failed present (simulated by the headless back-end).
#include "gfx/lost_surfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/display_settings.h"
#include "app/frame_loop.h"
#include "app/window.h"
#include "data/img.h"
#include "gfx/chip3d_fixture.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/present.h"
#include "gfx/scene_fixture.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/text_object.h"

namespace {

// Wraps at 256 to stay in 8 bits: (300, 10) gives {44, 10, 54}. Neighbouring pixels differ, so a
// shifted or wrongly scaled reload would show up.
Rgb Gradient(int x, int y) { return {x % 256, y % 256, (x + y) % 256}; }
Rgb Orange(int, int) { return {250, 140, 20}; }

// Builds one scene holding each kind of slot content, then lets the tests take snapshots of slots,
// texels and the presented picture before and after the display is disturbed.
class LostSurfaces : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    g_Settings.InstallType = 1;
    g_Settings.Dialog = 1;
    KelWriterFrame added;  // a second frame laid at (4, 2) of the first
    added.width = 8, added.height = 4, added.x = 4, added.y = 2;
    added.pixels.assign(8 * 4 * 3, 77);
    std::vector<u8> chara = ColourKel(40, 30, Orange);
    KelWriterFrame base;
    base.width = 40, base.height = 30;
    base.pixels.assign(40 * 30 * 3, 200);
    Pack({{"bg.kel", ColourKel(1280, 720, Gradient)},
          {"chara.kel", chara},
          {"multi.kel", BuildKelBytes(KEL_MAGIC, 24, {base, added})}});
    WriteDialogChipArchive();
    // Dropped after the archives are packed, so that the loads below read this test's files.
    Plat_InvalidateFileCache();
    Img_InstallReloadHooks();
    g_MainWindow = WINDOW_HANDLE;
    g_WindowCreated = 1;

    // A scene: the background from its file, a toned character picture, a picture with an
    // added frame, a slot filled by drawing only; the layer's dialog pictures.
    ASSERT_TRUE(Img_LoadToSurface(SLOT_PLANE_FIRST, 1, "CHIP+.ARC", "bg.kel", 0));
    g_Layers[0].shown = 1;
    // Equal source and destination rectangles show the background unscaled.
    g_Layers[0].sourceRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    g_Layers[0].destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    ASSERT_TRUE(Img_LoadToSurface(600, 1, "CHIP+.ARC", "chara.kel", 14));
    ASSERT_TRUE(Img_LoadFramesToSurface(601, 1, "CHIP+.ARC", "multi.kel", 0));
    ASSERT_TRUE(Gfx_CreateSurface(602, 16, 16));
    Gfx_FillSlot(602, 0x123456);
    ASSERT_EQ(D3dFx_LoadYesNoImages(3, 1), 1);
    // The scene is composed and flipped once here, so the tests start with a shown page that has
    // real content to compare against.
    Scene_Compose(0);
    Trans_FlipPages();
  }
  void TearDown() override {
    D3dFx_ResetLayer();
    g_WindowCreated = 0;
    SceneFixture::TearDown();
  }

  // Maps slot number to pixels, padding left out. Comparing two maps therefore also catches a slot
  // that appeared or vanished.
  std::map<int, std::vector<u8>> UsedSlots() {
    std::map<int, std::vector<u8>> out;
    for (int n = 0; n < SURFACE_SLOT_COUNT; ++n)
      if (g_SurfaceSlotInfo[n].used) out[n] = TestSlotBytes(n);
    return out;
  }
  // Samples the effect layer's dialog pictures. A step of 97 over a 256 x 256 tile takes 676
  // texels that drift across the columns: k = 97 is (97, 0) and k = 291 is (35, 1). A null tile
  // adds 0xDEAD for each sample, so released tiles change the values and not the length.
  std::vector<u32> DialogTexels() {
    std::vector<u32> out;
    for (int i = D3DFX_IMAGE_YESNO_FIRST; i <= D3DFX_IMAGE_TDFILT; ++i) {
      const TiledImage* image = g_D3dFx.images[i];
      if (!image) continue;
      for (int t = 0; t < image->tileCount; ++t)
        for (int k = 0; k < 256 * 256; k += 97)
          out.push_back(image->tiles[t] ? Raster_TexelArgb(image->tiles[t], k % 256, k / 256) : 0xDEADu);
    }
    return out;
  }
  std::vector<u8> Presented() {
    std::vector<u8> px;
    int w = 0, h = 0;
    PlatHeadless_LastPicture(&px, &w, &h);
    return px;
  }
};

// Takes the presented frame, the slots and the texels as reference, loses the device, and lets the
// window procedure handle the resulting messages. The restore has to happen inside that handling,
// as the test never calls it itself.
TEST_F(LostSurfaces, ADeviceLossKeepsEveryPictureAndTheFrameComesBack) {
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Gfx_FinishFrame(0);
  ASSERT_EQ(Gfx_Present(g_MainWindow), 1);
  const std::vector<u8> frame = Presented();
  const auto slots = UsedSlots();
  const auto texels = DialogTexels();

  PlatMsg m;
  // Empties the queue unhandled, so that the later loop sees just the messages caused by the loss.
  while (Plat_PeekMessage(&m)) {
  }
  const u32 presents = PlatHeadless_PresentCount();
  // Cleared so that the 1 expected below can come only from handling the loss.
  g_ForceFrame = 0;
  PlatHeadless_LoseDevice();
  while (Plat_PeekMessage(&m)) Wnd_Proc(m);
  EXPECT_EQ(g_ForceFrame, 1u) << "the failed present restores and asks for a frame";
  // An unchanged count shows that the present during the loss delivered nothing; the picture
  // returns with the explicit present further down.
  EXPECT_EQ(PlatHeadless_PresentCount(), presents);
  EXPECT_EQ(UsedSlots(), slots) << "every slot's pixels as before";
  EXPECT_EQ(DialogTexels(), texels);
  ASSERT_EQ(Gfx_Present(g_MainWindow), 1);
  EXPECT_EQ(Presented(), frame);
}

TEST_F(LostSurfaces, AScreenModeChangeRemakesEverySlotFromItsRecord) {
  const auto slots = UsedSlots();
  const auto texels = DialogTexels();
  // Remembered because the mode change flips the pages: the new shown page is compared with the
  // old shown one, although their slot numbers differ.
  const u32 shown = g_Transition.shownPage;
  Disp_ToggleScreenMode(g_MainWindow);
  ASSERT_TRUE(g_DisplayReady);
  EXPECT_EQ(g_FullScreenMode, 1u);
  const auto after = UsedSlots();
  ASSERT_EQ(after.size(), slots.size()) << "every used slot is made again";
  for (const auto& [slot, bytes] : slots) {
    if (slot == 602) {
      EXPECT_EQ(after.at(slot), std::vector<u8>(bytes.size(), 0)) << "drawn only: back black";
    } else if (slot == SLOT_PAGE_A || slot == SLOT_PAGE_B) {
      // The two pages swap roles, so comparing them by slot number would be wrong; the shown one
      // is checked after the loop.
      continue;
    } else if (slot == SLOT_SCREEN || slot == SLOT_SCALED_FRAME || slot == SLOT_LAYER_FADE ||
               slot == SLOT_LAYER_WORK_FIRST) {
      continue;  // drawn anew by the next frame
    } else {
      EXPECT_EQ(after.at(slot), bytes) << "slot " << slot;
    }
  }
  // The scene was composed again and is the one shown, after a single flip.
  EXPECT_NE(g_Transition.shownPage, shown);
  EXPECT_EQ(after.at((int)g_Transition.shownPage), slots.at((int)shown));
  EXPECT_EQ(DialogTexels(), texels) << "the layer's pictures were decoded again";
  // And back to the window.
  Disp_ToggleScreenMode(g_MainWindow);
  EXPECT_EQ(g_FullScreenMode, 0u);
  // A second change shows that the load records survived the first one, with the tone and the
  // added frame still in them.
  EXPECT_EQ(TestSlotBytes(600), slots.at(600)) << "toned as before";
  EXPECT_EQ(TestSlotBytes(601), slots.at(601)) << "with its added frame";
}

TEST_F(LostSurfaces, AScreenModeChangeRendersTextsAgainAndRedrawsPlanesAndChoices) {
  TextObj_CreateObject();
  g_TextObject->x = 100;
  g_TextObject->y = 500;
  ASSERT_EQ(TextObj_Create("ABCD", 10, 20, 15, 0, 4, 0, 200), 1);
  Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, 40, 40, "TIME");
  const GfxRect none{0, 0, 0, 0};
  TextObj_Draw(&none, &none, &none);
  Caption_Draw(&g_TimeCaption, 0);
  // What each shows: its slot's pixels and its glyphs' coverage.
  auto ticker = [] {
    // The object is looked up on each call, so a call after the mode change reads the coverage
    // buffer that is current then.
    const TextObject& t = *g_TextObject;
    std::vector<u8> out = TestSlotBytes(SLOT_TEXT_OBJECT);
    out.insert(out.end(), t.alpha, t.alpha + (size_t)t.surfaceWidth * t.surfaceHeight);
    return out;
  };
  auto caption = [] {
    i32 w = 0, h = 0;
    Gfx_GetSurfaceSize(SLOT_TIME_CAPTION, &w, &h);
    std::vector<u8> out = TestSlotBytes(SLOT_TIME_CAPTION);
    out.insert(out.end(), g_TimeCaption.alpha, g_TimeCaption.alpha + (size_t)w * h);
    return out;
  };
  const std::vector<u8> tickerBefore = ticker(), captionBefore = caption();
  // Guards against an empty pass: two blank renderings would compare equal later.
  ASSERT_NE(tickerBefore, std::vector<u8>(tickerBefore.size(), 0));
  ASSERT_NE(captionBefore, std::vector<u8>(captionBefore.size(), 0));
  // Both flags are 0 after drawing, so a 1 after the toggle has to come from the toggle.
  ASSERT_EQ(g_TextObject->needsRender + g_TimeCaption.needsRender, 0u);
  g_AnimPlaneFramesLoaded[2] = 3;  // plane 2 holds frames, plane 3 none
  g_ChoiceBlock.active = 1;

  Disp_ToggleScreenMode(g_MainWindow);
  ASSERT_TRUE(g_DisplayReady);
  EXPECT_EQ(g_TextObject->needsRender, 1u) << "the text object renders its text again";
  EXPECT_EQ(g_TimeCaption.needsRender, 1u);
  EXPECT_EQ(g_AnimPlanes[2].redraw, 1u);
  EXPECT_EQ(g_AnimPlanes[3].redraw, 0u);
  EXPECT_EQ(g_ChoiceBlock.redraw, 1u);
  EXPECT_EQ(g_ChoiceBlock.questionRedraw, 1u);
  // The toggle only marks the texts; drawing does the rendering, so both are drawn before the
  // snapshots are compared.
  TextObj_Draw(&none, &none, &none);
  Caption_Draw(&g_TimeCaption, 0);
  EXPECT_EQ(ticker(), tickerBefore) << "the text rendered again";
  EXPECT_EQ(caption(), captionBefore);

  // These states are global and were set by this test, so they are put back before the fixture's
  // own teardown.
  Choice_ResetState();
  Anim_ResetPlanes();
  Caption_ResetAll();
  TextObj_DestroyObject();
}

TEST_F(LostSurfaces, RestoreWithoutADisplayIsDone) {
  Gfx_Shutdown();
  // Having no display counts as success, since there is nothing to restore.
  EXPECT_EQ(Gfx_RestoreLostSurfaces(), 1);
  // The image record outlives the shutdown and only its tiles are null, which is why it can still
  // be dereferenced here.
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST]->tiles[0], nullptr) << "released with the display";
}

}  // namespace
