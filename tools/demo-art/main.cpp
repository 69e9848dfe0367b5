// demo-art: draws the demo game's pictures and packs them into the archives the engine
// looks them up in.
//
//   demo-art [--small-frames] OUTDIR [FILE...]   (.mat timings, .tbl click-map tables)
//
// Every picture is drawn in code (nothing is read from anywhere), written as KEL/MSK with
// the engine's own writer and LZSS encoder, and put into the archive that the engine's
// selection rule names for it: Arc_SelectImageArchive for backgrounds, faces, window
// style and system pictures, Arc_SelectPlaneArchive for the character-layer pictures.
// The archives are written into OUTDIR (each replaced whole; a failed write leaves the
// old one). Exit status 0 on success, 1 when a picture or an archive cannot be written,
// 2 on bad usage. With --small-frames every frame after the first of a picture or mask is
// cut to its top-left 8 x 8 pixels, placements and frame counts kept: the script player's
// fuzz target plays on these, since the screens' full-size button frames cost it more than
// anything else and teach it nothing about scripts.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "art.h"
#include "data/arc.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "platform/plat.h"

namespace {

std::map<std::string, std::vector<ArcWriterMember>> g_Archives;
int g_Failures = 0;
bool g_SmallFrames = false;

// The frames as they are written: frames itself, or with g_SmallFrames a copy in cut with
// those after the first cut to 8 x 8.
const std::vector<ArtFrame>& Written(const std::vector<ArtFrame>& frames, std::vector<ArtFrame>* cut) {
  if (!g_SmallFrames) return frames;
  constexpr int kSide = 8;
  *cut = frames;
  for (size_t i = 1; i < cut->size(); ++i) {
    const Canvas& from = frames[i].img;
    if (from.w() <= kSide && from.h() <= kSide) continue;
    Canvas part(std::min(kSide, from.w()), std::min(kSide, from.h()));
    for (int y = 0; y < part.h(); ++y)
      for (int x = 0; x < part.w(); ++x) std::copy(from.Pixel(x, y), from.Pixel(x, y) + 4, part.Pixel(x, y));
    (*cut)[i].img = part;
  }
  return *cut;
}

std::string ArchiveFor(const std::string& name, ArtRule rule) {
  if (rule == ArtRule::Image) return Arc_SelectImageArchive(name.c_str());
  if (rule == ArtRule::Effect) return "effect.arc";
  char buf[ARC_PLANE_NAME_BUFFER];
  Arc_SelectPlaneArchive(name.c_str(), buf);
  return buf;
}

void Add(const std::string& name, std::vector<uint8_t> bytes, ArtRule rule) {
  ArcWriterMember m;
  m.name = name;
  m.data = std::move(bytes);
  g_Archives[ArchiveFor(name, rule)].push_back(std::move(m));
}

void Build(const std::string& name, u16 depth, std::vector<KelWriterFrame> frames, ArtRule rule) {
  std::vector<u8> bytes;
  std::string error;
  if (!KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &bytes, &error)) {
    std::fprintf(stderr, "demo-art: %s: %s\n", name.c_str(), error.c_str());
    ++g_Failures;
    return;
  }
  Add(name, std::move(bytes), rule);
}

KelWriterFrame Placed(const ArtFrame& f) {
  KelWriterFrame k;
  k.width = (u32)f.img.w();
  k.height = (u32)f.img.h();
  k.x = f.x;
  k.y = f.y;
  k.aux = f.aux;
  return k;
}

}  // namespace

void Art_AddPicture(const std::string& stem, const std::vector<ArtFrame>& frames, bool mask, ArtRule rule) {
  std::vector<KelWriterFrame> out;
  std::vector<ArtFrame> cut;
  for (const ArtFrame& f : Written(frames, &cut)) {
    KelWriterFrame k = Placed(f);
    size_t n = (size_t)k.width * k.height;
    k.pixels.resize(n * 3);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = f.img.Pixel((int)(i % k.width), (int)(i / k.width));
      uint8_t r = p[0], g = p[1], b = p[2];
      // Pure green means "leave the pixel beneath" in appended frames and cells; a
      // picture that only happens to hold it is moved off it by one step.
      if (!f.keyed && r == 0 && g == 255 && b == 0) g = 254;
      k.pixels[i] = b;
      k.pixels[n + i] = g;
      k.pixels[2 * n + i] = r;
    }
    out.push_back(std::move(k));
  }
  Build(stem + ".kel", 24, std::move(out), rule);
  if (mask) Art_AddMask(stem, frames, rule);
}

void Art_AddMask(const std::string& stem, const std::vector<ArtFrame>& frames, ArtRule rule) {
  std::vector<KelWriterFrame> out;
  std::vector<ArtFrame> cut;
  for (const ArtFrame& f : Written(frames, &cut)) {
    KelWriterFrame k = Placed(f);
    k.aux = 0;
    size_t n = (size_t)k.width * k.height;
    k.pixels.resize(n);
    for (size_t i = 0; i < n; ++i) k.pixels[i] = f.img.Pixel((int)(i % k.width), (int)(i / k.width))[3];
    out.push_back(std::move(k));
  }
  Build(stem + ".msk", 8, std::move(out), rule);
}

void Art_AddRaw(const std::string& name, std::vector<uint8_t> bytes, ArtRule rule) { Add(name, std::move(bytes), rule); }

ArtFrame Art_Patch(const Canvas& base, const Canvas& variant) {
  int x0 = base.w(), y0 = base.h(), x1 = -1, y1 = -1;
  for (int y = 0; y < base.h(); ++y)
    for (int x = 0; x < base.w(); ++x)
      if (!std::equal(base.Pixel(x, y), base.Pixel(x, y) + 4, variant.Pixel(x, y))) {
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) x0 = y0 = x1 = y1 = 1;  // nothing changed: a 2 x 1 green cell
  x0 = std::max(x0 - 1, 0), y0 = std::max(y0 - 1, 0);
  int w = x1 + 1 - x0, h = y1 + 1 - y0;
  if (w % 2) w += x0 + w < base.w() ? 1 : 0;
  if (w % 2) --x0, ++w;
  Canvas c(w, h, {0, 255, 0}, 1.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* b = base.Pixel(x0 + x, y0 + y);
      const uint8_t* v = variant.Pixel(x0 + x, y0 + y);
      if (std::equal(b, b + 4, v)) continue;
      uint8_t* p = c.Pixel(x, y);
      std::copy(v, v + 4, p);
      if (p[0] == 0 && p[1] == 255 && p[2] == 0) p[1] = 254;
    }
  ArtFrame f{c, (uint32_t)x0, (uint32_t)y0, 1};
  f.keyed = true;
  return f;
}

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--small-frames") {
    g_SmallFrames = true;
    first = 2;
  }
  if (argc < first + 1) {
    std::fprintf(stderr, "usage: demo-art [--small-frames] OUTDIR [EFFECTFILE...]\n");
    return 2;
  }
  const char* outDir = argv[first];
  // Files made by the other tools (the effect animations' .mat timings) go into
  // effect.arc beside the pictures, the click-map tables (.tbl) into the archive the image
  // rule names for them; they are read before the change of folder.
  for (int i = first + 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || bytes.empty()) {
      std::fprintf(stderr, "demo-art: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::string path = argv[i];
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Click-map tables are found by the image rule; the rest belongs to the effects.
    const bool table = name.size() > 4 && name.compare(name.size() - 4, 4, ".tbl") == 0;
    Art_AddRaw(name, std::move(bytes), table ? ArtRule::Image : ArtRule::Effect);
  }
  // The selection rules look for a patch archive in the working directory; the output
  // folder holds none, so every picture lands where an unpatched game looks for it.
  if (chdir(outDir) != 0) {
    std::perror(outDir);
    return 1;
  }
  Plat_InvalidateFileCache();
  Art_DrawBackgrounds();
  Art_DrawCharacters();
  Art_DrawSystemPictures();
  Art_DrawEffectAnimations();
  Art_DrawGlossary();
  Art_DrawBacklogPictures();
  Art_DrawShortcut();
  Art_DrawConfigScreen();
  Art_DrawNovel();
  Art_DrawD3dPictures();
  if (g_Failures) return 1;
  for (const auto& [archive, members] : g_Archives) {
    std::string error;
    if (!ArcWriter_WriteFile(archive, members, &error)) {
      std::fprintf(stderr, "demo-art: %s: %s\n", archive.c_str(), error.c_str());
      return 1;
    }
    size_t bytes = 0;
    for (const ArcWriterMember& m : members) bytes += m.data.size();
    std::printf("%s: %zu pictures, %zu bytes\n", archive.c_str(), members.size(), bytes);
  }
  return 0;
}
