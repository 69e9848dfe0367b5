// Pictures of "Chip_3D.arc" for the 3-D layer's tests, built with our KEL writer: KAL
// frames of one colour and the dialog's set of question kind 3 with its filter.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/audio_test_util.h"
#include "data/kel.h"
#include "data/kel_writer.h"

inline KelWriterFrame KalFrame(u32 w, u32 h, u8 a, u8 r, u8 g, u8 b, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w, f.height = h, f.x = x, f.y = y;
  f.pixels.resize((size_t)w * h * 4);
  const u8 v[4] = {a, r, g, b};
  for (int k = 0; k < 4; ++k)
    std::fill(f.pixels.begin() + (size_t)w * h * k, f.pixels.begin() + (size_t)w * h * (k + 1), v[k]);
  return f;
}

inline std::vector<u8> BuildKelBytes(u32 magic, u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(magic, depth, frames, &out, &error)) << error;
  return out;
}

// "YesNo3.kal": a red 630 x 366 body, buttons of 130 x 60 at (140, 250) and (360, 250)
// (yes green, no blue; lit yes cyan, lit no magenta); "tdfilt.kal": black at alpha 128;
// "broken.kal": a 24-bit KEL, which cannot be decoded into a texture. Written into the
// working directory.
inline void WriteDialogChipArchive() {
  std::vector<KelWriterFrame> frames = {KalFrame(630, 366, 255, 200, 0, 0), KalFrame(130, 60, 255, 0, 200, 0, 140, 250),
                                        KalFrame(130, 60, 255, 0, 0, 200, 360, 250),
                                        KalFrame(130, 60, 255, 0, 255, 255, 140, 250),
                                        KalFrame(130, 60, 255, 255, 0, 255, 360, 250)};
  KelWriterFrame rgb = KalFrame(40, 40, 0, 0, 0, 0);
  rgb.pixels.resize(40 * 40 * 3);
  Test_WriteArchive("Chip_3D.arc", {{"YesNo3.kal", BuildKelBytes(KAL_MAGIC, 32, frames)},
                                    {"tdfilt.kal", BuildKelBytes(KAL_MAGIC, 32, {KalFrame(1280, 720, 128, 0, 0, 0)})},
                                    {"broken.kal", BuildKelBytes(KEL_MAGIC, 24, {rgb})}});
}
