// Least bodies for the stand-ins listed in text_standins.h: no novel mode.
#include "text/text_standins.h"

u32 Novel_ModeByte() { return 0; }
u8* Novel_BackdropMask() { return nullptr; }
i32 Novel_PageLeft() { return 38; }
void Msg_DrawNovelPage() {}
void Msg_DrawNovel(int, int, u32) {}
void Novel_CountPageOnSkip() {}
u32 g_NovelLinesCounted;
u32 g_NovelMessageCount;
