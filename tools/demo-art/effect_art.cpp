// The demo's effect animations (effect.arc): a burst of sparks, an expanding ring and a
// small glint, each a row of frames; their timing comes from the .mat files mat-make
// writes (demo/effects/).
#include <cmath>

#include "art.h"

namespace {

constexpr float kPi = 3.14159265f;

// Six frames of 96 x 96: rays shoot out and thin while the core fades (drawn additive
// through its mask).
void Spark() {
  std::vector<ArtFrame> frames;
  for (int k = 0; k < 6; ++k) {
    Canvas c(96, 96, {255, 240, 200});
    const float t = k / 5.0f, reach = 12 + 34 * t;
    c.Glow(48, 48, 10 + 30 * t, Mix({255, 250, 230}, {255, 170, 60}, t), 0.9f - 0.6f * t);
    for (int r = 0; r < 8; ++r) {
      const float a = r * kPi / 4 + 0.2f * k;
      const float inner = 4 + 20 * t;
      c.Line(48 + inner * std::cos(a), 48 + inner * std::sin(a), 48 + reach * std::cos(a), 48 + reach * std::sin(a),
             2.6f - 1.8f * t, Mix({255, 255, 255}, {255, 200, 90}, t), 1.0f - 0.5f * t);
    }
    frames.push_back({c});
  }
  Art_AddPicture("spark", frames, true, ArtRule::Effect);
}

// Five frames of 128 x 128: a pale ring that widens (mixed through its mask).
void Ring() {
  std::vector<ArtFrame> frames;
  for (int k = 0; k < 5; ++k) {
    Canvas c(128, 128, {170, 210, 255});
    const float r = 14 + 12 * k, w = 6 - k;
    c.Shade(0, 0, 128, 128, {170, 210, 255}, 0.85f - 0.12f * k, [r, w](float x, float y) {
      const float d = std::fabs(std::hypot(x - 64, y - 64) - r);
      return d < w ? 1.0f - d / w : 0.0f;
    });
    frames.push_back({c});
  }
  Art_AddPicture("ring", frames, true, ArtRule::Effect);
}

// Four frames of 48 x 48 on black: a four-pointed glint that flares and shrinks (drawn
// additive, so black adds nothing and no mask is needed).
void Glint() {
  std::vector<ArtFrame> frames;
  const float size[4] = {8, 20, 14, 6};
  for (float s : size) {
    Canvas c(48, 48, {0, 0, 0}, 1.0f);
    c.Glow(24, 24, s, {120, 150, 255}, 0.8f);
    c.Line(24 - s, 24, 24 + s, 24, 1.5f, {230, 240, 255});
    c.Line(24, 24 - s, 24, 24 + s, 1.5f, {230, 240, 255});
    frames.push_back({c});
  }
  Art_AddPicture("glint", frames, false, ArtRule::Effect);
}

}  // namespace

void Art_DrawEffectAnimations() {
  Spark();
  Ring();
  Glint();
}
