// The fairy's sparkle trail. See fairy.h.
#include "gfx/fairy.h"

#include <cstdlib>
#include <new>

#include "app/sys.h"
#include "data/img.h"
#include "gfx/blit.h"
#include "gfx/mask_ops.h"
#include "gfx/surface.h"

FairyState* g_Fairy = nullptr;

FairyState* Fairy_LoadAssets(FairyState* s) {
  if (!s) return s;
  *s = FairyState{};
  s->slot = SLOT_FAIRY;
  u32 depth = 0;
  if (!Img_LoadToSurfaceWithRect(SLOT_FAIRY, 1, "effect.arc", "fairy.kel", &s->frame, &depth)) {
    s->status = -1;
    return s;
  }
  if (!Img_LoadMaskOfSize("effect.arc", "fairy.msk", 1, s->frame.width, s->frame.height, 0, &s->maskRaw, &s->mask))
    s->status = -2;
  return s;
}

// Releases what the state holds but not the state itself, which Fairy_Destroy deletes. A partly
// loaded state can be passed too, since freeing a null mask does nothing.
void Fairy_Free(FairyState* s) {
  if (!s) return;
  if (s->status == 0) {
    s->particles.clear();
    s->count = 0;
    s->active = 0;
  }
  std::free(s->maskRaw);
  s->maskRaw = s->mask = nullptr;
  Gfx_ReleaseSurface(SLOT_FAIRY);
  s->particles.clear();
  s->particles.shrink_to_fit();
}

void Fairy_Create() {
  // Destroying first keeps a second call from leaking the old state. If the allocation fails, null
  // passes through Fairy_LoadAssets and g_Fairy stays null.
  Fairy_Destroy();
  g_Fairy = Fairy_LoadAssets(new (std::nothrow) FairyState{});
}

void Fairy_Destroy() {
  Fairy_Free(g_Fairy);
  delete g_Fairy;
  g_Fairy = nullptr;
}

double Fairy_Lagrange4(const double values[4], double t) {
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    // Each value's weight is 1 at its own node and 0 at the other three. At t = 0.5 the weights
    // are about -0.143, 0.593, 0.661 and -0.111; the negative ones let the curve swing outside the
    // control points.
    double term = values[k];
    for (int j = 0; j < 4; ++j)
      if (j != k) term *= (t - FAIRY_NODES[j]) / (FAIRY_NODES[k] - FAIRY_NODES[j]);
    sum += term;
  }
  return sum;
}

void Fairy_Clear() {
  FairyState* f = g_Fairy;
  if (!f || f->status != 0 || !f->active) return;
  f->particles.clear();
  f->count = 0;
  f->active = 0;
}

int Fairy_Start(i32 sprite, u32 totalMs, u32 interval, const i32 points[8], u32 mirror) {
  FairyState* f = g_Fairy;
  if (!f || f->status != 0) return 0;
  if (sprite < 0 || (i64)FAIRY_CELL * (sprite + 1) > (i64)f->frame.width || f->frame.height < (u32)FAIRY_CELL) return 0;
  // Cleared only after the checks, so a refused start leaves the running trail alone.
  Fairy_Clear();
  f->sprite = sprite;
  f->life = FAIRY_LIFE_MS;
  f->interval = interval ? interval : 15;
  for (int i = 0; i < 8; ++i) f->points[i] = points[i];
  f->active = 1;
  u32 count = totalMs / f->interval;
  if (count > FAIRY_MAX_SPARKLES) {
    // As many as the trail holds, spread over the whole path.
    count = FAIRY_MAX_SPARKLES;
    // Rounded up so that the new count cannot exceed the limit: 100000 ms at 15 ms would give 6666
    // sparkles, so the interval becomes 25 and the count 4000. The sum is 64-bit because totalMs
    // may be near the u32 limit.
    f->interval = (u32)(((u64)totalMs + count - 1) / count);
    count = totalMs / f->interval;
  }
  f->count = (i32)count;
  f->particles.assign(count, FairyParticle{});
  const double xs[4] = {(double)points[0], (double)points[2], (double)points[4], (double)points[6]};
  const double ys[4] = {(double)points[1], (double)points[3], (double)points[5], (double)points[7]};
  for (u32 i = 0; i < count; ++i) {
    // The birth time also places the sparkle on the path. It stays below totalMs, so t never
    // reaches 1; when totalMs is 0 the count is 0 and nothing is divided.
    const u32 d = i * f->interval;
    const double t = (double)d / (double)totalMs;
    FairyParticle& p = f->particles[i];
    p.visible = 1;
    p.x = (i32)Fairy_Lagrange4(xs, t) + Sys_Rand() % 50;
    p.y = (i32)Fairy_Lagrange4(ys, t) + Sys_Rand() % 50 - 25;
    p.life = ProgressCounter{0, f->life != 0, 0, f->life, d == 0, d, 0};
  }
  f->mirror = mirror;
  return 1;
}

int Fairy_Active() { return g_Fairy && g_Fairy->status == 0 && g_Fairy->active; }

int Fairy_GetParticleSprite(const FairyParticle& p, GfxPoint* at, u16* alpha) {
  const ProgressCounter& c = p.life;
  // Halfway through its life a sparkle born at (200, 100) is at (150, 250) with alpha 127.
  if (c.position >= c.period || !c.started) return 0;
  const double t = Prog_Fraction(&c);
  *at = {(i32)(p.x - 100.0 * t), (i32)(p.y + 300.0 * t)};
  *alpha = (u16)(i32)((1.0 - t) * 255.0);
  return 1;
}

int Fairy_DrawAndTick(u32 dt) {
  FairyState* f = g_Fairy;
  if (!f || f->status != 0) return 0;
  if (!f->active) return 1;
  const GfxRect cell{FAIRY_CELL * f->sprite, 0, FAIRY_CELL * (f->sprite + 1), FAIRY_CELL};
  const GfxSize size{FAIRY_CELL, FAIRY_CELL};
  const GfxPoint src{cell.left, 0};
  for (FairyParticle& p : f->particles) {
    GfxPoint at{};
    u16 alpha = 0;
    if (Fairy_GetParticleSprite(p, &at, &alpha)) {
      MaskSaveRecord saved{};
      // The sparkles share one mask cell, scaled in place for this one's alpha. It must be
      // restored after both draws and before the next sparkle, or the fades would compound.
      Blt_SaveAndScaleMask(cell, &saved, alpha, f->mask, f->frame.width);
      Blt_Blend(size, src, SLOT_SCREEN, SLOT_SCREEN, f->slot, at, at, 0, f->mask, BLEND_MASK_ALPHA);
      if (f->mirror) {
        const GfxPoint m{SCREEN_WIDTH - at.x, at.y};
        Blt_Blend(size, src, SLOT_SCREEN, SLOT_SCREEN, f->slot, m, m, 0, f->mask, BLEND_MASK_ALPHA);
      }
      Blt_RestoreMask(&saved);
    }
    // Outside the test above, so that sparkles still waiting for their birth count down too.
    Prog_Advance(&p.life, dt);
  }
  return 1;
}
