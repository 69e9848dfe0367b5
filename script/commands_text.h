// The text commands: messages (plain, named, appended), the message picture and the face.
#pragma once

void Scr_RegisterTextCommands();
