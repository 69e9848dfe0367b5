// Reset to title on the real demo, headless: from deep inside a scene with music, a voice,
// layers, an animation plane, the inset panel, weather, fog, the fairy, an effect
// animation, a face, a rule mask, a screen pulse, the message and the glossary all busy,
// two resets in a row leave exactly the pictures and buffers that a fresh start holds after
// its own reset, the title script running and the variables kept.
#include "app/title_reset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/window.h"
#include "app/winmain.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "data/arc_writer.h"
#include "data/fil.h"
#include "gfx/effect_anim.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/overlays.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "gfx/weather.h"
#include "platform/plat.h"
#include "script/commands_system.h"
#include "script/kes_assembler.h"
#include "script/kes_format.h"
#include "script/loader.h"
#include "script/save_thumbnail.h"
#include "script/system_save.h"
#include "script/vars.h"
#include "test_support.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/glossary.h"
#include "ui/mouse_dispatch.h"
#include "ui/ui_services.h"

namespace {

// Everything of the game that the reset must have given back.
struct Held {
  std::set<int> slots;               // surface slots holding a surface
  std::vector<std::string> buffers;  // heap buffers still held, by name
  bool operator==(const Held&) const = default;
};

Held Look() {
  Held h;
  for (int s = 0; s < SURFACE_SLOT_COUNT; ++s)
    if (g_SurfaceTable[s]) h.slots.insert(s);
  auto buffer = [&](const char* name, const void* p) {
    if (p) h.buffers.push_back(name);
  };
  buffer("inset mask", g_InsetPanelMaskRaw);
  for (int l = 0; l < LAYER_COUNT; ++l) {
    buffer("layer mask", g_LayerBuffers[l].maskRaw);
    buffer("layer zoom mask", g_LayerBuffers[l].zoomMaskRaw);
  }
  for (const LayerPictureBuffers& p : g_LayerPictureBuffers) buffer("layer picture mask", p.maskRaw);
  buffer("rule mask", g_TransMaskRaw);
  buffer("weather mask", g_FilBuffers.raw);
  buffer("weather screen mask", g_FilBuffers.screenRaw);
  buffer("message picture mask", g_MsgPictureMaskRaw);
  buffer("face mask", g_FaceMaskRaw);
  buffer("screen frame mask", g_ScreenFrame.maskRaw);
  buffer("thumbnail", g_ThumbBuffer);
  if (g_EffAnim)
    for (const EffAnimDef* d : g_EffAnim->definitions) buffer("effect animation", d);
  return h;
}

const char* const kBusyScript = R"(
    BGM_PLAY 0, 0, 6, -1, 0, "bgm01"
    VOICE_PLAY 0, -1, 0, 0, 0, 0, "dem001"
    BG_LOAD 0, 0, 0, 0, "bg02"
    PLANE_LOAD 1, 40, 0, 0, "ch_aoi_p"
    PLANE_OBJECT_START 1, 0, 0
    LAYER_LOAD 2, 340, 0, 0, 0, 0, "ch_mei"
    INSET_LOAD 0, 0, 0, 0, "inset01"
    INSET_FRAME 380, 60, 400, 240
    TRANS_MASK_LOAD "rule01"
    TRANSITION 25, 100, 0
    WEATHER 1, 1, 1
    FOG_START 200, 215, 235, 40, 150, 4000, 300, 9000, 60, 7000
    VAR 1, 960, 0, 80
    VAR 1, 961, 0, 560
    VAR 1, 962, 0, 420
    VAR 1, 963, 0, 380
    VAR 1, 964, 0, 820
    VAR 1, 965, 0, 260
    VAR 1, 966, 0, 1180
    VAR 1, 967, 0, 90
    VAR 1, 968, 0, 0
    FAIRY_START 3, 1800, 15
    EFFANIM_CREATE 0, 0, "spark"
    EFFANIM_START 0, 0, 272, 216, 150, 0
    FACE_LOAD "f_aoi1"
    SCREEN_PULSE_START 10, 90, 0, 2113728
    SET_VIEW_MODE 1
    SET_SCENE 77
    VAR 1, 150, 0, 42
    CALL_SCRIPT "glossary"
)";

std::vector<u8> Assemble(const char* source) {
  std::vector<u8> body;
  std::string error;
  EXPECT_TRUE(Kes_Assemble(source, &body, &error)) << error;
  return Kes_BuildFile(body);
}

// The demo's game folder with the script above in the patch archive; it calls the demo's
// own glossary scene, which waits on its first message.
class DemoCopy {
 public:
  DemoCopy() {
    path_ = dir_.path() + "/game";
    std::filesystem::copy(ENGINE_BIN_DIR "/demo/game", path_, std::filesystem::copy_options::recursive);
    std::vector<ArcWriterMember> members(1);
    members[0].name = "busy.kes";
    members[0].data = Assemble(kBusyScript);
    std::string error;
    EXPECT_TRUE(ArcWriter_WriteFile(path_ + "/TAM+.ARC", members, &error)) << error;
  }
  const std::string& path() const { return path_; }

 private:
  TempGameDir dir_;
  std::string path_;
};

struct ResetRun {
  u32 busyAt = 0;   // pass at which the busy script replaces the demo's (0: none)
  u32 resetAt = 0;  // pass at which the game goes back to the title twice
  Held before, after, afterSecond;
  bool busy = false;
  bool linked = false, pageFromLink = false, listFromPage = false;
  int first = 0, second = 0;
  u16 var150 = 0;
  u32 scene = 0, callDepth = 0;
  std::string script;
  bool musicFades = false;
  u32 transitionType = 0;
};
ResetRun g_Run;

bool EverythingBusy() {
  return g_Fog && g_Fog->active && g_Fairy && Fairy_Active() && g_Weather.enabled && g_InsetPanelMaskRaw &&
         g_TransMaskRaw && g_FaceMaskRaw && g_MsgShown && g_KwList.open && g_ThumbBuffer && g_ViewMode &&
         g_ScriptCallStack.depth == 1 && g_EffAnim && g_EffAnim->definitions[0] && g_LayerAnimated[1];
}

void Pass(u32 passes) {
  ResetRun& r = g_Run;
  if (r.busyAt && passes == r.busyAt) ASSERT_EQ(Scr_LoadScript("busy"), 1);
  if (passes != r.resetAt) return;
  if (r.busyAt) {
    // The demo's link opens the glossary at its entry; from the page, the list.
    r.linked = !g_TextLinks.empty() && g_UnlockFlags[1] == 1 && g_UnlockFlags[3] == 1;
    if (r.linked) {
      const GfxRect& at = g_TextLinks[0].rect;
      Ui_OnLeftClick(g_MainWindow, (at.left + at.right) / 2, (at.top + at.bottom) / 2);
    }
    r.pageFromLink = g_KwPage.open && g_KwPage.entryId == 1 && g_UnlockFlags[1] == 2;
    Kw_PageAct(4);
    r.listFromPage = g_KwList.open && !g_KwPage.open;
    // A thumbnail waiting for a save.
    g_ThumbBuffer = static_cast<u8*>(std::malloc(64));
    g_ThumbCaptured = 1;
    r.busy = EverythingBusy();
  }
  r.before = Look();
  r.first = Game_ResetToTitle(0);
  r.after = Look();
  SoundStream* music = Snd_SlotStream(Snd_Device(), Bgm_CurrentSlot(0));
  r.musicFades = music && music->fade == -1 && music->fadeMs == 1000;
  r.second = Game_ResetToTitle(0);
  r.afterSecond = Look();
  r.var150 = Scr_GetVar(150);
  r.scene = g_SceneNumber;
  r.callDepth = g_ScriptCallStack.depth;
  r.script = g_Script.name;
  r.transitionType = g_Transition.active ? (u32)g_Transition.type : 0;
  Ui_Quit(g_MainWindow);
}

ResetRun PlayAndReset(const DemoCopy& game, u32 busyAt, u32 resetAt) {
  Test_ResetEngine();
  PlatHeadless_SetTime(5000);
  Test_InstallGame(game.path());
  g_Run = ResetRun{};
  g_Run.busyAt = busyAt;
  g_Run.resetAt = resetAt;
  g_AppPassHook = Pass;
  char a0[] = "engine";
  char* argv[] = {a0};
  EXPECT_EQ(App_Main(1, argv, PLAT_BACKEND_HEADLESS), 0);
  g_AppPassHook = nullptr;
  return g_Run;
}

TEST(TitleReset, TwiceFromABusySceneLeavesWhatAFreshStartHolds) {
  DemoCopy game;
  const ResetRun fresh = PlayAndReset(game, 0, 2);
  const ResetRun played = PlayAndReset(game, 2, 150);
  EXPECT_TRUE(played.linked) << "the demo's scene unlocked and linked its words";
  EXPECT_TRUE(played.pageFromLink) << "its link opened the glossary page";
  EXPECT_TRUE(played.listFromPage);
  ASSERT_TRUE(played.busy) << "every subsystem was busy at the reset";
  EXPECT_EQ(played.first, 1);
  EXPECT_EQ(played.second, 1);
  EXPECT_EQ(played.script, "title");
  EXPECT_EQ(played.callDepth, 0u);
  EXPECT_EQ(played.transitionType, 25u) << "the fade into the empty scene";
  EXPECT_TRUE(played.musicFades) << "music fades over a second";
  EXPECT_EQ(played.var150, 42) << "variables 0..999 are kept";
  EXPECT_EQ(played.scene, 24u) << "the glossary scene's number stays until the title sets one";
  EXPECT_GT(played.before.slots.size(), fresh.after.slots.size());
  EXPECT_EQ(played.after.buffers, std::vector<std::string>{});
  // What stays is what a fresh start keeps, and a second reset changes nothing.
  std::vector<int> extra, missing;
  for (int s : played.after.slots)
    if (!fresh.after.slots.count(s)) extra.push_back(s);
  for (int s : fresh.after.slots)
    if (!played.after.slots.count(s)) missing.push_back(s);
  EXPECT_EQ(extra, std::vector<int>{}) << "slots still held after the reset";
  EXPECT_EQ(missing, std::vector<int>{});
  EXPECT_TRUE(played.afterSecond == played.after);
  EXPECT_TRUE(fresh.afterSecond == fresh.after);
}

}  // namespace
