/*
 * Builds small pictures, archives and a script for the interface tests, and drives the key, pad
 * and mouse input one step at a time. The dispatch fixture writes five interface sounds of
 * different lengths into an archive; its frame step then runs the dispatch, the timers and the due
 * streams, and names the sounds it finds by those lengths. The snapshots live in the fixture, so
 * presses and releases come from comparing one frame's held word with the last.
 */
#include "ui/ui_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "app/window.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "data/kel.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/viewport.h"
#include "platform/plat.h"
#include "script/loader.h"
#include "script/timers.h"
#include "standin_doubles.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "ui/mouse_dispatch.h"
#include "ui/ui_services.h"

namespace {

// Each interface sound is an Ogg Vorbis member of its own length, so the stream on a slot tells
// which sound it is.
constexpr u32 kFramesPerSound = 1000;

// Derives the edges from the previous held word, so it must run once per frame for each snapshot.
// Going from held 3 to held 6 gives pressed 4 and released 1, while bit 2 stays held without an
// edge.
void SetWord(InputSnapshot* s, u32 held) {
  u32 old = s->held;
  s->held = held;
  s->pressed = held & ~old;
  s->released = old & ~held;
}

}  // namespace
std::unique_ptr<GfxTestDisplay> UiTestScreenDisplay() {
  auto display = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
  // On this or a failed surface the caller gets null, and the display made so far is destroyed
  // with its pointer.
  if (!display->ok()) return nullptr;
  for (int slot : {SLOT_SCREEN, SLOT_PAGE_A, SLOT_PAGE_B})
    if (!Gfx_CreateSurface(slot, 1280, 720)) return nullptr;
  g_Transition.shownPage = SLOT_PAGE_A;
  g_Transition.targetPage = SLOT_PAGE_B;
  return display;
}

KelWriterFrame UiTestRgb(u32 w, u32 h, u8 shade, u32 x, u32 y) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  // Three bytes per pixel of the same shade, so the order of the colour channels makes no
  // difference.
  f.pixels.assign((size_t)w * h * 3, shade);
  return f;
}

// Copies the frame for its size and place, then swaps the pixels for one byte each.
KelWriterFrame UiTestMask(const KelWriterFrame& of, u8 value) {
  KelWriterFrame f = of;
  f.pixels.assign((size_t)of.width * of.height, value);
  return f;
}

std::vector<u8> UiTestKel(u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) << error;
  return out;
}

void UiTestAddDialogPictures(std::vector<std::pair<std::string, std::vector<u8>>>* files) {
  // Frame 0 is the box; four buttons follow at x 140 and 360, then the same two places again for
  // the second look. The masks are built in the same order, so a picture and its mask share an
  // index.
  std::vector<KelWriterFrame> dialog{UiTestRgb(630, 366, 30)}, masks;
  for (u32 x : {140u, 360u, 140u, 360u}) dialog.push_back(UiTestRgb(130, 60, 90, x, 250));
  for (const KelWriterFrame& f : dialog) masks.push_back(UiTestMask(f, 255));
  for (int kind = 1; kind <= 7; ++kind) {
    files->push_back({"yesno" + std::to_string(kind) + ".kel", UiTestKel(24, dialog)});
    files->push_back({"yesno" + std::to_string(kind) + ".msk", UiTestKel(8, masks)});
  }
  files->push_back({"yesnoip.msk", UiTestKel(8, {UiTestMask(dialog[0], 0)})});
}

void UiTestRunScript() {
  // Unloading comes first, because clearing the struct drops its pointer to the old body.
  Scr_UnloadScript();
  g_Script = {};
  std::snprintf(g_Script.name, sizeof g_Script.name, "story");
  g_Script.body = (u8*)std::calloc(1, 1);
  g_Script.bodySize = 1;
  g_Script.readPtr = g_Script.body;
}

std::string UiSoundName(int sound) {
  static const char* const names[] = {"move", "decide", "cancel", "quicksave", "quickload"};
  // Anything outside 0 to 4 gives "?", including the -1 that the frame step passes for a stream
  // without samples.
  return sound >= 0 && sound < 5 ? names[sound] : "?";
}

void UiDispatchTest::SetUp() {
  sound_ = std::make_unique<SoundFixture>();
  std::vector<std::pair<std::string, std::vector<u8>>> members;
  // The length carries the identity: i = 3 writes sysse04.ogg with 4000 frames, which reads back
  // as 4000 / 1000 - 1 = 3, "quicksave".
  for (int i = 0; i < 5; ++i)
    members.push_back({"sysse0" + std::to_string(i + 1) + ".ogg", Test_OggMember(kFramesPerSound * (i + 1), 2, 44100)});
  Test_WriteArchive("se.arc", members);
  Test_RecordStandIns();
  Choice_ResetState();
  Ui_ResetServices();
  Text_ClearMessageState();
  std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
  g_MouseMode = 0;
  g_MouseInput = {};
  std::memset(g_KeyRepeat, 0, sizeof g_KeyRepeat);
}

void UiDispatchTest::TearDown() {
  Test_RecordStandIns();
  Choice_ResetState();
  Ui_ResetServices();
  sound_.reset();
}

std::vector<std::string> UiDispatchTest::Frame(u32 keysHeld, u32 padHeld, i32 axisX, i32 axisY) {
  SetWord(&keys_, keysHeld);
  SetWord(&pad_, padHeld);
  pad_.axisX = axisX;
  pad_.axisY = axisY;
  const u32 now = Plat_TimeMs();
  Ui_OnKeysAndPad(1, now, &keys_, &pad_);
  Game_TickTimers(FRAME_PERIOD_MS, now);
  std::vector<std::string> heard;
  SoundDevice* d = Snd_Device();
  // Lets due stream work run before the slots are looked at.
  SndStream_RunDue(Plat_TimeMs());
  for (int slot : {5, 6, 7}) {
    SoundStream* s = Snd_SlotStream(d, slot);
    if (!s) continue;
    i64 frames = s->totalSamples;
    int sound = frames > 0 ? (int)(frames / kFramesPerSound) - 1 : -1;
    heard.push_back(UiSoundName(sound));
    // Stopping the slot keeps a sound from being reported again in the next frame. The list
    // follows slot order, not the order of starting.
    Snd_StopSlot(d, slot);
  }
  // The clock moves last, so the whole frame works at one time.
  sound_->Advance(FRAME_PERIOD_MS);
  return heard;
}

// Gives up after 40 frames and then fails the test. The frames hold nothing, so keys held before
// are released in the first one, and sounds heard on the way are dropped.
void UiDispatchTest::Settle() {
  for (int i = 0; i < 40 && g_Transition.active; ++i) {
    Trans_Step();
    Frame(0);
  }
  ASSERT_EQ(g_Transition.active, 0u);
}

std::vector<std::string> UiDispatchTest::Calls() {
  std::vector<std::string> c;
  // The swap also empties the record, so the next look starts fresh.
  c.swap(g_StandInRecord.calls);
  return c;
}

void UiDispatchTest::ShowWaitingMessage() {
  g_MsgShown = 1;
  g_MsgRevealDone = 1;
  g_MsgWaitClick = 1;
}

void UiDispatchTest::PointAt(i32 x, i32 y, bool press) {
  i32 wx = 0, wy = 0;
  Gfx_GameToWindow(x, y, &wx, &wy);
  Plat_SetCursorPos(wx, wy);
  g_MouseMode = 1;
  g_Cursor.glideActive = 0;
  // Cleared before the button is set, so nothing from an earlier step counts as held. The local
  // snapshots leave the fixture's key and pad state alone.
  g_MouseInput = {};
  if (press) g_MouseInput.pressed = g_MouseInput.held = 1;
  InputSnapshot keys{}, pad{};
  int skip = 0;
  Inp_UpdateMouse(&keys, &pad, Plat_TimeMs(), &skip);
}
