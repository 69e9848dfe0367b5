// The chapter title and the captions, the script's text object and the name entry.
#pragma once

void Scr_RegisterCaptionCommands();
