/*
 * Puts the state of one game back to its starting values, and separately lists the memory that
 * holds such state. Game_ResetState clears some globals directly and hands the others to the reset
 * functions of their subsystems, going from the script through pictures, text and sound to the
 * screens. Game_StateRecords gives callers a table of names, addresses and sizes, so they can walk
 * the same kind of state without knowing its types. Nothing in the code ties the two together: a
 * global added to the table is not reset by that, and one that is reset does not appear in the
 * table by itself.
 */
#include "app/game_reset.h"

#include <cstddef>
#include <cstring>

#include "app/input.h"
#include "audio/movie.h"
#include "audio/movie_state.h"
#include "audio/sound_commands.h"
#include "audio/sound_device.h"
#include "audio/voice.h"
#include "data/fil.h"
#include "gfx/anim_plane.h"
#include "gfx/effect_anim.h"
#include "gfx/effect_anim_state.h"
#include "gfx/effect_layer.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/screen_effects_state.h"
#include "gfx/surface.h"
#include "gfx/transition.h"
#include "gfx/transition_mask.h"
#include "gfx/weather.h"
#include "script/chapter_title.h"
#include "script/commands_system.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/save_thumbnail.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/choice.h"
#include "text/glyph_fade.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "ui/click_map.h"
#include "text/novel_state.h"
#include "text/name_entry.h"
#include "text/text_object.h"
#include "ui/click_map_state.h"
#include "ui/glossary.h"
#include "ui/config_screen.h"
#include "ui/msg_buttons_state.h"
#include "ui/save_screen.h"
#include "ui/shortcut_bar.h"
#include "ui/ui_services.h"
#include "ui/backlog.h"
#include "ui/yes_no.h"

// App_InitEngine calls this after reading the system save but before it creates the fog, fairy,
// text and input method objects. The resets for those therefore also run while their objects do
// not exist yet, and must cope with that.
void Game_ResetState() {
  // The script first: nothing below may still be driven by it.
  Scr_UnloadScript();
  // Zeroed only after Scr_UnloadScript, which thus still finds the block as the game left it.
  std::memset(&g_Script, 0, sizeof g_Script);
  std::memset(&g_ScriptCallStack, 0, sizeof g_ScriptCallStack);
  g_LogoScriptRunning = 0;
  g_LastOpcode = 0;
  g_InputLocked = 0;
  Scr_ClearGameVars();
  Game_ResetTimers();
  // sizeof covers the whole table only while g_KeyRepeat is an array; turned into a pointer, it
  // would clear just the first few bytes. The same holds for g_ChapterTitle further down.
  std::memset(g_KeyRepeat, 0, sizeof g_KeyRepeat);

  // Pictures: the transition with its page pair, planes, layers, motion.
  g_Transition = {};
  // Set after the record has been cleared, which would otherwise leave both pages at 0. The pair
  // starts as two different pages, 9 shown and 10 as the target.
  g_Transition.shownPage = 9;
  g_Transition.targetPage = 10;
  Anim_ResetPlanes();
  Scene_ResetLayers();
  Scene_ResetMotionState();
  // Drops the mask of the current game only. The built-in mask is loaded once at start-up and has
  // its own release in App_ShutdownEngine.
  Trans_FreeMask();
  // Weather with its mask, the fog and the fairy trail (their objects stay).
  Weather_Reset();
  Fog_Stop();
  Fairy_Clear();
  g_ScreenEffect = {};
  Overlay_ResetState();
  EffAnim_ResetRecord();
  EffAnim_ResetGame();

  // Text: the message, its window, choices and the history.
  Text_ClearMessageState();
  Msg_ResetWindowState();
  Novel_ResetState();
  g_MsgLineCapLifted = 0;
  Choice_ResetState();
  Backlog_Clear();
  Msg_FreePicture();
  Face_Free();
  TextObj_ResetGame();
  Caption_ResetAll();
  Ime_ResetGame();
  std::memset(g_ChapterTitle, 0, sizeof g_ChapterTitle);

  // Sound of the game and the voice lines.
  Snd_ResetGameState();
  Snd_ClearLastVoiceName();
  // Affects the lines alone; the pan table belongs to the engine and is freed at shutdown, so a
  // reset does not have to build it again.
  Voice_ResetLines();
  Movie_Reset();
  Movie_ResetRecord();

  // What the script and the screens keep of one game.
  Scr_ResetSystemStatus();
  Save_DropThumbnail();
  ClickMap_Free();
  Shortcut_ResetState();
  // A plain global with no reset function of its own, so it is cleared by hand.
  g_QuickSaveLit = 0;

  Ui_ResetServices();
  YesNo_ResetState();
  D3dFx_ResetLayer();
  SaveUi_ResetState();
  Kw_ResetState();
  Backlog_ResetState();
  ConfigUi_ResetState();
}

namespace {

// Takes the name, address and size from the variable itself, so an entry follows a change of type
// without an edit. sizeof counts only the bytes of the variable: for a pointer or a container that
// is the handle, not the data it leads to.
#define GAME_RECORD(x) \
  GameStateRecord { #x, &(x), sizeof(x) }
// The state part of an object: the bytes before its first pointer to process-lifetime
// buffers.
#define GAME_OBJECT(ptr, type, firstAsset) \
  GameStateRecord { "*" #ptr, nullptr, offsetof(type, firstAsset), (const void* const*)&(ptr) }

// Entries come in two kinds. GAME_RECORD holds the address of a global. GAME_OBJECT leaves that
// address null and holds the address of a global pointer, because the object is made at run time;
// a reader has to follow the pointer at the moment of use and allow for null. Its size is the
// offset of the named member: if that member sat at offset 64, bytes 0 to 63 would be covered.
// State added to ImeObject, FogState or TextObject must therefore stand before that member to be
// included.
const GameStateRecord kRecords[] = {
    // The script.
    GAME_RECORD(g_Script),
    GAME_RECORD(g_ScriptCallStack),
    GAME_RECORD(g_LogoScriptRunning),
    GAME_RECORD(g_LastOpcode),
    GAME_RECORD(g_InputLocked),
    GAME_RECORD(g_ScriptVars),
    GAME_RECORD(g_ScriptTimer),
    GAME_RECORD(g_AutoWait),
    GAME_RECORD(g_AutoMode),
    GAME_RECORD(g_PlayTimeGame),
    GAME_RECORD(g_KeyRepeat),
    // Pictures.
    GAME_RECORD(g_Transition),
    GAME_RECORD(g_AnimPlanes),
    GAME_RECORD(g_AnimPlaneFramesLoaded),
    GAME_RECORD(g_Layers),
    GAME_RECORD(g_LayerAnimated),
    GAME_RECORD(g_LayerLoadEffect),
    GAME_RECORD(g_LayerBuffers),
    GAME_RECORD(g_LayerPictures),
    GAME_RECORD(g_LayerPictureBuffers),
    GAME_RECORD(g_LayerMotionGroup),
    GAME_RECORD(g_LayerZoomGroup),
    GAME_RECORD(g_InsetPanel),
    GAME_RECORD(g_ZoomCentre),
    GAME_RECORD(g_ZoomCentreTarget),
    GAME_RECORD(g_CameraCentre),
    GAME_RECORD(g_CameraMode),
    // Text.
    GAME_RECORD(g_MessageState),
    GAME_RECORD(g_NovelMode),
    GAME_RECORD(g_NovelPageEntries),
    GAME_RECORD(g_NovelPageLines),
    GAME_RECORD(g_NovelPageWait),
    GAME_RECORD(g_LastMsgWindowMode),
    GAME_RECORD(g_CharWaitTimer),
    GAME_RECORD(g_MsgRevealAccumulator),
    GAME_RECORD(g_GlyphList),
    GAME_RECORD(g_GlyphListTimer),
    GAME_RECORD(g_GlyphFinishAll),
    GAME_RECORD(g_WaitIconFrame),
    GAME_RECORD(g_WaitIconLastStep),
    GAME_RECORD(g_MsgWindowStep),
    GAME_RECORD(g_MsgWindowShown),
    GAME_RECORD(g_MsgWindowDirection),
    GAME_RECORD(g_MsgWindowAnimating),
    GAME_RECORD(g_MsgWindowJustFinished),
    GAME_RECORD(g_MsgWindowNovelAtOpen),
    GAME_RECORD(g_MsgPicture),
    GAME_RECORD(g_FaceImage),
    GAME_RECORD(g_ChoiceBlock),
    GAME_RECORD(g_ChoiceFade),
    GAME_RECORD(g_MessageHistory),
    GAME_RECORD(g_NovelLinesCounted),
    GAME_RECORD(g_NovelMessageCount),
    GAME_RECORD(g_NovelModeByte),
    GAME_RECORD(g_NovelPageLeft),
    GAME_RECORD(g_NovelDraw),
    GAME_RECORD(g_MsgLineCapLifted),
    // Sound and voices.
    GAME_RECORD(g_SeChannels),
    GAME_RECORD(g_BgmState),
    GAME_RECORD(g_LastVoiceName),
    GAME_RECORD(g_VoiceLines),
    GAME_RECORD(g_VoiceLineSlot),
    GAME_RECORD(g_VoiceBank),
    GAME_RECORD(g_SampleVoiceCharacter),
    // The interface services and the screens.
    GAME_RECORD(g_UiRedraw),
    GAME_RECORD(g_UiRecompose),
    GAME_RECORD(g_ClockPaused),
    GAME_RECORD(g_ClockPauseStartTime),
    GAME_RECORD(g_BackdropFrozen),
    GAME_RECORD(g_SkipHeld),
    GAME_RECORD(g_SceneReturnPending),
    GAME_RECORD(g_YesNo),
    GAME_RECORD(g_PendingTitle),
    GAME_RECORD(g_PendingOverwrite),
    GAME_RECORD(g_PendingLoad),
    GAME_RECORD(g_PendingLoadSlot),
    GAME_RECORD(g_PendingQuit),
    GAME_RECORD(g_PendingRestoreDefaults),
    GAME_RECORD(g_CursorWarped),
    GAME_RECORD(g_ShortcutBar),
    GAME_RECORD(g_ShortcutOpen),
    GAME_RECORD(g_ShortcutAction),
    GAME_RECORD(g_SaveScreen),
    GAME_RECORD(g_UiLimitedMode),
    GAME_RECORD(g_ConfigScreen),
    GAME_RECORD(g_KwList),
    GAME_RECORD(g_KwPage),
    GAME_RECORD(g_BacklogCursor),
    GAME_RECORD(g_BacklogScroll),
    GAME_RECORD(g_BacklogLineCount),
    GAME_RECORD(g_BacklogLineEntry),
    GAME_RECORD(g_BacklogLineInEntry),
    GAME_RECORD(g_BacklogThumbDrag),
    GAME_RECORD(g_BacklogOpenFlag),
    GAME_RECORD(g_BacklogVoiceReplayed),
    GAME_RECORD(g_ClickMap),
    GAME_OBJECT(g_Ime, ImeObject, destination),
    GAME_RECORD(g_SaveForbidden),
    GAME_RECORD(g_ViewMode),
    GAME_RECORD(g_ThumbCaptured),
    GAME_RECORD(g_ThumbBuffer),
    GAME_OBJECT(g_Fog, FogState, maskRaw),
    GAME_RECORD(g_ScreenEffect),
    GAME_RECORD(g_EffAnimManager),
    GAME_OBJECT(g_TextObject, TextObject, alphaRaw),
    GAME_RECORD(g_TimeCaption),
    GAME_RECORD(g_ChapterCaption),
    GAME_RECORD(g_SpareCaptions),
    GAME_RECORD(g_MovieState),
    GAME_RECORD(g_MovieMode),
    GAME_RECORD(g_MovieSavedTime),
    // Saved records of the effects, the text object and the movie.
    GAME_RECORD(g_Weather),
    GAME_RECORD(g_ScreenPulse),
    GAME_RECORD(g_PlaneOverlay),
    GAME_RECORD(g_ReticleMarkers),
    GAME_RECORD(g_EffAnimRecord),
    GAME_RECORD(g_TransMask),
    GAME_RECORD(g_MovieName),
    GAME_RECORD(g_QuickSaveLit),
    GAME_RECORD(g_ChapterTitle),
};

#undef GAME_RECORD

}  // namespace

// The span refers to the constant table, which lives as long as the process, so the caller owns
// nothing and may keep it. Its length comes from the array, and a new entry needs no count
// changed.
std::span<const GameStateRecord> Game_StateRecords() { return kRecords; }
