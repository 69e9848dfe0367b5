// The frame renderer: frame steps, recomposing only on change, the page flips, the order
// of the screens, movie and transition paths, and the final stage into slot 0 or the back
// buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/window.h"
#include "audio/audio_test_util.h"
#include "audio/movie.h"
#include "gfx/anim_plane.h"
#include "gfx/device.h"
#include "gfx/effect_layer.h"
#include "gfx/fog.h"
#include "gfx/gfx_test_display.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/pixel_format.h"
#include "gfx/present.h"
#include "gfx/renderer.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/vars.h"
#include "standin_doubles.h"
#include "test_support.h"
#include "text/caption.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "ui/config_screen.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"

namespace {

constexpr u32 kPageA = 0x102030, kPageB = 0x405060;

class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Test_RecordStandIns();
    Ui_ResetServices();
    g_MovieState = 0;
    g_SceneReturnPending = 0;
    g_MessageHistory.backlogOpen = 0;
    display.reset();  // a repeated set-up replaces the display
    display = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display->ok());
    for (int slot : {SLOT_SCALED_FRAME, SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B})
      ASSERT_EQ(Gfx_CreateSurface(slot, 1280, 720), 1);
    Gfx_FillSlot(SLOT_PAGE_A, kPageA);
    Gfx_FillSlot(SLOT_PAGE_B, kPageB);
    g_Transition = {};
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    // The text layers record what the renderer asked of them and draw nothing.
    g_StandInRecord.textLayers = true;
  }
  void TearDown() override {
    g_StandInRecord.textLayers = false;
    Weather_Reset();
    g_Fog = nullptr;
    display.reset();
    g_MovieState = 0;
    g_FullScreenMode = g_ExclusiveFullScreen = 0;
  }
  int Count(const std::string& call) const {
    return (int)std::count(g_StandInRecord.calls.begin(), g_StandInRecord.calls.end(), call);
  }
  // One snowflake of the nearest layer at y 100: it falls 2 pixels a frame step.
  void WatchSnowflake() {
    g_Weather.enabled = 1;
    g_Weather.kind = 1;
    WeatherParticle& p = g_Weather.particles[0][0];
    p.alive = 1;
    p.y = 100;
  }
  i32 SnowflakeY() const { return g_Weather.particles[0][0].y; }
  bool Called(const std::string& prefix) const {
    for (const std::string& c : g_StandInRecord.calls)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::unique_ptr<GfxTestDisplay> display;
};

TEST(RenderSteps, FrameStepsAreCutAndCapped) {
  const struct {
    u32 dt;
    int steps, raw;
  } cases[] = {{0, 1, 1},  {14, 1, 1},  {15, 1, 1},   {29, 1, 1},
               {30, 2, 2}, {120, 8, 8}, {200, 8, 13}, {0xFFFFFFFF, 8, 286331153}};
  for (const auto& c : cases) {
    EXPECT_EQ(Scene_FrameSteps(c.dt), c.steps) << c.dt;
    EXPECT_EQ(Scene_FrameRawSteps(c.dt), c.raw) << c.dt;
  }
}

TEST_F(Render, UnchangedFrameCopiesTheShownPageWithoutComposing) {
  WatchSnowflake();
  g_ScreenEffect.kind = 4;  // a flashing inversion's plain phase: it counts steps only
  Caption_Create(Caption_Get(CAPTION_SPARE_FIRST + 1), SLOT_TEMP_BOX, 0, 0, "x");
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(Count("Scene_Compose(0)"), 0);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_A);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 640, 360), TestPixel(SLOT_PAGE_A, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 1279, 719), TestPixel(SLOT_PAGE_A, 0, 0)) << "the final stage";
  // Time effects, text layers and captions are drawn every frame, with the frame steps.
  EXPECT_EQ(SnowflakeY(), 102) << "the weather moved one step";
  EXPECT_EQ(Count("Msg_DrawWindow(1,1,15)"), 1);
  EXPECT_EQ(Caption_Get(CAPTION_SPARE_FIRST + 1)->reveal.delayPosition, 15u) << "the last caption's time moved";
  EXPECT_EQ(g_ScreenEffect.position, 1) << "the screen effect moved one step";
  g_StandInRecord.calls.clear();
  Scene_RenderFrame(200, 1200);
  EXPECT_EQ(SnowflakeY(), 118) << "eight steps at most";
}

TEST_F(Render, PlaneChangesRecomposeOnceAndFlip) {
  struct Case {
    const char* what;
    int planes;
    i32 effect;      // of character layer 2
    u32 layerShown;  // character layer 2
    u32 motionRunning;
    int motionChanged;
    int composes;
    bool rezoom;
  } cases[] = {
      {"planes changed", 1, 0, 1, 0, 0, 1, true},
      {"noise layer", 0, 18, 1, 0, 0, 1, false},
      {"frame and noise layer", 0, 19, 1, 0, 0, 1, false},
      {"frame layer has no moving noise", 0, 20, 1, 0, 0, 0, false},
      {"hidden noise layer", 0, 18, 0, 0, 0, 0, false},
      {"planes changed during a motion group", 1, 0, 1, 1, 1, 1, false},
      {"planes changed, group without change", 1, 0, 1, 1, 0, 0, false},
      {"group changed alone", 0, 0, 1, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    g_AnimPlanes[1].redraw = (u32)c.planes;
    g_Layers[2].shown = c.layerShown;
    g_Layers[2].effect = c.effect;
    // Shown layers that are zoomed are scaled again when a plane changed;
    // hidden ones wait. (Not valid yet, so the composition leaves the mark for
    // the test to see.)
    for (int L : {3, 4}) {
      g_Layers[L].zoomed = 1;
      g_Layers[L].shown = L == 3;
    }
    // A running group changes the scene on every step once its delay has passed; one that
    // still waits for its delay does not.
    g_LayerMotionGroup.running = c.motionRunning;
    g_LayerMotionGroup.startTime = Plat_TimeMs();
    g_LayerMotionGroup.waiting = c.motionChanged ? 0 : 1;
    g_LayerMotionGroup.delay = 1000;
    g_Layers[1].motionActive = c.motionRunning;
    g_Layers[1].duration = 500;
    Scene_RenderFrame(15, 1000);
    EXPECT_EQ(Count("Scene_Compose(0)"), c.composes) << c.what;
    EXPECT_EQ(g_Layers[3].rezoom, c.rezoom ? 1u : 0u) << c.what;
    EXPECT_EQ(g_Layers[4].rezoom, 0u) << c.what;
    const u32 shown = c.composes ? SLOT_PAGE_B : SLOT_PAGE_A;
    EXPECT_EQ(g_Transition.shownPage, shown) << c.what;
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 1, 1), TestPixel((int)shown, 1, 1)) << c.what;
  }
}

TEST_F(Render, RunningTransitionDrawsSlotOne) {
  PlatHeadless_SetTime(5000);
  Trans_Start(25, 300);
  g_AnimPlanes[0].redraw = g_AnimPlanes[1].redraw = 1;
  PlatHeadless_SetTime(5150);
  Scene_RenderFrame(15, 5150);
  EXPECT_EQ(Count("Scene_Compose(0)"), 0);
  EXPECT_EQ(g_AnimPlanes[1].redraw, 0u) << "planes from 1 step inside the transition";
  EXPECT_EQ(g_AnimPlanes[0].redraw, 1u) << "the background plane does not";
  const u32 mixed = TestPixel(SLOT_SCREEN, 0, 0);
  EXPECT_NE(mixed, TestPixel(SLOT_PAGE_A, 0, 0));
  EXPECT_NE(mixed, TestPixel(SLOT_PAGE_B, 0, 0));
  EXPECT_FALSE(Called("Msg_DrawWindow(1,1")) << "the window waits for the transition";
  // A movie in the background reaches the target page before the mix.
  g_StandInRecord.calls.clear();
  g_MovieState = 3;
  Scene_RenderFrame(15, 5165);
  EXPECT_EQ(Count("Scene_Compose(0)"), 1);
}

TEST_F(Render, AnEndByTheHoldShowsTheNewPageInTheNextFrame) {
  // A cross-fade cut short by its hold, and a type that draws nothing.
  for (int type : {25, 60}) {
    SetUp();
    PlatHeadless_SetTime(5000);
    Trans_Start(type, 300);
    g_Transition.hold = 100;
    Scene_RenderFrame(15, 5050);
    PlatHeadless_SetTime(5050);
    Scene_RenderFrame(15, 5050);
    const u32 drawn = TestPixel(SLOT_SCREEN, 9, 9);
    PlatHeadless_SetTime(5100);
    Scene_RenderFrame(15, 5100);
    ASSERT_EQ(g_Transition.active, 0u) << type;
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 9, 9), drawn) << type << ": the frame of the end keeps the picture";
    PlatHeadless_SetTime(5115);
    Scene_RenderFrame(15, 5115);
    EXPECT_EQ(TestPixel(SLOT_SCREEN, 9, 9), TestPixel(SLOT_PAGE_B, 9, 9)) << type;
  }
  // An end by the end test shows the new page at once.
  SetUp();
  PlatHeadless_SetTime(5000);
  Trans_Start(25, 300);
  PlatHeadless_SetTime(5400);
  Scene_RenderFrame(15, 5400);
  ASSERT_EQ(g_Transition.active, 0u);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 9, 9), TestPixel(SLOT_PAGE_B, 9, 9));
}

TEST_F(Render, SystemScreensOwnTheFrame) {
  // The config screen with a transition: only the transition steps.
  g_ConfigScreen.open = 1;
  WatchSnowflake();
  PlatHeadless_SetTime(5000);
  Trans_Start(25, 300);
  PlatHeadless_SetTime(5100);
  Scene_RenderFrame(15, 5100);
  EXPECT_FALSE(Called("ConfigUi_Draw"));
  EXPECT_EQ(g_Transition.progress, 85u);
  EXPECT_EQ(SnowflakeY(), 100) << "no scene time under a screen";

  // The config screen that drew flips its page onto the screen.
  SetUp();
  g_ConfigScreen.open = 1;
  g_UiRecompose = 1;
  g_StandInRecord.configDrew = 1;
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(Count("ConfigUi_Draw(15,1)"), 1);
  EXPECT_EQ(g_UiRecompose, 0u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0));

  // Save/load: composed and flipped only when asked.
  SetUp();
  g_SaveScreen.open = 1;
  const u32 shownBefore = g_Transition.shownPage;
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(g_Transition.shownPage, shownBefore) << "nothing asked: no new page";
  g_UiRedraw = 1;
  Scene_RenderFrame(15, 1015);
  EXPECT_EQ(g_UiRedraw, 0u);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);

  // The shortcut bar comes before the backlog.
  SetUp();
  g_ShortcutOpen = 1;
  g_MessageHistory.backlogOpen = 1;
  g_UiRedraw = 1;
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(Count("Shortcut_Draw"), 1);
  EXPECT_EQ(g_UiRedraw, 0u);
  g_MessageHistory.backlogOpen = 0;

  // Returning to the scene composes it, resumes the clock and goes on with the scene.
  SetUp();
  g_SceneReturnPending = 1;
  WatchSnowflake();
  Ui_PauseGameClock();
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(g_SceneReturnPending, 0u);
  EXPECT_EQ(g_ClockPaused, 0u);
  EXPECT_EQ(Count("Scene_Compose(0)"), 1);
  EXPECT_GT(SnowflakeY(), 100) << "the weather moves again";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0));
}

TEST_F(Render, FullScreenMovieEndRecomposesInTheSameFrame) {
  if (!Test_HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  TempGameDir dir;
  ASSERT_EQ(Test_MakeMovie(dir.path() + "/end.mpg", 64, 48, 0.4, false), 0);
  ASSERT_EQ(Movie_Open("end.mpg", 0), 1);
  ASSERT_EQ(Movie_Start(), 1);
  FogState fog{};
  fog.active = 1;
  fog.alphaCounter = {-1, 1, 0, 1000, 1, 0, 0};
  g_Fog = &fog;
  g_MovieState = 1;
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(g_MovieState, 1u);
  EXPECT_TRUE(Movie_IsOpen());
  EXPECT_FALSE(Called("Msg_DrawWindow")) << "no window over a full-screen movie";
  EXPECT_EQ(Count("Scene_Compose(0)"), 0);
  EXPECT_FALSE(Called("Anim_StepPlanes"));
  EXPECT_EQ(fog.alphaCounter.position, 0u) << "the fog does not drift under a movie";
  g_Fog = nullptr;
  g_StandInRecord.calls.clear();
  PlatHeadless_SetTime(Plat_TimeMs() + 600);  // past the movie's end
  Scene_RenderFrame(15, 1015);
  EXPECT_EQ(g_MovieState, 0u);
  EXPECT_FALSE(Movie_IsOpen());
  EXPECT_EQ(Count("Scene_Compose(0)"), 1);
  EXPECT_EQ(Count("Msg_RebuildTextImage(1)"), 1) << "the text is rebuilt over the new scene";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), TestPixel(SLOT_PAGE_B, 0, 0));
}

TEST_F(Render, EffectLayerRendersTheWholeFrame) {
  Gfx_FillSlot(SLOT_PAGE_A, 0x0000FF);
  D3dFx_StartTransition(47, 1000, Gfx_SlotSurface(SLOT_PAGE_A), Gfx_SlotSurface(SLOT_PAGE_B), g_ScreenBpp);
  Gfx_FillSlot(SLOT_SCREEN, 0);
  Scene_RenderFrame(30, 1000);
  EXPECT_TRUE(g_StandInRecord.calls.empty()) << "nothing else draws while the layer renders";
  EXPECT_EQ(g_PresentSource, (u32)GFX_PRESENT_SCALED);
  EXPECT_EQ(g_D3dFx.transition.position, 30u);
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 0, 0), Gfx_PackRgb(255, 0, 0)) << "the old page, not yet broken at its corner";
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 0, 0), 0u);
  D3dFx_ResetLayer();
}

TEST_F(Render, ExclusiveFullScreenCopiesIntoTheBackBuffer) {
  g_FullScreenMode = g_ExclusiveFullScreen = 1;
  Gfx_FillSlot(SLOT_SCALED_FRAME, 0);
  Scene_RenderFrame(15, 1000);
  EXPECT_EQ(g_PresentSource, (u32)GFX_PRESENT_BACKBUFFER);
  EXPECT_EQ(TestPixel(BLT_TARGET_BACKBUFFER, 1279, 719), TestPixel(SLOT_PAGE_A, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCALED_FRAME, 5, 5), 0u) << "nothing is scaled";
}

TEST_F(Render, HeldTextLayersDrawOnlyWhatMayMove) {
  // A group that lets the script run: the window is still drawn, with the raw steps.
  g_LayerMotionGroup.running = 1;
  g_LayerMotionGroup.scriptMayContinue = 1;
  g_LayerMotionGroup.startTime = Plat_TimeMs();
  g_Layers[1].motionActive = 1;
  g_Layers[1].duration = 1000;
  Scene_RenderFrame(200, 1000);
  EXPECT_EQ(Count("Msg_DrawWindow(13,0,200)"), 1);
  EXPECT_EQ(Count("Msg_DrawClickWait"), 1);
  // A kept window with history stays drawn through a transition.
  SetUp();
  Scr_SetVar(VAR_KEEP_WINDOW, 1);
  g_MsgWindowShown = 1;
  g_MessageHistory.count = 1;
  PlatHeadless_SetTime(5000);
  Trans_Start(25, 300);
  PlatHeadless_SetTime(5030);
  Scene_RenderFrame(30, 5030);
  EXPECT_EQ(Count("Msg_DrawWindow(2,1,30)"), 1);
  EXPECT_EQ(Count("Face_Draw"), 1);
  g_MessageHistory.count = 0;
}

}  // namespace
