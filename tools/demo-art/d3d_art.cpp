// The pictures of the 3-D effect layer, in Chip_3D.arc as KAL files (alpha, red, green,
// blue planes): the yes/no dialog of each question kind as it looks when asked during the
// breaking-screen transition, and the filter laid over the screen behind it. The archive
// is fixed by the engine, so it is written here rather than through a selection rule.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art.h"
#include "data/arc_writer.h"
#include "data/kel.h"
#include "data/kel_writer.h"

namespace {

const int kAnswerW = 130, kAnswerH = 60, kYesX = 140, kNoX = 360, kAnswerY = 250;

KelWriterFrame Kal(const Canvas& c, uint32_t x = 0, uint32_t y = 0) {
  KelWriterFrame k;
  k.width = (u32)c.w();
  k.height = (u32)c.h();
  k.x = x;
  k.y = y;
  const size_t n = (size_t)k.width * k.height;
  k.pixels.resize(n * 4);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = c.Pixel((int)(i % k.width), (int)(i / k.width));
    k.pixels[i] = p[3];
    k.pixels[n + i] = p[0];
    k.pixels[2 * n + i] = p[1];
    k.pixels[3 * n + i] = p[2];
  }
  return k;
}

Canvas Button(const char* label, bool lit) {
  Canvas b(kAnswerW, kAnswerH);
  b.RoundRect(1, 1, kAnswerW - 1, kAnswerH - 1, 14, lit ? Rgb{255, 214, 120} : Rgb{120, 220, 255}, 1.0f);
  b.RoundRect(4, 4, kAnswerW - 4, kAnswerH - 4, 11, lit ? Rgb{214, 96, 30} : Rgb{18, 70, 120}, 0.95f);
  b.Text((kAnswerW - Canvas::TextWidth(label, 3)) / 2.0f, 19, label, 3, {255, 255, 255});
  return b;
}

}  // namespace

void Art_DrawD3dPictures() {
  const char* questions[7][2] = {{"OVERWRITE", "THIS SAVE?"}, {"RETURN TO", "THE TITLE?"}, {"QUIT", "THE GAME?"},
                                 {"RETURN TO", "THE TITLE?"}, {"LOAD", "THIS SAVE?"},      {"LOAD THE", "QUICK SAVE?"},
                                 {"RESTORE THE", "DEFAULTS?"}};
  std::vector<ArcWriterMember> members;
  auto add = [&](const std::string& name, const std::vector<KelWriterFrame>& frames) {
    ArcWriterMember m;
    m.name = name;
    std::string error;
    if (!KelWriter_BuildBytes(KAL_MAGIC, 32, frames, &m.data, &error)) {
      std::fprintf(stderr, "demo-art: %s: %s\n", name.c_str(), error.c_str());
      std::exit(1);
    }
    members.push_back(std::move(m));
  };
  for (int kind = 1; kind <= 7; ++kind) {
    // A glassy box with a bright rim: the 3-D layer fades it in over the picture.
    Canvas box(630, 366);
    box.RoundRect(1, 1, 629, 365, 28, {150, 230, 255}, 1.0f);
    box.RoundRect(5, 5, 625, 361, 24, {10, 40, 70}, 0.88f);
    box.VGradient(8, 8, 622, 60, {60, 130, 190}, {10, 40, 70}, 0.5f);
    for (int line = 0; line < 2; ++line) {
      const char* q = questions[kind - 1][line];
      box.Text((630 - Canvas::TextWidth(q, 4)) / 2.0f, 70.0f + line * 48, q, 4, {230, 250, 255});
    }
    box.Line(60, 210, 570, 210, 2, {120, 220, 255}, 0.7f);
    add("YesNo" + std::to_string(kind) + ".kal",
        {Kal(box), Kal(Button("YES", false), kYesX, kAnswerY), Kal(Button("NO", false), kNoX, kAnswerY),
         Kal(Button("YES", true), kYesX, kAnswerY), Kal(Button("NO", true), kNoX, kAnswerY)});
  }
  // Only its first 256 x 256 tile is stretched over the screen: one even tint.
  add("tdfilt.kal", {Kal(Canvas(1280, 720, {6, 20, 40}, 0.55f))});
  std::string error;
  if (!ArcWriter_WriteFile("Chip_3D.arc", members, &error)) {
    std::fprintf(stderr, "demo-art: Chip_3D.arc: %s\n", error.c_str());
    std::exit(1);
  }
  std::printf("Chip_3D.arc: %zu pictures\n", members.size());
}
