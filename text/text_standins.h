// Stand-ins: what the text pipeline calls of subsystems that are not built yet, under the
// names those subsystems will give them. Least bodies live in text/text_standins.cpp; each
// goes when its subsystem lands (the callers keep the names).
//
//   novel mode ...... Novel_ModeByte, Novel_BackdropMask, Novel_PageLeft, Msg_DrawNovelPage,
//                     Msg_DrawNovel, Novel_CountPageOnSkip, g_NovelLinesCounted,
//                     g_NovelMessageCount
#pragma once
#include "types.h"

// novel mode: the mode byte of the last novel-mode command, and the 1280 x 720 mask of
// the novel backdrop (slot 2014); null while there is none
u32 Novel_ModeByte();
u8* Novel_BackdropMask();
// x at which the current novel line starts
i32 Novel_PageLeft();
// novel counters: lines of the current message counted, messages on the page
extern u32 g_NovelLinesCounted;
extern u32 g_NovelMessageCount;
// redraws the whole novel page
void Msg_DrawNovelPage();
// the novel page's frame drawing, in place of the message window's
void Msg_DrawNovel(int steps, int force, u32 dt);
// a page skipped over counts as read
void Novel_CountPageOnSkip();
