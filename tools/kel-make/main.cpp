// kel-make: makes the engine's picture files from PNG images, with the engine's own LZSS
// encoder, and turns them back into PNG for a person to look at.
//
//   kel-make kel OUT.kel [--at X,Y[,AUX]] IN.png ...
//       24-bit KEL, one frame per PNG (RGB, RGBA or grey; alpha is dropped). --at places
//       the frame after it (x, y and the frame's aux flag; default 0,0,0).
//   kel-make msk OUT.msk [--from alpha|grey] [--at X,Y[,AUX]] IN.png ...
//       8-bit KEL of mask values with a grey palette. --from alpha (the default for
//       images with alpha) takes the alpha channel, grey the grey value (of RGB: the
//       luma (77 R + 150 G + 29 B) / 256). --from applies to the images after it.
//   kel-make kal OUT.kal [--at X,Y[,AUX]] IN.png ...
//       KAL, four planes alpha, red, green, blue (alpha 255 when the image has none).
//   kel-make fil OUT.fil [--from alpha|grey] [--threshold N] IN.png
//       1-bit mask: a pixel is set where its value (as for msk) is at least N (128).
//   kel-make dump IN [--palette] OUTPREFIX
//       Reads IN with the engine's own readers and writes OUTPREFIX-N.png for each frame
//       N (from 1): 24-bit KEL as RGB, KAL as RGBA, 8-bit KEL as grey of the values
//       (--palette: RGB through the frame's palette); a .fil as OUTPREFIX.png, black
//       and white.
//   kel-make info IN
//       Prints the kind, frame count, bit depth and each frame's record.
//   kel-make tips OUT.dat LIST.txt
//       Builds tips.dat from a UTF-8 text: "entry ID TITLE" starts an entry (ID 0..256),
//       each "page TEXT" adds a page to it, "category N ID ID ..." lists category N
//       (0..9); blank lines and lines starting with # are skipped.
//
// Paths are native UTF-8 paths. Exit status 0 on success, 1 when an input is refused or
// an output cannot be written (nothing is written then), 2 on bad usage.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/fil.h"
#include "data/kel.h"
#include "data/kel_png_io.h"
#include "data/kel_writer.h"
#include "data/tips.h"
#include "platform/plat.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kel-make kel OUT.kel [--at X,Y[,AUX]] IN.png ...\n"
               "       kel-make msk OUT.msk [--from alpha|grey] [--at X,Y[,AUX]] IN.png ...\n"
               "       kel-make kal OUT.kal [--at X,Y[,AUX]] IN.png ...\n"
               "       kel-make fil OUT.fil [--from alpha|grey] [--threshold N] IN.png\n"
               "       kel-make dump IN [--palette] OUTPREFIX\n"
               "       kel-make info IN\n"
               "       kel-make tips OUT.dat LIST.txt\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kel-make: %s\n", message.c_str());
  return 1;
}

bool ParseU32(const std::string& s, u32* out) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  *out = (u32)v;
  return true;
}

// "X,Y" or "X,Y,AUX".
bool ParsePlacement(const std::string& s, KelWriterFrame* f) {
  std::vector<std::string> parts;
  std::stringstream ss(s);
  std::string p;
  while (std::getline(ss, p, ',')) parts.push_back(p);
  if (parts.size() < 2 || parts.size() > 3) return false;
  u32 aux = 0;
  if (!ParseU32(parts[0], &f->x) || !ParseU32(parts[1], &f->y)) return false;
  if (parts.size() == 3 && !ParseU32(parts[2], &aux)) return false;
  f->aux = aux;
  return true;
}

u8 Luma(const u8* rgb) { return (u8)((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8); }

// The value a mask takes from a pixel: alpha when asked for and present, else grey.
u8 MaskValue(const KelPngImage& img, size_t i, bool fromAlpha) {
  const u8* p = img.pixels.data() + i * img.channels;
  switch (img.channels) {
    case 1: return p[0];
    case 2: return fromAlpha ? p[1] : p[0];
    case 3: return Luma(p);
    default: return fromAlpha ? p[3] : Luma(p);
  }
}

void ToPlanes(const KelPngImage& img, bool kal, std::vector<u8>* out) {
  size_t n = (size_t)img.width * img.height;
  out->assign(n * (kal ? 4 : 3), 0);
  u8* d = out->data();
  for (size_t i = 0; i < n; ++i) {
    const u8* p = img.pixels.data() + i * img.channels;
    u8 r, g, b, a = 255;
    if (img.channels <= 2) {
      r = g = b = p[0];
      if (img.channels == 2) a = p[1];
    } else {
      r = p[0];
      g = p[1];
      b = p[2];
      if (img.channels == 4) a = p[3];
    }
    if (kal) {
      d[i] = a;
      d[n + i] = r;
      d[2 * n + i] = g;
      d[3 * n + i] = b;
    } else {
      d[i] = b;
      d[n + i] = g;
      d[2 * n + i] = r;
    }
  }
}

bool WriteAll(const std::string& path, const std::vector<u8>& bytes, std::string* error) {
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(errno);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// kel, msk and kal: options and images after the output name.
int MakeImage(const std::string& kind, const std::string& outPath, int argc, char** argv) {
  bool kal = kind == "kal", msk = kind == "msk";
  std::vector<KelWriterFrame> frames;
  KelWriterFrame next;
  int from = -1;  // -1 by the image, 0 grey, 1 alpha
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--at") {
      if (i + 1 >= argc || !ParsePlacement(argv[i + 1], &next)) return Usage();
      ++i;
    } else if (a == "--from" && msk) {
      if (i + 1 >= argc) return Usage();
      std::string v = argv[++i];
      if (v == "alpha") from = 1;
      else if (v == "grey" || v == "gray") from = 0;
      else return Usage();
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return Usage();
    } else {
      KelPngImage img;
      std::string error;
      if (!KelPng_Read(a, &img, &error)) return Fail(error);
      KelWriterFrame f = next;
      f.width = img.width;
      f.height = img.height;
      if (msk) {
        bool fromAlpha = from == 1 || (from == -1 && (img.channels == 2 || img.channels == 4));
        size_t n = (size_t)img.width * img.height;
        f.pixels.resize(n);
        for (size_t p = 0; p < n; ++p) f.pixels[p] = MaskValue(img, p, fromAlpha);
      } else {
        ToPlanes(img, kal, &f.pixels);
      }
      frames.push_back(std::move(f));
      next = KelWriterFrame();
    }
  }
  if (frames.empty()) return Usage();
  std::vector<u8> bytes;
  std::string error;
  if (!KelWriter_BuildBytes(kal ? KAL_MAGIC : KEL_MAGIC, msk ? 8 : 24, frames, &bytes, &error))
    return Fail(outPath + ": " + error);
  if (!WriteAll(outPath, bytes, &error)) return Fail(error);
  return 0;
}

int MakeFil(const std::string& outPath, int argc, char** argv) {
  int from = -1;
  u32 threshold = 128;
  std::string input;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--from" && i + 1 < argc) {
      std::string v = argv[++i];
      if (v == "alpha") from = 1;
      else if (v == "grey" || v == "gray") from = 0;
      else return Usage();
    } else if (a == "--threshold" && i + 1 < argc) {
      if (!ParseU32(argv[++i], &threshold) || threshold > 256) return Usage();
    } else if (input.empty() && !(a.size() > 1 && a[0] == '-' && a[1] == '-')) {
      input = a;
    } else {
      return Usage();
    }
  }
  if (input.empty()) return Usage();
  KelPngImage img;
  std::string error;
  if (!KelPng_Read(input, &img, &error)) return Fail(error);
  bool fromAlpha = from == 1 || (from == -1 && (img.channels == 2 || img.channels == 4));
  u32 bpr = (img.width + 7) / 8;
  std::vector<u8> bits((size_t)bpr * img.height, 0);
  for (u32 y = 0; y < img.height; ++y)
    for (u32 x = 0; x < img.width; ++x)
      if (MaskValue(img, (size_t)y * img.width + x, fromAlpha) >= threshold)
        bits[(size_t)y * bpr + x / 8] |= (u8)(0x80 >> (x % 8));
  std::vector<u8> bytes;
  if (!Fil_BuildBytes(img.width, img.height, bits, &bytes, &error)) return Fail(outPath + ": " + error);
  if (!WriteAll(outPath, bytes, &error)) return Fail(error);
  return 0;
}

// The engine's readers take a loose name from the working directory, so the tool works
// from the file's folder. Returns the Shift-JIS name, or "" when it has no such name.
std::string EnterFolderOf(const std::string& path) {
  fs::path p(path);
  fs::path dir = p.parent_path();
  if (!dir.empty() && chdir(dir.c_str()) != 0) return "";
  Plat_InvalidateFileCache();
  std::string base = p.filename().string();
  std::string sjis = Plat_Utf8ToSjis(base);
  return Plat_SjisToUtf8(sjis) == base ? sjis : "";
}

u32 ReadMagic(const std::string& path, bool* ok) {
  u8 b[4] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  *ok = f && std::fread(b, 1, 4, f) == 4;
  if (f) std::fclose(f);
  return (u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16) | ((u32)b[3] << 24);
}

bool HasFilExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = (char)std::tolower((unsigned char)c);
  return ext == ".fil";
}

int Info(const std::string& path) {
  bool ok;
  u32 magic = ReadMagic(path, &ok);
  if (!ok) return Fail(path + ": cannot read");
  std::string name = EnterFolderOf(path);
  if (name.empty()) return Fail(path + ": name cannot be read by the engine");
  if (magic == KEL_MAGIC || magic == KAL_MAGIC) {
    KelFile k;
    Kel_FileOpen(&k, nullptr, name.c_str());
    if (k.status != KEL_FILE_OPEN) {
      Kel_FileClose(&k);
      return Fail(path + ": not a readable KEL/KAL file");
    }
    std::printf("%s frames %u depth %u\n", magic == KAL_MAGIC ? "KAL" : "KEL", k.frameCount, k.bitDepth);
    for (u32 i = 0; i < k.frameCount; ++i) {
      const KelFrameRecord& r = k.frames[i];
      std::printf("frame %u: %ux%u at %u,%u aux %u packed %u\n", i + 1, r.width, r.height, r.x, r.y, r.aux,
                  r.packedSize);
    }
    Kel_FileClose(&k);
    return 0;
  }
  if (HasFilExtension(name)) {
    std::string stem = name.substr(0, name.size() - 4);
    if (!Fil_Load(nullptr, stem.c_str())) return Fail(path + ": not a readable .fil file");
    std::printf("FIL %ux%u bytes per row %u\n", g_FilMask.width, g_FilMask.height, g_FilMask.bytesPerRow);
    Fil_Free();
    return 0;
  }
  return Fail(path + ": neither KEL, KAL nor .fil");
}

int Dump(const std::string& path, const std::string& prefixIn, bool palette) {
  bool ok;
  u32 magic = ReadMagic(path, &ok);
  if (!ok) return Fail(path + ": cannot read");
  std::string prefix = fs::absolute(prefixIn).string();
  std::string name = EnterFolderOf(path);
  if (name.empty()) return Fail(path + ": name cannot be read by the engine");
  std::string error;
  auto frameName = [&](u32 n) { return prefix + "-" + std::to_string(n) + ".png"; };

  if (magic == KEL_MAGIC) {
    u32 count = Kel_GetFrameCount(nullptr, name.c_str());
    if (count == 0) return Fail(path + ": not a readable KEL file");
    for (u32 n = 1; n <= count; ++n) {
      KelFrameRecord rec;
      u32 depth = 0;
      if (!Kel_ReadFrameInfo(nullptr, name.c_str(), &rec, &depth, (int)n, 1))
        return Fail(path + ": frame " + std::to_string(n) + " unreadable");
      if (rec.width == 0 || rec.height == 0) continue;  // an empty frame has no picture
      size_t px = (size_t)rec.width * rec.height;
      KelPngImage img;
      img.width = rec.width;
      img.height = rec.height;
      if (depth == 8 && !palette) {
        img.channels = 1;
        img.pixels.resize(px);
        if (!Kel_DecodeFrameToBuffer(nullptr, name.c_str(), &rec, img.pixels.data(), px, (int)n, 0))
          return Fail(path + ": frame " + std::to_string(n) + " unreadable");
      } else {
        std::vector<u8> planes(px * 3);
        if (!Kel_DecodeFrameRgb(nullptr, name.c_str(), &rec, planes.data(), planes.size(), (int)n, 0))
          return Fail(path + ": frame " + std::to_string(n) + " unreadable");
        img.channels = 3;
        img.pixels.resize(px * 3);
        for (size_t i = 0; i < px; ++i) {
          img.pixels[3 * i] = planes[2 * px + i];
          img.pixels[3 * i + 1] = planes[px + i];
          img.pixels[3 * i + 2] = planes[i];
        }
      }
      if (!KelPng_Write(frameName(n), img, &error)) return Fail(error);
    }
    return 0;
  }
  if (magic == KAL_MAGIC) {
    KelFile k;
    Kel_FileOpen(&k, nullptr, name.c_str());
    if (k.status != KEL_FILE_OPEN) {
      Kel_FileClose(&k);
      return Fail(path + ": not a readable KAL file");
    }
    // Masks that put the bytes of each pixel in the order R, G, B, A.
    const u32 masks[4] = {0xFF000000u, 0x000000FFu, 0x0000FF00u, 0x00FF0000u};
    for (u32 i = 0; i < k.frameCount; ++i) {
      u32 wh[2];
      Kel_FileGetFrameSize(&k, i, wh, nullptr);
      if (wh[0] == 0 || wh[1] == 0) continue;
      KelPngImage img;
      img.width = wh[0];
      img.height = wh[1];
      img.channels = 4;
      img.pixels.resize((size_t)wh[0] * wh[1] * 4);
      if (!Kel_FileDecodeFrame(&k, i, masks, img.pixels.data(), img.pixels.size(), (i32)(wh[0] * 4), nullptr, 32)) {
        Kel_FileClose(&k);
        return Fail(path + ": frame " + std::to_string(i + 1) + " unreadable");
      }
      if (!KelPng_Write(frameName(i + 1), img, &error)) {
        Kel_FileClose(&k);
        return Fail(error);
      }
    }
    Kel_FileClose(&k);
    return 0;
  }
  if (HasFilExtension(name)) {
    std::string stem = name.substr(0, name.size() - 4);
    if (!Fil_Load(nullptr, stem.c_str())) return Fail(path + ": not a readable .fil file");
    KelPngImage img;
    img.width = g_FilMask.width;
    img.height = g_FilMask.height;
    img.channels = 1;
    img.pixels.resize((size_t)img.width * img.height);
    for (u32 y = 0; y < img.height; ++y)
      for (u32 x = 0; x < img.width; ++x) img.pixels[(size_t)y * img.width + x] = Fil_GetPixel((int)x, (int)y) ? 255 : 0;
    Fil_Free();
    if (!KelPng_Write(prefix + ".png", img, &error)) return Fail(error);
    return 0;
  }
  return Fail(path + ": neither KEL, KAL nor .fil");
}

int MakeTips(const std::string& outPath, const std::string& listPath) {
  std::ifstream in(listPath);
  if (!in) return Fail(listPath + ": " + std::strerror(errno));
  std::vector<TipsEntry> entries;
  std::vector<std::vector<u32>> categories(TIPS_CATEGORY_COUNT);
  std::string line;
  int lineNo = 0;
  auto where = [&]() { return listPath + ":" + std::to_string(lineNo) + ": "; };
  auto sjis = [&](const std::string& utf8, std::string* out) {
    *out = Plat_Utf8ToSjis(utf8);
    return Plat_SjisToUtf8(*out) == utf8;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t sp = line.find(' ');
    std::string word = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (word == "entry") {
      size_t sp2 = rest.find(' ');
      TipsEntry e;
      if (!ParseU32(rest.substr(0, sp2), &e.id)) return Fail(where() + "entry needs an id");
      if (!sjis(sp2 == std::string::npos ? "" : rest.substr(sp2 + 1), &e.title))
        return Fail(where() + "title cannot be stored in CP932");
      entries.push_back(std::move(e));
    } else if (word == "page") {
      if (entries.empty()) return Fail(where() + "page before any entry");
      std::string text;
      if (!sjis(rest, &text)) return Fail(where() + "page cannot be stored in CP932");
      entries.back().pages.push_back(std::move(text));
    } else if (word == "category") {
      std::stringstream ss(rest);
      std::string tok;
      u32 c;
      if (!(ss >> tok) || !ParseU32(tok, &c) || c >= (u32)TIPS_CATEGORY_COUNT)
        return Fail(where() + "category needs a number 0..9");
      while (ss >> tok) {
        u32 id;
        if (!ParseU32(tok, &id)) return Fail(where() + "bad entry id '" + tok + "'");
        categories[c].push_back(id);
      }
    } else {
      return Fail(where() + "unknown line '" + word + "'");
    }
  }
  std::vector<u8> bytes;
  std::string error;
  if (!Tips_BuildBytes(entries, categories, &bytes, &error)) return Fail(listPath + ": " + error);
  if (!WriteAll(outPath, bytes, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string cmd = argv[1];
  if (cmd == "kel" || cmd == "msk" || cmd == "kal") return MakeImage(cmd, argv[2], argc - 3, argv + 3);
  if (cmd == "fil") return MakeFil(argv[2], argc - 3, argv + 3);
  if (cmd == "info" && argc == 3) return Info(argv[2]);
  if (cmd == "dump") {
    if (argc == 4) return Dump(argv[2], argv[3], false);
    if (argc == 5 && std::string(argv[3]) == "--palette") return Dump(argv[2], argv[4], true);
    return Usage();
  }
  if (cmd == "tips" && argc == 4) return MakeTips(argv[2], argv[3]);
  return Usage();
}
