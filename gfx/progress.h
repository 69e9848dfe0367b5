// The millisecond progress counter of timed effects: its owner feeds it elapsed time and
// reads back a fraction. Owners write the fields directly to arm it (loops, active = 1,
// position 0, period, started, delay, delayPosition 0). Saved raw inside its owners'
// records: seven 32-bit little-endian fields in this order.
#pragma once
#include <cstddef>

#include "types.h"

struct ProgressCounter {
  i32 loops;          // 0 once; > 0 further wraps allowed; < 0 for ever
  u32 active;
  u32 position;       // ms into the current period
  u32 period;         // ms
  u32 started;        // 1 once the delay is over
  u32 delay;          // ms still to wait; 0 once consumed
  u32 delayPosition;  // ms of delay consumed
};
static_assert(sizeof(ProgressCounter) == 28);
static_assert(offsetof(ProgressCounter, active) == 4);
static_assert(offsetof(ProgressCounter, period) == 12);
static_assert(offsetof(ProgressCounter, delayPosition) == 24);

// Advances by elapsed milliseconds; returns the counter. A repeating counter with a period
// of 0 stops (position 0, inactive) instead of wrapping for ever.
ProgressCounter* Prog_Advance(ProgressCounter* counter, u32 elapsedMs);
// position / period while active; 0.0 when inactive or the period is 0.
double Prog_Fraction(const ProgressCounter* counter);
