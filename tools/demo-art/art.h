// The demo game's pictures: drawing (backgrounds.cpp, characters.cpp, system_art.cpp) and
// collection into the archives the engine looks them up in (main.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

// One frame of a picture file: the image, its placement inside the larger picture and
// its aux flag (pure green pixels of an appended frame leave what is beneath).
struct ArtFrame {
  Canvas img;
  uint32_t x = 0, y = 0, aux = 0;
  bool keyed = false;  // pure green (0, 255, 0) is meant as "transparent" and kept
};

// Which selection rule finds the file: the image rule, the scene-plane rule, or the fixed
// archive of the effect pictures (effect.arc).
enum class ArtRule { Image, Plane, Effect };

// Adds "stem.kel" (24-bit) of the frames, and with mask also "stem.msk" (8-bit) of
// their alpha.
void Art_AddPicture(const std::string& stem, const std::vector<ArtFrame>& frames, bool mask,
                    ArtRule rule = ArtRule::Image);
// Adds "stem.msk" only: an 8-bit KEL of each frame's alpha.
void Art_AddMask(const std::string& stem, const std::vector<ArtFrame>& frames, ArtRule rule = ArtRule::Image);
// Adds a raw member (such as a .anm timetable).
void Art_AddRaw(const std::string& name, std::vector<uint8_t> bytes, ArtRule rule);

// A frame that holds only the pixels of variant that differ from base, pure green
// elsewhere, cropped to the changed area (one unchanged pixel above and to the left, so
// its top-left pixel is green, and an even width).
ArtFrame Art_Patch(const Canvas& base, const Canvas& variant);

// A tiny deterministic random generator, so that every build draws the same pictures.
struct ArtRand {
  uint32_t s;
  explicit ArtRand(uint32_t seed) : s(seed) {}
  uint32_t Next() { return s = s * 1664525u + 1013904223u, s >> 8; }
  float Unit() { return (Next() & 0xFFFF) / 65535.0f; }
  float Range(float a, float b) { return a + (b - a) * Unit(); }
};

void Art_DrawBackgrounds();
void Art_DrawCharacters();
void Art_DrawSystemPictures();
void Art_DrawEffectAnimations();
void Art_DrawGlossary();
void Art_DrawBacklogPictures();
// The shortcut bar and the click-map scene's town map.
void Art_DrawShortcut();
void Art_DrawConfigScreen();
void Art_DrawNovel();
void Art_DrawD3dPictures();
