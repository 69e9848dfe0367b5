// Shared by the KEL, .fil and tips tests: a temporary game folder as the working
// directory (and install folder), and fixtures built with the engine's own writers.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "platform/plat.h"

// Gives each test an empty scratch folder as working directory and resets g_Settings so archives
// come from it as well. SetUp saves the old directory and settings and TearDown puts them back, so
// a derived fixture that overrides either must call it. WriteBytes and WriteArchive drop the
// platform's file cache after writing; a test that writes in another way has to drop it itself.
// The free functions build frames and KEL bytes in memory and patch fields in them.
class KelDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so the template needs a writable buffer.
    std::string tmpl = (fs::temp_directory_path() / "kel_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    Plat_InvalidateFileCache();
    savedSettings_ = g_Settings;
    g_Settings = GameSettings{};
    g_Settings.InstallType = 1;  // archives from InstallDir, which is empty: this folder
  }
  void TearDown() override {
    g_Settings = savedSettings_;
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
    Plat_InvalidateFileCache();
  }

  void WriteBytes(const std::string& name, const std::vector<u8>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    Plat_InvalidateFileCache();
  }
  std::vector<u8> ReadBytes(const std::string& name) {
    // A file that can't be opened gives an empty vector.
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteArchive(const std::string& name, const std::vector<std::pair<std::string, std::vector<u8>>>& members) {
    std::vector<ArcWriterMember> ms;
    for (const auto& m : members) {
      ArcWriterMember w;
      w.name = m.first;
      w.data = m.second;
      ms.push_back(w);
    }
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(ms, &bytes, &error)) << error;
    WriteBytes(name, bytes);
  }

  std::filesystem::path dir_, oldCwd_;
  GameSettings savedSettings_;
};

// A frame whose bytes follow a simple pattern, distinct per frame and plane.
inline KelWriterFrame PatternFrame(u32 w, u32 h, u32 planes, u32 seed, u32 x = 0, u32 y = 0, u32 aux = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.aux = aux;
  f.pixels.resize((size_t)w * h * planes);
  // With w 6 and seed 1, byte 0 is 31, byte 6 is 42 + 31 + 3 = 76.
  for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = (u8)(i * 7 + seed * 31 + (i / (w ? w : 1)) * 3);
  return f;
}

inline std::vector<u8> BuildKel(u32 magic, u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(magic, depth, frames, &out, &error)) << error;
  return out;
}

inline void SetU32(std::vector<u8>* b, size_t at, u32 v) {
  // Little-endian: 0x00089003 is stored as 03 90 08 00. The four bytes must already exist.
  for (int i = 0; i < 4; ++i) (*b)[at + i] = (u8)(v >> (8 * i));
}
