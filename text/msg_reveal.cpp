// The per-frame window drawing: reveal, waits, the new piece, composition and the end of a
// message that carries no click wait.
#include <cstring>

#include "app/settings.h"
#include "audio/voice.h"
#include "gfx/blit.h"
#include "gfx/motion.h"
#include "gfx/surface.h"
#include "platform/plat.h"
#include "script/machine.h"
#include "script/timers.h"
#include "text/choice.h"
#include "text/font.h"
#include "text/glyph_fade.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "text/sjis.h"
#include "ui/msg_buttons_state.h"

u32 g_MsgRevealAccumulator;
ProgressCounter g_CharWaitTimer;

namespace {

constexpr u32 kNoPause = 999;  // selects the fixed rate, no pause of its own

u32 TextLength() { return (u32)strnlen(g_MsgText, MSG_TEXT_MAX); }

// An offset beyond the array reads as no wait, so callers can ask at the end of the text without a
// bounds check of their own.
u32 WaitAt(u32 pos) { return pos < (u32)MSG_TEXT_SIZE ? g_MessageState.waits[pos] : 0; }

// Bytes of the character at p as the reveal steps: a legal pair, or a backslash with the
// byte after it, is two bytes.
u32 RevealCharBytes(const char* p) {
  if (!*p) return 0;
  if (Text_IsSjisPair(p) || (p[0] == '\\' && p[1])) return 2;
  return 1;
}

void ResetCharTimer() { g_CharWaitTimer = ProgressCounter{}; }

void StartCharTimer(u32 period) { g_CharWaitTimer = ProgressCounter{0, 1, 0, period, 1, 0, 0}; }

// The threshold rule: a few characters once enough steps gathered.
void Threshold(u32* acc, u32 k, bool speedRule, u32 n, u32* s, u32 dt) {
  // Nothing moves until the gathered steps reach k, unless this frame alone brings k steps. Two
  // cases go ahead at once: offset 0, so a new message shows its first character without delay,
  // and under speedRule a pause at the current offset, whose timer has to be advanced frame by
  // frame. With k 7 and one step a frame, one character appears every seventh frame; a single
  // frame of 10 steps yields 7.
  const u32 t = *acc;
  if (t < k && n < k && !(*s == 0 || (speedRule && WaitAt(*s) != 0))) return;
  *s += Msg_AdvanceWithWaits(*s, n < k ? n : k, dt);
  *acc = 0;
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }

}  // namespace

void Msg_RevealStep(u32 n, u32 dt, u32* acc, int novel) {
  MessageState& ms = g_MessageState;
  const u32 len = TextLength();
  u32 s = ms.shownBytes;
  // The order of these tests is the priority: a finish request or skipping beats voice timing,
  // which beats window mode 1, show-at-once and the configured speed. The finish request is used
  // up here and acts once.
  if (g_MsgFinishReveal || g_SkipMode || g_ReadSkip) {
    s = len;
    g_MsgFinishReveal = 0;
  } else if (ms.voiceWait) {
    s = Msg_CalcReveal(ms.text, ms.voiceWaitDuration, ms.voiceWaitStart, dt);
    *acc = 0;
  } else if (ms.windowMode == 1 && !novel) {
    Threshold(acc, 6, false, n, &s, dt);
  } else if (ms.showAtOnce) {
    s = len;
    *acc = 0;
  } else if (WaitAt(s) == kNoPause) {
    Threshold(acc, 6, false, n, &s, dt);
  } else {
    switch (Cfg_EffectiveMsgSpeed()) {
      case 0:
        Threshold(acc, 7, true, n, &s, dt);
        break;
      case 1:
        Threshold(acc, 5, true, n, &s, dt);
        break;
      case 2:
        Threshold(acc, 3, true, n, &s, dt);
        break;
      case 3:
        s += Msg_AdvanceWithWaits(s, n, dt);
        *acc = 0;
        break;
      case 4:
        // With the whole length as the count, the text runs to its end or up to the next pause
        // that has not elapsed.
        s += Msg_AdvanceWithWaits(s, len, dt);
        *acc = 0;
        break;
      default: break;
    }
  }
  if (s > len) s = len;
  ms.shownBytes = s;
}

void Msg_EndOfMessage(bool revealedAtStart, u32 dt) {
  MessageState& ms = g_MessageState;
  const u32 len = TextLength();
  // The closing pause is stored at the offset just past the last character. It is started once no
  // glyph is still fading, advanced on the following frames, and after it has elapsed the message
  // stays until the voice has ended and no fade-out is requested.
  const u32 w = WaitAt(len);
  if (w != 0) {
    ProgressCounter& t = g_CharWaitTimer;
    if (t.active) {
      Prog_Advance(&t, dt);
    } else if (t.position < t.period || t.period == 0) {
      if (!Glyph_ListAnyActive()) StartCharTimer(w);
    } else if (Voice_AnyPlaying() != 1 && !Glyph_ListAnyActive() && !g_MsgFadeOutRequest) {
      ms.waits[len] = 0;
      ResetCharTimer();
      g_MsgShown = 0;
      g_MsgWaitClick = 0;
      g_MsgRevealDone = 0;
      return;
    }
  }
  // The first frame without fading glyphs stamps the auto timer and returns, so the click wait
  // below is dropped on a later frame at the earliest.
  if (!Glyph_ListAnyActive() && !g_AutoMode.armed) {
    g_AutoMode.armed = 1;
    g_AutoMode.endTime = Plat_TimeMs();
    return;
  }
  if (WaitAt(len) == 0 && !Glyph_ListAnyActive() && !g_MsgInnerWait) {
    // revealedAtStart excludes the frame that revealed the last piece, so that piece gets a frame
    // on screen before the wait is dropped. A message with no visible character need not wait for
    // that.
    if (((g_MsgWaitClick && revealedAtStart) || ms.noVisibleChar) && Voice_AnyPlaying() != 1) {
      g_MsgWaitClick = 0;
      g_MsgRevealDone = 0;
    }
  }
}

void Msg_StopCharWaitTimer() { ResetCharTimer(); }

u32 Msg_AdvanceWithWaits(u32 pos, u32 n, u32 dt) {
  const char* text = g_MsgText;
  const u32 len = TextLength();
  u32 p = pos, passed = 0;
  while (passed < n && p < len) {
    const u32 w = WaitAt(p);
    // A pause stops the walk in front of its character: one call starts the timer, later calls
    // advance it, and the call that finds it elapsed zeroes the wait and moves on. From offset 2
    // with n 3, a two-byte character and a fresh wait at offset 4, the result is 2.
    if (w != 0 && w != kNoPause) {
      ProgressCounter& t = g_CharWaitTimer;
      if (t.active) {
        Prog_Advance(&t, dt);
        break;
      }
      if (t.period != 0 && t.position >= t.period) {
        g_MessageState.waits[p] = 0;  // this pause is used up
      } else {
        StartCharTimer(w);
        break;
      }
    }
    u32 b = RevealCharBytes(text + p);
    if (p + b > len) b = len - p;
    p += b;
    ++passed;
    // The next pause must find an unstarted timer; an elapsed one left here would count for that
    // pause too.
    ResetCharTimer();
  }
  return p - pos;
}

// The text passed in gives just the length, while the walk reads g_MsgText, so callers must pass
// the message on display.
u32 Msg_CalcReveal(const char* text, u32 duration, u32 start, u32 dt) {
  const u32 len = (u32)strnlen(text, MSG_TEXT_MAX);
  if (duration == 0) return len;
  u32 e = Plat_TimeMs() - start;
  if (e > duration) e = duration;
  // The added 1 shows a character from the very start and the clamp takes it back at the end: with
  // len 40 and duration 2000, 500 ms gives 11 and 2000 ms gives 40.
  u32 k = (u32)((double)e / duration * len) + 1;
  if (k > len) k = len;
  // The waits are read at their own places in the message.
  return Msg_AdvanceWithWaits(0, k, dt);
}

void Msg_DrawWindow(int steps, int force, u32 dt) {
  MessageState& ms = g_MessageState;
  // While the window opens or closes, the animation has the frame to itself and the reveal gathers
  // no steps.
  if (Msg_AnimationFrame(steps, !(g_NovelPageWait || (g_MsgWindowNovelAtOpen && g_MsgWindowShown)))) return;
  if (g_ChoiceBlock.active && g_MsgShown) return;
  g_MsgRevealAccumulator += (u32)(steps > 0 ? steps : 0);
  if ((!g_MsgShown && !force) || g_MsgHiddenByUser) return;

  // This stays true on later frames while a pause at offset 0 holds back the first character, and
  // the reset below then runs again. Threshold lets offset 0 through at once, so zeroing the
  // accumulator does not stall the reveal.
  const bool newMessage = ms.shownBytes == 0;
  if (newMessage) {
    g_MsgRevealAccumulator = 0;
    Glyph_ListClear();
  }
  if (newMessage || g_MsgNeedsRedraw || g_MsgSceneChanged) {
    Msg_ComposeFrame();
    // Slot 2 lost its text: the composition below puts the whole layer back.
    if (!newMessage) g_MsgSceneChanged = 1;
  }
  if (newMessage) {
    Gfx_ClearSlotRect(SLOT_MESSAGE_TEXT, GfxRect{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT});
    if (g_MsgTextAlpha) std::memset(g_MsgTextAlpha, 0, (size_t)MSG_WINDOW_WIDTH * MSG_WINDOW_HEIGHT);
    ms.lineIndex = 0;
    ms.lineBytesDrawn = 0;
    if (g_MsgHasName) Msg_DrawSpeakerName(ms.speakerName, ms.nameColour, ms.fontChoice);
  }

  const bool revealedAtStart = ms.revealDone != 0;
  const u32 before = ms.shownBytes;
  // Read before Msg_RevealStep, which clears g_MsgFinishReveal; afterwards the request could no
  // longer reach the glyph fade list.
  const bool finishAll = ms.showAtOnce || g_MsgFinishReveal || Skipping();
  if (!ms.revealDone) Msg_RevealStep((u32)(steps > 0 ? steps : 0), dt, &g_MsgRevealAccumulator, 0);
  if (ms.motionStartPos >= 0 && (u32)ms.motionStartPos <= ms.shownBytes) {
    Anim_StartPreparedMotions();
    ms.motionStartPos = -1;
  }
  const u32 len = TextLength();
  if (!ms.revealDone && ms.shownBytes >= len) {
    ms.revealDone = 1;
    // The closing pause uses the same timer and must find it unstarted.
    ResetCharTimer();
    g_WaitIconFrame = 0;
  }
  if (ms.shownBytes > before) {
    MsgLineCursor cur{ms.lineIndex, ms.lineBytesDrawn};
    Msg_DrawTextRange(Msg_CurrentTextView(), &cur, before, ms.shownBytes, 1, finishAll);
    ms.lineIndex = cur.lineIndex;
    ms.lineBytesDrawn = cur.lineBytesDrawn;
  }

  const GfxRect all{0, 0, MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT};
  // Without smoothing, the whole text layer is copied by colour key on every frame. With it, the
  // full blend is needed just when the frame under the text was composed anew.
  if (!g_FontClearType) {
    const BltListEntry list[] = {{SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_TEXT, &all, &all, BLT_SRCCOLORKEY},
                                 {BLT_LIST_END, 0, nullptr, nullptr, 0}};
    Gfx_BltFastList(list);
  } else if (g_MsgSceneChanged) {
    if (g_MsgTextAlpha)
      Blt_Blend(GfxSize{MSG_WINDOW_WIDTH, MSG_WINDOW_HEIGHT}, GfxPoint{0, 0}, SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_FRAME,
                SLOT_MESSAGE_TEXT, GfxPoint{0, 0}, GfxPoint{0, 0}, 0, g_MsgTextAlpha, BLEND_MASK_ALPHA);
    g_MsgSceneChanged = 0;
  }
  Glyph_ListDraw(SLOT_MESSAGE_WINDOW, SLOT_MESSAGE_FRAME, SLOT_MESSAGE_TEXT, g_MsgTextAlpha, MSG_WINDOW_WIDTH);

  if (ms.revealDone) Msg_EndOfMessage(revealedAtStart, dt);

  i32 wx, wy;
  Msg_GetWindowPos(&wx, &wy);
  const GfxRect dst{wx, wy, wx + MSG_WINDOW_WIDTH, wy + MSG_WINDOW_HEIGHT};
  const BltListEntry copy[] = {{SLOT_SCREEN, SLOT_MESSAGE_WINDOW, &all, &dst, 0},
                               {BLT_LIST_END, 0, nullptr, nullptr, 0}};
  Gfx_BltFastList(copy);
  Hilite_UpdateMsgButtons();
  Glyph_ListTick(steps, dt);
  Hilite_AdvanceMsgButtons(steps);
}
