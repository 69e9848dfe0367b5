/*
 * Plays a movie full screen, as the background or in the inset panel, stops it, and reopens the
 * latter two kinds after a save is loaded. CmdMoviePlay opens and starts the movie, then sets
 * g_MovieState to the mode plus one: states 1 and 2 put the message window away and yield, states
 * 3 and 4 need a surface prepared first. Stopping and reopening both branch on that state, and the
 * name kept in g_MovieName is what a reopened movie is found by.
 */
#include "script/commands_movie.h"

#include <cstring>
#include <string>

#include "app/window.h"
#include "audio/movie.h"
#include "audio/movie_state.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/scene.h"
#include "gfx/surface.h"
#include "script/commands_scene.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/timers.h"
#include "script/vars.h"
#include "surface_slots.h"
#include "text/message_state.h"
#include "text/msg_window.h"

namespace {

// The background layer shows the movie's surface (slot 14) as a still, unzoomed picture.
bool PrepareBackground() {
  Scr_DropLayerPlane(0);
  if (!Gfx_CreateSurface(SLOT_PLANE_FIRST, SCREEN_WIDTH, SCREEN_HEIGHT)) return false;
  LayerRecord& bg = g_Layers[0];
  bg.shown = 1;
  bg.zoomed = 0;
  bg.zoomX = bg.zoomY = 1.0;
  bg.rotation = 0.0;
  g_ZoomCentre = g_ZoomCentreTarget = {640, 360};
  bg.frame = 0;
  // With the name empty, the next CmdBgLoad cannot take its picture for already loaded and
  // replaces the movie's surface.
  std::memset(bg.name, 0, sizeof bg.name);
  bg.sourceRect = bg.destRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  return true;
}

// The inset panel shows the movie at its own size, with the mask named after the movie.
bool PreparePanel(const char* name, bool fromSave) {
  // The size comes from the open movie, so Movie_Open must have succeeded before this is called.
  i32 w = 0, h = 0;
  Movie_GetSize(&w, &h);
  Scene_FreeInsetPanelMask();  // the old picture's mask goes even when the panel cannot be made
  if (!Gfx_CreateSurface(SLOT_INSET_PANEL, w, h)) return false;
  InsetPanel& ip = g_InsetPanel;
  ip.imageRect = ip.frameRect = {0, 0, w, h};
  // After a load the content rectangle stays as it stands; otherwise its corner comes from two
  // consecutive script variables.
  if (!fromSave) {
    const i32 x = Scr_GetVarSigned(VAR_MOVIE_PARAMS), y = Scr_GetVarSigned(VAR_MOVIE_PARAMS + 1);
    ip.contentRect = {x, y, x + (i32)ip.info.width, y + (i32)ip.info.height};
  }
  std::memset(ip.name, 0, sizeof ip.name);
  ip.frame = 0;
  ip.active = 1;
  ip.scrollActive = 0;
  std::string msk(name);
  // Only the last extension is replaced: a.b.mpg gives a.b.msk, and a name without a dot just
  // gains .msk.
  const size_t dot = msk.rfind('.');
  if (dot != std::string::npos) msk.resize(dot);
  msk += ".msk";
  Scene_LoadInsetPanelMask(msk.c_str(), (u32)w, (u32)h);
  return true;
}

// Copies at most MOVIE_NAME_SIZE - 1 bytes into a cleared buffer, so the name is always terminated
// and a longer one is cut.
void KeepName(const char* name) {
  std::memset(g_MovieName, 0, sizeof g_MovieName);
  std::strncpy(g_MovieName, name, MOVIE_NAME_SIZE - 1);
}

ScrResult CmdMoviePlay(const ScrCommand& c) {
  const i8 mode = Scr_I8(c, 1);
  const char* name = Scr_Str(c, 2);
  if (mode < 0 || mode > 3) return Scr_RefuseOperand(c, "movie mode outside 0..3");
  Scene_Compose(0);
  g_MovieMode = (u32)mode;
  const std::string path = Movie_PathFor(name);
  if (path.empty() || !Movie_Open(path.c_str(), 0)) {
    Scr_ShowErrorBox(2, g_MainWindow, path.empty() ? name : path.c_str());
    Scr_Advance(c);
    return SCR_YIELD;
  }
  if (!Movie_Start()) {
    Scr_ShowErrorBox(3, g_MainWindow, nullptr);
    // The movie was opened before its start failed, so it still has to be stopped.
    Movie_Stop();
    Scr_Advance(c);
    return SCR_YIELD;
  }
  // Mode 2 gives state 3, the background, and mode 3 gives state 4, the inset panel; 0 is left to
  // mean no movie.
  g_MovieState = (u32)mode + 1;
  Scr_Advance(c);
  switch (g_MovieState) {
    case 1:
    case 2:
      g_AutoMode.on = 0;
      g_ReadSkip = 0;
      g_SkipMode = 0;
      g_MsgShown = 0;
      Msg_CloseWindow(0);
      return SCR_YIELD;
    case 3:
      // A failed surface leaves the switch for the common stop below, and the name is not kept.
      if (!PrepareBackground()) break;
      KeepName(name);
      return SCR_CONTINUE;
    case 4:
      if (!PreparePanel(name, false)) break;
      KeepName(name);
      return SCR_CONTINUE;
  }
  // No surface for the movie to play into: it does not start.
  Movie_Stop();
  g_MovieState = 0;
  return SCR_YIELD;
}

// Acts on states 3 and 4 alone; in any other state the command does nothing but advance.
ScrResult CmdMovieStop(const ScrCommand& c) {
  Scr_Advance(c);
  if (g_MovieState == 3) {
    g_MovieState = 0;
    Movie_Stop();
    g_Layers[0].shown = 0;
  } else if (g_MovieState == 4) {
    g_MovieState = 0;
    Movie_Stop();
    Scene_FreeInsetPanelMask();
    g_InsetPanel.active = 0;
  }
  return SCR_CONTINUE;
}

}  // namespace

int Scr_ReopenSavedMovie() {
  if (g_MovieState != 3 && g_MovieState != 4) {
    // A full-screen movie does not come back with a save, nor does its position.
    g_MovieState = 0;
    g_MovieSavedTime = 0;
    return 1;
  }
  const std::string path = Movie_PathFor(g_MovieName);
  bool ok = !path.empty() && Movie_Open(path.c_str(), 0);
  if (ok) {
    // The surface is prepared before the start here, and the seek waits until both have succeeded.
    ok = (g_MovieState == 3 ? PrepareBackground() : PreparePanel(g_MovieName, true)) && Movie_Start();
  }
  if (ok) Movie_SeekAndRun(g_MovieSavedTime);
  if (!ok) {
    Movie_Stop();
    // A failed reopening leaves no movie state behind, so a later stop command does not act on the
    // layer or panel.
    g_MovieState = 0;
  }
  return ok ? 1 : 0;
}

void Scr_RegisterMovieCommands() {
  Scr_RegisterCommand(OP_MOVIE_PLAY, CmdMoviePlay);
  Scr_RegisterCommand(OP_MOVIE_STOP, CmdMovieStop);
}
