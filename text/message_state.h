// The message being shown and its wait flags. These become fields of the saved message
// record when the text pipeline lands; until then they are plain globals of the same names.
#pragma once
#include "types.h"

extern u32 g_SceneNumber;       // scene of the current message (read flags)
extern u32 g_SkipMode;          // skip mode started by the player
extern u32 g_ReadSkip;          // read-skip runs
extern u32 g_MsgShown;
extern u32 g_MsgWaitClick;      // the message waits for the click that ends it
extern u32 g_MsgRevealDone;     // every character is shown
extern u32 g_MsgFadeOutRequest;
extern u32 g_MsgFadeOutRunning;
extern u32 g_NovelPageWait;
extern u32 g_LastMsgWindowMode; // window mode byte of the last message command
extern u32 g_MsgInnerWait;      // the message carries %K
extern u32 g_MsgFinishReveal;   // finish-reveal request
extern u32 g_MsgHiddenByUser;   // the player hid the message window
extern u32 g_MsgVoiceWaitActive; // the reveal is timed by the voice
