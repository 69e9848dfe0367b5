#include "gfx/anim_plane.h"

AnimPlane g_AnimPlanes[ANIM_PLANE_COUNT];
u32 g_AnimPlaneFramesLoaded[ANIM_PLANE_COUNT];
