/*
 * Drives weather particles, the weather mask, fog and the fairy trail from script operands and
 * variables. The weather command checks its kind and passes it to Scr_SetWeather, which is also
 * public, so other code can set the weather without a command. That function decides whether the
 * present particles stay, are cleared or are placed anew, then stores the kind and level in
 * g_Weather. Bad operands are refused before the command is advanced.
 */
#include "script/commands_weather.h"

#include <cstdio>
#include <cstring>

#include "app/sys.h"
#include "app/window.h"
#include "data/arc.h"
#include "data/fil.h"
#include "gfx/fairy.h"
#include "gfx/fog.h"
#include "gfx/weather.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/msg_window.h"

namespace {

ScrResult Continue(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

// n must not be zero; for a non-negative Sys_Rand the result runs from 0 to n - 1.
int Rand(int n) { return Sys_Rand() % n; }

// Kinds 3 to 5 count as one family, so Scr_SetWeather keeps the particles when changing between
// them.
bool SparkleKind(int kind) { return kind >= 3 && kind <= 5; }
bool PetalKind(int kind) { return kind >= 14 && kind <= 16; }

// The particles a new kind starts with, layer by layer, so that the sky is not empty.
void PlaceFirstParticles(int kind, int level) {
  // Rows are layers and the low bit of level picks the column: level 0 starts with 17, 11 and 8
  // particles, level 1 with 11, 8 and 7.
  static const int kCounts[WEATHER_LAYERS][2] = {{17, 11}, {11, 8}, {8, 7}};
  for (int g = 0; g < WEATHER_LAYERS; ++g) {
    int count = kCounts[g][level & 1];
    // The caps grow with the layer. At level 0, kind 6 ends with 1, 9 and 8 particles, and kinds
    // 14 to 16 with 1, 5 and 8.
    if (kind == 6 && count > 8 * g + 1) count = 8 * g + 1;
    if (PetalKind(kind) && count > 4 * g + 1) count = 4 * g + 1;
    for (int j = 0; j < count; ++j) {
      WeatherParticle& p = g_Weather.particles[g][j];
      // The horizontal range depends on the kind, and some particles start outside 0 to 1279:
      // kinds 14 to 16 span 640 to 1919, and kind 8 spans -1920 to 1279.
      if (kind < 3 || kind == 6 || kind == 11)
        p.x = Rand(1280);
      else if (PetalKind(kind))
        p.x = Rand(1280) + 640;
      else if (kind == 3 || kind == 5)
        p.x = Rand(1380) - 100;
      else if (kind == 4)
        p.x = Rand(1380);
      else
        p.x = Rand(3200) - (kind == 8 ? 1920 : 0);
      p.alive = 1;
      if (kind == 2) {
        p.y = Rand(720) - 298;
      } else if (kind == 12 || kind == 13) {
        p.y = Rand(720) - 259;
      } else {
        // Kinds 2, 12 and 13 skip this branch and keep the phase left by the clearing in
        // Scr_SetWeather.
        p.phase = Rand(240);
        if (kind == 1 || kind == 11) {
          p.y = Rand(720) - 14;
        } else if (PetalKind(kind)) {
          p.k0 = Rand(6);
          p.k1 = p.k5 = 0;
          p.y = 620;
        } else if (kind == 6) {
          p.y = Rand(720) - 118;
        } else {
          p.y = Rand(720) - 28;
        }
      }
      p.variant = Rand(3);
    }
  }
}

// u8 kind, i8 level, u8 spawn, pad.
ScrResult CmdWeather(const ScrCommand& c) {
  const int kind = Scr_U8(c, 1);
  if (kind > WEATHER_KIND_MAX) return Scr_RefuseOperand(c, "weather kind above 16");
  int level = Scr_I8(c, 2);
  if (level < 0) level = 0;
  Scr_SetWeather(kind, level, Scr_U8(c, 3));
  return Continue(c);
}

// name NUL: the weather mask, from the archive its picture would come from.
ScrResult CmdFilLoad(const ScrCommand& c) {
  const char* name = Scr_Str(c, 1);
  char kel[64];
  // The .kel name serves only to choose the archive; Fil_Load receives the bare name.
  std::snprintf(kel, sizeof kel, "%s.kel", name);
  if (!Fil_Load(Arc_SelectImageArchive(kel), name)) Scr_ShowErrorBox(2, g_MainWindow, name);
  return Continue(c);
}

ScrResult CmdFilFree(const ScrCommand& c) {
  Fil_Free();
  return Continue(c);
}

// u8 red, green, blue, low and high strength, then five i16: strength period, horizontal
// drift amplitude and period, vertical drift amplitude and period.
ScrResult CmdFogStart(const ScrCommand& c) {
  // Without a fog object the command is simply passed over.
  if (g_Fog)
    Fog_Start(Scr_U8(c, 1), Scr_U8(c, 2), Scr_U8(c, 3), Scr_U8(c, 4), Scr_U8(c, 5), Scr_I16(c, 6), Scr_I16(c, 8),
              Scr_I16(c, 10), Scr_I16(c, 12), Scr_I16(c, 14));
  return Continue(c);
}

ScrResult CmdFogStop(const ScrCommand& c) {
  if (g_Fog) Fog_Stop();
  return Continue(c);
}

// i8 sprite, u32 total ms, u32 interval; the control points from variables 960..967 and
// the mirror flag from 968.
ScrResult CmdFairyStart(const ScrCommand& c) {
  i32 points[8];
  // The cast restores the sign, so a variable holding 65535 gives -1.
  for (int i = 0; i < 8; ++i) points[i] = (i16)Scr_GetVar(VAR_FAIRY_PARAMS + i);
  const u32 mirror = Scr_GetVar(VAR_FAIRY_PARAMS + 8) != 0;
  const i32 sprite = Scr_I8(c, 1);
  // A new trail starts only when the status is 0; otherwise the command is passed over without an
  // error. Only a failed start is refused.
  if (g_Fairy && g_Fairy->status == 0 && !Fairy_Start(sprite, Scr_U32(c, 2), Scr_U32(c, 6), points, mirror))
    return Scr_RefuseOperand(c, "fairy sprite outside the sparkle image");
  return Continue(c);
}

ScrResult CmdFairyClear(const ScrCommand& c) {
  Fairy_Clear();
  return Continue(c);
}

}  // namespace

void Scr_SetWeather(int kind, int level, int spawn) {
  WeatherState& w = g_Weather;
  if (kind == 9 || kind == 10) {
    Weather_ClearParticles();
    if (kind == 10)
      for (int i = 0; i < 4; ++i) {
        WeatherParticle& p = w.particles[0][i];
        p.alive = 1;
        // Each of the four particles takes two values from a group of three variables; the third
        // particle (i = 2) reads offsets 7 and 8.
        p.x = p.k8 = (i16)Scr_GetVar(VAR_WEATHER_PARAMS + 1 + 3 * i);
        p.y = p.k9 = (i16)Scr_GetVar(VAR_WEATHER_PARAMS + 2 + 3 * i);
      }
  } else {
    // Compares against the old enabled flag and kind, so it must come before they are overwritten
    // below. Repeating the current kind keeps its particles and changes only the level.
    const bool keep = (!w.enabled && spawn == 0) || kind == w.kind || (SparkleKind(kind) && SparkleKind(w.kind));
    if (!keep) {
      Weather_ClearParticles();
      if (spawn != 0 && kind != 0) PlaceFirstParticles(kind, level);
    }
  }
  w.enabled = kind != 0;
  w.kind = kind;
  // Level 5 is stored as level 1 with 5 per spawn; levels 0 and 1 are stored unchanged with 1.
  if (level > 1) {
    w.level = 1;
    w.perSpawn = level;
  } else {
    w.level = level;
    w.perSpawn = 1;
  }
  if (kind == 0) Msg_RequestTextRedraw();
}

void Scr_RegisterWeatherCommands() {
  Scr_RegisterCommand(OP_WEATHER, CmdWeather);
  Scr_RegisterCommand(OP_FIL_LOAD, CmdFilLoad);
  Scr_RegisterCommand(OP_FIL_FREE, CmdFilFree);
  Scr_RegisterCommand(OP_FOG_START, CmdFogStart);
  Scr_RegisterCommand(OP_FOG_STOP, CmdFogStop);
  Scr_RegisterCommand(OP_FAIRY_START, CmdFairyStart);
  Scr_RegisterCommand(OP_FAIRY_CLEAR, CmdFairyClear);
}
