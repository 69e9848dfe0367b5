// Loading .fil bit masks. See fil.h.
#include "data/fil.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "data/arc.h"
#include "data/img.h"
#include "data/kel.h"
#include "data/kel_writer.h"

// Keeps one bit mask loaded at a time, split between g_FilMask (sizes and name) and g_FilBuffers
// (memory). Loading opens the member twice: once for the width and height that size the buffer,
// then again to decode into it. Pixel lookups read both globals, so the two must change together.
// The builder touches neither and produces the layout the loader reads.
FilBuffers g_FilBuffers = {};

namespace {

u32 ReadU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

// Width and height from the head of the member; false when it is missing or too short.
bool ReadFilSize(const char* archive, const char* member, u32* width, u32* height) {
  FILE* f = nullptr;
  if (!archive || !*archive) {
    ArcEntryStream s;
    Arc_OpenEntryInDir(nullptr, &s, member, nullptr);
    f = s.file;
  } else {
    u32 size = 0;
    f = Arc_OpenEntry(archive, member, &size, g_Settings.InstallType != 0);
  }
  if (!f) return false;
  u8 h[8];
  bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
  std::fclose(f);
  if (!ok) return false;
  *width = ReadU32(h);
  *height = ReadU32(h + 4);
  return true;
}

}  // namespace

void Fil_Free() {
  std::free(g_FilBuffers.raw);
  std::free(g_FilBuffers.screenRaw);
  g_FilBuffers = {};
  g_FilMask = {};
}

int Fil_Load(const char* archive, const char* name) {
  // This wipes g_FilMask.name before name is read, so name must not point into that field.
  Fil_Free();
  if (!name) return 0;
  size_t nameLen = std::strlen(name);
  if (nameLen == 0 || nameLen >= sizeof g_FilMask.name) return 0;
  std::string member = std::string(name) + ".fil";
  u32 width = 0, height = 0;
  if (!ReadFilSize(archive, member.c_str(), &width, &height)) return 0;
  // A zero width or height passes this check, but gives size 0, for which Img_AllocAligned returns
  // null.
  if (!Kel_FrameSizeOk(width, height)) return 0;
  u32 bytesPerRow = (width + 7) / 8;
  size_t size = (size_t)bytesPerRow * height;
  u8* raw = nullptr;
  u8* pixels = Img_AllocAligned(size, &raw);
  if (!pixels) return 0;
  // Data that decodes short still succeeds: the rest of the buffer is zeroed, so those pixels read
  // as clear.
  if (!Kel_LoadLzssFile(archive, member.c_str(), pixels, size)) {
    std::free(raw);
    return 0;
  }
  g_FilBuffers.raw = raw;
  g_FilBuffers.pixels = pixels;
  g_FilMask.width = width;
  g_FilMask.height = height;
  g_FilMask.bytesPerRow = bytesPerRow;
  std::memcpy(g_FilMask.name, name, nameLen + 1);
  return 1;
}

int Fil_GetPixel(int x, int y) {
  if (!g_FilBuffers.pixels || x < 0 || y < 0 || (u32)x >= g_FilMask.width || (u32)y >= g_FilMask.height) return 0;
  u8 b = g_FilBuffers.pixels[(size_t)y * g_FilMask.bytesPerRow + (u32)x / 8];
  // For x = 10 the byte is 1 and the shift is 7 - 2 = 5.
  return (b >> (7 - (x & 7))) & 1;
}

int Fil_BuildBytes(u32 width, u32 height, const std::vector<u8>& bits, std::vector<u8>* out, std::string* error) {
  auto fail = [&](const char* m) {
    if (error) *error = m;
    return 0;
  };
  if (!out) return fail("no output");
  if (!Kel_FrameSizeOk(width, height)) return fail("mask too large");
  if (bits.size() != (size_t)((width + 7) / 8) * height) return fail("bit rows of the wrong size");
  std::vector<u8> packed;
  Kel_LzssEncode(bits.data(), bits.size(), &packed);
  if (packed.size() > 0xFFFFFFFFu) return fail("packed data over 4 GiB");
  out->clear();
  // Low byte first, as ReadU32 expects; packedSize lands at offset 8, where Kel_LoadLzssFile looks
  // for it.
  for (u32 v : {width, height, (u32)packed.size()})
    for (int i = 0; i < 4; ++i) out->push_back((u8)(v >> (8 * i)));
  out->insert(out->end(), packed.begin(), packed.end());
  return 1;
}
