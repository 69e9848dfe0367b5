// The novel-mode commands: novel mode on and off, and a new page.
#pragma once

void Scr_RegisterNovelCommands();
