#include "gfx/motion_state.h"

#include <cstdlib>

LayerMotionGroup g_LayerMotionGroup;
LayerMotionGroup g_LayerZoomGroup;
ScenePoint g_CameraCentre;
ScenePoint g_ZoomCentre;
ScenePoint g_ZoomCentreTarget;
u32 g_CameraMode;
InsetPanel g_InsetPanel;
u8* g_InsetPanelMaskRaw;
u8* g_InsetPanelMask;

void Scene_ResetZoomCentres() { g_CameraCentre = g_ZoomCentre = g_ZoomCentreTarget = {640, 360}; }

void Scene_ResetMotionState() {
  g_LayerMotionGroup = g_LayerZoomGroup = {};
  Scene_ResetZoomCentres();
  g_CameraMode = 0;
  std::free(g_InsetPanelMaskRaw);
  g_InsetPanelMaskRaw = g_InsetPanelMask = nullptr;
  g_InsetPanel = {};
}
