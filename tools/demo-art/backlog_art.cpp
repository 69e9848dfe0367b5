// The backlog screen's pictures: "blog" (the background with the close button, the six
// scroll buttons in both looks, the scroll track and the thumb's place), its id map
// "blogip", and "NmBase" with the name plate, the three voice markers and the thumb.
#include <string>
#include <vector>

#include "art.h"

namespace {

// Placement the screen expects: text rows 31 pixels apart from y 47 (names from x 34, text
// from x 38, 11 pixels a byte), voice markers at x 1024, the thumb's track from y 65 for
// 545 + 30 pixels.
const int kRowTop = 47, kRowPitch = 31, kRows = 20;
const int kTrackX = 1190, kTrackY = 65, kTrackW = 24, kTrackH = 575;
const int kButtonX = 1232, kButtonW = 36, kButtonH = 30;
const int kCloseX = 1120, kCloseY = 670, kCloseW = 130, kCloseH = 36;
// Button ids 1..6: line up, line down, top, page up, page down, end.
const int kButtonY[7] = {0, 135, 545, 65, 100, 580, 615};

const Rgb kInk{236, 240, 255}, kBorder{150, 170, 222}, kFill{34, 42, 80}, kLit{90, 130, 210};

Canvas Button(int w, int h, bool lit) {
  Canvas c(w, h);
  c.RoundRect(0, 0, (float)w, (float)h, 6, kBorder, 1.0f);
  c.RoundRect(2, 2, w - 2.0f, h - 2.0f, 5, lit ? kLit : kFill, 0.96f);
  return c;
}

// An arrow (up or down) and a bar at its tip for the jumps to the ends; doubled for a page.
Canvas ScrollButton(int id, bool lit) {
  Canvas c = Button(kButtonW, kButtonH, lit);
  const bool up = id == 1 || id == 3 || id == 4;
  const float cx = kButtonW / 2.0f;
  auto arrow = [&](float tipY) {
    const float baseY = up ? tipY + 8 : tipY - 8;
    c.Polygon({{cx, tipY}, {cx + 8, baseY}, {cx - 8, baseY}}, kInk);
  };
  if (id == 1 || id == 2) arrow(up ? 11 : 19);
  if (id == 4 || id == 5) arrow(up ? 7 : 23), arrow(up ? 14 : 16);
  if (id == 3 || id == 6) {
    arrow(up ? 11 : 19);
    c.Rect(cx - 8, up ? 7.0f : 21.0f, cx + 8, up ? 9.0f : 23.0f, kInk);
  }
  return c;
}

// A frame the screen keeps in its table but does not draw.
ArtFrame Unused() { return {Canvas(2, 2, kFill, 1.0f), 0, 0}; }

}  // namespace

void Art_DrawBacklogPictures() {
  // A pale sheet: the backlog's text is dark with a light outline.
  Canvas bg(1280, 720, {236, 230, 214}, 1.0f);
  bg.Text(34, 16, "BACKLOG", 3, {60, 52, 44});
  bg.Line(34, 40, 1010, 40, 1.5f, {120, 104, 84}, 0.6f);
  for (int r = 1; r < kRows; ++r)
    bg.Line(34, (float)(kRowTop + kRowPitch * r), 1010, (float)(kRowTop + kRowPitch * r), 1, {120, 104, 84}, 0.15f);
  Canvas close = Button(kCloseW, kCloseH, false);
  close.Text((kCloseW - Canvas::TextWidth("CLOSE", 2)) / 2.0f, 11, "CLOSE", 2, kInk);
  bg.Draw(close, kCloseX, kCloseY);

  std::vector<ArtFrame> frames{{bg}};
  for (int id = 1; id <= 6; ++id) frames.push_back({ScrollButton(id, false), kButtonX, (uint32_t)kButtonY[id]});
  frames.push_back(Unused());  // 8
  for (int id = 1; id <= 6; ++id) frames.push_back({ScrollButton(id, true), kButtonX, (uint32_t)kButtonY[id]});
  frames.push_back(Unused());  // 15
  Canvas track(kTrackW, kTrackH);
  track.RoundRect(0, 0, kTrackW, kTrackH, kTrackW / 2.0f, {8, 10, 24}, 0.9f);
  track.RoundRect(kTrackW / 2.0f - 1, 12, kTrackW / 2.0f + 1, kTrackH - 12.0f, 1, kBorder, 0.5f);
  frames.push_back({track, kTrackX, kTrackY});  // 16
  // 17: only its place and size count; the thumb itself comes from NmBase.
  frames.push_back({Canvas(kTrackW, 30, kFill, 0.0f), kTrackX, kTrackY});
  Art_AddPicture("blog", frames, true);

  Canvas ids(1280, 720);
  auto mark = [&](int x0, int y0, int w, int h, int id) {
    for (int y = y0; y < y0 + h && y < 720; ++y)
      for (int x = x0; x < x0 + w && x < 1280; ++x) ids.Pixel(x, y)[3] = (uint8_t)id;
  };
  for (int id = 1; id <= 6; ++id) mark(kButtonX, kButtonY[id], kButtonW, kButtonH, id);
  mark(kCloseX, kCloseY, kCloseW, kCloseH, 7);
  for (int r = 0; r < kRows; ++r) mark(30, kRowTop + kRowPitch * r, 1040, kRowPitch, 8 + r);
  Art_AddMask("blogip", {{ids}});

  // NmBase, top to bottom: the name plate (240 x 30), the voice markers (40 x 28: none,
  // voice, voice under the pointer), the thumb (24 x 30).
  Canvas parts(240, 144);
  parts.RoundRect(0, 2, 240, 28, 6, {40, 56, 110}, 0.85f);
  parts.RoundRect(0, 26, 180, 28, 1, kBorder, 0.8f);
  const Rgb markerFill[3] = {{46, 48, 60}, {60, 90, 170}, {240, 200, 90}};
  for (int m = 0; m < 3; ++m) {
    const float top = 30.0f + 28 * m;
    parts.RoundRect(2, top + 2, 38, top + 26, 6, markerFill[m], 0.95f);
    if (m == 0) continue;
    // A small speaker.
    parts.Rect(10, top + 10, 15, top + 18, kInk);
    parts.Polygon({{15, top + 10}, {22, top + 5}, {22, top + 23}, {15, top + 18}}, kInk);
    parts.Line(26, top + 9, 29, top + 14, 1.5f, kInk);
    parts.Line(29, top + 14, 26, top + 19, 1.5f, kInk);
  }
  parts.RoundRect(1, 115, 23, 143, 8, kLit, 1.0f);
  parts.RoundRect(6, 128, 18, 130, 1, kInk, 0.9f);
  Art_AddPicture("NmBase", {{parts}}, true);
}
