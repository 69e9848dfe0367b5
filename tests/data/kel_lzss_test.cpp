// The LZSS decoder and encoder: the worked streams, round trips, and bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "data/kel.h"
#include "data/kel_writer.h"

namespace {

std::vector<u8> Encode(const std::vector<u8>& src) {
  std::vector<u8> out;
  size_t n = Kel_LzssEncode(src.data(), src.size(), &out);
  EXPECT_EQ(n, out.size());
  return out;
}

std::vector<u8> Decode(const std::vector<u8>& packed, size_t capacity, KelLzssStop* stop = nullptr) {
  std::vector<u8> out(capacity);
  size_t n = Kel_LzssDecode(packed.data(), packed.size(), out.data(), out.size(), stop);
  out.resize(n);
  return out;
}

TEST(KelLzssEncode, WorkedStreams) {
  EXPECT_EQ(Encode({}), (std::vector<u8>{0x00, 0x00, 0x00}));
  EXPECT_EQ(Encode({'a', 'a', 'a'}), (std::vector<u8>{0x01, 0x61, 0x00, 0x10, 0x00, 0x00}));

  // A 168 x 94 thumbnail of one value: a literal, then matches of 17 from ever later
  // positions, eight items a group, past the window's wrap.
  std::vector<u8> packed = Encode(std::vector<u8>(47376, 0x07));
  ASSERT_EQ(packed.size(), 5926u);
  EXPECT_EQ(std::vector<u8>(packed.begin(), packed.begin() + 8),
            (std::vector<u8>{0x01, 0x07, 0x00, 0x1F, 0x01, 0x2F, 0x02, 0x3F}));
  KelLzssStop stop;
  EXPECT_EQ(Decode(packed, 47376, &stop), std::vector<u8>(47376, 0x07));
  EXPECT_EQ(stop, KEL_LZSS_END_MARKER);
}

TEST(KelLzssEncode, RoundTripsAsTable) {
  std::mt19937 rng(12345);
  auto random = [&](size_t n, u32 alphabet) {
    std::vector<u8> v(n);
    for (u8& c : v) c = (u8)(rng() % alphabet);
    return v;
  };
  std::vector<u8> distinct(256);
  for (int i = 0; i < 256; ++i) distinct[i] = (u8)((i * 167) & 0xFF);
  std::vector<u8> runs;
  for (int r = 0; r < 3000; ++r) runs.insert(runs.end(), 1 + rng() % 40, (u8)(rng() % 3));
  std::vector<u8> zeros(10000, 0);  // the window's own initial bytes
  std::vector<u8> periodic;
  for (int i = 0; i < 20000; ++i) periodic.push_back((u8)(i % 4099));

  const std::vector<std::vector<u8>> cases = {
      {0x42}, {1, 2}, std::vector<u8>(17, 9), std::vector<u8>(18, 9), distinct, runs, zeros, periodic,
      random(5000, 256), random(70000, 4), random(100000, 2), random(4096 * 3 + 5, 16),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    std::vector<u8> packed = Encode(cases[i]);
    KelLzssStop stop;
    EXPECT_EQ(Decode(packed, cases[i].size(), &stop), cases[i]) << "case " << i;
    EXPECT_EQ(stop, KEL_LZSS_END_MARKER) << "case " << i;
    // The stream ends exactly at its end marker.
    EXPECT_EQ(packed[packed.size() - 1], 0) << "case " << i;
    EXPECT_EQ(packed[packed.size() - 2], 0) << "case " << i;
  }
}

TEST(KelLzssEncode, FileWriterMatchesAndReportsWriteFailure) {
  std::vector<u8> src(3000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = (u8)(i / 5);
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fputs("xy", f), 1);  // written at the current position, after these
  i64 n = Kel_LzssEncodeToFile(src.data(), f, src.size());
  std::vector<u8> expected = Encode(src);
  ASSERT_EQ(n, (i64)expected.size());
  std::rewind(f);
  std::vector<u8> got(expected.size() + 2);
  ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
  std::fclose(f);
  EXPECT_EQ(std::vector<u8>(got.begin() + 2, got.end()), expected);

  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(Kel_LzssEncodeToFile(src.data(), full, src.size()), -1);
  std::fclose(full);
}

TEST(KelLzssDecode, HandMadeStreamsAsTable) {
  struct Case {
    const char* what;
    std::vector<u8> packed;
    std::vector<u8> expected;
    KelLzssStop stop;
  };
  const Case cases[] = {
      {"end marker first", {0x00, 0x00, 0x00}, {}, KEL_LZSS_END_MARKER},
      {"match from position 1 before any write reads zeros", {0x00, 0x00, 0x13, 0x00, 0x00}, {0, 0, 0, 0, 0},
       KEL_LZSS_END_MARKER},
      // 'x' lands at position 1; a match from 1 of length 5 trails the write by one.
      {"match one behind repeats the last byte", {0x01, 'x', 0x00, 0x13, 0x00, 0x00}, {'x', 'x', 'x', 'x', 'x', 'x'},
       KEL_LZSS_END_MARKER},
      {"bits after the end marker are ignored", {0xFD, 'a', 0x00, 0x00, 'b', 'c'}, {'a'}, KEL_LZSS_END_MARKER},
      {"eight literals, then a second flag byte", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9, 0x00, 0x00},
       {1, 2, 3, 4, 5, 6, 7, 8, 9}, KEL_LZSS_END_MARKER},
      {"no input at all", {}, {}, KEL_LZSS_INPUT_END},
      {"flag byte and nothing else", {0x01}, {}, KEL_LZSS_INPUT_END},
      {"a match cut after its first byte", {0x01, 'q', 0x00}, {'q'}, KEL_LZSS_INPUT_END},
      {"no end marker", {0x03, 'a', 'b'}, {'a', 'b'}, KEL_LZSS_INPUT_END},
  };
  for (const Case& c : cases) {
    KelLzssStop stop;
    EXPECT_EQ(Decode(c.packed, 64, &stop), c.expected) << c.what;
    EXPECT_EQ(stop, c.stop) << c.what;
  }
}

TEST(KelLzssDecode, StopsAtTheOutputEnd) {
  std::vector<u8> src(1000);
  for (size_t i = 0; i < src.size(); ++i) src[i] = (u8)(i % 13);
  std::vector<u8> packed = Encode(src);
  for (size_t cap : {0u, 1u, 2u, 16u, 17u, 999u}) {
    // A heap buffer of exactly cap bytes: any write past it shows under the sanitizer.
    std::vector<u8> out(cap);
    KelLzssStop stop;
    size_t n = Kel_LzssDecode(packed.data(), packed.size(), out.data(), cap, &stop);
    EXPECT_EQ(n, cap);
    EXPECT_EQ(stop, KEL_LZSS_OUTPUT_FULL) << cap;
    EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin())) << cap;
  }
}

TEST(KelLzssDecode, TruncatedAndCorruptStreamsStayInBounds) {
  std::mt19937 rng(99);
  std::vector<u8> src(4000);
  for (u8& c : src) c = (u8)(rng() % 5);
  std::vector<u8> packed = Encode(src);
  // Every cut of the stream: exact-size input buffers, so a read past the end would show.
  for (size_t cut = 0; cut < packed.size(); cut += 7) {
    std::vector<u8> part(packed.begin(), packed.begin() + cut);
    std::vector<u8> out(src.size());
    KelLzssStop stop;
    size_t n = Kel_LzssDecode(part.data(), part.size(), out.data(), out.size(), &stop);
    EXPECT_EQ(stop, KEL_LZSS_INPUT_END) << cut;
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + (long)n, src.begin())) << cut;
  }
  // Random bytes: whatever they decode to stays inside the buffers.
  for (int t = 0; t < 200; ++t) {
    std::vector<u8> junk(1 + rng() % 300);
    for (u8& c : junk) c = (u8)rng();
    std::vector<u8> out(1 + rng() % 500);
    EXPECT_LE(Kel_LzssDecode(junk.data(), junk.size(), out.data(), out.size()), out.size());
  }
}

// The decoder as it was first written, byte by byte through a window array: the
// yardstick of the word-copying one. Same output bytes, same count, same reason to stop,
// and the bytes past the count untouched.
size_t ReferenceDecode(const u8* packed, size_t packedSize, u8* out, size_t outCapacity, KelLzssStop* outStop) {
  u8 window[LZSS_WINDOW_SIZE] = {};
  const u32 mask = LZSS_WINDOW_SIZE - 1;
  u32 r = 1;
  size_t in = 0, written = 0;
  KelLzssStop stop = KEL_LZSS_INPUT_END;
  for (;;) {
    if (in >= packedSize) break;
    u32 flags = packed[in++];
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1) {
        if (in >= packedSize) goto done;
        if (written >= outCapacity) {
          stop = KEL_LZSS_OUTPUT_FULL;
          goto done;
        }
        u8 c = packed[in++];
        out[written++] = c;
        window[r] = c;
        r = (r + 1) & mask;
      } else {
        if (packedSize - in < 2) goto done;
        u32 b0 = packed[in], b1 = packed[in + 1];
        in += 2;
        u32 pos = ((b0 << 8) | b1) >> 4;
        if (pos == 0) {
          stop = KEL_LZSS_END_MARKER;
          goto done;
        }
        u32 len = (b1 & 0x0F) + 2;
        for (u32 k = 0; k < len; ++k) {
          if (written >= outCapacity) {
            stop = KEL_LZSS_OUTPUT_FULL;
            goto done;
          }
          u8 c = window[pos];
          out[written++] = c;
          window[r] = c;
          r = (r + 1) & mask;
          pos = (pos + 1) & mask;
        }
      }
    }
  }
done:
  if (outStop) *outStop = stop;
  return written;
}

// Both decoders on the stream into buffers of the capacity that start with the same busy
// bytes; every byte of the buffers must agree.
::testing::AssertionResult SameAsReference(const std::vector<u8>& packed, size_t capacity) {
  std::vector<u8> a(capacity), b(capacity);
  for (size_t i = 0; i < capacity; ++i) a[i] = b[i] = (u8)(0xA5 ^ (i * 31));
  KelLzssStop sa, sb;
  const size_t na = Kel_LzssDecode(packed.data(), packed.size(), a.data(), capacity, &sa);
  const size_t nb = ReferenceDecode(packed.data(), packed.size(), b.data(), capacity, &sb);
  if (na != nb || sa != sb)
    return ::testing::AssertionFailure() << "wrote " << na << " stop " << sa << " against " << nb << " stop " << sb;
  for (size_t i = 0; i < capacity; ++i)
    if (a[i] != b[i]) return ::testing::AssertionFailure() << "byte " << i << " of " << nb;
  return ::testing::AssertionSuccess();
}

// A stream writer for hand-built item sequences: flags collected eight items a group.
struct StreamWriter {
  std::vector<u8> bytes;
  size_t flagAt = 0;
  int items = 8;
  void Item(bool literal) {
    if (items == 8) {
      flagAt = bytes.size();
      bytes.push_back(0);
      items = 0;
    }
    if (literal) bytes[flagAt] |= (u8)(1u << items);
    ++items;
  }
  void Literal(u8 c) {
    Item(true);
    bytes.push_back(c);
  }
  void Match(u32 pos, u32 len) {
    Item(false);
    bytes.push_back((u8)(pos >> 4));
    bytes.push_back((u8)((pos << 4) | (len - 2)));
  }
};

TEST(KelLzssDecode, EveryLengthAndDistanceAsTheReference) {
  // For each length: random literals to fill the window, then a match at every distance
  // 1..4096 (overlapping ones below the length; the window position wraps as the output
  // grows), with literals between some of them so that groups mix both kinds.
  std::mt19937 rng(2027);
  for (u32 len = 2; len <= LZSS_MAX_MATCH; ++len) {
    StreamWriter s;
    size_t w = 0;
    for (; w < 5000; ++w) s.Literal((u8)rng());
    for (u32 dist = 1; dist <= LZSS_WINDOW_SIZE; ++dist) {
      const u32 pos = (u32)((w + 1 - dist) & (LZSS_WINDOW_SIZE - 1));
      if (pos == 0) continue;  // that word is the end marker
      s.Match(pos, len);
      w += len;
      if (dist % 3 == 0) {
        s.Literal((u8)rng());
        ++w;
      }
    }
    s.Match(0, 2);
    ASSERT_TRUE(SameAsReference(s.bytes, w + 40)) << "length " << len;
    // Cut short: the output ends inside the last matches, the input inside the last items.
    for (size_t cap : {w - 1, w - len / 2, w - 200})
      ASSERT_TRUE(SameAsReference(s.bytes, cap)) << "length " << len << " capacity " << cap;
    for (size_t cut = 1; cut <= 40; ++cut)
      ASSERT_TRUE(SameAsReference(std::vector<u8>(s.bytes.begin(), s.bytes.end() - (long)cut), w + 40))
          << "length " << len << " cut " << cut;
  }
}

TEST(KelLzssDecode, RandomStreamsAsTheReference) {
  // Streams of random items (matches from anywhere in the window, window bytes not yet
  // written among them, end markers now and then) and of plain random bytes, into
  // buffers that end before, at and after the data.
  std::mt19937 rng(77);
  for (int t = 0; t < 300; ++t) {
    StreamWriter s;
    const int items = 1 + (int)(rng() % 6000);
    const u32 literalShare = rng() % 100;
    for (int i = 0; i < items; ++i) {
      if (rng() % 100 < literalShare)
        s.Literal((u8)rng());
      else
        s.Match(1 + rng() % (LZSS_WINDOW_SIZE - 1), 2 + rng() % 16);
      if (rng() % 5000 == 0) s.Match(0, 2 + rng() % 16);
    }
    const size_t produced = ReferenceDecode(s.bytes.data(), s.bytes.size(), std::vector<u8>(200000).data(), 200000,
                                            nullptr);
    for (size_t cap : {produced + 64, produced, produced / 2 + 1, (size_t)(rng() % (produced + 1))})
      ASSERT_TRUE(SameAsReference(s.bytes, cap)) << "stream " << t << " capacity " << cap;
    std::vector<u8> junk(rng() % 4000);
    for (u8& c : junk) c = (u8)rng();
    ASSERT_TRUE(SameAsReference(junk, rng() % 20000)) << "junk " << t;
  }
}

}  // namespace
