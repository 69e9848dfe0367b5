// ARC archives (declaration only until the archive reader lands).
#pragma once
#include <cstdio>

#include "types.h"

FILE* Arc_OpenEntry(const char* archive, const char* name, u32* outSize, int useInstallDir);
