// Pictures for the screen tests, written with our KEL writer: flat frames, their masks, KEL
// bytes, and the yes/no dialog's files that a question needs.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/kel_writer.h"

namespace screentest {

// A frame of one grey shade (24-bit planes) placed at (x, y).
inline KelWriterFrame Rgb(u32 w, u32 h, u8 shade, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.pixels.assign((size_t)w * h * 3, shade);
  return f;
}
// An 8-bit frame of the same size and place, every byte value.
inline KelWriterFrame Mask(const KelWriterFrame& of, u8 value) {
  KelWriterFrame f = of;
  f.pixels.assign((size_t)of.width * of.height, value);
  return f;
}
inline std::vector<u8> Kel(u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) << error;
  return out;
}

using Files = std::vector<std::pair<std::string, std::vector<u8>>>;

// The questions' dialog: a box with its two buttons in both looks, for every kind, and an
// empty id map.
inline void AddDialogPictures(Files* files) {
  std::vector<KelWriterFrame> dialog{Rgb(630, 366, 30)}, masks;
  for (u32 x : {140u, 360u, 140u, 360u}) dialog.push_back(Rgb(130, 60, 90, x, 250));
  for (const KelWriterFrame& f : dialog) masks.push_back(Mask(f, 255));
  for (int kind = 1; kind <= 7; ++kind) {
    files->push_back({"yesno" + std::to_string(kind) + ".kel", Kel(24, dialog)});
    files->push_back({"yesno" + std::to_string(kind) + ".msk", Kel(8, masks)});
  }
  files->push_back({"yesnoip.msk", Kel(8, {Mask(dialog[0], 0)})});
}

}  // namespace screentest
