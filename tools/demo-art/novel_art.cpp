// The picture of the novel-mode passage: a reading room at night, lamp-lit, with shelves
// of books, drawn quiet enough that a page of text reads well over it.
#include <algorithm>
#include <cmath>

#include "art.h"

void Art_DrawNovel() {
  Canvas c(1280, 720);
  c.VGradient(0, 0, 1280, 720, {34, 26, 30}, {18, 14, 20});
  // Shelves along the back wall, each row of books a little different.
  ArtRand rnd(29);
  const Rgb spines[5] = {{92, 40, 36}, {46, 64, 88}, {74, 82, 52}, {110, 86, 48}, {64, 44, 76}};
  for (int row = 0; row < 4; ++row) {
    const float top = 60 + row * 140.0f, bottom = top + 110;
    c.Rect(60, bottom, 1220, bottom + 14, {70, 48, 34});
    for (float x = 70; x < 1210;) {
      const float w = rnd.Range(16, 34), h = rnd.Range(70, 104);
      const Rgb col = Mix(spines[rnd.Next() % 5], {20, 16, 20}, rnd.Range(0.1f, 0.4f));
      c.Rect(x, bottom - h, std::min(x + w, 1210.0f), bottom, col);
      c.Line(x + 3, bottom - h + 10, std::min(x + w, 1210.0f) - 3, bottom - h + 10, 2, {200, 170, 110}, 0.35f);
      x += w + rnd.Range(1, 4);
    }
  }
  // The lamp's warm pool of light and its shade.
  c.Glow(1040, 520, 420, {255, 190, 110}, 0.28f);
  c.Rect(0, 640, 1280, 720, {40, 28, 22});
  c.Polygon({{990, 500}, {1090, 500}, {1070, 440}, {1010, 440}}, {210, 160, 90});
  c.Rect(1036, 500, 1044, 640, {60, 44, 30});
  c.Ellipse(1040, 642, 48, 10, {60, 44, 30});
  Art_AddPicture("bg_novel", {{c}}, false);
}
