// The runner's input files: one event per line, "FRAME WHAT ...", delivered before that
// frame runs. "tap" is down in that frame and up in the next; '#' starts a comment.
#pragma once
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "platform/plat.h"

bool HeadlessInput_Parse(std::istream& in, std::map<u32, std::vector<PlatMsg>>* events, std::string* error);
