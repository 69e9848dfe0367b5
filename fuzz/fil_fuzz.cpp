// .fil bit masks: Fil_Load on the input as a loose file and as an archive member, then
// pixel reads at the mask's corners and just outside them, and the headered LZSS reader
// under it into a buffer of a size taken from the input.
//
// Input: the whole file.
#include <vector>

#include "data/fil.h"
#include "data/kel.h"
#include "fuzz_support.h"

namespace {

void LoadAndProbe(const char* archive) {
  if (Fil_Load(archive, "m")) {
    const int w = (int)g_FilMask.width, h = (int)g_FilMask.height;
    FUZZ_CHECK(g_FilMask.bytesPerRow == (g_FilMask.width + 7) / 8);
    const int xs[] = {-1, 0, w / 2, w - 1, w, 0x7FFFFFFF};
    const int ys[] = {-1, 0, h / 2, h - 1, h, 0x7FFFFFFF};
    for (int x : xs)
      for (int y : ys) {
        const int v = Fil_GetPixel(x, y);
        FUZZ_CHECK(v == 0 || v == 1);
        if (x < 0 || y < 0 || x >= w || y >= h) FUZZ_CHECK(v == 0);
      }
  } else {
    FUZZ_CHECK(g_FilBuffers.pixels == nullptr && g_FilMask.name[0] == 0);
    FUZZ_CHECK(Fil_GetPixel(0, 0) == 0);
  }
  Fil_Free();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzInWorkDir here;
  Fuzz_WriteFile("m.fil", data, size);
  LoadAndProbe(nullptr);

  // The same reader with an unrelated capacity: the first word, held to 64 KiB.
  FuzzBytes in{data, size};
  std::vector<u8> out(in.Take(4) & 0xFFFF);
  Kel_LoadLzssFile(nullptr, "m.fil", out.data(), out.size());

  ArcWriterMember m;
  m.name = "m.fil";
  m.data.assign(data, data + size);
  Fuzz_WriteArchive("F.ARC", {m});
  LoadAndProbe("F.ARC");
  return 0;
}
