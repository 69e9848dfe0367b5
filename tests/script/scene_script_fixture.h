// The scene fixture with a script to run: the command tests of the picture, layer, motion
// and inset families assemble a body and run it once.
#pragma once
#include "gfx/scene_fixture.h"
#include "script/loader.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"

class SceneScriptFixture : public SceneFixture {
 protected:
  // Runs the commands, then sets variable 10 to 1 and yields: variable 10 tells whether the
  // script went on after them.
  int Run(Bytes body) {
    body.Var(1, 10, 1).u8_(OP_TIMER_WAIT).u8_(0).u8_(0);
    dir_.WriteScript("start", body.b);
    EXPECT_EQ(Scr_LoadScript("start"), 1);
    Scr_SetVar(10, 0);
    return Scr_Run(Plat_TimeMs(), 0);
  }
  bool WentOn() { return Scr_GetVar(10) == 1; }
};
