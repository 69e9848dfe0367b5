#include "gfx/progress.h"

ProgressCounter* Prog_Advance(ProgressCounter* c, u32 elapsedMs) {
  if (!c || !c->active) return c;
  u32 elapsed = elapsedMs;
  if (c->delay) {
    c->delayPosition += elapsed;
    if (c->delayPosition < c->delay) return c;
    elapsed = c->delayPosition - c->delay;
    c->started = 1;
    c->delay = 0;
  }
  if (!elapsed) return c;
  // Kept wide so that a long pause cannot wrap the position round.
  u64 pos = (u64)c->position + elapsed;
  const u64 period = c->period;
  if (c->loops == 0) {
    if (pos >= period) {
      pos = period;
      c->active = 0;
    }
    c->position = (u32)pos;
    return c;
  }
  if (period == 0) {
    // Nothing to wrap into: such a counter can only stop.
    c->position = 0;
    c->active = 0;
    return c;
  }
  if (pos > period) {
    // As many wraps as "while above the period, subtract it" would make; a position equal
    // to the period stays.
    const u64 wraps = (pos - 1) / period;
    pos -= wraps * period;
    if (c->loops > 0) c->loops = wraps >= (u64)c->loops ? 0 : c->loops - (i32)wraps;
  }
  c->position = (u32)pos;
  return c;
}

double Prog_Fraction(const ProgressCounter* c) {
  if (!c || !c->active || !c->period) return 0.0;
  return (double)c->position / (double)c->period;
}
