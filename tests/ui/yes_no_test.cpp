/*
 * Drives the yes/no dialog from question to outcome by key, pad and mouse, and checks the flags,
 * sounds and posted messages it leaves behind. The fixture writes an archive of plain pictures
 * whose id mask makes hit points easy to work out: the 630 x 366 box stands at (325, 177) of the
 * 1280 x 720 screen. A question sets a pending flag and opens the dialog, Settle runs out the
 * fade, Frame feeds input, and the answer carries out or drops the pending action. Settings, quit
 * flags and the message queue are global, so the fixture restores or empties them after each test.
 */
#include "ui/save_screen.h"
#include "ui/yes_no.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/settings.h"
#include "app/window.h"
#include "data/kel.h"
#include "data/kel_writer.h"
#include "gfx/chip3d_fixture.h"
#include "gfx/effect_layer.h"
#include "gfx/gfx_test_display.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "text/choice.h"
#include "app/input.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "standin_doubles.h"
#include "test_support.h"
#include "ui/key_dispatch.h"
#include "ui/mouse_dispatch.h"
#include "ui/ui_services.h"
#include "ui/ui_test_util.h"

namespace {

using Sounds = std::vector<std::string>;

// Packs the frames into the bytes of one picture file. A failed build marks the test as failed
// with the writer's message but still returns, so the caller gets whatever was written.
std::vector<u8> Kel(u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) << error;
  return out;
}

// One byte per pixel, all of one value, which suits masks: 255 for a plain mask, 0 for an id mask
// to be painted afterwards. x and y place the frame within the box.
KelWriterFrame Frame8(u32 w, u32 h, u8 value, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.pixels.assign((size_t)w * h, value);
  return f;
}

// Takes size and position from Frame8, then replaces its pixels with three equal bytes each, so
// the grey reads the same in either channel order.
KelWriterFrame Frame24(u32 w, u32 h, u8 grey, u32 x = 0, u32 y = 0) {
  KelWriterFrame f = Frame8(w, h, grey, x, y);
  f.pixels.assign((size_t)w * h * 3, grey);
  return f;
}

// What a test may spoil in the archive. The defaults describe pictures that the dialog accepts.
struct Pictures {
  int frames = YESNO_FRAME_MIN;
  bool maskOfOtherSize = false;
};

// The dialog's pictures: a 630 x 366 box, yes at (140, 250) and no at (360, 250) of it,
// 130 x 60 each (the glide target (528, 465) lies on yes); the id mask marks yes 1, no 2
// and a strip of 7 below them.
void WriteYesNoPictures(const Pictures& p = {}) {
  std::vector<std::pair<std::string, std::vector<u8>>> members;
  std::vector<KelWriterFrame> images, masks;
  // Width, height, x and y of the first five frames: the box, then yes and no twice over. Frames
  // past the fifth reuse the yes button's row, so any frame count can be written.
  const u32 sizes[5][4] = {
      {630, 366, 0, 0}, {130, 60, 140, 250}, {130, 60, 360, 250}, {130, 60, 140, 250}, {130, 60, 360, 250}};
  for (int f = 0; f < p.frames; ++f) {
    const u32* s = sizes[f < 5 ? f : 1];
    // Each frame has its own grey: the box gets 40 (0x28), the next frame 80. The fade test looks
    // for 0x282828 to tell that the box is on the screen.
    images.push_back(Frame24(s[0], s[1], (u8)(40 * (f + 1)), s[2], s[3]));
    // With maskOfOtherSize, frame 2 gets a mask 128 wide for a picture 130 wide, while the other
    // frames still match.
    masks.push_back(Frame8(p.maskOfOtherSize && f == 2 ? s[0] - 2 : s[0], s[1], 255));
  }
  // Each of the seven kinds gets the same images and masks, so a test can ask any of these
  // questions without regard to its look.
  for (int kind = 1; kind <= 7; ++kind) {
    members.push_back({"yesno" + std::to_string(kind) + ".kel", Kel(24, images)});
    members.push_back({"yesno" + std::to_string(kind) + ".msk", Kel(8, masks)});
  }
  KelWriterFrame id = Frame8(630, 366, 0);
  // Rows 250 to 309 hold both buttons: columns 140 to 269 become 1 and 360 to 489 become 2. The
  // gap between them stays 0.
  for (u32 y = 250; y < 310; ++y)
    for (u32 x = 140; x < 490; ++x) id.pixels[y * 630 + x] = x < 270 ? 1 : x >= 360 ? 2 : 0;
  for (u32 x = 0; x < 630; ++x) id.pixels[330 * 630 + x] = 7;
  members.push_back({"yesnoip.msk", Kel(8, {id})});
  Test_WriteArchive("CHIP+.ARC", members);
}

// Fixture for the dialog tests. It needs a working display and the screen and page surfaces, as
// the tests read pixels and run transitions.
class YesNoDialog : public UiDispatchTest {
 protected:
  void SetUp() override {
    UiDispatchTest::SetUp();
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B}) ASSERT_TRUE(Gfx_CreateSurface(slot, 1280, 720));
    // Saved before the tests' own values go in, so that TearDown can put back exactly what was
    // there. Dialog must be nonzero or questions are answered at once without opening.
    saved_ = g_Settings;
    g_Settings.InstallType = 1;
    g_Settings.Dialog = 1;
    g_Settings.EffectSkip = 0;
    g_QuitConfirmed = g_QuitRequested = 0;
    WriteYesNoPictures();
  }
  void TearDown() override {
    YesNo_ResetState();
    g_QuitConfirmed = g_QuitRequested = 0;
    // Empties the queue, since a close message left by a confirmed quit would otherwise be found
    // by the next test's ClosePosted.
    PlatMsg m;
    while (Plat_PeekMessage(&m)) {
    }
    g_Settings = saved_;
    display_.reset();
    UiDispatchTest::TearDown();
  }
  // Frames until the fade-in and a transition are over.
  void Settle() {
    // Ends the opening transition by hand, then draws once more than the 11 steps that
    // FadesInAndOutThenFreesItsPictures shows to be enough for the fade.
    g_Transition.active = 0;
    for (int i = 0; i < 12; ++i) YesNo_Draw(1);
  }
  // Reads the queue to its end and drops everything in it, so a second call in a row returns
  // false. The tests also call it just to discard old messages.
  bool ClosePosted() {
    PlatMsg m;
    bool seen = false;
    while (Plat_PeekMessage(&m)) seen = seen || m.kind == PMSG_CLOSE;
    return seen;
  }
  GameSettings saved_;
  std::unique_ptr<GfxTestDisplay> display_;
};

// ---- each question kind, by key, pad and mouse ------------------------------------------

enum Input { KEY, PAD, MOUSE };
// YES and NO have the values 0 and 1, the same as g_YesNo.answer for the two buttons. CANCEL is a
// way of leaving the dialog, not a value of that field.
enum Answer { YES, NO, CANCEL };

TEST_F(YesNoDialog, EachKindCarriesOutItsActionOnYesOnly) {
  // One row per action. before sets the state the action needs, and done looks for a trace that
  // the action alone leaves behind, so that it must be false after no and cancel.
  struct Kind {
    const char* name;
    u32* flag;
    i32 kind;
    std::function<void()> before;
    std::function<bool()> done;  // the action was carried out
    const char* sound;           // the answer's sound for yes and no
  };
  const Kind kinds[] = {
      {"quit", &g_PendingQuit, YESNO_QUIT, [] {}, [this] { return g_QuitConfirmed && ClosePosted(); }, nullptr},
      {"overwrite", &g_PendingOverwrite, YESNO_OVERWRITE,
       [] {
         g_SaveScreen.open = 1;
         g_SaveScreen.page = 1;
         g_SaveScreen.cursor = 3;
         g_Transition = {};
       },
       // The screen wrote the slot and cross-fades to its new look.
       [] { return g_Transition.active && g_Transition.type == 25 && g_Transition.duration == 300; },
       "decide"},
      {"load", &g_PendingLoad, YESNO_LOAD,
       [] {
         g_SaveScreen.open = 1;
         g_PendingLoadSlot = 7;
       },
       [] { return g_SaveScreen.open == 0; }, "decide"},
      {"quick load", &g_PendingLoad, YESNO_LOAD,
       [] {
         g_SaveScreen.open = 1;
         g_PendingLoadSlot = 110;
       },
       [] { return g_SaveScreen.open == 0; }, "quickload"},
  };
  for (const Kind& k : kinds) {
    for (Input in : {KEY, PAD, MOUSE}) {
      for (Answer a : {YES, NO, CANCEL}) {
        SCOPED_TRACE(testing::Message() << k.name << " input " << in << " answer " << a);
        // All 36 combinations share the same globals, so each starts from a closed dialog, an
        // empty save screen and an empty queue. before has to come after this wipe, because it
        // opens the save screen again.
        YesNo_ResetState();
        g_SaveScreen = {};
        g_QuitConfirmed = 0;
        ClosePosted();
        Calls();
        k.before();
        // Keys and pad start on yes (0), so one step right reaches no. The mouse starts on neither
        // (-1), which makes the first hover a change that plays the move sound.
        ASSERT_EQ(Ui_AskQuestion(k.flag, in == MOUSE ? -1 : 0, k.kind), 1);
        EXPECT_EQ(*k.flag, 1u);
        Settle();
        // An open dialog without input makes no sound, so the sounds gathered below belong to the
        // answer.
        EXPECT_TRUE(Frame(0).empty());
        Calls();
        Sounds heard;
        if (in == KEY) {
          if (a == NO) Frame(UI_KEY_RIGHT);
          heard = Frame(a == CANCEL ? UI_KEY_SPACE : UI_KEY_RETURN);
        } else if (in == PAD) {
          if (a == NO) Frame(0, UiPadBit(1));
          heard = Frame(0, UiPadBit(a == CANCEL ? 5 : 4));
        } else {
          g_MouseMode = 1;
          if (a == CANCEL) {
            Ui_OnRightClick(1);
          } else {
            // Relative to the box, 528 is column 203, inside yes, and 750 is column 425, inside
            // no. Row 465 is row 288 of the box, within the buttons' rows 250 to 309.
            const i32 x = a == YES ? 528 : 750;
            Ui_OnMouseMove(x, 465, 0);
            EXPECT_EQ(g_YesNo.answer, a == YES ? 0 : 1);
            EXPECT_EQ(Frame(0), Sounds{"move"});
            Ui_OnLeftClick(1, x, 465);
          }
          // The click itself returns no sounds, so they are collected from the frame that follows
          // it.
          heard = Frame(0);
        }
        EXPECT_EQ(g_YesNo.open, 0u);
        EXPECT_EQ(*k.flag, 0u) << "the pending action is consumed";
        // Yes to quitting plays no sound of its own. In the other cases the last sound counts:
        // cancel always has its own, and no sounds the same as yes, so declining a quick load
        // still gives quickload.
        const bool isQuitYes = k.flag == &g_PendingQuit && a == YES;
        if (isQuitYes)
          EXPECT_TRUE(heard.empty() || heard == Sounds{"move"});
        else
          EXPECT_EQ(heard.back(), a == CANCEL ? "cancel" : k.sound ? k.sound : "decide");
        // Compared in both directions: the action must have run after yes and must not have run
        // after no or cancel.
        EXPECT_EQ(k.done(), a == YES);
        g_MouseMode = 0;
      }
    }
  }
}

// The test data has no title script, so yes ends in the error path: a box naming title.kes and a
// confirmed quit.
TEST_F(YesNoDialog, TitleYesLoadsTheTitleScriptOrQuitsWithABox) {
  ASSERT_EQ(Ui_AskQuestion(&g_PendingTitle, 0, YESNO_TITLE), 1);
  Settle();
  Frame(UI_KEY_RETURN);
  EXPECT_EQ(g_QuitConfirmed, 1u) << "no title script: the game quits";
  ASSERT_FALSE(Test_Boxes().empty());
  EXPECT_NE(Test_Boxes().back().find("title.kes"), std::string::npos);
}

// The return value 0 means that no dialog opened, not that the action was refused. The pending
// flag stays 1 and the next Frame acts on it.
TEST_F(YesNoDialog, DialogSettingZeroAnswersYesAtOnce) {
  g_Settings.Dialog = 0;
  EXPECT_EQ(Ui_AskQuestion(&g_PendingQuit, 0, YESNO_QUIT), 0);
  EXPECT_EQ(g_YesNo.open, 0u);
  EXPECT_EQ(g_PendingQuit, 1u);
  EXPECT_EQ(g_QuitConfirmed, 0u) << "carried out by the frame's outcome step";
  Frame(0);
  EXPECT_EQ(g_QuitConfirmed, 1u);
  EXPECT_TRUE(ClosePosted());
}

TEST_F(YesNoDialog, AStalePendingActionCannotFire) {
  // A flag left over by old code and a question that could not be shown: neither fires
  // with the next yes.
  g_PendingOverwrite = 1;
  // Four frames are too few, so the load question fails to open and must take its own flag back.
  // The next question must clear the overwrite flag set by hand above.
  WriteYesNoPictures({.frames = 4});
  g_PendingLoadSlot = 5;
  g_SaveScreen.open = 1;
  EXPECT_EQ(Ui_AskQuestion(&g_PendingLoad, 0, YESNO_LOAD), 0);
  EXPECT_EQ(g_PendingLoad, 0u);
  WriteYesNoPictures();
  ASSERT_EQ(Ui_AskQuestion(&g_PendingQuit, 0, YESNO_QUIT), 1);
  EXPECT_EQ(g_PendingOverwrite, 0u);
  Settle();
  Calls();
  // The quit question is answered with no, so if anything runs here it can only come from one of
  // the two older flags.
  Frame(UI_KEY_RIGHT);
  Frame(UI_KEY_RETURN);  // no to quitting
  EXPECT_EQ(g_SaveScreen.open, 1u) << "no load ran";
  auto calls = Calls();
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "SaveUi_Compose"), calls.end()) << "no overwrite ran";
  EXPECT_EQ(g_QuitConfirmed, 0u);
}

// Checks both ends of the accepted frame count, 4 and 102 being refused and 101 taken, and that a
// mask must match its picture's size. A refusal may not leave the pending flag set or a surface
// loaded.
TEST_F(YesNoDialog, RefusesPicturesItCannotTrust) {
  struct Case {
    const char* name;
    Pictures p;
  };
  const Case cases[] = {{"four frames", {.frames = 4}},
                        {"102 frames", {.frames = 102}},
                        {"a mask of another size", {.frames = 5, .maskOfOtherSize = true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteYesNoPictures(c.p);
    EXPECT_EQ(YesNo_Open(0, YESNO_QUIT), 0);
    EXPECT_EQ(g_PendingQuit, 0u);
    EXPECT_EQ(Gfx_SlotSurface(SLOT_YESNO_FIRST), nullptr) << "what was loaded is released";
  }
  WriteYesNoPictures({.frames = 101});
  EXPECT_EQ(YesNo_Open(0, YESNO_QUIT), 1);
  // Id-mask values other than 1 and 2 are neither button.
  EXPECT_EQ(YesNo_HitTest(325 + 150, 177 + 260), 0);
  // Box column 400 lies in the no button. The three misses after it are the strip of 7, the column
  // just left of the box and the first column past its right edge.
  EXPECT_EQ(YesNo_HitTest(325 + 400, 177 + 260), 1);
  EXPECT_EQ(YesNo_HitTest(325 + 10, 177 + 330), -1);
  EXPECT_EQ(YesNo_HitTest(324, 177 + 260), -1);
  EXPECT_EQ(YesNo_HitTest(325 + 630, 177 + 260), -1);
}

TEST_F(YesNoDialog, FadesInAndOutThenFreesItsPictures) {
  ASSERT_EQ(YesNo_Open(0, YESNO_QUIT), 1);
  // With the pending flag cleared, closing has no action to carry out and the test follows the
  // fades alone.
  g_PendingQuit = 0;
  EXPECT_EQ(g_YesNo.fading, 1u);
  for (int i = 0; i < 11; ++i) YesNo_Draw(1);
  EXPECT_EQ(g_YesNo.fading, 0u);
  YesNo_Draw(1);
  // Box point (5, 5) is clear of both buttons, so the pixel shows the box's own grey of 40 at full
  // strength.
  EXPECT_EQ(TestPixel(SLOT_SCREEN, 325 + 5, 177 + 5) & 0xFFFFFF, 0x282828u) << "the box, fully shown";
  g_YesNo.answer = 1;
  YesNo_Close();
  EXPECT_EQ(g_YesNo.fading, 1u);
  for (int i = 0; i < 11; ++i) YesNo_Draw(1);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_YESNO_FIRST), nullptr);
}

// ---- the close request -------------------------------------------------------------------

TEST_F(YesNoDialog, ClosingTheWindowAsksTheQuitQuestion) {
  PlatMsg close;
  close.kind = PMSG_CLOSE;
  // With a transition running, the close request is kept in g_QuitRequested. It becomes a question
  // in the first frame after the transition, opening with neither button chosen (-1).
  g_Transition.active = 1;
  Wnd_Proc(close);
  EXPECT_EQ(g_QuitRequested, 1u);
  EXPECT_EQ(g_QuitConfirmed, 0u);
  Frame(0);
  EXPECT_EQ(g_YesNo.open, 0u) << "asked only after the transition";
  g_Transition.active = 0;
  Frame(0);
  EXPECT_EQ(g_YesNo.open, 1u);
  EXPECT_EQ(g_PendingQuit, 1u);
  EXPECT_EQ(g_YesNo.answer, -1);
  EXPECT_EQ(g_QuitRequested, 0u);
  // A second close while it is open is dropped (once its opening transition is over).
  Settle();
  Wnd_Proc(close);
  Frame(0);
  EXPECT_EQ(g_QuitRequested, 0u);
  EXPECT_EQ(g_YesNo.open, 1u);
  // From neither button, left moves to yes, which return then confirms.
  Frame(UI_KEY_LEFT);
  EXPECT_TRUE(Frame(UI_KEY_RETURN).empty()) << "a yes to quitting is silent";
  EXPECT_EQ(g_QuitConfirmed, 1u);
  EXPECT_TRUE(ClosePosted());
}

}  // namespace

// ---- the pointer through the window's fit modes ------------------------------------------

namespace {

// Adds the viewport and client size to what is restored. savedClient_ is read when the fixture
// object is built, before SetUp or the test can change it.
class PointerFitModes : public YesNoDialog {
 protected:
  void TearDown() override {
    // The viewport goes first, while the base class still holds the display that it was made on.
    Gfx_DestroyViewport();
    g_ClientSize = savedClient_;
    YesNoDialog::TearDown();
  }
  ClientSize savedClient_ = g_ClientSize;
};

TEST_F(PointerFitModes, HoverAndClicksLandOnChoicesAndDialogButtons) {
  // The same points must hit the same targets in every mode, although a 1024 x 768 client differs
  // in shape from the 1280 x 720 screen.
  for (u32 mode : {FIT_MODE_FULL, FIT_MODE_LETTERBOX, FIT_MODE_SIDE_CUT, FIT_MODE_NONE}) {
    SCOPED_TRACE(testing::Message() << "fit mode " << mode);
    ASSERT_EQ(Gfx_CreateViewport(mode, 1024, 768, 1024, 768), 1);
    g_ClientSize = {1024, 768};

    // Two answers: their boxes are y 199..259 and 266..326 (x 214..1065).
    Choice_ResetState();
    g_ChoiceBlock.active = 1;
    g_ChoiceBlock.count = g_ChoiceBlock.enabledCount = 2;
    g_ChoiceBlock.records[0].enabled = g_ChoiceBlock.records[1].enabled = 1;
    // Row 296 is in the second box (266 to 326) and row 230 in the first (199 to 259), so the
    // second call must also move the highlight before it clicks.
    PointAt(640, 296, false);
    EXPECT_EQ(g_ChoiceBlock.records[1].highlighted, 1u);
    EXPECT_EQ(g_ChoiceBlock.records[0].highlighted, 0u);
    PointAt(640, 230, true);
    EXPECT_EQ(g_ChoiceBlock.records[0].highlighted, 1u);
    EXPECT_EQ(g_ChoiceBlock.active, 0u) << "the click took the first answer";
    Frame(0);

    YesNo_ResetState();
    // Opened on neither button, so each answer checked below comes from the pointer.
    ASSERT_EQ(YesNo_Open(-1, YESNO_QUIT), 1);
    Settle();
    PointAt(750, 465, false);
    EXPECT_EQ(g_YesNo.answer, 1);
    PointAt(528, 465, false);
    EXPECT_EQ(g_YesNo.answer, 0);
    PointAt(640, 600, true);  // below the box: neither, and the click does nothing
    EXPECT_EQ(g_YesNo.answer, -1);
    EXPECT_EQ(g_YesNo.open, 1u);
    PointAt(750, 465, true);
    EXPECT_EQ(g_YesNo.open, 0u);
    EXPECT_EQ(g_YesNo.answer, 1);
    Frame(0);
    // The dialog was closed on no, and a further frame must not quit.
    EXPECT_EQ(g_QuitConfirmed, 0u);
  }
}

// Asked while the breaking-screen transition runs, the question is drawn by the 3-D layer
// from its own pictures, and the layer runs on until the dialog has closed.
TEST_F(YesNoDialog, AskedDuringTheBreakingScreenTheLayerDrawsIt) {
  WriteDialogChipArchive();
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  Trans_Start(47, 900);
  ASSERT_TRUE(D3dFx_Running());
  ASSERT_EQ(YesNo_Open(0, YESNO_QUIT), 1);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_YESNO_FIRST), nullptr) << "no 2-D pictures";
  EXPECT_NE(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST], nullptr);
  EXPECT_EQ(g_D3dFx.dialog.period, 600u);
  EXPECT_EQ(g_YesNo.fading, 0u);
  EXPECT_EQ(YesNo_HitTest(325 + 150, 177 + 260), 0) << "the buttons are found as in 2-D";
  // Ten steps of 90 ms make up the 900 ms given to Trans_Start, so the transition ends here while
  // the dialog is still open.
  for (int i = 0; i < 10; ++i) D3dFx_Update(90);
  EXPECT_FALSE(g_Transition.active);
  EXPECT_TRUE(D3dFx_Running()) << "the open dialog keeps the layer";
  g_YesNo.answer = 1;
  YesNo_Close();
  // Closing turns the layer's dialog animation round and gives it a shorter period. The 2-D fade
  // stays unused in both directions.
  EXPECT_EQ(g_D3dFx.dialogDirection, -1);
  EXPECT_EQ(g_D3dFx.dialog.period, 320u);
  EXPECT_EQ(g_YesNo.fading, 0u);
  D3dFx_Update(15);
  EXPECT_TRUE(D3dFx_Idle());
  EXPECT_EQ(g_D3dFx.images[D3DFX_IMAGE_YESNO_FIRST], nullptr);
  EXPECT_EQ(g_Transition.shownPage, (u32)SLOT_PAGE_B);
}

}  // namespace
