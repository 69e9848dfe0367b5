#include "gfx/transition.h"

TransitionState g_Transition;
