#include "text/message_state.h"

u32 g_SceneNumber;
u32 g_SkipMode;
u32 g_ReadSkip;
u32 g_MsgShown;
u32 g_MsgWaitClick;
u32 g_MsgRevealDone;
u32 g_MsgFadeOutRequest;
u32 g_MsgFadeOutRunning;
u32 g_NovelPageWait;
u32 g_LastMsgWindowMode;
u32 g_MsgInnerWait;
u32 g_MsgFinishReveal;
u32 g_MsgHiddenByUser;
u32 g_MsgVoiceWaitActive;
