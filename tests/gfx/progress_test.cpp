// The progress counter, as one table of feeds and outcomes.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/progress.h"

namespace {

// Each row copies its start counter, feeds it in turn and compares the seven fields and the
// fraction. The last row needs a sum wider than 32 bits: 999 + 4294967280 = 4294968279, which
// leaves 279 after whole periods of 1000, while a 32-bit sum would wrap to 983.
TEST(ProgressCounter, Table) {
  struct Case {
    const char* what;
    ProgressCounter start;  // loops, active, position, period, started, delay, delayPosition
    std::vector<u32> feeds;
    ProgressCounter end;
    // Read after the last feed. A counter that has ended reads 0.0 although its position stands at
    // the period, as in "once fed 1500"; an endless one resting exactly on its period is still
    // active and reads 1.0.
    double fraction;
  } cases[] = {
      {"delay 100 fed 60", {0, 1, 0, 1000, 0, 100, 0}, {60}, {0, 1, 0, 1000, 0, 100, 60}, 0.0},
      {"delay 100 fed 60 + 60", {0, 1, 0, 1000, 0, 100, 0}, {60, 60}, {0, 1, 20, 1000, 1, 0, 120}, 0.02},
      {"delay met exactly", {0, 1, 0, 1000, 0, 100, 0}, {100}, {0, 1, 0, 1000, 1, 0, 100}, 0.0},
      {"once fed 1500", {0, 1, 0, 1000, 1, 0, 0}, {1500}, {0, 0, 1000, 1000, 1, 0, 0}, 0.0},
      {"once fed its period", {0, 1, 0, 1000, 1, 0, 0}, {1000}, {0, 0, 1000, 1000, 1, 0, 0}, 0.0},
      {"once fed 250", {0, 1, 0, 1000, 1, 0, 0}, {250}, {0, 1, 250, 1000, 1, 0, 0}, 0.25},
      {"endless fed 2500", {-1, 1, 0, 1000, 1, 0, 0}, {2500}, {-1, 1, 500, 1000, 1, 0, 0}, 0.5},
      {"endless fed 2000: no wrap at equality", {-1, 1, 0, 1000, 1, 0, 0}, {2000}, {-1, 1, 1000, 1000, 1, 0, 0}, 1.0},
      {"loops 2 fed 350", {2, 1, 0, 100, 1, 0, 0}, {350}, {0, 1, 50, 100, 1, 0, 0}, 0.5},
      {"loops 2 fed 350 then 60: now once", {2, 1, 0, 100, 1, 0, 0}, {350, 60}, {0, 0, 100, 100, 1, 0, 0}, 0.0},
      {"loops 5 fed 250", {5, 1, 0, 100, 1, 0, 0}, {250}, {3, 1, 50, 100, 1, 0, 0}, 0.5},
      {"inactive is untouched", {0, 0, 7, 100, 0, 50, 3}, {500}, {0, 0, 7, 100, 0, 50, 3}, 0.0},
      {"zero elapsed", {-1, 1, 30, 100, 1, 0, 0}, {0}, {-1, 1, 30, 100, 1, 0, 0}, 0.3},
      {"looping with period 0 stops", {-1, 1, 0, 0, 1, 0, 0}, {15}, {-1, 0, 0, 0, 1, 0, 0}, 0.0},
      {"counted loops with period 0 stop", {3, 1, 0, 0, 1, 0, 0}, {15}, {3, 0, 0, 0, 1, 0, 0}, 0.0},
      {"once with period 0 ends", {0, 1, 0, 0, 1, 0, 0}, {15}, {0, 0, 0, 0, 1, 0, 0}, 0.0},
      {"armed with period 0 reads 0", {-1, 1, 0, 0, 1, 0, 0}, {}, {-1, 1, 0, 0, 1, 0, 0}, 0.0},
      {"long pause on an endless counter", {-1, 1, 999, 1000, 1, 0, 0}, {0xFFFFFFF0u}, {-1, 1, 279, 1000, 1, 0, 0}, 0.279},
  };
  for (const Case& c : cases) {
    ProgressCounter p = c.start;
    // The call hands back the pointer it was given. A row without feeds skips this loop, so its
    // start is compared as it stands. ASSERT leaves the test at the first wrong pointer, while the
    // EXPECT lines below go on to the next field.
    for (u32 f : c.feeds) ASSERT_EQ(Prog_Advance(&p, f), &p);
    EXPECT_EQ(p.loops, c.end.loops) << c.what;
    EXPECT_EQ(p.active, c.end.active) << c.what;
    EXPECT_EQ(p.position, c.end.position) << c.what;
    EXPECT_EQ(p.period, c.end.period) << c.what;
    EXPECT_EQ(p.started, c.end.started) << c.what;
    EXPECT_EQ(p.delay, c.end.delay) << c.what;
    EXPECT_EQ(p.delayPosition, c.end.delayPosition) << c.what;
    EXPECT_DOUBLE_EQ(Prog_Fraction(&p), c.fraction) << c.what;
  }
}

}  // namespace
