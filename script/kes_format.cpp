/*
 * Converts between a plain script body and its stored form, in which each body byte is rotated and
 * eight trailer bytes follow unrotated.
 */
#include "script/kes_format.h"

#include <cstring>

std::vector<u8> Kes_BuildFile(const std::vector<u8>& body, u32 trailerA, u32 trailerB) {
  std::vector<u8> out;
  out.reserve(body.size() + KES_TRAILER_SIZE);
  for (u8 b : body) out.push_back(Kes_EncodeByte(b));
  u8 t[8];
  std::memcpy(t, &trailerA, 4);
  std::memcpy(t + 4, &trailerB, 4);
  out.insert(out.end(), t, t + 8);
  return out;
}

bool Kes_ParseFile(const std::vector<u8>& file, std::vector<u8>* body, u32* trailerA, u32* trailerB) {
  // A file of exactly eight bytes gives an empty body; a shorter one leaves the outputs untouched.
  if (file.size() < KES_TRAILER_SIZE) return false;
  size_t n = file.size() - KES_TRAILER_SIZE;
  body->resize(n);
  for (size_t i = 0; i < n; ++i) (*body)[i] = Kes_DecodeByte(file[i]);
  std::memcpy(trailerA, file.data() + n, 4);
  std::memcpy(trailerB, file.data() + n + 4, 4);
  return true;
}
