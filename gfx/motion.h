// Stepping of the layer motion and zoom groups, the zoom mappings that place a
// zoomed or rotated layer on the screen, hurrying the groups, and the inset
// panel's two timed moves. The records live in gfx/motion_state.h and
// gfx/layers.h; the compositor draws what they say. Main thread only.
#pragma once
#include "gfx/gfx_types.h"
#include "gfx/motion_state.h"
#include "types.h"

// Bits of the groups argument of Scene_HurryLayerMotions.
constexpr int MOTION_GROUP_BIT = 1;
constexpr int ZOOM_GROUP_BIT = 2;

// Eased progress: easing 1 ease-out 1 - (1 - t)^2, 2 ease-in t^2, anything else
// t.
double Scene_Ease(i32 easing, double t);

// One step of the motion group at the current time; 0 while the group waits for
// its delay, else 1 (the scene is to be recomposed).
int Scene_StepLayerMotions();
// One step of the zoom group; 0 while waiting, else 1.
int Scene_StepLayerZooms();

// groups: MOTION_GROUP_BIT, ZOOM_GROUP_BIT or both. Mode 0 divides the delays
// and durations by 3, mode 2 ends every animation within 100 ms; other modes do
// nothing.
void Scene_HurryLayerMotions(int groups, int mode);
// What the player's decide does to running animations: delay, duration,
// zoomAnimDelay and zoomAnimDuration of all seven layers to 0, so each ends on
// its next step.
void Scene_HurryLayerAnimations();

// dest = each edge of source times its factor, rounded half up.
void Scene_ScaleRect(const GfxRect &source, GfxRect *dest, double sx, double sy);
// Layer 0's zoom window into the background for the factors, centred on (cx,
// cy) of the scroll window, and its zoomValid.
void Scene_MapBackgroundZoom(double zoomX, double zoomY, i32 cx, i32 cy);
// Character layer p + 1's (p 0..5) zoom rectangles, pivot, rotated offsets and
// zoomValid.
void Scene_MapLayerZoom(int p, double zoomX, double zoomY, double rotation);
// Character layer 1..6 back to unzoomed: its zoom mask and slot 1132 + layer
// freed, zoom 1.0 x 1.0, rotation 0.
void Scene_UnzoomLayer(int layer);

// 1 while the inset panel is shown and its content scroll or frame move runs.
int Scene_InsetPanelStepping();
// Advances the panel's moves (only while it is shown).
void Scene_StepInsetPanel();
// Where a movie played into the inset panel is drawn (the panel image's
// rectangle).
GfxRect Scene_InsetMovieRect();

// What the script machine asks of the groups and the panel.
int Anim_GroupRunning();     // either group runs, with or without
                             // script-may-continue
int Anim_MotionGroupBusy();  // the motion group runs and holds the script
int Anim_ZoomGroupBusy();    // the zoom group runs and holds the script
int Anim_InsetMoving();      // the shown panel's content scroll or frame move runs

// Adds d to the start times of the running groups and of the panel's running
// moves (after the window was inactive for d ms).
void Scene_ShiftMotionTimes(u32 d);

// ---- starting the groups (gfx/motion_start.cpp) -----------------------------------------
// Starts the groups in `groups` (MOTION_GROUP_BIT, ZOOM_GROUP_BIT or both) with the
// layers' armed animations against one start time: each group runs from now with its
// delay, easing and script-may-continue; while skipping or with effects skipped the groups
// are hurried by hurryMode (see Scene_HurryLayerMotions); the background's fade picture is
// prepared in SLOT_LAYER_FADE, and the changed flag of every layer is cleared. The group
// commands and a message's %W both start through here.
void Scene_StartLayerGroups(int groups, int scriptMayContinue, i32 easing, i32 hurryMode, u32 delay, u32 now);
// What a message's %W starts: each group with an armed animation, at once, linear, with
// the script (and so the message) going on while it runs.
void Anim_StartPreparedMotions();
