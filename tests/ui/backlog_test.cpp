// The backlog screen driven by the keys, pad, wheel and pointer of the headless back-end:
// opening, the lines built from the history, scrolling, the voice replay, the thumb drag,
// the script's table form and the failed open.
#include "ui/backlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/input.h"
#include "app/settings.h"
#include "app/window.h"
#include "audio/audio_test_util.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "data/kel_writer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "standin_doubles.h"
#include "test_support.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "ui/mouse_dispatch.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"

namespace {

using Sounds = std::vector<std::string>;

// Shades (blue = green = red) of the fixture pictures.
u8 RecordShade(int record) { return (u8)(20 + 10 * record); }
constexpr u8 kPlateShade = 240, kMarkerShade[3] = {201, 211, 221}, kThumbShade = 250;
constexpr i32 kButtonX = 1180, kTrackX = 1120;
i32 ButtonY(int id) { return 80 + 40 * (id - 1); }

// Records 0 background, 1..6 the buttons, 8..13 them hovered, 15 the track, 16 the thumb's
// place and size; the others small and unused.
std::vector<KelWriterFrame> BacklogFrames(int count) {
  std::vector<KelWriterFrame> f;
  f.push_back(UiTestRgb(1280, 720, RecordShade(0)));
  for (int r = 1; r < count; ++r) {
    if (r <= 6)
      f.push_back(UiTestRgb(40, 24, RecordShade(r), kButtonX, ButtonY(r)));
    else if (r >= 8 && r <= 13)
      f.push_back(UiTestRgb(40, 24, RecordShade(r), kButtonX, ButtonY(r - 7)));
    else if (r == 15)
      f.push_back(UiTestRgb(30, 575, RecordShade(r), kTrackX, 65));
    else if (r == 16)
      f.push_back(UiTestRgb(30, 30, RecordShade(r), kTrackX, 65));
    else
      f.push_back(UiTestRgb(4, 4, RecordShade(r), 2, 2));
  }
  return f;
}

// The id map: the buttons over their frames, close at the top, the twenty rows over the
// text, and row 22 (no row of a page) at the bottom.
KelWriterFrame IdMask(u16 depth = 8) {
  KelWriterFrame m;
  m.width = 1280;
  m.height = 720;
  m.pixels.assign((size_t)1280 * 720 * (depth == 8 ? 1 : 3), 0);
  auto fill = [&](int x0, int y0, int w, int h, u8 id) {
    for (int y = y0; y < y0 + h; ++y) std::memset(&m.pixels[(size_t)y * 1280 + x0], id, (size_t)w);
  };
  for (int id = 1; id <= 6; ++id) fill(kButtonX, ButtonY(id), 40, 24, (u8)id);
  fill(kButtonX, 20, 40, 24, 7);
  for (int r = 0; r < 20; ++r) fill(30, 50 + 31 * r, 970, 31, (u8)(8 + r));
  fill(30, 690, 970, 20, 8 + 22);
  return m;
}

// "NmBase": the plate, the three voice markers and the thumb, top to bottom.
KelWriterFrame Parts() {
  KelWriterFrame f = UiTestRgb(240, 144, 0);
  const size_t n = (size_t)240 * 144;
  for (u32 y = 0; y < 144; ++y) {
    const u8 v = y < 30 ? kPlateShade : y < 114 ? kMarkerShade[(y - 30) / 28] : kThumbShade;
    for (int p = 0; p < 3; ++p) std::memset(&f.pixels[p * n + (size_t)y * 240], v, 240);
  }
  return f;
}

class Backlog : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    // The backlog's own entry points, not the recording doubles.
    Test_RestoreStandIns();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    g_Transition.shownPage = SLOT_PAGE_A;
    g_Transition.targetPage = SLOT_PAGE_B;
    saved_ = g_Settings;
    g_Settings.MsgAlpha = 11;  // the screen's frames opaque
    Backlog_ResetState();
  }
  void TearDown() override {
    Backlog_ResetState();
    g_MessageHistory.backlogOpen = 0;
    g_Settings = saved_;
    Scr_UnloadScript();
    g_Transition = {};
    display_.reset();
    UiDispatchTest::TearDown();
  }

  struct Pictures {
    int frames;
    u16 idDepth;
    bool parts;
  };
  void WritePictures() { WritePictures({17, 8, true}); }
  void WritePictures(Pictures p) {
    std::vector<std::pair<std::string, std::vector<u8>>> files;
    std::vector<KelWriterFrame> frames = BacklogFrames(p.frames), masks;
    for (const KelWriterFrame& f : frames) masks.push_back(UiTestMask(f, 255));
    files.push_back({"blog.kel", UiTestKel(24, frames)});
    files.push_back({"blog.msk", UiTestKel(8, masks)});
    files.push_back({"blogip.msk", UiTestKel(p.idDepth, {IdMask(p.idDepth)})});
    if (p.parts) {
      files.push_back({"NmBase.kel", UiTestKel(24, {Parts()})});
      files.push_back({"NmBase.msk", UiTestKel(8, {UiTestMask(Parts(), 255)})});
    }
    Test_WriteArchive("CHIP+.ARC", files);
  }

  // A message recorded into the history (the newest), with its name and voice.
  static void AddMessage(const char* name, const std::string& text, const char* voice = nullptr) {
    MessageHistory& h = g_MessageHistory;
    MessageHistoryEntry& e = h.entries[Backlog_RingIndex(0)];
    std::memset(&e, 0, sizeof e);
    e.hasName = name != nullptr;
    if (name) std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.text, sizeof e.text, "%s", text.c_str());
    e.lineCount = Backlog_CountLines(e.text, nullptr);
    std::fill(std::begin(e.keywordIds), std::end(e.keywordIds), KEYWORD_NONE);
    if (voice) {
      e.voicePresent = e.hasVoice = 1;
      std::snprintf(e.voiceName, sizeof e.voiceName, "%s", voice);
    }
    h.head = Backlog_RingIndex(1);
    if (h.count < HISTORY_ENTRY_COUNT) ++h.count;
  }
  static void AddChoice(int count, int taken) {
    MessageHistory& h = g_MessageHistory;
    MessageHistoryEntry& e = h.entries[Backlog_RingIndex(0)];
    std::memset(&e, 0, sizeof e);
    e.isChoice = 1;
    e.choiceCount = e.lineCount = count;
    e.selectedChoice = taken;
    for (int i = 0; i < count; ++i) {
      e.choiceEnabled[i] = 1;
      std::snprintf(e.text + 73 * i, 73, "CHOICE%d", i + 1);
    }
    h.head = Backlog_RingIndex(1);
    if (h.count < HISTORY_ENTRY_COUNT) ++h.count;
  }

  void Settle() {
    for (int i = 0; i < 40 && (g_Transition.active || g_SceneReturnPending); ++i) {
      Trans_Step();
      if (!g_Transition.active) g_SceneReturnPending = 0;
      Frame(0);
    }
    ASSERT_EQ(g_Transition.active, 0u);
  }
  // One input step with the pointer over a game point and the given mouse input (the
  // wheel positive away from the player).
  static void MouseAt(i32 x, i32 y, const MouseInput& input) {
    i32 wx = 0, wy = 0;
    Gfx_GameToWindow(x, y, &wx, &wy);
    Plat_SetCursorPos(wx, wy);
    g_MouseMode = 1;
    g_Cursor.glideActive = 0;
    g_MouseInput = input;
    InputSnapshot keys{}, pad{};
    int skip = 0;
    Inp_UpdateMouse(&keys, &pad, Plat_TimeMs(), &skip);
  }
  static void WheelAt(i32 x, i32 y, i32 wheel) { MouseAt(x, y, MouseInput{0, 0, wheel, 0, 0, 0}); }
  static void Release(i32 x, i32 y) { MouseAt(x, y, MouseInput{0, 0, 0, 0, 0, 1}); }
  static u32 Composed(int x, int y) {
    // The open screen is drawn into the target page; once shown it is the shown page.
    return TestPixel((int)g_Transition.shownPage, x, y);
  }
  static u32 Shade(u8 v) { return (u32)v << 16 | (u32)v << 8 | v; }
  // A frame of the renderer's part for the screen: drawn again when asked, then flipped.
  static void Redraw() {
    if (!g_UiRedraw) return;
    Backlog_Draw();
    Trans_FlipPages();
    g_UiRedraw = 0;
  }
  static bool AnyVoicePlaying() {
    for (int s = SND_SLOT_VOICE_FIRST; s < SND_SLOT_VOICE_FIRST + 8; ++s)
      if (Snd_SlotStream(Snd_Device(), s)) return true;
    return false;
  }

  std::unique_ptr<GfxTestDisplay> display_;
  GameSettings saved_;
};

TEST_F(Backlog, OpensByWheelKeyAndPadFromTheNewestLines) {
  WritePictures();
  AddMessage("AKI", "HELLO");
  AddMessage(nullptr, "A\\nB");
  AddMessage("MIO", "THIRD");
  struct Case {
    const char* how;
    std::function<void()> open;
    Sounds sounds;
  };
  const Case cases[] = {
      {"wheel up", [] { WheelAt(640, 300, 120); }, {}},
      {"page up", [this] { EXPECT_EQ(Frame(UI_KEY_PGUP), Sounds{"decide"}); }, {}},
      {"pad 12", [this] { EXPECT_EQ(Frame(0, UiPadBit(12)), Sounds{"decide"}); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ShowWaitingMessage();
    g_MouseMode = 0;
    c.open();
    ASSERT_EQ(g_MessageHistory.backlogOpen, 1u);
    EXPECT_EQ(g_ClockPaused, 1u);
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr);
    EXPECT_EQ(g_Transition.type, 142u);
    EXPECT_EQ(Ui_BacklogOpenedByScript(), 0);
    // Three entries: eight empty lines, then four lines each.
    ASSERT_EQ(g_BacklogLineCount, 20);
    EXPECT_EQ(g_BacklogScroll, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Backlog_LineColour(i), 15) << i;
    EXPECT_STREQ(Backlog_LineText(8),
                 "\x81\x7A"
                 "AKI\x81\x79");
    EXPECT_EQ(Backlog_LineColour(8), 2);
    EXPECT_STREQ(Backlog_LineText(9), "HELLO");
    EXPECT_EQ(Backlog_LineColour(9), 0);
    EXPECT_STREQ(Backlog_LineText(12), "\x81\x7A\x81\x79") << "no name: an empty name line";
    EXPECT_EQ(g_BacklogLineEntry[12], -1);
    EXPECT_STREQ(Backlog_LineText(14), "B");
    EXPECT_EQ(g_BacklogLineInEntry[14], 1);
    Settle();
    EXPECT_EQ(Composed(5, 5), Shade(RecordShade(0)));
    EXPECT_EQ(Composed(kTrackX + 5, 300), Shade(RecordShade(0))) << "no scroll bar for 20 lines";
    EXPECT_EQ(Composed(kButtonX + 5, ButtonY(1) + 5), Shade(RecordShade(0)));
    EXPECT_EQ(Composed(30, 52 + 31 * 8), Shade(kPlateShade)) << "a plate under the name line";
    EXPECT_EQ(Composed(1030, 54 + 31 * 8), Shade(kMarkerShade[0])) << "an entry without voice";
    // Cancel closes it back to the scene; the clock runs when the wipe is over.
    EXPECT_EQ(Frame(UI_KEY_SPACE), Sounds{"cancel"});
    EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
    EXPECT_EQ(g_SceneReturnPending, 1u);
    EXPECT_EQ(g_BacklogLineEntry, nullptr);
    EXPECT_EQ(Gfx_SlotSurface(SLOT_SCREEN_IMAGE_FIRST), nullptr);
    Frame(0);
    Settle();
    Ui_ResumeGameClock(0);
  }
  // An empty history opens nothing.
  Backlog_Clear();
  ShowWaitingMessage();
  WheelAt(640, 300, 120);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
}

TEST_F(Backlog, LinesOfMessagesChoicesLongNamesAndAFullRing) {
  // A choice list of five: six lines, the one taken in colour 12.
  AddChoice(5, 2);
  ASSERT_EQ(Backlog_BuildLines(0), 1);
  ASSERT_EQ(g_BacklogLineCount, 20);
  EXPECT_STREQ(Backlog_LineText(14), "\x81\x7A\x91\x49\x91\xF0\x81\x79");
  EXPECT_STREQ(Backlog_LineText(15), "1.CHOICE1");
  EXPECT_STREQ(Backlog_LineText(19), "5.CHOICE5");
  EXPECT_EQ(Backlog_LineColour(17), 12);
  EXPECT_EQ(Backlog_LineColour(16), 0);

  // A name that fills its field is cut where a character ends, both brackets kept.
  Backlog_Clear();
  std::string name;
  for (int i = 0; i < 35; ++i) name += "\x82\xA0";  // 70 bytes of double-byte characters
  AddMessage(name.c_str(), "X");
  ASSERT_EQ(Backlog_BuildLines(0), 1);
  const std::string line = Backlog_LineText(16);
  EXPECT_EQ(line.size(), 70u);
  EXPECT_EQ(line.substr(0, 2), "\x81\x7A");
  EXPECT_EQ(line.substr(68), "\x81\x79");

  // The budget follows the real lines: a text of five lines (an uncapped count) takes six,
  // a count larger than its text takes only what the text holds.
  Backlog_Clear();
  AddMessage("A", "1\\n2\\n3\\n4\\n5");
  g_MessageHistory.entries[0].lineCount = 5;
  AddMessage("B", "ONLY");
  g_MessageHistory.entries[1].lineCount = 9;
  ASSERT_EQ(Backlog_BuildLines(0), 1);
  ASSERT_EQ(g_BacklogLineCount, 20);
  EXPECT_STREQ(Backlog_LineText(10 - 0),
               "\x81\x7A"
               "A\x81\x79");
  EXPECT_STREQ(Backlog_LineText(15), "5");
  EXPECT_STREQ(Backlog_LineText(16),
               "\x81\x7A"
               "B\x81\x79");
  EXPECT_STREQ(Backlog_LineText(17), "ONLY");
  EXPECT_EQ(Backlog_LineColour(18), 15);

  // Wrapping as the history counts: 70 bytes, and a double-byte character across byte 70
  // moved whole to the next line.
  char out[71];
  int s = 0, t = 0;
  const std::string cut = std::string(69, 'a') + "\x82\xA0" + "b";
  EXPECT_EQ(Backlog_WrapText(0, out, cut.c_str(), &s, &t), 1);
  EXPECT_EQ(t - s, 69);
  EXPECT_EQ(Backlog_WrapText(1, out, cut.c_str(), &s, &t), 1);
  EXPECT_STREQ(out,
               "\x82\xA0"
               "b");
  EXPECT_EQ(Backlog_WrapText(2, out, cut.c_str(), &s, &t), 0);

  // The split is the history's own: for texts of breaks, long runs and double-byte
  // characters the lines and their widths agree with Backlog_CountLines.
  u32 seed = 7;
  for (int n = 0; n < 200; ++n) {
    std::string text;
    while (text.size() < 300) {
      seed = seed * 1103515245u + 12345u;
      const u32 r = (seed >> 16) % 10;
      text += r < 5 ? std::string(1, (char)('a' + r)) : r < 8 ? "\x82\xA0" : r == 8 ? "\\n" : "\x81";
    }
    u32 widths[3] = {};
    const int counted = Backlog_CountLines(text.c_str(), widths);
    int lines = 0;
    while (lines < 3 && Backlog_WrapText(lines, out, text.c_str(), &s, &t)) {
      EXPECT_EQ((u32)(t - s), widths[lines]) << n << " line " << lines;
      ++lines;
    }
    EXPECT_EQ(lines, counted) << n;
  }

  // A full ring shows 255 entries, the newest at the bottom.
  Backlog_Clear();
  for (int i = 0; i < 300; ++i) AddMessage("N", "T" + std::to_string(i));
  ASSERT_EQ(Backlog_BuildLines(0), 1);
  EXPECT_EQ(g_BacklogLineCount, 255 * 4);
  EXPECT_EQ(g_BacklogScroll, 255 * 4 - 20);
  EXPECT_STREQ(Backlog_LineText(1), "T45");
  EXPECT_STREQ(Backlog_LineText(255 * 4 - 3), "T299");
}

TEST_F(Backlog, ScrollsToItsEndsByKeysButtonsAndWheel) {
  WritePictures();
  for (int i = 0; i < 8; ++i) AddMessage("N", "LINE" + std::to_string(i));  // 32 lines
  ShowWaitingMessage();
  Frame(UI_KEY_PGUP);
  Settle();
  ASSERT_EQ(g_BacklogLineCount, 32);
  EXPECT_EQ(g_BacklogScroll, 12) << "the newest lines first";
  EXPECT_EQ(Composed(kTrackX + 5, 300), Shade(RecordShade(15))) << "the track";
  EXPECT_EQ(Composed(kTrackX + 5, 65 + 545 + 5), Shade(kThumbShade)) << "the thumb at the end";
  // The keys scroll silently.
  struct Step {
    u32 keys;
    int scroll;
  };
  for (Step s : {Step{UI_KEY_DOWN, 12},
                 {UI_KEY_HOME, 0},
                 {UI_KEY_UP, 0},
                 {UI_KEY_PGDN, 12},
                 {UI_KEY_PGUP, 0},
                 {UI_KEY_DOWN, 1},
                 {UI_KEY_END, 12}}) {
    EXPECT_EQ(Frame(s.keys), Sounds{});
    EXPECT_EQ(g_BacklogScroll, s.scroll) << s.keys;
    Frame(0);
  }
  Redraw();
  // The buttons by the pointer: hovered and usable lit, a click scrolls with the sound.
  PointAt(kButtonX + 5, ButtonY(4) + 5, false);
  EXPECT_EQ(g_BacklogCursor, 4);
  Redraw();
  EXPECT_EQ(Composed(kButtonX + 5, ButtonY(4) + 5), Shade(RecordShade(4 + 7)));
  PointAt(kButtonX + 5, ButtonY(4) + 5, true);
  EXPECT_EQ(g_BacklogScroll, 0);
  PointAt(kButtonX + 5, ButtonY(2) + 5, false);
  PointAt(kButtonX + 5, ButtonY(2) + 5, true);
  EXPECT_EQ(g_BacklogScroll, 1);
  PointAt(kButtonX + 5, ButtonY(3) + 5, false);
  PointAt(kButtonX + 5, ButtonY(3) + 5, true);
  EXPECT_EQ(g_BacklogScroll, 0);
  Redraw();
  EXPECT_EQ(Composed(kButtonX + 5, ButtonY(3) + 5), Shade(RecordShade(3))) << "at the top: not lit";
  EXPECT_EQ(Composed(kTrackX + 5, 65 + 5), Shade(kThumbShade)) << "the thumb at the top";
  PointAt(kButtonX + 5, ButtonY(6) + 5, false);
  PointAt(kButtonX + 5, ButtonY(6) + 5, true);
  EXPECT_EQ(g_BacklogScroll, 12);
  // The wheel: one line on its first notch, two on each following one.
  WheelAt(640, 300, 120);
  EXPECT_EQ(g_BacklogScroll, 11);
  WheelAt(640, 300, 120);
  EXPECT_EQ(g_BacklogScroll, 9);
  WheelAt(640, 300, 0);
  WheelAt(640, 300, -120);
  EXPECT_EQ(g_BacklogScroll, 10);
  WheelAt(640, 300, -120);
  EXPECT_EQ(g_BacklogScroll, 12);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 1u);
  // At the end a further turn down closes it.
  WheelAt(640, 300, -120);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
  EXPECT_EQ(g_SceneReturnPending, 1u);
}

TEST_F(Backlog, ThumbDragFollowsThePointerAndEndsOnReleaseOrDeactivation) {
  WritePictures();
  for (int i = 0; i < 8; ++i) AddMessage("N", "L");
  ASSERT_EQ(Backlog_Open(0), 1);
  Settle();
  // The track away from the thumb: its ends and the proportion between.
  EXPECT_EQ(Backlog_ScrollBarHitTest(kTrackX + 5, 70), 0);
  EXPECT_EQ(Backlog_ScrollBarHitTest(kTrackX + 5, 300), (12 * (300 - 65 - 15)) / (30 + 545));
  EXPECT_EQ(Backlog_ScrollBarHitTest(kTrackX - 1, 300), -1);
  EXPECT_EQ(g_BacklogThumbDrag, 0u);
  // A press on the thumb (at the end) starts the drag; the pointer moves it up the column.
  PointAt(kTrackX + 5, 65 + 545 + 5, false);
  PointAt(kTrackX + 5, 65 + 545 + 5, true);
  EXPECT_EQ(g_BacklogThumbDrag, 1u);
  EXPECT_EQ(Backlog_HitTest(kButtonX + 5, ButtonY(1) + 5), 0) << "no buttons while dragging";
  PointAt(kTrackX + 5, 70, false);
  EXPECT_EQ(g_BacklogScroll, 0);
  Release(kTrackX + 5, 70);
  EXPECT_EQ(g_BacklogThumbDrag, 0u);
  // A drag ends when the window loses the focus.
  PointAt(kTrackX + 5, 65 + 5, true);
  ASSERT_EQ(g_BacklogThumbDrag, 1u);
  g_UiRedraw = 0;
  Wnd_Proc(Plat_MakeMsg(PMSG_ACTIVATE, PLAT_WA_INACTIVE, 0));
  EXPECT_EQ(g_BacklogThumbDrag, 0u);
  EXPECT_EQ(g_UiRedraw, 1u);
  Wnd_Proc(Plat_MakeMsg(PMSG_ACTIVATE, PLAT_WA_ACTIVE, 0));
}

TEST_F(Backlog, AClickOrTheKeysReplayTheVoiceOfALine) {
  WritePictures();
  Test_WriteArchive("voice.arc",
                    {{"v01.ogg", Test_OggMember(4000, 2, 44100)}, {"v02.ogg", Test_OggMember(6000, 2, 44100)}});
  AddMessage("AKI", "SPOKEN", "v01.ogg");
  AddMessage("MIO", "SILENT");
  MessageHistoryEntry& spoken = g_MessageHistory.entries[0];
  // A second part appended from line 1 with its own voice.
  std::snprintf(spoken.text, sizeof spoken.text, "SPOKEN\\nMORE");
  spoken.lineCount = 2;
  spoken.appendCount = 1;
  spoken.appends[0].startLine = 1;
  spoken.appends[0].voicePresent = 1;
  std::snprintf(spoken.appends[0].voiceName, sizeof spoken.appends[0].voiceName, "v02.ogg");
  ASSERT_EQ(Backlog_Open(0), 1);
  Settle();
  // Rows 12..15 are the spoken message, 16..19 the silent one.
  EXPECT_EQ(Composed(1030, 54 + 31 * 12), Shade(kMarkerShade[1])) << "a voiced entry's marker";
  EXPECT_EQ(Composed(1030, 54 + 31 * 16), Shade(kMarkerShade[0]));
  auto stopVoices = [] {
    for (int s = SND_SLOT_VOICE_FIRST; s < SND_SLOT_VOICE_FIRST + 8; ++s) Snd_StopSlot(Snd_Device(), s);
  };
  // The voices playing, told apart by their lengths (v01 4000 frames, v02 6000).
  auto playing = [] {
    std::string names;
    SndStream_RunDue(Plat_TimeMs());
    for (int s = SND_SLOT_VOICE_FIRST; s < SND_SLOT_VOICE_FIRST + 8; ++s)
      if (SoundStream* st = Snd_SlotStream(Snd_Device(), s)) names += st->totalSamples == 4000 ? "v01 " : "v02 ";
    return names;
  };
  const i32 rowY = 50 + 31 * 13 + 10;
  PointAt(300, rowY, false);
  EXPECT_EQ(g_BacklogCursor, 8 + 13);
  Redraw();
  EXPECT_EQ(Composed(1030, 54 + 31 * 12), Shade(kMarkerShade[2])) << "hovered";
  PointAt(300, rowY, true);
  EXPECT_EQ(playing(), "v01 ");
  EXPECT_EQ(g_BacklogVoiceReplayed, 1u);
  stopVoices();
  // The appended line replays its own part's voice.
  PointAt(300, rowY + 31, false);
  PointAt(300, rowY + 31, true);
  EXPECT_EQ(playing(), "v02 ");
  stopVoices();
  // A line of a message without voice, and the id of a row that is no row of a page, do
  // nothing.
  for (i32 y : {50 + 31 * 17 + 10, 695}) {
    PointAt(300, y, false);
    PointAt(300, y, true);
    EXPECT_FALSE(AnyVoicePlaying()) << y;
  }
  ReplayEntryView view;
  int line = 0;
  EXPECT_EQ(Backlog_GetHoveredEntry(&view, &line), 0) << "row 22 has no line";
  // Tab finds the voiced row and Return replays it.
  g_MouseMode = 0;
  g_BacklogCursor = 0;
  Frame(UI_KEY_TAB);
  EXPECT_EQ(g_BacklogCursor, 8 + 12);
  Frame(0);
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(playing(), "v01 ");
  Frame(0);
  // Closing fades the replayed voice out.
  Frame(UI_KEY_SPACE);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
  EXPECT_EQ(g_BacklogVoiceReplayed, 0u);
}

// A keyword link on a line hands the player over to the glossary: the backlog is gone.
TEST_F(Backlog, AKeywordLinkLeavesForTheGlossary) {
  WritePictures();
  AddMessage("AKI", "SEE KEY", "v01.ogg");
  MessageHistoryEntry& e = g_MessageHistory.entries[0];
  for (int i = 4; i < 7; ++i) e.keywordIds[i] = 5;
  ASSERT_EQ(Backlog_Open(0), 1);
  Settle();
  // Rows 16..19: the name, then the text with the link over bytes 4..6.
  const i32 linkX = 38 + 11 * 5, linkY = 55 + 31 * 17 + 5;
  EXPECT_EQ(Text_HitTestLink(linkX, linkY), 5);
  PointAt(38 + 11 * 1, linkY, false);
  EXPECT_EQ(g_BacklogCursor, 8 + 17);
  PointAt(linkX, linkY, false);
  PointAt(linkX, linkY, true);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
  EXPECT_EQ(g_BacklogLineCount, 0);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_SCREEN_IMAGE_FIRST), nullptr);
  EXPECT_FALSE(AnyVoicePlaying()) << "the link is no replay";
}

TEST_F(Backlog, TheScriptOpensTheTableFormAndWaitsForItsClose) {
  WritePictures();
  AddMessage("AKI", "HELLO\\nWORLD");
  AddChoice(2, 1);
  AddMessage(nullptr, "END");
  Bytes b;
  b.u8_(OP_OPEN_BACKLOG).u8_(0).u8_(OP_BACKLOG_CLEAR).u8_(0).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
  sound_->dir.WriteScript("start", b.b);
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  Scr_Run(Plat_TimeMs(), 0);
  ASSERT_EQ(g_MessageHistory.backlogOpen, 1u);
  EXPECT_EQ(Ui_BacklogOpenedByScript(), 1);
  EXPECT_EQ(g_BacklogScroll, 0) << "from the oldest line";
  struct Line {
    const char* text;
    int colour, font;
  };
  const Line lines[] = {
      {"\x81\x7A"
       "AKI\x81\x79",
       8, 1},
      {"HELLO", 15, 1},
      {"WORLD", 15, 1},
      {"", 15, 0},
      {"\x81\x7A\x91\x49\x91\xF0\x81\x79", 8, 1},
      {"1.CHOICE1", 15, 1},
      {"2.CHOICE2", 4, 1},
      {"", 15, 0},
      {"END", 15, 1},
      {"", 15, 0},
  };
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(Backlog_LineText(i), lines[i].text) << i;
    EXPECT_EQ(Backlog_LineColour(i), lines[i].colour) << i;
    EXPECT_EQ(Backlog_LineFont(i), lines[i].font) << i;
  }
  EXPECT_EQ(g_BacklogLineCount, 20);
  EXPECT_EQ(g_BacklogLineEntry[1], 0) << "its lines still know their message";
  const u8* held = g_Script.readPtr;
  Settle();
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(g_Script.readPtr, held) << "the script waits while the backlog is open";
  EXPECT_EQ(g_MessageHistory.count, 3);
  // The wheel at the end does not close the script's backlog; the right button does.
  WheelAt(640, 300, -120);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 1u);
  g_MouseMode = 1;
  Ui_OnRightClick(1);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
  Settle();
  Ui_ResumeGameClock(0);
  // The clear command runs next: history, skipping and auto mode gone.
  g_SkipMode = 1;
  g_AutoMode.on = g_AutoMode.armed = 1;
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(g_MessageHistory.count, 0);
  EXPECT_EQ(g_MessageHistory.head, 0);
  EXPECT_EQ(g_SkipMode, 0u);
  EXPECT_EQ(g_AutoMode.on, 0u);
  EXPECT_EQ(g_AutoMode.armed, 0u);
  // With nothing recorded the script's backlog does not open, and the scene comes back.
  ASSERT_EQ(Scr_LoadScript("start"), 1);
  g_SceneReturnPending = 0;
  Scr_Run(Plat_TimeMs(), 0);
  EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
  EXPECT_EQ(g_ClockPaused, 0u);
  EXPECT_EQ(g_SceneReturnPending, 1u);
}

TEST_F(Backlog, AFailedOpenGivesEverythingBack) {
  AddMessage("A", "B");
  struct Case {
    const char* what;
    bool write;
    Pictures pictures;
  };
  const Case cases[] = {
      {"no pictures", false, {17, 8, true}},    {"19 frames", true, {19, 8, true}},
      {"16 frames", true, {16, 8, true}},       {"an id mask of 24 bits", true, {17, 24, true}},
      {"no name plates", true, {17, 8, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.write) WritePictures(c.pictures);
    ShowWaitingMessage();
    g_SceneReturnPending = 0;
    EXPECT_EQ(Backlog_Open(0), 0);
    EXPECT_EQ(g_MessageHistory.backlogOpen, 0u);
    EXPECT_EQ(g_ClockPaused, 0u) << "the game clock runs again";
    EXPECT_EQ(g_SceneReturnPending, 1u) << "back to the scene";
    for (int slot = SLOT_SCREEN_IMAGE_FIRST; slot < SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT; ++slot)
      EXPECT_EQ(Gfx_SlotSurface(slot), nullptr) << slot;
    EXPECT_EQ(g_BacklogLineCount, 0);
    Settle();
    EXPECT_EQ(Gfx_SlotSurface(SLOT_TRANS_TEMP_B), nullptr) << "the picture copy is released";
  }
  WritePictures({18, 8, true});
  EXPECT_EQ(Backlog_Open(0), 1) << "18 frames fill the table";
}

}  // namespace
