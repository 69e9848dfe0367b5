// The shortcut bar (its frames with their blend masks and the id map) and the town map the
// click-map scene offers (the picture and its region mask).
#include <string>

#include "art.h"

namespace {

// ---- the shortcut bar ------------------------------------------------------------------
// A band across the top of the screen: config pages 1..3, save and load on the lower row,
// close and title above save and load (the keys' grid says so), quit as a corner area
// drawn into the band.
const int kBandH = 124, kButtonW = 140, kButtonH = 40;
const char* const kLabels[7] = {"CONFIG 1", "CONFIG 2", "CONFIG 3", "SAVE", "LOAD", "CLOSE", "TITLE"};
int ButtonX(int id) { return id <= 5 ? 40 + 150 * (id - 1) : 40 + 150 * (id - 3); }
int ButtonY(int id) { return id <= 5 ? 72 : 16; }

Canvas Button(int id, int look) {  // look 0 normal, 1 focused, 2 disabled
  const Rgb fill = look == 1 ? Rgb{220, 150, 70} : look == 2 ? Rgb{52, 50, 48} : Rgb{70, 52, 40};
  const Rgb text = look == 2 ? Rgb{120, 116, 110} : Rgb{255, 244, 226};
  Canvas c(kButtonW, kButtonH);
  c.RoundRect(0, 0, kButtonW, kButtonH, 8, {236, 206, 160}, 1.0f);
  c.RoundRect(2, 2, kButtonW - 2, kButtonH - 2, 6, fill, 0.96f);
  const std::string label = kLabels[id - 1];
  c.Text((kButtonW - Canvas::TextWidth(label, 2)) / 2.0f, 13, label, 2, text);
  return c;
}

void ShortcutBar() {
  Canvas bg(1280, 720);
  bg.VGradient(0, 0, 1279, kBandH, {40, 26, 18}, {24, 16, 12}, 0.86f);
  bg.Line(0, kBandH, 1280, kBandH, 2, {236, 206, 160}, 0.8f);
  bg.Text(820, 52, "F12 MENU", 3, {236, 206, 160}, 0.9f);
  // Quit: no frame of its own, only its place in the band and in the id map.
  bg.RoundRect(1196, 16, 1260, 56, 8, {150, 48, 40}, 0.95f);
  bg.Text(1196 + (64 - Canvas::TextWidth("QUIT", 2)) / 2.0f, 29, "QUIT", 2, {255, 236, 226});
  std::vector<ArtFrame> frames{{bg}};
  for (int id = 1; id <= 7; ++id)
    for (int look = 0; look < 2; ++look)
      frames.push_back({Button(id, look), (uint32_t)ButtonX(id), (uint32_t)ButtonY(id)});
  // Records 15..17 are not drawn.
  for (int r = 15; r <= 17; ++r) frames.push_back({Canvas(2, 2)});
  for (int id : {4, 5, 6}) frames.push_back({Button(id, 2), (uint32_t)ButtonX(id), (uint32_t)ButtonY(id)});
  Art_AddPicture("shortcut", frames, true);

  Canvas ids(1280, 720);
  auto mark = [&](int x0, int y0, int w, int h, int id) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) ids.Pixel(x, y)[3] = (uint8_t)id;
  };
  for (int id = 1; id <= 7; ++id) mark(ButtonX(id), ButtonY(id), kButtonW, kButtonH, id);
  mark(1196, 16, 64, 40, 8);
  Art_AddMask("shortip", {{ids}});
}

// ---- the town map ----------------------------------------------------------------------
// Three places: the park (region 1), the beach (region 2) and the station (region 3).
void TownMap() {
  Canvas map(1280, 720, {122, 168, 96}, 1.0f);
  // The sea on the right, a beach along it.
  map.Polygon({{900, 0}, {960, 0}, {880, 720}, {820, 720}}, {232, 214, 160});
  map.Polygon({{960, 0}, {1280, 0}, {1280, 720}, {880, 720}}, {60, 120, 196});
  // Roads.
  map.Line(0, 420, 860, 420, 26, {210, 200, 184});
  map.Line(420, 0, 420, 720, 22, {210, 200, 184});
  // The park: a wood with a pond.
  map.Ellipse(220, 200, 170, 120, {70, 140, 70});
  map.Ellipse(250, 210, 60, 36, {90, 150, 210});
  for (int i = 0; i < 9; ++i)
    map.Ellipse(120 + 30.0f * (i % 5) + 10 * (i / 5), 140 + 90.0f * (i / 5), 18, 18, {40, 110, 50});
  map.Text(160, 300, "PARK", 4, {255, 255, 255});
  // The station: a long building by the road with its platforms.
  map.Rect(520, 470, 800, 560, {170, 110, 90});
  map.Rect(520, 580, 800, 600, {90, 90, 96});
  map.Text(560, 500, "STATION", 4, {255, 250, 240});
  map.Text(1040, 340, "BEACH", 4, {255, 255, 255});
  map.Text(40, 660, "WHERE TO GO", 3, {40, 50, 40});
  Art_AddPicture("map01", {{map}}, false);

  // The region ids under the places (the mask leaves the roads and fields at 0).
  Canvas ids(1280, 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const float px = (x + 0.5f - 220) / 170, py = (y + 0.5f - 200) / 120;
      uint8_t id = 0;
      if (px * px + py * py <= 1.0f) id = 1;
      if (x >= 960 - (y * 80) / 720) id = 2;
      if (x >= 520 && x < 800 && y >= 470 && y < 600) id = 3;
      ids.Pixel(x, y)[3] = id;
    }
  Art_AddMask("mapids", {{ids}});
}

}  // namespace

void Art_DrawShortcut() {
  ShortcutBar();
  TownMap();
}
