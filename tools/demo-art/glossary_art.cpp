// The glossary's pictures: the list window "key_w" (42 frames, its mask and button map)
// and the page window "key_d" (13 frames, its mask and button map), and the demo's tips.dat
// with the words its story links to, written into the game folder.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "art.h"
#include "data/tips.h"
#include "platform/plat.h"

namespace {

struct Box {
  int x, y, w, h;
};

// Placement the windows expect: list rows at y = 48 + 42 i with their text at x 140 and the
// "new" badge at x 108; the page's title at (82, 50), its counter ending at x 700 and its
// text from (52, 138) in lines 28 apart.
Box ListButton(int id) {
  if (id >= 1 && id <= 3) return {96 + 170 * (id - 1), 660, 150, 36};
  if (id == 4) return {1090, 48, 150, 34};
  if (id == 5) return {1090, 48 + 42 * 10, 150, 34};
  if (id >= 6 && id <= 15) return {8, 44 + 42 * (id - 6), 90, 34};
  return {102, 42 + 42 * (id - 16), 960, 34};  // rows 16..26
}
Box PageButton(int id) {
  if (id >= 1 && id <= 4) return {96 + 170 * (id - 1), 660, 150, 36};
  if (id == 5) return {52, 520, 150, 36};
  return {560, 520, 150, 36};  // 6
}
const char* const kListLabels[6] = {"", "BACK", "TITLE", "QUIT", "UP", "DOWN"};
const char* const kPageLabels[7] = {"", "BACK", "TITLE", "QUIT", "LIST", "PREV", "NEXT"};

Canvas Button(Box b, const std::string& label, bool lit) {
  Canvas c(b.w, b.h);
  c.RoundRect(0, 0, (float)b.w, (float)b.h, 8, lit ? Rgb{90, 130, 210} : Rgb{34, 42, 80}, 0.95f);
  c.RoundRect(1, 1, (float)b.w - 1, 3, 1, {170, 188, 236}, 0.8f);
  c.Text((b.w - Canvas::TextWidth(label, 2)) / 2.0f, (b.h - 14) / 2.0f, label, 2, {236, 240, 255});
  return c;
}
ArtFrame Placed(const Canvas& c, Box b) { return {c, (uint32_t)b.x, (uint32_t)b.y}; }

Canvas Backdrop(const char* title) {
  Canvas bg(1280, 720, {10, 14, 34}, 0.86f);
  bg.Text(1000, 660, title, 3, {236, 240, 255});
  bg.Line(40, 640, 1240, 640, 2, {150, 170, 222}, 0.7f);
  return bg;
}

// The map: each pixel's alpha holds the id of the button under it.
void AddMap(const std::string& stem, Box (*where)(int), int first, int last) {
  Canvas ids(1280, 720);
  for (int id = first; id <= last; ++id) {
    const Box b = where(id);
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) ids.Pixel(x, y)[3] = (uint8_t)id;
  }
  Art_AddMask(stem, {{ids}});
}

void ListWindow() {
  std::vector<ArtFrame> frames{{Backdrop("GLOSSARY")}};
  for (int lit = 0; lit < 2; ++lit)  // 1..3 and 4..6: back, title, quit
    for (int id = 1; id <= 3; ++id)
      frames.push_back(Placed(Button(ListButton(id), kListLabels[id], lit), ListButton(id)));
  for (int lit = 0; lit < 2; ++lit)  // 7, 8 and 9, 10: scroll up and down
    for (int id = 4; id <= 5; ++id)
      frames.push_back(Placed(Button(ListButton(id), kListLabels[id], lit), ListButton(id)));
  for (int id = 16; id <= 26; ++id) {  // 11..21: the row under the focus
    const Box b = ListButton(id);
    Canvas c(b.w, b.h);
    c.RoundRect(0, 0, (float)b.w, (float)b.h, 6, {90, 130, 210}, 0.45f);
    frames.push_back(Placed(c, b));
  }
  auto category = [](int c, int look) {  // look 0 normal, 1 focused, 2 the current one
    const Box b = ListButton(6 + c);
    Canvas t(b.w, b.h);
    const Rgb fill = look == 2 ? Rgb{200, 150, 60} : look == 1 ? Rgb{90, 130, 210} : Rgb{34, 42, 80};
    t.RoundRect(0, 0, (float)b.w, (float)b.h, 6, fill, 0.95f);
    const std::string label = "TAB " + std::to_string(c + 1);
    t.Text((b.w - Canvas::TextWidth(label, 1)) / 2.0f, 13, label, 1, {236, 240, 255});
    return Placed(t, b);
  };
  for (int c = 0; c < 10; ++c) frames.push_back(category(c, 1));  // 22..31
  for (int c = 0; c < 10; ++c) frames.push_back(category(c, 2));  // 32..41
  // The categories that are not current show in the backdrop.
  for (int c = 0; c < 10; ++c) frames[0].img.Draw(category(c, 0).img, ListButton(6 + c).x, ListButton(6 + c).y);
  Art_AddPicture("key_w", frames, true);
  AddMap("key_wi", ListButton, 1, 26);
}

void PageWindow() {
  Canvas bg = Backdrop("GLOSSARY");
  bg.RoundRect(36, 36, 1000, 90, 8, {24, 30, 58}, 0.9f);
  bg.RoundRect(36, 120, 1000, 480, 8, {18, 22, 44}, 0.9f);
  std::vector<ArtFrame> frames{{bg}};
  for (int lit = 0; lit < 2; ++lit)  // 1..4 and 5..8
    for (int id = 1; id <= 4; ++id)
      frames.push_back(Placed(Button(PageButton(id), kPageLabels[id], lit), PageButton(id)));
  for (int lit = 0; lit < 2; ++lit)  // 9, 10 and 11, 12: previous and next page
    for (int id = 5; id <= 6; ++id)
      frames.push_back(Placed(Button(PageButton(id), kPageLabels[id], lit), PageButton(id)));
  Art_AddPicture("key_d", frames, true);
  AddMap("key_di", PageButton, 1, 6);
}

// The words of the story (demo/scripts/glossary.txt links to 1 and 3). Entry 4 stays
// locked: the list shows it as question marks.
void TipsFile() {
  auto sj = [](const char* utf8) { return Plat_Utf8ToSjis(utf8); };
  const std::vector<TipsEntry> entries = {
      {1,
       sj("星見の丘"),
       {sj("町の北にある小さな丘。夜になると、町の明かりが届かないので星がよく見える。\\n"
           "丘の上には%TS003灯台%TEが立っている。"),
        sj("昔は祭りの夜に、人々が丘に集まって流れ星を数えたという。")}},
      {2, sj("夕凪"), {sj("夕方、海風と陸風が入れ替わるときに、風がぴたりとやむこと。")}},
      {3,
       sj("灯台"),
       {sj("%TS001星見の丘%TEの上に立つ白い灯台。今は明かりをともしていない。"), sj("二ページ目。"),
        sj("三ページ目。")}},
      {4, sj("秘密"), {sj("まだ読めない言葉。")}},
  };
  std::vector<u8> bytes;
  std::string error;
  if (!Tips_BuildBytes(entries, {{1, 2, 3, 4}, {2}}, &bytes, &error)) {
    std::fprintf(stderr, "demo-art: tips.dat: %s\n", error.c_str());
    return;
  }
  // The working directory is the game folder: tips.dat lies there beside the archives.
  std::ofstream out("tips.dat", std::ios::binary | std::ios::trunc);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  if (!out) std::fprintf(stderr, "demo-art: cannot write tips.dat\n");
}

}  // namespace

void Art_DrawGlossary() {
  ListWindow();
  PageWindow();
  TipsFile();
}
