// The pictures the engine itself names: the message-window style 0 with its buttons and
// button map, the choice windows, the click-wait icon, the weather sheets, the built-in
// rule mask, the novel backdrop, the dialog filter, the yes/no dialogs, the "new" badge, the noise and chat
// frame pictures, the fog mask and the name-entry bars.
#include <algorithm>
#include <cmath>
#include <functional>

#include "art.h"

namespace {

const float kPi = 3.14159265f;

// A picture painted pixel by pixel: fn sets the colour and the opacity (0..1).
Canvas Paint(int w, int h, const std::function<void(int, int, Rgb&, float&)>& fn) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb col{0, 0, 0};
      float a = 0;
      fn(x, y, col, a);
      uint8_t* p = c.Pixel(x, y);
      p[0] = col.r, p[1] = col.g, p[2] = col.b;
      p[3] = (uint8_t)std::lround(std::clamp(a, 0.0f, 1.0f) * 255);
    }
  return c;
}

// Signed distance from pixel centre (x, y) to a rounded rectangle (negative inside).
float RoundRectDistance(int x, int y, float x0, float y0, float x1, float y1, float r) {
  float px = x + 0.5f, py = y + 0.5f, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  float qx = std::fabs(px - cx) - ((x1 - x0) / 2 - r), qy = std::fabs(py - cy) - ((y1 - y0) / 2 - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A panel with a border: fill inside, border of width bw, smooth outer edge.
Canvas Panel(int w, int h, float r, Rgb fill, float fillA, Rgb border, float borderA, float bw) {
  return Paint(w, h, [&](int x, int y, Rgb& c, float& a) {
    float d = RoundRectDistance(x, y, 1, 1, w - 1.0f, h - 1.0f, r);
    if (d > 0.5f) return;
    float edge = std::clamp(0.5f - d, 0.0f, 1.0f);
    if (d > -bw) {
      c = border, a = borderA * edge;
    } else {
      float t = std::clamp(-bw - d, 0.0f, 1.0f);
      c = Mix(border, fill, t), a = borderA + (fillA - borderA) * t;
    }
  });
}

// ---- message window style 0 ---------------------------------------------------------
const int kButtonW = 84, kButtonH = 24;
int ButtonX(int k) { return 862 + (k % 2) * 92; }
int ButtonY(int k) { return 14 + (k / 2) * 29; }

Canvas Button(const char* label, int state) {
  struct Look {
    Rgb fill, border, text;
    float a;
  };
  const Look looks[4] = {{{54, 58, 70}, {90, 94, 106}, {120, 124, 136}, 0.75f},
                         {{28, 42, 92}, {132, 156, 214}, {236, 240, 255}, 0.9f},
                         {{122, 170, 240}, {240, 248, 255}, {20, 32, 70}, 0.95f},
                         {{236, 150, 60}, {255, 226, 170}, {255, 255, 255}, 0.95f}};
  const Look& l = looks[state];
  Canvas b = Panel(kButtonW, kButtonH, 7, l.fill, l.a, l.border, 1.0f, 1.5f);
  int tw = Canvas::TextWidth(label, 2);
  b.Text((kButtonW - tw) / 2.0f, 5, label, 2, l.text);
  return b;
}

void WindowStyle() {
  const char* labels[10] = {"QLOAD", "QSAVE", "LOAD", "SAVE", "LOG", "SKIP", "VOICE", "AUTO", "CONFIG", "HIDE"};
  Canvas win = Panel(1048, 166, 18, {22, 30, 64}, 0.78f, {176, 196, 240}, 0.95f, 3);
  win.RoundRect(20, 8, 270, 36, 8, {52, 70, 128}, 0.9f);
  win.Line(24, 42, 820, 42, 2, {120, 144, 210}, 0.7f);
  win.Line(846, 16, 846, 150, 2, {120, 144, 210}, 0.5f);
  std::vector<ArtFrame> frames{{win}};
  // Table frames 1..30: states 0, 1, 2 of buttons 0..9; 31..33: the lit state of
  // buttons 1 (quick save), 5 (skip) and 7 (auto).
  for (int state = 0; state < 3; ++state)
    for (int k = 0; k < 10; ++k)
      frames.push_back({Button(labels[k], state), (uint32_t)ButtonX(k), (uint32_t)ButtonY(k)});
  for (int k : {1, 5, 7}) frames.push_back({Button(labels[k], 3), (uint32_t)ButtonX(k), (uint32_t)ButtonY(k)});
  Art_AddPicture("WinBase0", frames, true);

  Canvas map(1048, 166);
  for (int k = 0; k < 10; ++k)
    for (int y = ButtonY(k); y < ButtonY(k) + kButtonH; ++y)
      for (int x = ButtonX(k); x < ButtonX(k) + kButtonW; ++x) map.SetAlpha(x, y, (uint8_t)(k + 1));
  Art_AddMask("Winip0", {{map}});

  struct SelLook {
    Rgb fill, border;
    float a;
  } sel[3] = {{{30, 44, 92}, {150, 170, 222}, 0.82f},
              {{72, 116, 196}, {255, 255, 255}, 0.92f},
              {{206, 150, 56}, {255, 232, 164}, 0.94f}};
  for (int i = 0; i < 3; ++i) {
    Canvas s = Panel(852, 61, 16, sel[i].fill, sel[i].a, sel[i].border, 1.0f, 2.5f);
    s.Line(60, 52, 792, 52, 1.5f, sel[i].border, 0.5f);
    s.Ellipse(30, 30.5f, 6, 6, sel[i].border, 0.9f, kPi / 4);
    s.Ellipse(822, 30.5f, 6, 6, sel[i].border, 0.9f, kPi / 4);
    Art_AddPicture("SelWnd0" + std::to_string(i), {{s}}, true);
  }
}

void ClickWait() {
  Canvas c(320, 36);
  for (int i = 0; i < 10; ++i) {
    float cx = 32 * i + 16, dy = 4 * std::sin(2 * kPi * i / 10);
    c.Glow(cx, 20 + dy, 15, {150, 200, 255}, 0.7f);
    c.Polygon({{cx - 9, 11 + dy}, {cx + 9, 11 + dy}, {cx, 25 + dy}}, {255, 255, 255});
    c.Line(cx - 8, 30, cx + 8, 30, 2, {200, 220, 255}, 0.4f + 0.05f * (i % 3));
  }
  Art_AddPicture("clkwait", {{c}}, true);
}

// ---- weather sheets -----------------------------------------------------------------
void Flake(Canvas& c, float cx, float cy, float r, float a) {
  c.Glow(cx, cy, r * 1.6f, {255, 255, 255}, a * 0.6f);
  c.Ellipse(cx, cy, r, r, {255, 255, 255}, a);
}

void Crystal(Canvas& c, float cx, float cy, float r) {
  c.Glow(cx, cy, r, {230, 240, 255}, 0.5f);
  for (int k = 0; k < 6; ++k) {
    float a = kPi / 3 * k, ex = cx + r * 0.8f * std::cos(a), ey = cy + r * 0.8f * std::sin(a);
    c.Line(cx, cy, ex, ey, 2.5f, {255, 255, 255});
    float mx = cx + r * 0.45f * std::cos(a), my = cy + r * 0.45f * std::sin(a);
    c.Line(mx, my, mx + r * 0.2f * std::cos(a + 0.9f), my + r * 0.2f * std::sin(a + 0.9f), 2, {255, 255, 255});
    c.Line(mx, my, mx + r * 0.2f * std::cos(a - 0.9f), my + r * 0.2f * std::sin(a - 0.9f), 2, {255, 255, 255});
  }
}

void Snow() {
  Canvas c(200, 128, {255, 255, 255});
  const float radius[3] = {5.5f, 4.0f, 2.8f};
  for (int l = 0; l < 3; ++l) {
    Flake(c, 14 * l + 7, 7, radius[l], 1.0f);
    Flake(c, 56 + 14 * l + 7, 7, radius[l] * 0.85f, 0.8f);
  }
  Flake(c, 56 + 7, 14 + 7, 5, 0.9f);
  Flake(c, 28, 42 + 28, 16, 0.85f);
  Flake(c, 57 + 28, 42 + 28, 11, 0.85f);
  Crystal(c, 114 + 30, 42 + 29, 27);
  for (int img = 0; img < 4; ++img)
    for (int l = 0; l < 3; ++l) {
      float cx = 14 * (l + 3 * img) + 7, cy = 101 + 7, r = 5.5f - l;
      c.Ellipse(cx, cy, r, r, {200, 230, 255}, 0.35f);
      c.Ellipse(cx - r * 0.35f, cy - r * 0.35f, r * 0.3f, r * 0.3f, {255, 255, 255}, 0.9f);
    }
  Art_AddPicture("snow", {{c}}, true);
}

void Rain(const char* stem, float weight) {
  Canvas c(80, 150, {214, 228, 255});
  for (int i = 0; i < 5; ++i) {
    float len = 60 + 18 * i;
    c.Line(16 * i + 9, 4, 16 * i + 7, 4 + len, weight + 0.3f * i, {214, 228, 255}, 0.55f + 0.08f * i);
  }
  Art_AddPicture(stem, {{c}}, true);
}

void Rain3() {
  Canvas c(450, 518, {220, 232, 255});
  ArtRand r(31);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) {
      float x0 = col * 150.0f, y0 = row * 259.0f, slant = row == 0 ? 0.25f : -0.25f;
      for (int i = 0; i < 9 - 2 * col; ++i) {
        float x = x0 + r.Range(30, 120), y = y0 + r.Range(6, 100), len = r.Range(80, 150);
        c.Line(x, y, x + slant * len, y + len, 2.2f - 0.5f * col, {220, 232, 255}, 0.5f);
      }
    }
  Art_AddPicture("rain3", {{c}}, true);
}

void Sun() {
  Canvas c(408, 484, {255, 244, 214});
  c.Glow(300, 110, 110, {255, 244, 214}, 0.95f);
  c.Ellipse(300, 110, 70, 70, {255, 244, 214}, 0.25f);
  const float at[5] = {0.3f, 0.48f, 0.62f, 0.8f, 0.95f}, size[5] = {26, 14, 40, 18, 30};
  for (int i = 0; i < 5; ++i) {
    float x = 300 - 270 * at[i], y = 110 + 350 * at[i];
    std::vector<Pt> hex;
    for (int k = 0; k < 6; ++k) hex.push_back({x + size[i] * std::cos(kPi / 3 * k), y + size[i] * std::sin(kPi / 3 * k)});
    c.Polygon(hex, {255, 244, 214}, 0.22f + 0.06f * i);
  }
  c.Line(300, 20, 300, 200, 3, {255, 244, 214}, 0.6f);
  c.Line(210, 110, 390, 110, 3, {255, 244, 214}, 0.6f);
  Art_AddPicture("sun", {{c}}, true);
}

void Light() {
  Canvas c(128, 128, {0, 0, 0}, 1.0f);
  c.Glow(64, 64, 63, {255, 240, 190}, 1.0f);
  c.Ellipse(64, 64, 10, 10, {255, 252, 236});
  Art_AddPicture("light", {{c}}, false);
}

void Sakura() {
  const int frames[6] = {15, 10, 10, 10, 8, 6};
  const int cellX[3][6] = {{0, 91, 177, 212, 245, 327}, {0, 46, 89, 107, 124, 165}, {0, 23, 45, 54, 63, 84}};
  const int cellW[3][6] = {{91, 86, 35, 33, 82, 81}, {46, 43, 18, 17, 41, 41}, {23, 22, 9, 9, 21, 21}};
  const int cellH[3][6] = {{72, 84, 68, 64, 76, 80}, {36, 42, 34, 32, 38, 40}, {18, 21, 17, 16, 19, 20}};
  const int sheetW[3] = {408, 206, 106}, sheetH[3] = {1080, 540, 270};
  const char* stems[3] = {"sakura_l", "sakura_m", "sakura_s"};
  for (int l = 0; l < 3; ++l) {
    Canvas c(sheetW[l], sheetH[l], {255, 190, 206});
    for (int type = 0; type < 6; ++type)
      for (int f = 0; f < frames[type]; ++f) {
        float w = cellW[l][type], h = cellH[l][type];
        float cx = cellX[l][type] + w / 2, cy = f * h + h / 2;
        float turn = 2 * kPi * f / frames[type] + type;
        float squash = 0.35f + 0.65f * std::fabs(std::cos(kPi * f / frames[type]));
        float rx = std::max(w * 0.42f, 1.5f), ry = std::max(std::min(w, h) * 0.26f * squash, 1.0f);
        c.Ellipse(cx, cy, rx, ry, {255, 190, 206}, 0.95f, turn);
        c.Ellipse(cx, cy, rx * 0.55f, ry * 0.5f, {255, 228, 236}, 0.9f, turn);
      }
    Art_AddPicture(stems[l], {{c}}, true);
  }
}

// ---- full-screen pictures and small system pictures ---------------------------------
void SaveEffectRule() {
  // Diamonds that open along the diagonal from the top left: the block's place sets
  // when it starts, the distance from its centre how far it has opened.
  Canvas c = Paint(1280, 720, [](int x, int y, Rgb&, float& a) {
    int bx = x / 40, by = y / 40, dx = std::abs(x % 40 * 2 - 39), dy = std::abs(y % 40 * 2 - 39);
    a = ((bx + by) * 4.0f + (dx + dy) * 0.9f) / 255.0f;
  });
  Art_AddMask("SaveEf", {{c}});
}

void TransitionRule() {
  // The demo's rule mask for the masked transitions: a circle opening from the centre
  // with a turning edge, so that a cut through it and a fade along it both show.
  Canvas c = Paint(1280, 720, [](int x, int y, Rgb&, float& a) {
    const float dx = (x - 640) / 640.0f, dy = (y - 360) / 640.0f;
    const float turn = (std::atan2(dy, dx) + kPi) / (2 * kPi);
    a = std::min(1.0f, std::sqrt(dx * dx + dy * dy) * 0.85f + turn * 0.15f);
  });
  Art_AddMask("rule01", {{c}});
}

void NovelBackdrop() {
  Canvas c(1280, 720, {8, 12, 28}, 0.3f);
  c.RoundRect(60, 40, 1220, 680, 24, {12, 18, 40}, 0.6f);
  c.Line(90, 70, 1190, 70, 2, {150, 170, 220}, 0.5f);
  c.Line(90, 650, 1190, 650, 2, {150, 170, 220}, 0.5f);
  Art_AddPicture("novel", {{c}}, true);
}

void DialogFilter() {
  Canvas c = Paint(1280, 720, [](int, int y, Rgb& col, float& a) {
    col = {10, 14, 34};
    a = y % 4 == 0 ? 0.62f : 0.5f;
  });
  Art_AddPicture("tdfilt", {{c}}, true);
}

// The yes/no dialog of each question kind: a box with the question, "yes" and "no" in
// their plain and lit looks; the id map marks yes 1 and no 2.
const int kAnswerW = 130, kAnswerH = 60, kYesX = 140, kNoX = 360, kAnswerY = 250;

Canvas AnswerButton(const char* label, bool lit) {
  Canvas b = Panel(kAnswerW, kAnswerH, 12, lit ? Rgb{236, 150, 60} : Rgb{40, 56, 112}, 0.96f,
                   lit ? Rgb{255, 226, 170} : Rgb{150, 170, 222}, 1.0f, 2.5f);
  b.Text((kAnswerW - Canvas::TextWidth(label, 3)) / 2.0f, 19, label, 3, {255, 255, 255});
  return b;
}

void YesNoDialogs() {
  const char* questions[7][2] = {{"OVERWRITE", "THIS SAVE?"}, {"RETURN TO", "THE TITLE?"}, {"QUIT", "THE GAME?"},
                                 {"RETURN TO", "THE TITLE?"}, {"LOAD", "THIS SAVE?"},     {"LOAD THE", "QUICK SAVE?"},
                                 {"RESTORE THE", "DEFAULTS?"}};
  for (int kind = 1; kind <= 7; ++kind) {
    Canvas box = Panel(630, 366, 24, {22, 30, 64}, 0.92f, {176, 196, 240}, 1.0f, 3);
    for (int line = 0; line < 2; ++line) {
      const char* q = questions[kind - 1][line];
      box.Text((630 - Canvas::TextWidth(q, 4)) / 2.0f, 70.0f + line * 48, q, 4, {236, 240, 255});
    }
    box.Line(60, 210, 570, 210, 2, {120, 144, 210}, 0.6f);
    std::vector<ArtFrame> frames{{box}};
    frames.push_back({AnswerButton("YES", false), kYesX, kAnswerY});
    frames.push_back({AnswerButton("NO", false), kNoX, kAnswerY});
    frames.push_back({AnswerButton("YES", true), kYesX, kAnswerY});
    frames.push_back({AnswerButton("NO", true), kNoX, kAnswerY});
    Art_AddPicture("yesno" + std::to_string(kind), frames, true);
  }
  Canvas map(630, 366);
  for (int y = kAnswerY; y < kAnswerY + kAnswerH; ++y)
    for (int x = 0; x < kAnswerW; ++x) {
      map.SetAlpha(kYesX + x, y, 1);
      map.SetAlpha(kNoX + x, y, 2);
    }
  Art_AddMask("yesnoip", {{map}});
}

// The save screen blends the badge 28 x 10 over the newest save's date line.
void NewBadge() {
  Canvas c(28, 10);
  c.RoundRect(0, 0, 28, 10, 3, {220, 50, 62});
  c.Text(5, 1.5f, "NEW", 1, {255, 255, 255});
  Art_AddPicture("new", {{c}}, true);
}

// ---- the save/load screen -------------------------------------------------------------
// Placement the screen expects: twelve 174 x 128 slot frames 204 apart across and 138 down
// (the third row a pixel higher) from the slot sheet's corner, each with its thumbnail 5
// pixels in and its date line 105 down; ten 15-pixel tab strips 35 apart; eight buttons.
const int kSheetX = 320, kSheetY = 224, kTabX = 150, kTabY = 224, kTabW = 130;
const int kButtonY = 650, kFnW = 120, kFnH = 32;
int FnButtonX(int b) { return 96 + 140 * b; }
const char* const kFnLabels[8] = {"CONFIG 1", "CONFIG 2", "CONFIG 3", "SAVE", "LOAD", "MENU", "CLOSE", "TITLE"};

Canvas FnButton(int b, int look) {  // look 0 normal, 1 selected, 2 disabled
  const Rgb fill = look == 1 ? Rgb{90, 130, 210} : look == 2 ? Rgb{46, 48, 60} : Rgb{34, 42, 80};
  const Rgb text = look == 2 ? Rgb{110, 112, 124} : Rgb{236, 240, 255};
  Canvas c = Panel(kFnW, kFnH, 8, fill, 0.95f, {170, 188, 236}, 1.0f, 2);
  c.Text((kFnW - Canvas::TextWidth(kFnLabels[b], 2)) / 2.0f, 9, kFnLabels[b], 2, text);
  return c;
}

Canvas SlotSheet(bool selected) {
  Canvas c(786, 404);
  for (int i = 0; i < 12; ++i) {
    const int x = 204 * (i % 4), y = 138 * (i / 4) - (i / 4 == 2 ? 1 : 0);
    Canvas cell = Panel(174, 128, 8, selected ? Rgb{70, 100, 180} : Rgb{24, 30, 58}, 0.92f,
                        selected ? Rgb{255, 236, 160} : Rgb{150, 170, 222}, 1.0f, selected ? 3 : 2);
    cell.Rect(5, 5, 173 - 4, 98, {8, 10, 20}, 1.0f);  // the thumbnail's place
    c.Draw(cell, x, y);
  }
  return c;
}

Canvas TabSheet(bool selected) {
  Canvas c(kTabW, 35 * 9 + 15);
  for (int t = 0; t < 10; ++t) {
    Canvas tab = Panel(kTabW, 15, 4, selected ? Rgb{90, 130, 210} : Rgb{34, 42, 80}, 0.95f, {170, 188, 236}, 1.0f, 1);
    const std::string label = t < 9 ? "PAGE " + std::to_string(t + 1) : "QUICK";
    tab.Text((kTabW - Canvas::TextWidth(label, 1)) / 2.0f, 4, label, 1, {236, 240, 255});
    c.Draw(tab, 0, 35 * t);
  }
  return c;
}

void SaveLoadScreen(int mode) {
  const char* stem = mode ? "load" : "save";
  Canvas bg(1280, 720, {10, 14, 34}, 0.82f);
  bg.Text(96, 80, mode ? "LOAD" : "SAVE", 6, {236, 240, 255});
  bg.Line(96, 140, 1184, 140, 2, {150, 170, 222}, 0.7f);
  std::vector<ArtFrame> frames{{bg}};
  // Records 1..14: each button but this mode's own switch, normal and selected.
  const int own = mode ? 4 : 3, other = mode ? 3 : 4;
  for (int b = 0; b < 8; ++b) {
    if (b == own) continue;
    for (int look = 0; look < 2; ++look) frames.push_back({FnButton(b, look), (uint32_t)FnButtonX(b), kButtonY});
  }
  frames.push_back({FnButton(other, 2), (uint32_t)FnButtonX(other), kButtonY});  // 15
  frames.push_back({FnButton(6, 2), (uint32_t)FnButtonX(6), kButtonY});          // 16
  frames.push_back({SlotSheet(false), kSheetX, kSheetY});
  frames.push_back({SlotSheet(true), kSheetX, kSheetY});
  frames.push_back({TabSheet(false), kTabX, kTabY});
  frames.push_back({TabSheet(true), kTabX, kTabY});
  Art_AddPicture(stem, frames, true);

  // The id map: each pixel holds the button id under it.
  Canvas ids(1280, 720);
  auto mark = [&](int x0, int y0, int w, int h, int id) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) ids.Pixel(x, y)[3] = (uint8_t)id;
  };
  for (int i = 0; i < 12; ++i)
    mark(kSheetX + 204 * (i % 4), kSheetY + 138 * (i / 4) - (i / 4 == 2 ? 1 : 0), 174, 128, i + 1);
  for (int t = 0; t < 10; ++t) mark(kTabX, kTabY + 35 * t, kTabW, 15, 20 + t);
  for (int b = 0; b < 8; ++b)
    if (b != own) mark(FnButtonX(b), kButtonY, kFnW, kFnH, 30 + b);
  Art_AddMask(std::string(stem) + "ip", {{ids}});
}

void Noise() {
  // Television snow: every row is the row above turned by a random amount, so the
  // picture looks random everywhere while the coder still finds long repeats.
  ArtRand r(99);
  std::vector<uint8_t> row(1280);
  for (auto& v : row) v = (uint8_t)(r.Next() & 0xFF);
  Canvas c(1280, 720, {0, 0, 0}, 1.0f);
  for (int y = 0; y < 720; ++y) {
    std::rotate(row.begin(), row.begin() + 1 + r.Next() % 1279, row.end());
    for (int x = 0; x < 1280; ++x) {
      uint8_t* p = c.Pixel(x, y);
      p[0] = p[1] = p[2] = row[x];
    }
  }
  Art_AddPicture("chatns", {{c}}, false);
}

void ChatFrame() {
  Canvas c = Paint(272, 288, [](int x, int y, Rgb& col, float& a) {
    float outer = RoundRectDistance(x, y, 0, 0, 272, 288, 16);
    float inner = RoundRectDistance(x, y, 28, 40, 244, 260, 8);
    if (outer > 0.5f || inner < -0.5f) return;
    col = y < 36 ? Rgb{40, 52, 96} : Rgb{28, 34, 58};
    a = std::min(std::clamp(0.5f - outer, 0.0f, 1.0f), std::clamp(0.5f + inner, 0.0f, 1.0f)) * 0.92f;
  });
  c.Ellipse(22, 20, 6, 6, {240, 70, 70});
  c.Text(36, 13, "LIVE", 2, {236, 240, 255});
  c.RoundRect(26, 38, 246, 40, 1, {150, 170, 222}, 0.8f);
  Art_AddPicture("chatwnd", {{c}}, true);
}

void FogMask() {
  // Soft banks of fog that repeat seamlessly every 800 columns and 600 rows (the fog lays
  // the mask side by side over the page); values in steps of 8 keep runs of equal bytes.
  Canvas c = Paint(800, 600, [](int x, int y, Rgb&, float& a) {
    const float u = 2 * kPi * x / 800.0f, w = 2 * kPi * y / 600.0f;
    float v = 0.5f + 0.22f * std::sin(2 * u + w) + 0.18f * std::sin(3 * u - 2 * w + 1.3f) + 0.1f * std::sin(4 * w + 0.7f);
    a = std::floor(std::clamp(v, 0.0f, 1.0f) * 31) / 31;
  });
  Art_AddMask("fog", {{c}});
}

// The screen frame "sepfrm": a dark sepia vignette, opaque at the edges of the screen and
// open in the middle, in steps of 8 so that the mask packs well.
void SepiaFrame() {
  Canvas c = Paint(1280, 720, [](int x, int y, Rgb& col, float& a) {
    const float dx = (x - 639.5f) / 640.0f, dy = (y - 359.5f) / 360.0f;
    const float r = std::sqrt(dx * dx * 0.8f + dy * dy * 0.9f);
    a = std::floor(std::clamp((r - 0.62f) / 0.38f, 0.0f, 1.0f) * 31) / 31;
    col = Rgb{58, 40, 22};
  });
  Art_AddPicture("sepfrm", {{c}}, true);
}

// The fairy's sparkles: eight 8 x 8 cells side by side, a four-pointed star in each, from
// white to gold.
void FairySparkles() {
  Canvas c(64, 8, {255, 250, 220});
  for (int k = 0; k < 8; ++k) {
    const float cx = 8 * k + 4, cy = 4, t = k / 7.0f;
    const Rgb col = Mix({255, 255, 255}, {255, 210, 90}, t);
    c.Glow(cx, cy, 4, col, 0.7f);
    c.Line(cx - 3.5f, cy, cx + 3.5f, cy, 1.2f, col, 0.9f);
    c.Line(cx, cy - 3.5f, cx, cy + 3.5f, 1.2f, col, 0.9f);
    c.Ellipse(cx, cy, 1.2f, 1.2f, {255, 255, 255});
  }
  Art_AddPicture("fairy", {{c}}, true, ArtRule::Effect);
}

void NameEntryBars() {
  std::vector<ArtFrame> frames{{Panel(174, 48, 10, {26, 32, 60}, 0.85f, {150, 170, 222}, 1.0f, 2)}};
  struct Ind {
    const char* label;
    uint32_t x;
    bool lit;
  } ind[11] = {{"ON", 4, true},    {"OFF", 4, false},   {"HIRA", 46, true},  {"KATA", 46, true},
               {"HKATA", 46, true}, {"ABC", 46, true},  {"A", 46, false},    {"CAPS", 88, false},
               {"CAPS", 88, true},  {"KANA", 130, false}, {"KANA", 130, true}};
  for (const Ind& i : ind) {
    Canvas c = Panel(40, 32, 6, i.lit ? Rgb{90, 130, 210} : Rgb{50, 54, 70}, 0.95f, {200, 214, 245}, 1.0f, 1);
    c.Text((40 - Canvas::TextWidth(i.label, 1)) / 2.0f, 12.5f, i.label, 1,
           i.lit ? Rgb{255, 255, 255} : Rgb{150, 154, 170});
    frames.push_back({c, i.x, 8});
  }
  Art_AddPicture("ime_bar", frames, true);
  Canvas field(1280, 40, {18, 24, 48}, 0.85f);
  field.Rect(0, 0, 1280, 2, {150, 170, 222});
  Art_AddPicture("ime_cmd", {{field}}, true);
}

}  // namespace

void Art_DrawSystemPictures() {
  WindowStyle();
  ClickWait();
  Snow();
  Rain("rain", 1.6f);
  Rain("rain2", 2.6f);
  Rain3();
  Sun();
  Light();
  Sakura();
  SaveEffectRule();
  TransitionRule();
  NovelBackdrop();
  DialogFilter();
  YesNoDialogs();
  NewBadge();
  SaveLoadScreen(0);
  SaveLoadScreen(1);
  Noise();
  ChatFrame();
  FogMask();
  SepiaFrame();
  FairySparkles();
  NameEntryBars();
}
