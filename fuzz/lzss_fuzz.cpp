// LZSS: the decoder on arbitrary packed bytes into an output of a chosen size (an exact
// heap block, so a write past it is caught), and the encoder's promise that whatever it
// writes decodes back to the same bytes.
//
// Input: u16 output capacity, then the packed bytes.
#include <cstring>
#include <vector>

#include "data/kel.h"
#include "data/kel_writer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  FuzzBytes in{data, size};
  const size_t capacity = in.Take(2);
  const size_t packedSize = in.RestSize();
  // Exact blocks: one byte more on either side is an error the sanitizer sees.
  std::vector<u8> packed(in.Rest(), in.Rest() + packedSize);
  std::vector<u8> out(capacity);
  KelLzssStop stop;
  const size_t n = Kel_LzssDecode(packed.data(), packedSize, out.data(), capacity, &stop);
  FUZZ_CHECK(n <= capacity);
  FUZZ_CHECK(stop == KEL_LZSS_END_MARKER || stop == KEL_LZSS_INPUT_END || stop == KEL_LZSS_OUTPUT_FULL);
  if (stop == KEL_LZSS_OUTPUT_FULL) FUZZ_CHECK(n == capacity);

  // The same bytes as plain data through the encoder and back.
  std::vector<u8> encoded;
  const size_t encodedSize = Kel_LzssEncode(packed.data(), packedSize, &encoded);
  FUZZ_CHECK(encodedSize == encoded.size());
  std::vector<u8> back(packedSize);
  const size_t m = Kel_LzssDecode(encoded.data(), encoded.size(), back.data(), back.size(), &stop);
  FUZZ_CHECK(m == packedSize);
  FUZZ_CHECK(back == packed);
  // With room to spare the decoder must stop at the encoder's end marker.
  std::vector<u8> roomy(packedSize + 1);
  Kel_LzssDecode(encoded.data(), encoded.size(), roomy.data(), roomy.size(), &stop);
  FUZZ_CHECK(stop == KEL_LZSS_END_MARKER);
  return 0;
}
