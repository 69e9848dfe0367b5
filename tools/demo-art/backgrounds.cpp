// Backgrounds: a sky with hills and a street at evening (1920 wide, for scrolling), a
// room and a night scene (1280 x 720); and the inset panel's seaside strip (800 x 300,
// wider and taller than the panel, so that its content can scroll).
#include <algorithm>
#include <cmath>

#include "art.h"

namespace {

// s scales each offset and radius; at s = 1 the cloud spans x - 95 to x + 102 and y - 60 to y +
// 40. The shade goes down first, so the white puffs leave its lower rim showing.
void Cloud(Canvas& c, float x, float y, float s) {
  const Rgb shade{222, 230, 245}, white{255, 255, 255};
  c.Ellipse(x, y + 14 * s, 95 * s, 26 * s, shade, 0.95f);
  c.Ellipse(x - 50 * s, y, 45 * s, 32 * s, white, 0.97f);
  c.Ellipse(x + 5 * s, y - 18 * s, 55 * s, 42 * s, white, 0.97f);
  c.Ellipse(x + 60 * s, y + 2 * s, 42 * s, 28 * s, white, 0.97f);
  c.Rect(x - 90 * s, y + 6 * s, x + 95 * s, y + 20 * s, white, 0.97f);
}

// ground is the y of the foot. The trunk runs 4 pixels past it at any scale, so it sinks into a
// slope instead of hovering.
void Tree(Canvas& c, float x, float ground, float s) {
  c.Rect(x - 7 * s, ground - 60 * s, x + 7 * s, ground + 4, {110, 75, 45});
  c.Ellipse(x, ground - 85 * s, 42 * s, 48 * s, {52, 120, 55});
  c.Ellipse(x - 22 * s, ground - 70 * s, 28 * s, 26 * s, {45, 105, 48});
  c.Ellipse(x + 12 * s, ground - 102 * s, 22 * s, 20 * s, {75, 150, 70});
}

void SkyWithHills() {
  Canvas c(1920, 720);
  c.VGradient(0, 0, 1920, 560, {88, 148, 228}, {205, 228, 250});
  c.Glow(1480, 130, 190, {255, 250, 215}, 0.55f);
  c.Ellipse(1480, 130, 52, 52, {255, 251, 228});
  Cloud(c, 260, 140, 1.0f);
  Cloud(c, 760, 90, 0.7f);
  Cloud(c, 1150, 200, 1.2f);
  Cloud(c, 1780, 110, 0.8f);
  // y grows downwards, and the amplitudes bound each ridge: far 297 to 443, middle 414 to 526,
  // near 545 to 625. The sky can stop at 560 because the hills fill everything from 443 down.
  auto far = [](float x) { return 370 + 45 * std::sin(x / 210) + 28 * std::sin(x / 97 + 1); };
  auto mid = [](float x) { return 470 + 38 * std::sin(x / 300 + 2) + 18 * std::sin(x / 133); };
  auto nearr = [](float x) { return 585 + 28 * std::sin(x / 260 + 4) + 12 * std::sin(x / 90); };
  c.FillBelow(0, 1920, 720, far, {150, 178, 210}, {168, 196, 214});
  c.FillBelow(0, 1920, 720, mid, {118, 186, 96}, {88, 160, 76});
  for (float x : {130.0f, 420.0f, 700.0f, 1010.0f, 1330.0f, 1620.0f, 1860.0f}) Tree(c, x, mid(x) + 6, 0.8f);
  c.FillBelow(0, 1920, 720, nearr, {82, 160, 66}, {58, 128, 50});
  // A path winding down the near hill.
  std::vector<Pt> path;
  // Fourteen points from the bottom edge up to y 590: the sine swings 90 pixels either way while
  // the last term drifts right, by 0 at y 720 and by 78 at y 590.
  for (int y = 720; y >= 590; y -= 10) path.push_back({960 + 90 * std::sin(y / 40.0f) + (720 - y) * 0.6f, (float)y});
  c.Polyline(path, 26, {214, 190, 140});
  // The fixed seed gives the same sequence each run, and an added or removed draw shifts all that
  // follow. Keep to one draw among a call's arguments, because C++ leaves their order of
  // evaluation open.
  ArtRand r(7);
  const Rgb petals[] = {{255, 240, 120}, {255, 255, 255}, {250, 150, 190}, {200, 160, 250}};
  for (int i = 0; i < 90; ++i) {
    float x = r.Range(0, 1920), y = r.Range(nearr(x) + 14, 716);
    c.Ellipse(x, y, 4, 4, petals[r.Next() % 4]);
  }
  Art_AddPicture("bg01", {{c}}, false);
}

void Room() {
  Canvas c(1280, 720);
  c.VGradient(0, 0, 1280, 470, {246, 232, 206}, {236, 216, 186});
  c.Rect(0, 470, 1280, 522, {214, 186, 150});
  c.Rect(0, 468, 1280, 474, {190, 150, 110});
  // Wooden floor.
  c.Rect(0, 522, 1280, 720, {184, 134, 88});
  int row = 0;
  // Rows are 44 pixels high, and the fifth, from 698, is clipped at the canvas edge. Odd rows
  // start their joints at 160, half the 320 pitch, so the planks are staggered.
  for (int y = 522; y < 720; y += 44, ++row) {
    c.Rect(0, y, 1280, y + 3, {150, 104, 66});
    for (int x = (row % 2) * 160; x < 1280; x += 320) c.Rect(x, y, x + 3, y + 44, {160, 112, 72});
  }
  // Window with the sky behind.
  c.RoundRect(420, 90, 860, 404, 8, {250, 247, 238});
  c.VGradient(440, 110, 840, 384, {136, 188, 242}, {212, 232, 250});
  Cloud(c, 560, 190, 0.55f);
  Cloud(c, 760, 280, 0.4f);
  c.Rect(636, 110, 644, 384, {250, 247, 238});
  c.Rect(440, 243, 840, 251, {250, 247, 238});
  c.Line(356, 72, 924, 72, 8, {120, 80, 50});
  // The curtains mirror each other about x 640: each x on the left becomes 1280 - x on the right,
  // so 350 pairs with 930.
  c.Polygon({{372, 72}, {480, 72}, {462, 300}, {476, 440}, {350, 450}}, {226, 142, 156});
  c.Polygon({{800, 72}, {908, 72}, {930, 450}, {804, 440}, {818, 300}}, {226, 142, 156});
  c.Line(420, 90, 400, 440, 3, {205, 120, 135});
  c.Line(860, 90, 880, 440, 3, {205, 120, 135});
  // Bookshelf.
  c.Rect(60, 170, 300, 522, {140, 94, 58});
  c.Rect(74, 184, 286, 508, {112, 72, 44});
  const Rgb books[] = {{200, 70, 70}, {70, 110, 190}, {230, 190, 80}, {90, 160, 110}, {170, 100, 180}, {240, 240, 230}};
  ArtRand r(11);
  for (int shelf = 0; shelf < 4; ++shelf) {
    // Boards land at 262, 344, 426 and 508. Between one board's underside and the next board lie
    // 82 - 8 = 74 pixels, so the tallest book, 72, fits.
    float base = 262 + shelf * 82.0f;
    c.Rect(74, base, 286, base + 8, {140, 94, 58});
    for (float x = 80; x < 270;) {
      float bw = r.Range(12, 22), bh = r.Range(52, 72);
      c.Rect(x, base - bh, x + bw, base, books[r.Next() % 6]);
      c.Rect(x + 2, base - bh + 8, x + bw - 2, base - bh + 11, {250, 240, 200}, 0.6f);
      x += bw + 2;
    }
  }
  // Desk with a lamp, and a picture on the wall.
  c.Rect(900, 380, 1220, 400, {150, 100, 62});
  c.Rect(915, 400, 935, 560, {130, 86, 52});
  c.Rect(1185, 400, 1205, 560, {130, 86, 52});
  c.Rect(1030, 400, 1185, 470, {140, 94, 58});
  c.Rect(1100, 430, 1116, 440, {220, 190, 110});
  c.Glow(1130, 300, 150, {255, 236, 180}, 0.35f);
  c.Rect(1126, 300, 1134, 372, {90, 90, 100});
  c.Ellipse(1130, 376, 34, 8, {90, 90, 100});
  c.Polygon({{1092, 300}, {1168, 300}, {1150, 250}, {1110, 250}}, {250, 226, 160});
  c.Rect(960, 120, 1160, 270, {160, 110, 66});
  c.VGradient(972, 132, 1148, 258, {150, 200, 240}, {230, 240, 250});
  c.FillBelow(972, 1148, 258, [](float x) { return 220 + 12 * std::sin(x / 25); }, {110, 170, 90}, {80, 140, 70});
  c.Ellipse(640, 640, 340, 62, {170, 80, 92});
  c.Ellipse(640, 640, 300, 48, {196, 110, 118});
  Art_AddPicture("bg02", {{c}}, false);
}

void StreetAtEvening() {
  Canvas c(1920, 720);
  // The first gradient ends on the colour the second starts with, so no seam shows at y 420.
  c.VGradient(0, 0, 1920, 420, {72, 60, 140}, {246, 146, 96});
  c.VGradient(0, 420, 1920, 560, {246, 146, 96}, {255, 200, 132});
  c.Glow(1290, 470, 320, {255, 190, 120}, 0.6f);
  c.Ellipse(1290, 470, 62, 62, {255, 214, 150});
  ArtRand r(23);
  for (float x = 0; x < 1920;) {
    float bw = r.Range(90, 180), top = r.Range(300, 440);
    c.Rect(x, top, x + bw, 545, {116, 84, 132});
    x += bw;
  }
  // Starting at -20 lets the left edge cut the first house. Walls run to 548, and the pavement
  // painted later from 540 hides their feet.
  for (float x = -20; x < 1920;) {
    float bw = r.Range(150, 260), top = r.Range(200, 380);
    Rgb wall = r.Next() % 2 ? Rgb{62, 46, 82} : Rgb{74, 52, 90};
    c.Rect(x, top, x + bw, 548, wall);
    c.Rect(x - 6, top - 10, x + bw + 6, top, {48, 36, 64});
    // Windows must begin more than 36 pixels before the right wall: a house 150 wide gets columns
    // at 18, 60 and 102, but not 144. The last row starts above 500, so it ends before the
    // pavement.
    for (float wy = top + 24; wy < 500; wy += 46)
      for (float wx = x + 18; wx + 26 < x + bw - 10; wx += 42)
        c.Rect(wx, wy, wx + 24, wy + 28, r.Next() % 3 ? Rgb{255, 212, 122} : Rgb{90, 70, 110});
    x += bw + r.Range(10, 40);
  }
  c.Rect(0, 540, 1920, 578, {124, 106, 118});
  c.Rect(0, 576, 1920, 582, {90, 78, 92});
  c.Rect(0, 582, 1920, 720, {72, 68, 84});
  for (int x = 40; x < 1920; x += 160) c.Rect(x, 648, x + 80, 656, {232, 212, 150});
  for (int x = 240; x < 1920; x += 480) {
    c.Glow(x, 300, 140, {255, 222, 150}, 0.45f);
    c.Rect(x - 5, 300, x + 5, 580, {46, 40, 56});
    c.Line(x, 300, x + 34, 288, 6, {46, 40, 56});
    c.Ellipse(x + 40, 292, 14, 10, {255, 236, 180});
  }
  // Power lines sagging between poles.
  for (int x = 0; x < 1920; x += 640) {
    c.Rect(x + 100, 150, x + 110, 545, {40, 32, 52});
    c.Rect(x + 80, 164, x + 130, 170, {40, 32, 52});
    for (int k = 0; k < 2; ++k) {
      std::vector<Pt> wire;
      for (int t = 0; t <= 32; ++t) {
        float u = t / 32.0f;
        // 4u(1 - u) is a parabola, 0 at both poles and 1 halfway, so the first wire sags from y
        // 167 to 227 at u = 0.5.
        wire.push_back({x + 105 + 640 * u, 167 + k * 14 + 60 * 4 * u * (1 - u)});
      }
      c.Polyline(wire, 2, {40, 32, 52});
    }
  }
  Art_AddPicture("bg03", {{c}}, false);
}

void Night() {
  Canvas c(1280, 720);
  c.VGradient(0, 0, 1280, 600, {10, 14, 44}, {38, 54, 104});
  ArtRand r(5);
  for (int i = 0; i < 170; ++i) {
    float x = r.Range(0, 1280), y = r.Range(0, 520), s = r.Range(0.8f, 2.0f);
    c.Ellipse(x, y, s, s, {255, 255, 235}, r.Range(0.5f, 1.0f));
    // Ten stars get a halo, at i = 0, 17 and so on to 153.
    if (i % 17 == 0) c.Glow(x, y, 10, {220, 230, 255}, 0.5f);
  }
  c.Glow(1000, 150, 190, {190, 205, 255}, 0.35f);
  c.Ellipse(1000, 150, 62, 62, {250, 248, 226});
  c.Ellipse(980, 135, 12, 10, {230, 228, 205});
  c.Ellipse(1022, 170, 9, 8, {230, 228, 205});
  c.Ellipse(1008, 122, 6, 6, {232, 230, 208});
  c.FillBelow(0, 1280, 720, [](float x) { return 500 + 34 * std::sin(x / 230 + 1) + 14 * std::sin(x / 80); },
              {28, 38, 66}, {14, 20, 38});
  for (float x : {80.0f, 150.0f, 760.0f, 840.0f, 1150.0f, 1230.0f}) {
    float g = 560 + 20 * std::sin(x);
    c.Polygon({{x, g - 170}, {x - 46, g}, {x + 46, g}}, {12, 22, 30});
  }
  c.Polygon({{280, 428}, {410, 340}, {540, 428}}, {26, 24, 42});
  c.Rect(300, 424, 520, 570, {38, 36, 58});
  c.Glow(365, 485, 90, {255, 200, 110}, 0.35f);
  c.Rect(340, 460, 390, 510, {255, 210, 122});
  c.Rect(363, 460, 367, 510, {38, 36, 58});
  c.Rect(340, 483, 390, 487, {38, 36, 58});
  c.Rect(440, 490, 484, 570, {58, 44, 50});
  // At 0.6 this darkens the hill and the tree feet below 570 instead of hiding them; the house
  // ends exactly at 570.
  c.Rect(0, 570, 1280, 720, {14, 20, 36}, 0.6f);
  for (int i = 0; i < 14; ++i) {
    float x = r.Range(560, 1200), y = r.Range(560, 690);
    c.Glow(x, y, 12, {200, 255, 140}, 0.8f);
  }
  Art_AddPicture("bg04", {{c}}, false);
}

// A seaside at noon with a lighthouse and boats; opaque, its mask only softens the outer
// rows and columns.
void SeasideStrip() {
  Canvas c(800, 300);
  c.VGradient(0, 0, 800, 170, {110, 170, 235}, {200, 228, 250}, 1.0f);
  c.VGradient(0, 170, 800, 300, {40, 110, 170}, {20, 70, 120}, 1.0f);
  Cloud(c, 150, 60, 0.5f);
  Cloud(c, 520, 40, 0.4f);
  c.Ellipse(700, 50, 26, 26, {255, 250, 220});
  // The headland and the lighthouse on it.
  c.Polygon({{560, 172}, {640, 120}, {800, 110}, {800, 172}}, {96, 140, 80});
  // The headland's edge is near y 116 here, so the tower, reaching down to 118, is rooted in it
  // without a gap.
  c.Rect(690, 40, 712, 118, {245, 245, 240});
  c.Rect(690, 60, 712, 72, {210, 60, 50});
  c.Rect(690, 88, 712, 100, {210, 60, 50});
  c.Rect(686, 30, 716, 42, {60, 60, 70});
  c.Glow(701, 36, 30, {255, 240, 160}, 0.7f);
  // Boats and the glitter on the water.
  for (float x : {120.0f, 330.0f, 470.0f}) {
    c.Polygon({{x - 28, 200}, {x + 28, 200}, {x + 18, 212}, {x - 18, 212}}, {150, 80, 50});
    c.Polygon({{x, 160}, {x, 198}, {x + 22, 198}}, {250, 250, 245});
  }
  ArtRand r(11);
  for (int i = 0; i < 70; ++i) {
    const float x = r.Range(0, 790), y = r.Range(215, 296);
    c.Rect(x, y, x + r.Range(6, 18), y + 2, {200, 230, 250}, 0.8f);
  }
  c.Text(24, 250, "SEASIDE", 4, {255, 255, 255}, 0.9f);
  // The fade has to follow all drawing, since blending over a pixel raises its alpha again.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 800; ++x) {
      // Distance to the nearest edge sets the alpha: 255 * 1 / 7 = 36 on the outermost line, 218
      // at distance 5, untouched from 6 on.
      const int edge = std::min(std::min(x, 799 - x), std::min(y, 299 - y));
      if (edge < 6) c.SetAlpha(x, y, (uint8_t)(255 * (edge + 1) / 7));
    }
  Art_AddPicture("inset01", {{c}}, true);
}

}  // namespace

// Each scene has its own canvas and generator, so changing one leaves the others' pixels as they
// were.
void Art_DrawBackgrounds() {
  SkyWithHills();
  Room();
  StreetAtEvening();
  Night();
  SeasideStrip();
}
