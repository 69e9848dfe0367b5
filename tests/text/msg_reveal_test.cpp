// The reveal: characters per frame by speed, per-character waits, the end of a message,
// line placement, ruby, and the text image that a frame-by-frame reveal leaves behind.
#include "msg_fixture.h"

#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/timers.h"
#include "text/choice.h"

namespace msgtest {
namespace {

class MsgReveal : public MsgFixture {
 protected:
  // Shown with the window already open, so that frames go straight to the reveal.
  static void ShowOpen(const std::string& utf8, const std::string& name = "") {
    Show(utf8, name);
    g_MsgWindowAnimating = 0;
  }
  static void Frames(int n, int steps = 1) {
    for (int i = 0; i < n; ++i) Msg_DrawWindow(steps, 0, 15u * (u32)steps);
  }
  // Leftmost column with text alpha in rows [top, bottom) of the window.
  static int FirstAlphaColumn(int top, int bottom) {
    for (int x = 0; x < MSG_WINDOW_WIDTH; ++x)
      for (int y = top; y < bottom; ++y)
        if (g_MsgTextAlpha[y * MSG_WINDOW_WIDTH + x]) return x;
    return -1;
  }
};

TEST_F(MsgReveal, CharactersPerFrameBySpeedModeAndSteps) {
  struct Case {
    int speed;
    int windowMode;
    int steps;
    int frames;
    u32 shown;
  } cases[] = {
      {0, 0, 1, 1, 1},  {0, 0, 1, 7, 1},  {0, 0, 1, 8, 2},  {0, 0, 1, 15, 3},  // one per 7 steps
      {1, 0, 1, 5, 1},  {1, 0, 1, 6, 2},                                       // one per 5
      {2, 0, 1, 3, 1},  {2, 0, 1, 4, 2},                                       // one per 3
      {3, 0, 1, 5, 5},  {3, 0, 3, 1, 3},  {3, 0, 3, 2, 6},                     // N per frame
      {0, 0, 8, 1, 7},  {0, 0, 8, 2, 14},                                      // at most 7 at a time
      {4, 0, 1, 1, 20}, {9, 0, 1, 5, 0},                                       // all; none
      {3, 1, 1, 1, 1},  {3, 1, 1, 6, 1},  {3, 1, 1, 7, 2},                     // window mode 1: per 6
  };
  for (const Case& c : cases) {
    g_Settings.MsgSpeed = c.speed;
    g_Settings.EffectSkip = 1;
    ShowOpen("ABCDHIJKMNOQRSTUVXYZ");
    g_MessageState.windowMode = c.windowMode;
    Frames(c.frames, c.steps);
    EXPECT_EQ(g_MsgShownBytes, c.shown) << "speed " << c.speed << " mode " << c.windowMode << " steps " << c.steps
                                        << " frames " << c.frames;
  }
  // The script's input lock reveals at speed 2 whatever the setting.
  g_Settings.MsgSpeed = 0;
  g_InputLocked = 1;
  ShowOpen("ABCDHIJKMNOQRSTUVXYZ");
  Frames(4);
  EXPECT_EQ(g_MsgShownBytes, 2u);
  g_InputLocked = 0;
  // A finish request shows the rest at the next drawing.
  ShowOpen("ABCDHIJKMNOQRSTUVXYZ");
  Frames(2);
  g_MsgFinishReveal = 1;
  Frames(1);
  EXPECT_EQ(g_MsgShownBytes, 20u);
  EXPECT_EQ(g_MsgFinishReveal, 0u);
  EXPECT_EQ(g_MsgRevealDone, 1u);
}

TEST_F(MsgReveal, PercentWStartsThePreparedMotionsWhenTheRevealReachesIt) {
  g_Settings.MsgSpeed = 3;  // one character per step
  g_Layers[2].shown = 1;
  g_Layers[2].motionActive = 1;
  g_Layers[2].duration = 300;
  g_Layers[2].dx = 100;
  g_Layers[4].shown = 1;
  g_Layers[4].zoomAnimActive = 1;
  g_Layers[4].zoomAnimDuration = 300;
  g_Layers[2].changed = 1;
  PlatHeadless_SetTime(7000);
  ShowOpen("AB%WCD");
  Frames(1);
  EXPECT_EQ(g_LayerMotionGroup.running, 0u) << "the reveal has not reached %W";
  Frames(1);
  for (const LayerMotionGroup* g : {&g_LayerMotionGroup, &g_LayerZoomGroup}) {
    EXPECT_EQ(g->running, 1u);
    EXPECT_EQ(g->startTime, 7000u);
    EXPECT_EQ(g->waiting, 0u);
    EXPECT_EQ(g->scriptMayContinue, 1u) << "the message goes on while the pictures move";
  }
  EXPECT_EQ(g_Layers[2].changed, 0u);
  EXPECT_EQ(g_MessageState.motionStartPos, -1);
  EXPECT_EQ(g_MsgShown, 1u);
  // With nothing armed, %W starts no group.
  g_LayerMotionGroup = {};
  g_LayerZoomGroup = {};
  g_Layers[2].motionActive = g_Layers[4].zoomAnimActive = 0;
  ShowOpen("%WAB");
  Frames(2);
  EXPECT_EQ(g_LayerMotionGroup.running, 0u);
  EXPECT_EQ(g_LayerZoomGroup.running, 0u);
  EXPECT_EQ(g_MessageState.motionStartPos, -1);
}

TEST_F(MsgReveal, WaitsPauseOnceBeforeTheirCharacters) {
  g_Settings.EffectSkip = 1;
  ShowOpen("A%WS500BC%WED");
  std::vector<u32> shownAt;  // frame at which each count first appears
  for (int f = 1; f <= 120 && g_MsgShownBytes < 4; ++f) {
    const u32 before = g_MsgShownBytes;
    Frames(1);
    if (g_MsgShownBytes != before) shownAt.push_back((u32)f);
  }
  // A at once; B 500 ms (34 frames of 15 ms) later, once the pause ran out; C the same; D
  // on the next frame.
  ASSERT_EQ(shownAt.size(), 4u);
  EXPECT_EQ(shownAt[0], 1u);
  EXPECT_EQ(shownAt[1], 37u);
  EXPECT_EQ(shownAt[2], 73u);
  EXPECT_EQ(shownAt[3], 74u);
  EXPECT_EQ(g_MessageState.waits[1], 0u);  // used up
  EXPECT_EQ(g_MessageState.waits[2], 0u);

  // 999 is no pause: it only fixes the rate at one character per 6 steps.
  ShowOpen("%WS999ABCDHIJK%WE");
  Frames(6);
  EXPECT_EQ(g_MsgShownBytes, 1u);
  Frames(1);
  EXPECT_EQ(g_MsgShownBytes, 2u);
  Frames(6);
  EXPECT_EQ(g_MsgShownBytes, 3u);
}

TEST_F(MsgReveal, AnEndWaitEndsTheMessageThatLongAfterTheReveal) {
  g_Settings.EffectSkip = 1;
  ShowOpen("AB%T300");
  Frames(2);
  ASSERT_EQ(g_MsgRevealDone, 1u);
  Frames(20);  // 300 ms of waiting
  EXPECT_EQ(g_MsgShown, 1u);
  Frames(1);
  EXPECT_EQ(g_MsgShown, 0u);
  EXPECT_EQ(g_MsgWaitClick, 0u);
}

TEST_F(MsgReveal, AMessageWithoutKEndsByItselfOnceItsFadesFinish) {
  g_Settings.EffectSkip = 0;
  g_Settings.MsgSpeed = 3;
  ShowOpen("AB");
  Frames(2);
  ASSERT_EQ(g_MsgRevealDone, 1u);
  EXPECT_TRUE(Glyph_ListAnyActive());
  int frames = 0;
  while (!g_AutoMode.armed && frames < 100) {
    EXPECT_EQ(g_MsgWaitClick, 1u);
    Frames(1);
    ++frames;
  }
  // The newest piece fades for 15 steps; the drawing after the last fade arms the auto
  // timer, the next one ends the message.
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 15);
  EXPECT_FALSE(Glyph_ListAnyActive());
  EXPECT_EQ(g_MsgWaitClick, 1u);
  Frames(1);
  EXPECT_EQ(g_MsgWaitClick, 0u);

  // With %K it waits for the click.
  g_AutoMode.armed = 0;
  ShowOpen("AB%K");
  Frames(40);
  EXPECT_EQ(g_MsgWaitClick, 1u);
  EXPECT_EQ(g_MsgInnerWait, 1u);
}

TEST_F(MsgReveal, AlignedLinesStartWhereTheirWidthSays) {
  EXPECT_EQ(Msg_LineStartX(1, 100), 373);
  EXPECT_EQ(Msg_LineStartX(2, 100), 708);
  EXPECT_EQ(Msg_LineStartX(0, 100), 38);
  EXPECT_EQ(Msg_LineStartX(1, 900), 38);
  EXPECT_EQ(Msg_LineStartX(2, 900), 38);
  g_Settings.EffectSkip = 1;
  g_Settings.MsgSpeed = 4;
  struct Case {
    const char* text;
    int firstColumn;  // the fake glyph starts one pixel into its cell
  } cases[] = {{"ABCDHIJKMN", 39}, {"%LCABCDHIJKMN", 423 - 55 + 1}, {"%LRABCDHIJKMN", 808 - 110 + 1}};
  for (const Case& c : cases) {
    ShowOpen(c.text);
    Frames(1);
    EXPECT_EQ(FirstAlphaColumn(49, 49 + 22), c.firstColumn) << c.text;
  }
}

TEST_F(MsgReveal, RubyIsSpreadOverAWideBaseAndCentredOverANarrowOne) {
  const std::string reading = "ab";
  // Base 88 wide: gap (88 - 8) / 3 = 26; characters at 26 and 26 + 26 + 4.
  GfxRect r = Text_DrawRuby(88, SLOT_MESSAGE_TEXT, 15, 100, 30, 2, 1.0, reading.c_str(), g_MsgTextAlpha, 1048);
  EXPECT_EQ(r.left, 126);
  EXPECT_EQ(r.right, 160);
  EXPECT_EQ(r.bottom, 38);
  const std::string wide = "abcdefgh";  // 32 pixels over a 22-pixel base
  r = Text_DrawRuby(22, SLOT_MESSAGE_TEXT, 15, 500, 30, 8, 1.0, wide.c_str(), g_MsgTextAlpha, 1048);
  EXPECT_EQ(r.left, 500 + 11 - 16);
  r = Text_DrawRuby(22, SLOT_MESSAGE_TEXT, 15, 1040, -5, 8, 1.0, wide.c_str(), g_MsgTextAlpha, 1048);
  EXPECT_EQ(r.left, 1048 - 32);  // kept inside the window
  EXPECT_EQ(r.top, 0);
  r = Text_DrawRuby(22, SLOT_MESSAGE_TEXT, 15, -30, 30, 8, 1.0, wide.c_str(), g_MsgTextAlpha, 1048);
  EXPECT_EQ(r.left, 0);
  r = Text_DrawRuby(22, SLOT_MESSAGE_TEXT, 15, 0, 30, 8, 1.0, wide.c_str(), g_MsgTextAlpha, 20);
  EXPECT_EQ(r.left, r.right);  // no room at all: nothing drawn
}

// The text layer after a frame-by-frame reveal (with fades, waits, breaks, wrapping, sizes,
// colours, ruby and a name) is exactly what a rebuild draws.
TEST_F(MsgReveal, RevealFrameByFrameEqualsTheRebuiltTextImage) {
  const std::string text =
      "{漢字:かんじ}の%C" + std::string(TEXT_COLOUR_CODES[3]) + "色%C" + std::string(TEXT_COLOUR_CODES[15]) +
      "テスト%WS100です%WE\\nSecond %XS30big%XE line, " +
      "それから長い行が続きますので折り返しがあるはずですよね、そうでしょう、きっと。%LR右%K";
  for (int edge = 0; edge < 2; ++edge) {
    g_Settings.FontEdge = edge;
    g_Settings.EffectSkip = 0;
    g_Settings.MsgSpeed = 1;
    Gfx_FillSlot(SLOT_SCREEN, 0x00306090);
    ShowOpen(text, "話者");
    int frames = 0;
    while ((!g_MsgRevealDone || Glyph_ListAnyActive()) && frames < 5000) {
      Msg_DrawWindow(1, 0, 15);
      ++frames;
    }
    ASSERT_LT(frames, 5000);
    ASSERT_GE(g_MsgLineIndex, 2u);
    const std::vector<u8> text3 = TestSlotBytes(SLOT_MESSAGE_TEXT);
    const std::vector<u8> alpha(g_MsgTextAlpha, g_MsgTextAlpha + MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT);
    const std::vector<u8> window2 = TestSlotBytes(SLOT_MESSAGE_WINDOW);
    const u32 line = g_MsgLineIndex, bytes = g_MessageState.lineBytesDrawn;
    EXPECT_NE(std::count(alpha.begin(), alpha.end(), 0), (long)alpha.size());

    Msg_RebuildTextImage(0);
    EXPECT_EQ(TestSlotBytes(SLOT_MESSAGE_TEXT), text3) << "edge " << edge;
    EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), g_MsgTextAlpha)) << "edge " << edge;
    EXPECT_EQ(g_MsgLineIndex, line);
    EXPECT_EQ(g_MessageState.lineBytesDrawn, bytes);
    // The next frame (over the scene drawn again, as the renderer does) composes the
    // rebuilt layer over the window.
    Gfx_FillSlot(SLOT_SCREEN, 0x00306090);
    Msg_DrawWindow(0, 0, 0);
    EXPECT_EQ(TestSlotBytes(SLOT_MESSAGE_WINDOW), window2) << "edge " << edge;
  }
}

TEST_F(MsgReveal, AClickDuringTheRevealFinishesTextAndFades) {
  g_Settings.EffectSkip = 0;
  g_Settings.MsgSpeed = 0;
  ShowOpen("ABCDHIJKMN%K");
  Frames(8);
  ASSERT_TRUE(Glyph_ListAnyActive());
  g_MsgFinishReveal = 1;
  Frames(1);
  EXPECT_EQ(g_MsgShownBytes, 10u);
  // The finished piece was not faded, and the running ones were told to finish.
  EXPECT_EQ(g_GlyphList.count, 2);
  Frames(1);
  EXPECT_FALSE(Glyph_ListAnyActive());
}

TEST_F(MsgReveal, HiddenWindowAndChoiceDrawNothing) {
  g_Settings.EffectSkip = 1;
  ShowOpen("ABC");
  g_MsgHiddenByUser = 1;
  Frames(3);
  EXPECT_EQ(g_MsgShownBytes, 0u);
  g_MsgHiddenByUser = 0;
  g_ChoiceBlock.active = 1;
  Frames(3);
  EXPECT_EQ(g_MsgShownBytes, 0u);
  g_ChoiceBlock.active = 0;
  Frames(1);
  EXPECT_EQ(g_MsgShownBytes, 1u);
  // The window is copied to the screen at its place.
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 100 + 500, 500 + 20), TestPixel(SLOT_MESSAGE_WINDOW, 500, 20));
}

}  // namespace
}  // namespace msgtest
