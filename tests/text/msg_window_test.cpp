// The window style, the open and close animation, the position, the hit test, and the
// picture, face and click-wait icon beside the window.
#include "msg_fixture.h"

#include "gfx/surface.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"

namespace msgtest {
namespace {

class MsgWindow : public MsgFixture {};

TEST_F(MsgWindow, StyleLoadsFramesMasksMapAndButtons) {
  const MsgWindowStyle& st = g_MsgStyle;
  EXPECT_EQ(st.frameCount, 34u);
  EXPECT_EQ(st.frames[0].width, 1048u);
  EXPECT_EQ(st.frames[3].x, ButtonX(2));
  for (int k = 0; k < 3; ++k) EXPECT_NE(Msg_ChoiceMask(k), nullptr);
  EXPECT_EQ(Msg_ChoiceMask(3), nullptr);
  EXPECT_NE(Msg_ChoiceTextAlpha(), nullptr);
  // Button 1 (quick save) has a lit picture, button 0 none.
  ASSERT_NE(g_MsgButtons[1], nullptr);
  EXPECT_EQ(g_MsgButtons[1]->entries[3].image, 1024 + 31);
  EXPECT_EQ(g_MsgButtons[0]->entries[3].image, -1);
  EXPECT_EQ(g_MsgButtons[0]->entries[1].image, 1024 + 11);
  EXPECT_EQ(g_MsgButtons[0]->entries[1].left, (i32)ButtonX(0));
  EXPECT_EQ(g_MsgButtons[0]->entries[1].bottom, (i32)(kButtonY + kButtonH));
  // The same style again changes nothing.
  HiliteButton* before = g_MsgButtons[0];
  g_MsgNeedsRedraw = 0;
  EXPECT_EQ(Msg_LoadWindowStyle(0), 1);
  EXPECT_EQ(g_MsgButtons[0], before);
  EXPECT_EQ(g_MsgNeedsRedraw, 0u);
}

TEST_F(MsgWindow, DamagedStylesAreRefusedLikeMissingOnesAndFreeCleanly) {
  struct Case {
    const char* what;
    StyleOptions o;
  } cases[] = {
      {"102 frames", {102}},
      {"a mask narrower than its frame", {34, true}},
      {"a button map of another size", {34, false, true}},
      {"no button map", {34, false, false, true}},
  };
  for (const Case& c : cases) {
    std::vector<ArcWriterMember> files = StyleFiles(0);
    for (auto& f : StyleFiles(1, c.o)) files.push_back(f);
    WriteGame(files);
    EXPECT_EQ(Msg_LoadWindowStyle(1), 0) << c.what;
    EXPECT_EQ(g_MsgStyle.loaded, 0u) << c.what;
    EXPECT_EQ(g_MsgStyle.mask[0], nullptr) << c.what;
    for (HiliteButton* b : g_MsgButtons) EXPECT_EQ(b, nullptr) << c.what;
    // The next load frees what the failed one left and works (the leak checker watches).
    EXPECT_EQ(Msg_LoadWindowStyle(0), 1) << c.what;
    EXPECT_EQ(g_MsgStyle.loaded, 1u);
  }
}

TEST_F(MsgWindow, ZoomStepsFromVariable972) {
  struct Case {
    i16 v;
    int total;
  } cases[] = {{0, 10}, {30, 2}, {5, 1}, {15, 1}, {-30, 1}, {150, 10}};
  for (const Case& c : cases) {
    Scr_SetVar(VAR_WINDOW_ZOOM_STEPS, (u16)c.v);
    EXPECT_EQ(Msg_AnimationTotalSteps(), c.total) << c.v;
    // The open animation draws that many steps of one step each, then ends.
    Msg_ResetWindowState();
    Msg_OpenWindow();
    ASSERT_EQ(g_MsgWindowAnimating, 1u);
    int draws = 0;
    while (g_MsgWindowAnimating && draws < 100) {
      Msg_DrawWindow(1, 0, 15);
      ++draws;
    }
    EXPECT_EQ(draws, c.total) << c.v;
    EXPECT_EQ(g_MsgWindowJustFinished, 1u);
  }
}

TEST_F(MsgWindow, TheZoomBlendsAScaledWindowCentredOnItsPlace) {
  Scr_SetVar(VAR_WINDOW_ZOOM_STEPS, 30);  // two steps: half, then whole
  Msg_OpenWindow();
  const u32 back = TestPixel(SLOT_SCREEN, 0, 0);
  Msg_DrawWindow(1, 0, 15);
  // h = 83 rows centred: rows 500 + 41 .. 500 + 124.
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 500, 500 + 40), back);
  EXPECT_NE(TestPixel(SLOT_SCREEN, 500, 500 + 41), back);
  EXPECT_NE(TestPixel(SLOT_SCREEN, 500, 500 + 123), back);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 500, 500 + 124), back);
  EXPECT_FALSE(Gfx_GetSurfaceSize(SLOT_MSG_ZOOM_WORK, nullptr, nullptr));
}

TEST_F(MsgWindow, OpeningDuringSkipOrEffectSkipShowsAtOnceAndForcedCloseHides) {
  g_SkipMode = 1;
  Msg_OpenWindow();
  EXPECT_EQ(g_MsgWindowAnimating, 0u);
  EXPECT_EQ(g_MsgWindowShown, 1u);
  g_SkipMode = 0;
  Msg_CloseWindow(0);  // shown, not skipping: the close animation runs
  EXPECT_EQ(g_MsgWindowAnimating, 1u);
  EXPECT_EQ(g_MsgWindowShown, 0u);
  Msg_ResetWindowState();
  g_Settings.EffectSkip = 1;
  Msg_OpenWindow();
  EXPECT_EQ(g_MsgWindowAnimating, 0u);
  g_Settings.EffectSkip = 0;
  Msg_ResetWindowState();
  Msg_OpenWindow();
  ASSERT_EQ(g_MsgWindowAnimating, 1u);
  g_NovelPageWait = 1;
  Msg_CloseWindow(1);
  EXPECT_EQ(g_MsgWindowShown, 0u);
  EXPECT_EQ(g_MsgWindowAnimating, 0u);  // no open animation goes on drawing a hidden window
  EXPECT_EQ(g_NovelPageWait, 0u);
}

TEST_F(MsgWindow, PositionIsKeptInsideTheScreen) {
  struct Case {
    CfgPoint pos;
    i32 x, y;
  } cases[] = {{{300, 600}, 232, 554}, {{100, 500}, 100, 500}, {{-5, -7}, 0, 0}, {{0x7FFFFFFF, -0x7FFFFFFF}, 232, 0}};
  for (const Case& c : cases) {
    g_Settings.MsgPos = c.pos;
    i32 x, y;
    Msg_GetWindowPos(&x, &y);
    EXPECT_EQ(x, c.x) << c.pos.x;
    EXPECT_EQ(y, c.y) << c.pos.y;
  }
}

TEST_F(MsgWindow, HitTestReadsTheButtonMap) {
  // The window sits at (100, 500).
  EXPECT_EQ(Msg_HitTestButton(100 + (i32)ButtonX(3) + 1, 500 + (i32)kButtonY + 1), 4);
  EXPECT_EQ(Msg_HitTestButton(100, 500), 0);  // the transparent corner is still the window
  EXPECT_EQ(Msg_HitTestButton(99, 500), -1);
  EXPECT_EQ(Msg_HitTestButton(100 + 1047, 500 + 165), 0);
  EXPECT_EQ(Msg_HitTestButton(100 + 1048, 500), -1);
  EXPECT_EQ(Msg_HitTestButton(100, 500 + 166), -1);
}

TEST_F(MsgWindow, ButtonsBlendTheirCurrentStateScaled) {
  g_MsgButtons[2]->state = 1;  // frame 13
  const i32 x = 100 + (i32)ButtonX(2), y = 500 + (i32)kButtonY;
  const u32 back = TestPixel(SLOT_SCREEN, x, y);
  ASSERT_EQ(Msg_DrawButtons(0.0), 1);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, x, y), back);
  ASSERT_EQ(Msg_DrawButtons(1.0), 1);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, x, y), TestPixel(1024 + 13, 0, 0));
  EXPECT_EQ(TestPixel(SLOT_SCREEN, x + (i32)kButtonW, y), back);
}

TEST_F(MsgWindow, PictureSlidesWithoutOverflowAndJumpsAtDurationZero) {
  ASSERT_EQ(Msg_LoadPicture(10, 20, "mpic"), 1);
  EXPECT_STREQ(g_MsgPicture.name, "mpic");
  EXPECT_EQ(g_MsgPicture.width, 50u);
  MsgPicture& p = g_MsgPicture;
  p.slideActive = 1;
  p.slideStartX = 10;
  p.slideStartY = 20;
  p.slideEndX = 2000000000;
  p.slideEndY = -2000000000;
  p.slideDuration = 4000000000u;
  p.slideStartTime = 100;
  Msg_DrawPicture(100 + 2000000000u);  // half way
  EXPECT_EQ(p.x, 10 + (2000000000 - 10) / 2);
  EXPECT_EQ(p.y, 20 + (-2000000000 - 20) / 2);
  p.slideDuration = 0;
  Msg_DrawPicture(100);
  EXPECT_EQ(p.x, 2000000000);
  EXPECT_EQ(p.slideActive, 0u);
  // Drawn through its mask at its place.
  p.x = 600;
  p.y = 100;
  const u32 back = TestPixel(SLOT_SCREEN, 600, 100);
  Msg_DrawPicture(0);
  EXPECT_NE(TestPixel(SLOT_SCREEN, 600, 100), back);
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 650, 100), back);
  Msg_FreePicture();
  EXPECT_EQ(p.loaded, 0u);
  EXPECT_FALSE(Gfx_GetSurfaceSize(SLOT_SCRIPT_PICTURE, nullptr, nullptr));
  EXPECT_EQ(Msg_LoadPicture(0, 0, "nothere"), 0);
  EXPECT_FALSE(Gfx_GetSurfaceSize(SLOT_SCRIPT_PICTURE, nullptr, nullptr));
}

TEST_F(MsgWindow, LongNamesAreKeptBounded) {
  const std::string longName(300, 'a');
  EXPECT_EQ(Face_Load(longName.c_str()), 0);
  EXPECT_EQ(g_FaceImage.loaded, 0u);
  EXPECT_EQ(Msg_LoadPicture(0, 0, longName.c_str()), 0);
  // A 15-byte limit never splits a double-byte character.
  ASSERT_EQ(Msg_LoadPicture(0, 0, "mpic"), 1);
  EXPECT_EQ(g_MsgPicture.name[15], 0);
}

TEST_F(MsgWindow, FaceDrawsOnlyWhileItsMessageOrQuestionIsUp) {
  ASSERT_EQ(Face_Load("face01"), 1);
  EXPECT_EQ(Face_Load("face01"), 1);  // same name: kept
  const i32 fy = 500 - 138;  // the face's top; its left (-114) lies off the screen
  const u32 back = TestPixel(SLOT_SCREEN, 0, fy);
  Face_Draw();  // no message shown
  EXPECT_EQ(g_FaceImage.drawn, 0u);
  g_MsgShown = 1;
  Face_Draw();
  EXPECT_EQ(g_FaceImage.drawn, 1u);
  EXPECT_NE(TestPixel(SLOT_SCREEN, 0, fy), back);  // the part left of the screen is clipped
  // During a choice the face needs a question in the history that is not the choice itself.
  g_MsgShown = 0;
  g_FaceImage.drawn = 0;
  g_ChoiceBlock.active = 1;
  Face_Draw();
  EXPECT_EQ(g_FaceImage.drawn, 0u);
  g_MessageHistory.count = 1;
  g_MessageHistory.head = 1;
  g_MessageHistory.entries[0].isChoice = 1;
  Face_Draw();
  EXPECT_EQ(g_FaceImage.drawn, 0u);
  g_MessageHistory.entries[0].isChoice = 0;
  Face_Draw();
  EXPECT_EQ(g_FaceImage.drawn, 1u);
  g_ChoiceBlock.active = 0;
  Face_Free();
  EXPECT_EQ(g_FaceImage.loaded, 0u);
}

TEST_F(MsgWindow, ClickWaitIconShowsOnlyForARevealedMessageWithK) {
  const u32 back = TestPixel(SLOT_SCREEN, 100 + 802, 500 + 108);
  g_MsgShown = 1;
  g_MsgRevealDone = 1;
  Msg_DrawClickWait();  // no %K
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100 + 802, 500 + 108), back);
  g_MsgInnerWait = 1;
  g_SkipMode = 1;
  Msg_DrawClickWait();
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100 + 802, 500 + 108), back);
  g_SkipMode = 0;
  g_WaitIconFrame = 3;
  Msg_DrawClickWait();
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100 + 802, 500 + 108), TestPixel(SLOT_CLICK_WAIT_ICON, 96, 0));
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100 + 802 + 32, 500 + 108), back);
}

}  // namespace
}  // namespace msgtest
