// The config screen's pictures: "cfgbg" (background, page frames, buttons, option looks,
// knobs, voice switches and the page-2 highlights) and the id maps "cfg_p1m".."cfg_p3m".
// The places are the ones the screen reads: option rectangles at fixed offsets from each
// page's look frame, the sliders from their knob frames.
#include <string>
#include <vector>

#include "art.h"

namespace {

// The look frames of the three pages (their option rectangles are offsets from here), the
// knobs (slider origins) and the rows of buttons and voice switches.
struct Origin {
  int x, y;
};
// Indexed by page from 0. PageFrame, OptionLooks, IdMap and the look frames' positions all start
// from these, so moving an origin moves the drawn dots and their click areas together; the row
// titles are separate screen coordinates and stay behind.
const Origin kLook[3] = {{420, 190}, {420, 190}, {420, 420}};
const Origin kKnob2 = {440, 250}, kKnob3 = {250, 200};
const int kTabY = 96, kButtonY = 640, kButtonW = 140, kButtonH = 36, kSwitchY = 540;
// The steps exceed the width of what is placed: 140-wide tabs 150 apart leave 10 pixels between
// them, buttons 156 apart leave 16, and 80-wide switches 88 apart leave 8.
int TabX(int k) { return 96 + 150 * k; }
int ButtonX(int k) { return 96 + 156 * k; }
int SwitchX(int c) { return 120 + 88 * c; }
const Rgb kInk{236, 240, 255}, kDim{150, 170, 222}, kGold{255, 220, 120}, kPanel{16, 22, 48};
const float kPanelAlpha = 0.9f;

// x and y are offsets from the page's kLook origin. The id is written into the id map, so it must
// fit a byte and not be 0, which marks empty ground. Ids repeat between pages but must be unique
// within one, sliders and switches included.
struct Option {
  int id, x, y;
  const char* label;
};
const std::vector<Option> kOptions[3] = {
    {{1, 0, 0, "WINDOW"},       {2, 113, 0, "FULL"},     {3, 0, 39, "STRETCH"},  {4, 113, 39, "LETTERBOX"},
     {5, 252, 39, "CROP"},      {6, 372, 39, "NONE"},    {7, 0, 122, "OFF"},     {8, 80, 122, "SOME"},
     {9, 159, 122, "ALL"},      {10, 511, 122, "ON"},    {11, 591, 122, "OFF"},  {12, 0, 161, "ON"},
     {13, 80, 161, "OFF"},      {14, 511, 161, "PLAY"},  {15, 591, 161, "STOP"}, {16, 0, 200, "5S"},
     {17, 80, 200, "30S"},      {18, 159, 200, "NEVER"}, {19, 0, 239, "HIDE"},   {20, 143, 239, "BACKLOG"},
     {21, 257, 239, "MINIMISE"}},
    {{1, 92, 0, "1"},
     {2, 165, 0, "2"},
     {3, 267, 0, "3"},
     {4, 340, 0, "4"},
     {5, 413, 0, "5"},
     {7, 0, 132, "READ"},
     {8, 108, 132, "ALL"},
     {10, 161, 189, "ON"},
     {11, 218, 189, "OFF"},
     {12, 649, 189, "ON"},
     {13, 706, 189, "OFF"}},
    {{4, 0, 0, "CUT"}, {5, 80, 0, "KEEP"}, {7, 0, 38, "ON"}, {8, 80, 38, "OFF"}},
};
// Unlike an option's, x and y here are screen coordinates; PageFrame subtracts its own corner from
// them.
struct Title {
  int x, y;
  const char* text;
};
const std::vector<Title> kTitles[3] = {
    {{120, 190, "SCREEN"},
     {120, 229, "FIT"},
     {120, 312, "EFFECT SKIP"},
     {800, 312, "DIALOG"},
     {120, 351, "CURSOR GLIDE"},
     {800, 351, "INACTIVE"},
     {120, 390, "HIDE CURSOR"},
     {120, 429, "RIGHT BUTTON"}},
    {{120, 190, "TEXT SPEED"},
     {120, 252, "OPACITY"},
     {120, 322, "SKIP"},
     {640, 349, "AUTO SPEED"},
     {120, 379, "SKIP AFTER CHOICE"},
     {880, 379, "AUTO AFTER"}},
    {{120, 202, "MASTER"},
     {600, 202, "VOICE"},
     {120, 239, "MUSIC"},
     {120, 276, "EFFECTS"},
     {120, 313, "MOVIE"},
     {120, 420, "VOICE ON CLICK"},
     {120, 458, "VOICE PAN"},
     {120, 515, "VOICES"}},
};
const char* const kButtonLabels[10] = {"DISPLAY", "TEXT",     "SOUND", "SAVE",  "LOAD",
                                       "MENU",    "DEFAULTS", "CLOSE", "TITLE", "QUIT"};
// Ids 101..103 are the page tabs at the top, 104..110 the bottom row. Id 105, for example, is the
// bottom row's second button, at x = 96 + 156 = 252.
Origin ButtonAt(int id) { return id <= 103 ? Origin{TabX(id - 101), kTabY} : Origin{ButtonX(id - 104), kButtonY}; }

Canvas Button(int id, int look) {  // look 0 normal, 1 focused, 2 unusable
  Canvas c(kButtonW, kButtonH);
  const Rgb fill = look == 1 ? Rgb{90, 130, 210} : look == 2 ? Rgb{46, 48, 60} : Rgb{34, 42, 80};
  c.RoundRect(0, 0, kButtonW, kButtonH, 8, kDim, 1.0f);
  c.RoundRect(2, 2, kButtonW - 2, kButtonH - 2, 6, fill, 0.96f);
  const char* label = kButtonLabels[id - 101];
  c.Text((kButtonW - Canvas::TextWidth(label, 2)) / 2.0f, 11, label, 2, look == 2 ? Rgb{110, 112, 124} : kInk);
  return c;
}

// The slider tracks of a page, drawn into its frame at frame offset (ox, oy).
void Track(Canvas& c, int ox, int oy, int x0, int x1, int rowY) {
  // The bar fills rows 8 to 13 below rowY, so its middle, 10.5, is also the middle of the 21-high
  // knob placed at the same rowY.
  c.RoundRect((float)(x0 - ox), (float)(rowY + 8 - oy), (float)(x1 - ox), (float)(rowY + 13 - oy), 2, kDim, 0.8f);
}

// The picture goes at screen (96, 96). Its top 46 rows stay transparent apart from this page's
// tab, so the background's other tabs remain visible; it ends at y = 616, above the bottom buttons
// at 640.
Canvas PageFrame(int page) {
  const int ox = 96, oy = kTabY;
  Canvas c(1088, 520);
  c.RoundRect(0, 46, 1088, 520, 14, kPanel, kPanelAlpha);
  // The focused look doubles as the sign of the current page.
  c.Draw(Button(101 + page, 1), TabX(page) - ox, 0);
  for (const Title& t : kTitles[page]) c.Text((float)(t.x - ox), (float)(t.y - oy), t.text, 2, kGold);
  const Origin l = kLook[page];
  for (const Option& o : kOptions[page]) {
    const float x = (float)(l.x + o.x - ox), y = (float)(l.y + o.y - oy);
    c.Ellipse(x + 6.5f, y + 6.5f, 6.5f, 6.5f, kDim);
    c.Ellipse(x + 6.5f, y + 6.5f, 4.5f, 4.5f, kPanel);
    c.Text(x + 18, y + 3, o.label, 1, kInk);
  }
  if (page == 1) {
    Track(c, ox, oy, kKnob2.x, kKnob2.x + 156, kKnob2.y);
    Track(c, ox, oy, kKnob2.x + 389, kKnob2.x + 546, kKnob2.y + 97);
  } else if (page == 2) {
    for (int dy : {0, 37, 74, 111}) Track(c, ox, oy, kKnob3.x, kKnob3.x + 180, kKnob3.y + dy);
    Track(c, ox, oy, kKnob3.x + 467, kKnob3.x + 647, kKnob3.y);
  }
  return c;
}

// The selected (look 0) or focused (1) look of every option of a page at its rectangle,
// over the page's own picture: the screen copies pieces of it over the page frame.
Canvas OptionLooks(int page, int look) {
  // Must hold every option's 13 x 13 dot: the furthest right ends at 706 + 13 = 719, the lowest at
  // 239 + 13 = 252.
  Canvas c(740, 260);
  const Origin l = kLook[page];
  // Shifts the page so that its look origin lands on (0, 0). For page 0 that is (-324, -94), which
  // puts an option at offset (113, 39) at exactly that place in this picture.
  c.Draw(PageFrame(page), 96 - l.x, kTabY - l.y);
  for (const Option& o : kOptions[page]) {
    c.Ellipse(o.x + 6.5f, o.y + 6.5f, 6.5f, 6.5f, look ? kGold : kDim);
    c.Ellipse(o.x + 6.5f, o.y + 6.5f, 3.5f, 3.5f, look ? Rgb{255, 255, 255} : Rgb{90, 130, 210});
  }
  return c;
}

Canvas Knob() {
  Canvas c(24, 21);
  c.RoundRect(1, 1, 23, 20, 6, {200, 214, 245});
  c.RoundRect(4, 4, 20, 17, 4, {90, 130, 210});
  return c;
}

Canvas Switch(int c, int look) {  // 0 on, 1 focused, 2 off
  Canvas s(80, 40, kPanel, kPanelAlpha);
  const Rgb fill = look == 1 ? Rgb{90, 130, 210} : look == 2 ? Rgb{46, 48, 60} : Rgb{40, 70, 140};
  s.RoundRect(0, 0, 80, 40, 8, look == 1 ? kGold : kDim);
  s.RoundRect(2, 2, 78, 38, 6, fill, 0.96f);
  // Indexes 0..10 read "1" to "11"; the twelfth switch is "ETC".
  const std::string label = c < 11 ? std::to_string(c + 1) : "ETC";
  s.Text((80 - Canvas::TextWidth(label, 2)) / 2.0f, 6, label, 2, look == 2 ? Rgb{110, 112, 124} : kInk);
  s.Text((80 - Canvas::TextWidth(look == 2 ? "OFF" : "ON", 1)) / 2.0f, 26, look == 2 ? "OFF" : "ON", 1, kDim);
  return s;
}

// A focus mark: a small gold arrow on the panel, left of a row's title.
Canvas Marker() {
  Canvas c(12, 14, kPanel, kPanelAlpha);
  c.Polygon({{1, 1}, {11, 7}, {1, 13}}, kGold);
  return c;
}

void IdMap(int page) {
  // The canvas starts with alpha 0, so whatever is not marked below reads as no control.
  Canvas ids(1280, 720);
  // Writes alpha directly instead of blending, because an id must arrive exact, with no smoothed
  // edges. Pixel does no range check, hence the test. Where areas overlap, the later mark wins.
  auto mark = [&](int x0, int y0, int w, int h, int id) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (x >= 0 && y >= 0 && x < 1280 && y < 720) ids.Pixel(x, y)[3] = (uint8_t)id;
  };
  // The current page's own tab gets no id.
  for (int id = 101; id <= 110; ++id)
    if (id != 101 + page) mark(ButtonAt(id).x, ButtonAt(id).y, kButtonW, kButtonH, id);
  const Origin l = kLook[page];
  // Each area starts 2 pixels up and left of the dot and takes in part of the label. On page 1,
  // options 10 and 11 are only 57 apart, so 11 takes over the last 11 columns of 10's 68.
  for (const Option& o : kOptions[page]) mark(l.x + o.x - 2, l.y + o.y - 2, 68, 18, o.id);
  if (page == 1) {
    // Sliders take the ids missing from the option table, here 6 and 9. The area reaches 11 pixels
    // left of the track and past its right end: the track spans 440 to 596, the area 429 to 619.
    mark(kKnob2.x - 11, kKnob2.y, 190, 21, 6);
    mark(kKnob2.x + 378, kKnob2.y + 97, 190, 21, 9);
  } else if (page == 2) {
    mark(kKnob3.x - 11, kKnob3.y, 200, 21, 1);
    mark(kKnob3.x + 456, kKnob3.y, 200, 21, 2);
    mark(kKnob3.x - 11, kKnob3.y + 37, 200, 21, 3);
    mark(kKnob3.x - 11, kKnob3.y + 74, 200, 21, 6);
    mark(kKnob3.x - 11, kKnob3.y + 111, 200, 21, 9);
    // Switches take ids 10..21, clear of the page's options and sliders, which stop at 9.
    for (int c = 0; c < 12; ++c) mark(SwitchX(c), kSwitchY, 80, 40, 10 + c);
  }
  Art_AddMask("cfg_p" + std::to_string(page + 1) + "m", {{ids}});
}

}  // namespace

// Builds the frame list and then the three id maps. A frame is known by its position, counted from
// 0 at the background, so the order of the pushes is the contract: inserting or dropping one
// shifts every later number.
void Art_DrawConfigScreen() {
  Canvas bg(1280, 720, {10, 14, 34}, 0.84f);
  bg.Text(96, 40, "CONFIG", 5, kInk);
  std::vector<ArtFrame> f{{bg}};
  // Frames 1..20, two per button: id 103 focused is (103 - 101) * 2 + 1 + 1 = 6.
  for (int id = 101; id <= 110; ++id)
    for (int look = 0; look < 2; ++look)
      f.push_back({Button(id, look), (uint32_t)ButtonAt(id).x, (uint32_t)ButtonAt(id).y});
  // LOAD is the one button that also has an unusable look.
  f.push_back({Button(105, 2), (uint32_t)ButtonAt(105).x, (uint32_t)ButtonAt(105).y});  // 21
  for (int page = 0; page < 3; ++page) {
    f.push_back({PageFrame(page), 96, (uint32_t)kTabY});  // 22, 25, 29
    for (int look = 0; look < 2; ++look)
      f.push_back({OptionLooks(page, look), (uint32_t)kLook[page].x, (uint32_t)kLook[page].y});
    // Pushed inside the loop because it has to come between page 1's looks (26, 27) and page 2's
    // frame (29).
    if (page == 1) f.push_back({Knob(), (uint32_t)kKnob2.x, (uint32_t)kKnob2.y});  // 28
  }
  f.push_back({Knob(), (uint32_t)kKnob3.x, (uint32_t)kKnob3.y});  // 32
  // Frames 33..68, all twelve switches of one look before the next: switch c is 33 + 12 * look +
  // c. Blank 2 x 2 frames then fill 69..84 so that the marks start at 85.
  for (int look = 0; look < 3; ++look)
    for (int c = 0; c < 12; ++c)
      f.push_back({Switch(c, look == 0 ? 0 : look == 1 ? 1 : 2), (uint32_t)SwitchX(c), kSwitchY});
  while (f.size() < 85) f.push_back({Canvas(2, 2), 0, 0});
  // 85..91: the focus marks of page 2's controls, beside the titles of their rows.
  const Origin marks[7] = {{104, 190}, {104, 252}, {104, 322}, {104, 322}, {104, 379}, {866, 379}, {626, 349}};
  // The third and fourth marks share a place because both belong to the SKIP row, yet each keeps
  // its own frame number.
  for (const Origin& m : marks) f.push_back({Marker(), (uint32_t)m.x, (uint32_t)m.y});
  Art_AddPicture("cfgbg", f, true);
  for (int page = 0; page < 3; ++page) IdMap(page);
}
