#include "app/settings.h"

GameSettings g_Settings = {};
