/*
 * Defines the one click-map record that input handlers and saves share; it starts zeroed, so
 * closed.
 */
#include "ui/click_map_state.h"

ClickMapState g_ClickMap;
