// The by-name KEL readers: frame records and placement, frame positioning, palettes,
// colour tones, mask scaling, buffer capacities, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "data/kel.h"
#include "data/kel_writer.h"
#include "kel_fixture.h"

namespace {

// Builds small KEL and KAL files with the engine's writer, packs them into CHIP.ARC and checks the
// readers that find a frame by archive, file name and a number counted from 1. The source frames
// in rgb_ and masks_ are the expected pictures, while the built bytes serve as good files from
// which the damage tests cut or patch copies. Decoded colour lies plane after plane, blue, green,
// red, so with px pixels the planes start at 0, px and 2 * px. Tones and mask scaling are compared
// with formulas computed here.
class KelReaderTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    // The three frames differ in size and pattern, so data taken from the wrong frame's block
    // shows up in the comparison.
    rgb_ = {PatternFrame(6, 4, 3, 1), PatternFrame(3, 5, 3, 2, 10, 20, 1), PatternFrame(8, 2, 3, 3, 7, 0, 0)};
    masks_ = {PatternFrame(4, 4, 1, 4), PatternFrame(5, 3, 1, 5, 1, 2, 3), PatternFrame(2, 7, 1, 6)};
    // Frame 2 gets a palette of its own; the others the grey ramp.
    masks_[1].palette.resize(KEL_PALETTE_SIZE);
    // The period of 251 is no multiple of the 4-byte entry, so the channels of an entry differ and
    // entries don't simply repeat: entry 0 starts 255, 254, 253 and entry 1 starts 251, 250, 249.
    for (size_t i = 0; i < KEL_PALETTE_SIZE; ++i) masks_[1].palette[i] = (u8)(255 - i % 251);
    rgbBytes_ = BuildKel(KEL_MAGIC, 24, rgb_);
    maskBytes_ = BuildKel(KEL_MAGIC, 8, masks_);
    kalBytes_ = BuildKel(KAL_MAGIC, 32, {PatternFrame(2, 2, 4, 9)});
    WriteArchive("CHIP.ARC", {{"pic.kel", rgbBytes_}, {"mask.kel", maskBytes_}, {"tex.kal", kalBytes_}});
  }

  std::vector<KelWriterFrame> rgb_, masks_;
  std::vector<u8> rgbBytes_, maskBytes_, kalBytes_;
};

TEST_F(KelReaderTest, FrameCountsAndRecords) {
  EXPECT_EQ(Kel_GetFrameCount("CHIP.ARC", "pic.kel"), 3u);
  // Member names are matched without regard to case.
  EXPECT_EQ(Kel_GetFrameCount("CHIP.ARC", "MASK.KEL"), 3u);
  // A KAL file counts as having no frames here, the same answer as for a missing file or archive.
  EXPECT_EQ(Kel_GetFrameCount("CHIP.ARC", "tex.kal"), 0u);
  EXPECT_EQ(Kel_GetFrameCount("CHIP.ARC", "none.kel"), 0u);
  EXPECT_EQ(Kel_GetFrameCount("NONE.ARC", "pic.kel"), 0u);

  for (int n = 1; n <= 3; ++n) {
    KelFrameRecord r;
    u32 depth = 0;
    ASSERT_TRUE(Kel_ReadFrameInfo("CHIP.ARC", "pic.kel", &r, &depth, n, 0)) << n;
    const KelWriterFrame& f = rgb_[n - 1];
    EXPECT_EQ(depth, 24u);
    EXPECT_EQ(r.width, f.width);
    EXPECT_EQ(r.height, f.height);
    EXPECT_EQ(r.x, f.x);
    EXPECT_EQ(r.y, f.y);
    EXPECT_EQ(r.aux, f.aux);
    EXPECT_GT(r.packedSize, 0u);
    ASSERT_TRUE(Kel_ReadFrameInfo("CHIP.ARC", "mask.kel", &r, &depth, n, 1)) << n;
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(r.x, masks_[n - 1].x);
    EXPECT_EQ(r.aux, masks_[n - 1].aux);
  }
  KelFrameRecord r;
  u32 depth;
  // Frame numbers run from 1 to the frame count, so 0 and 4 are both refused.
  EXPECT_FALSE(Kel_ReadFrameInfo("CHIP.ARC", "pic.kel", &r, &depth, 0, 0));
  EXPECT_FALSE(Kel_ReadFrameInfo("CHIP.ARC", "pic.kel", &r, &depth, 4, 0));
  EXPECT_FALSE(Kel_ReadFrameInfo("CHIP.ARC", "tex.kal", &r, &depth, 1, 0));
}

TEST_F(KelReaderTest, LooseFilesWithoutAnArchive) {
  WriteBytes("loose.kel", rgbBytes_);
  std::vector<u8> planes(6 * 4 * 3);
  KelFrameRecord r;
  // The cast gives both list elements one type, without which auto could not deduce the list.
  for (const char* archive : {(const char*)nullptr, ""}) {
    // Loose files are found without regard to case too, even where the file system itself tells
    // the cases apart.
    EXPECT_EQ(Kel_GetFrameCount(archive, "LOOSE.kel"), 3u);
    ASSERT_TRUE(Kel_DecodeFrameRgb(archive, "loose.kel", &r, planes.data(), planes.size(), 1, 0));
    EXPECT_EQ(planes, rgb_[0].pixels);
  }
  EXPECT_EQ(Kel_GetFrameCount(nullptr, "pic.kel"), 0u);  // only in the archive
}

// Frame n's block follows every earlier frame's palette (8-bit) and packed bytes.
TEST_F(KelReaderTest, EveryFrameDecodesFromItsOwnBlock) {
  for (int n = 1; n <= 3; ++n) {
    const KelWriterFrame& f = rgb_[n - 1];
    std::vector<u8> planes(f.pixels.size());
    KelFrameRecord r = {};
    ASSERT_TRUE(Kel_DecodeFrameRgb("CHIP.ARC", "pic.kel", &r, planes.data(), planes.size(), n, 0)) << n;
    EXPECT_EQ(planes, f.pixels) << n;
    EXPECT_EQ(r.x, f.x);

    const KelWriterFrame& m = masks_[n - 1];
    std::vector<u8> mask(m.pixels.size());
    ASSERT_TRUE(Kel_DecodeFrameToBuffer("CHIP.ARC", "mask.kel", &r, mask.data(), mask.size(), n, 0)) << n;
    EXPECT_EQ(mask, m.pixels) << n;
    EXPECT_EQ(r.width, m.width);
  }
}

// An 8-bit frame through Kel_DecodeFrameRgb goes through its palette: blue, green, red
// from bytes 0, 1, 2 of the entry.
TEST_F(KelReaderTest, PaletteFramesExpandToPlanes) {
  // Frame 1 was built without a palette and reads through the grey ramp, where each index stands
  // for itself; frame 2 has its own.
  for (int n : {1, 2}) {
    const KelWriterFrame& m = masks_[n - 1];
    size_t px = m.pixels.size();
    std::vector<u8> planes(px * 3);
    KelFrameRecord r;
    ASSERT_TRUE(Kel_DecodeFrameRgb("CHIP.ARC", "mask.kel", &r, planes.data(), planes.size(), n, 0));
    for (size_t i = 0; i < px; ++i) {
      // In frame 2, pixel 0 is index 155, whose entry starts at byte 620. As 620 % 251 is 118,
      // blue is 137, green 136 and red 135.
      u32 ix = m.pixels[i];
      u8 b = m.palette.empty() ? (u8)ix : m.palette[4 * ix];
      u8 g = m.palette.empty() ? (u8)ix : m.palette[4 * ix + 1];
      u8 rr = m.palette.empty() ? (u8)ix : m.palette[4 * ix + 2];
      ASSERT_EQ(planes[i], b) << i;
      ASSERT_EQ(planes[px + i], g) << i;
      ASSERT_EQ(planes[2 * px + i], rr) << i;
    }
  }
}

TEST_F(KelReaderTest, BuffersMustFitTheFrame) {
  KelFrameRecord r = {};
  // A mask fails unless its buffer is exactly its size; the buffer is not touched.
  std::vector<u8> big(17, 0xEE), small(15, 0xEE), exact(16);
  // Frame 1 is 4 x 4, so only a 16-byte buffer will do.
  EXPECT_FALSE(Kel_DecodeFrameToBuffer("CHIP.ARC", "mask.kel", &r, big.data(), big.size(), 1, 0));
  EXPECT_FALSE(Kel_DecodeFrameToBuffer("CHIP.ARC", "mask.kel", &r, small.data(), small.size(), 1, 0));
  EXPECT_EQ(big, std::vector<u8>(17, 0xEE));
  EXPECT_EQ(small, std::vector<u8>(15, 0xEE));
  EXPECT_TRUE(Kel_DecodeFrameToBuffer("CHIP.ARC", "mask.kel", &r, exact.data(), exact.size(), 1, 0));
  // Mask reads refuse other depths.
  EXPECT_FALSE(Kel_DecodeFrameToBuffer("CHIP.ARC", "pic.kel", &r, exact.data(), 24, 1, 0));
  // Planes need room for all three.
  std::vector<u8> planes(6 * 4 * 3 - 1);
  EXPECT_FALSE(Kel_DecodeFrameRgb("CHIP.ARC", "pic.kel", &r, planes.data(), planes.size(), 1, 0));
  // Unlike a mask buffer, a plane buffer may be larger than the 72 bytes needed.
  planes.resize(6 * 4 * 3 + 10);
  EXPECT_TRUE(Kel_DecodeFrameRgb("CHIP.ARC", "pic.kel", &r, planes.data(), planes.size(), 1, 0));
}

// Reference tone: the gamma curve per plane, then the offset on all three.
u8 ToneRef(u8 v, int level, int offset) {
  int x = v;
  // A positive level gives an exponent below 1 and brightens, a negative one darkens. Level 100
  // has exponent 0.5 and turns 64 into 127, the fraction being cut off. Level 0 skips the curve,
  // since rounding in pow could otherwise cut a value one too low.
  if (level != 0) x = (int)(255.0 * std::pow(v / 255.0, std::pow(0.5, level / 100.0)));
  // The offset comes after the curve and is the only step that clamps.
  if (offset != 0) x = std::min(255, std::max(0, x + offset));
  return (u8)x;
}

TEST_F(KelReaderTest, ColourTonesAsTable) {
  struct Tone {
    int option;
    int red, green, blue, offset;
  };
  // Options 3 and 17 give the same tone, as do 18, 19 and 20. Option 9 scales masks but leaves
  // colours alone, and an unknown number such as 99 changes nothing.
  const Tone tones[] = {{0, 0, 0, 0, 0},     {1, 0, 0, 0, -10},   {2, 15, 0, 0, 0},    {3, 40, 0, 0, 10},
                        {17, 40, 0, 0, 10},  {4, 0, 0, 10, -10},  {5, 0, 0, 25, -25},  {6, 0, 0, 25, -40},
                        {7, 0, 0, 10, -5},   {8, 0, 0, 15, -40},  {16, 0, 0, 20, 10},  {18, -55, 100, -53, -40},
                        {19, -55, 100, -53, -40}, {20, -55, 100, -53, -40}, {9, 0, 0, 0, 0}, {99, 0, 0, 0, 0}};
  const KelWriterFrame& f = rgb_[0];
  size_t px = f.pixels.size() / 3;
  for (const Tone& t : tones) {
    std::vector<u8> planes(f.pixels.size());
    KelFrameRecord r;
    ASSERT_TRUE(Kel_DecodeFrameRgb("CHIP.ARC", "pic.kel", &r, planes.data(), planes.size(), 1, t.option));
    for (size_t i = 0; i < px; ++i) {
      ASSERT_EQ(planes[i], ToneRef(f.pixels[i], t.blue, t.offset)) << "tone " << t.option;
      ASSERT_EQ(planes[px + i], ToneRef(f.pixels[px + i], t.green, t.offset)) << "tone " << t.option;
      ASSERT_EQ(planes[2 * px + i], ToneRef(f.pixels[2 * px + i], t.red, t.offset)) << "tone " << t.option;
    }
  }
  // These two ignore the picture: 14 makes every byte 0 and 15 makes every byte 255.
  for (int option : {14, 15}) {
    std::vector<u8> planes(f.pixels.size());
    KelFrameRecord r;
    ASSERT_TRUE(Kel_DecodeFrameRgb("CHIP.ARC", "pic.kel", &r, planes.data(), planes.size(), 1, option));
    EXPECT_EQ(planes, std::vector<u8>(planes.size(), option == 14 ? 0 : 255));
  }
}

TEST(KelTone, WorkedValues) {
  // (b, g, r) = (0, 0, 128) under tone 2: only red moves.
  u8 p[3] = {0, 0, 128};
  // The exponent is 0.5 to the power 0.15, about 0.901, which lifts 128 to just over 137.
  Kel_ApplyTone(p, 1, 1, 2);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], (u8)(int)(255.0 * std::pow(128.0 / 255.0, std::pow(0.5, 0.15))));
  EXPECT_EQ(p[2], 137);
  u8 q[3] = {5, 5, 5};
  // Tone 1 only subtracts 10, so 5 clamps to 0 in each plane; the OR is 0 only if all three are.
  Kel_ApplyTone(q, 1, 1, 1);
  EXPECT_EQ(q[0] | q[1] | q[2], 0);
  // With offset 0 nothing is clamped, and a level of 0 leaves its plane alone.
  u8 s[6] = {0, 255, 10, 20, 255, 0};
  Img_AdjustGamma(2, 1, 0, 0, 0, 0, s);
  EXPECT_EQ(std::vector<u8>(s, s + 6), (std::vector<u8>{0, 255, 10, 20, 255, 0}));
  // 0 becomes 250, while 10 and 20 would pass 255 and are held there.
  Img_AdjustGamma(2, 1, 0, 0, 0, 250, s);
  EXPECT_EQ(std::vector<u8>(s, s + 6), (std::vector<u8>{250, 255, 255, 255, 255, 250}));
}

TEST_F(KelReaderTest, MaskScalingAsTable) {
  // A factor of 1 marks options that leave a mask unchanged. 14 is one of them although it blacks
  // out colour, and 17 acts on both, as a tone and as a factor of 0.3.
  const struct {
    int option;
    double factor;
  } cases[] = {{0, 1}, {9, 0.8}, {10, 0.7}, {11, 0.6}, {12, 0.4}, {13, 0.3}, {17, 0.3}, {14, 1}, {8, 1}, {18, 1}};
  const KelWriterFrame& m = masks_[0];
  for (const auto& c : cases) {
    std::vector<u8> mask(m.pixels.size());
    KelFrameRecord r;
    ASSERT_TRUE(Kel_DecodeFrameToBuffer("CHIP.ARC", "mask.kel", &r, mask.data(), mask.size(), 1, c.option));
    for (size_t i = 0; i < mask.size(); ++i)
      ASSERT_EQ(mask[i], c.factor == 1 ? m.pixels[i] : (u8)(int)(m.pixels[i] * c.factor)) << c.option;
  }
  u8 v[3] = {255, 200, 1};
  // Option 10 multiplies by 0.7 and drops the fraction: 178.5 becomes 178, and 0.7 becomes 0.
  Kel_ScaleMask(v, 3, 10);
  EXPECT_EQ(std::vector<u8>(v, v + 3), (std::vector<u8>{178, 140, 0}));
}

// Every reader on a damaged file returns 0 (or decodes within its buffer); none reads or
// writes outside what it was given.
TEST_F(KelReaderTest, DamagedFilesFailAsTable) {
  // Records are 24 bytes each, so frame 3's starts 48 bytes in. Within a record the width is at 0,
  // the height at 4 and the packed size at 20.
  const size_t table = KEL_HEADER_SIZE;  // first record
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  // The base is taken by value, so each case damages its own copy of the good file.
  auto with = [&](const char* what, std::vector<u8> base, size_t at, u32 v) {
    SetU32(&base, at, v);
    cases.push_back({what, base});
  };
  with("bad magic", maskBytes_, 0, 0x464C4558);
  with("KAL magic", maskBytes_, 0, KAL_MAGIC);
  // The low half of this word is the frame count and the high half the depth. 0x9003 records of 24
  // bytes would need 884808 bytes, far more than the file has.
  with("frame count past the table", maskBytes_, 4, 0x00089000 | 3);  // frameCount 0x9003, depth 8
  with("width over the cap", maskBytes_, table + 24 * 2, KEL_MAX_SIDE + 1);
  with("height over the cap", maskBytes_, table + 24 * 2 + 4, 0xFFFFFFFF);
  with("packed size past the end", maskBytes_, table + 24 * 2 + 20, 0x7FFFFFFF);
  // Added in 32 bits this size would act as minus 16, and the wrapped offset would land back
  // inside the file. It sits in frame 1, so it is met only while locating frame 3.
  with("an earlier frame's packed size past the end", maskBytes_, table + 20, 0xFFFFFFF0);
  with("bit depth 16", maskBytes_, 4, 0x00100003);
  std::vector<u8> area = maskBytes_;
  SetU32(&area, table + 24 * 2, 8192);
  SetU32(&area, table + 24 * 2 + 4, 8192);  // 64 Mi pixels: over the total cap
  cases.push_back({"area over the cap", area});

  for (const Case& c : cases) {
    WriteBytes("bad.kel", c.bytes);
    KelFrameRecord r;
    u32 depth = 0;
    // Frame 3 is 2 x 7: 14 bytes as a mask, 42 as planes. Both calls below pass exactly these
    // sizes, so a refusal can't be due to the buffer.
    std::vector<u8> buf(2 * 7 * 3, 0xAA);
    // Frame 3 is the damaged one (or sits behind the damage).
    bool info = Kel_ReadFrameInfo(nullptr, "bad.kel", &r, &depth, 3, 1);
    EXPECT_FALSE(Kel_DecodeFrameToBuffer(nullptr, "bad.kel", &r, buf.data(), 14, 3, 0)) << c.what;
    EXPECT_FALSE(Kel_DecodeFrameRgb(nullptr, "bad.kel", &r, buf.data(), buf.size(), 3, 0)) << c.what;
    // This is the one case where the record itself is sound and only decoding is refused.
    if (std::string(c.what) == "bit depth 16") {
      EXPECT_TRUE(info) << "the record is still read";
      EXPECT_EQ(depth, 16u);
    } else {
      EXPECT_FALSE(info) << c.what;
    }
  }
  // Index 2 is the frame count case, so a case added before it would shift this one.
  WriteBytes("bad.kel", cases[2].bytes);
  EXPECT_EQ(Kel_GetFrameCount(nullptr, "bad.kel"), 0u);
}

TEST_F(KelReaderTest, EveryTruncationFails) {
  for (const std::vector<u8>* file : {&maskBytes_, &rgbBytes_}) {
    const KelWriterFrame& last = file == &maskBytes_ ? masks_[2] : rgb_[2];
    // Frame 3 is the last block in the file, so a cut at any byte loses something needed to reach
    // or decode it.
    for (size_t cut = 0; cut < file->size(); ++cut) {
      WriteBytes("cut.kel", std::vector<u8>(file->begin(), file->begin() + (long)cut));
      KelFrameRecord r;
      // Mask pixels are one byte each and expand to three planes; the colour frame's pixels
      // already hold all three.
      std::vector<u8> buf(last.pixels.size() * (file == &maskBytes_ ? 3 : 1));
      if (file == &maskBytes_) {
        ASSERT_FALSE(Kel_DecodeFrameToBuffer(nullptr, "cut.kel", &r, buf.data(), last.pixels.size(), 3, 0)) << cut;
      }
      ASSERT_FALSE(Kel_DecodeFrameRgb(nullptr, "cut.kel", &r, buf.data(), buf.size(), 3, 0)) << cut;
    }
  }
}

// Packed bytes that are not LZSS produce some picture, inside the frame's buffer, with
// whatever they leave unwritten zeroed.
TEST_F(KelReaderTest, CorruptPackedDataStaysInsideTheFrame) {
  std::vector<u8> bytes = rgbBytes_;
  size_t first = KEL_HEADER_SIZE + 24 * 3;
  const u32 packed = 100;
  // Frame 1's block made 100 bytes of 0xFF: all literals, more than the frame holds.
  u32 oldPacked = bytes[KEL_HEADER_SIZE + 20] | (bytes[KEL_HEADER_SIZE + 21] << 8);
  bytes.erase(bytes.begin() + (long)first, bytes.begin() + (long)(first + oldPacked));
  bytes.insert(bytes.begin() + (long)first, packed, 0xFF);
  // The new size has to go into the record, as later frames are located by adding up the sizes
  // before them.
  SetU32(&bytes, KEL_HEADER_SIZE + 20, packed);
  WriteBytes("junk.kel", bytes);
  std::vector<u8> planes(6 * 4 * 3, 0xAA);
  KelFrameRecord r;
  // Each 0xFF flag byte announces eight literals, so 100 bytes hold 11 full groups, or 88
  // literals, for a frame of 72. Running out of room counts as success.
  EXPECT_TRUE(Kel_DecodeFrameRgb(nullptr, "junk.kel", &r, planes.data(), planes.size(), 1, 0));
  EXPECT_EQ(planes, std::vector<u8>(planes.size(), 0xFF));
  // Fewer literals than the frame holds: the rest is zero.
  bytes[first + 9] = 0x00;  // second flag byte: its first item a match ending the stream
  bytes[first + 10] = 0x00;
  bytes[first + 11] = 0x00;
  WriteBytes("junk.kel", bytes);
  EXPECT_TRUE(Kel_DecodeFrameRgb(nullptr, "junk.kel", &r, planes.data(), planes.size(), 1, 0));
  EXPECT_EQ(std::vector<u8>(planes.begin(), planes.begin() + 8), std::vector<u8>(8, 0xFF));
  // The buffer still held 0xFF from the decode before, so these 64 zeros must have been written by
  // this call.
  EXPECT_EQ(std::vector<u8>(planes.begin() + 8, planes.end()), std::vector<u8>(planes.size() - 8, 0));
  // An end marker at once: nothing decoded, all zero.
  bytes[first] = 0;
  // A flag byte of 0 makes the first item a match, and a match word of 0 is the end marker.
  bytes[first + 1] = 0;
  bytes[first + 2] = 0;
  WriteBytes("junk.kel", bytes);
  EXPECT_TRUE(Kel_DecodeFrameRgb(nullptr, "junk.kel", &r, planes.data(), planes.size(), 1, 0));
  EXPECT_EQ(planes, std::vector<u8>(planes.size(), 0));
  // Later frames are unaffected.
  std::vector<u8> p2(rgb_[1].pixels.size());
  // Frame 2 now starts at a different offset and is found through the patched size.
  EXPECT_TRUE(Kel_DecodeFrameRgb(nullptr, "junk.kel", &r, p2.data(), p2.size(), 2, 0));
  EXPECT_EQ(p2, rgb_[1].pixels);
}

// The save writer's sequence: header with packedSize 0, the planes, the header again.
TEST_F(KelReaderTest, ThumbnailWrittenWithHeaderAndEncoderReadsBack) {
  KelWriterFrame thumb = PatternFrame(168, 94, 3, 11);
  FILE* f = std::fopen((dir_ / "thumb.kel").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  KelHeader h = {KEL_MAGIC, 1, 24, {{168, 94, 0, 0, 0, 0}}};
  // This first write reserves the header's place, so that the encoder appends the packed data
  // behind it.
  ASSERT_TRUE(Kel_WriteHeader(&h, f));
  i64 n = Kel_LzssEncodeToFile(thumb.pixels.data(), f, thumb.pixels.size());
  ASSERT_GT(n, 0);
  h.frames[0].packedSize += (u32)n;
  // The packed size is known only now. Nothing here rewinds the file: the length and byte checks
  // below hold only if this call goes back to the start and overwrites the first header.
  ASSERT_TRUE(Kel_WriteHeader(&h, f));
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  // The header with its one record takes 32 bytes, followed by the n packed bytes.
  EXPECT_EQ(std::ftell(f), (long)(32 + n));
  std::fclose(f);
  // The file was written with stdio and not with WriteBytes, so the cache is dropped by hand.
  Plat_InvalidateFileCache();
  // Writing in steps must give the same bytes as building the file in memory.
  EXPECT_EQ(ReadBytes("thumb.kel"), BuildKel(KEL_MAGIC, 24, {thumb}));
  std::vector<u8> planes(thumb.pixels.size());
  KelFrameRecord r;
  ASSERT_TRUE(Kel_DecodeFrameRgb(nullptr, "thumb.kel", &r, planes.data(), planes.size(), 1, 0));
  EXPECT_EQ(planes, thumb.pixels);

  // The header claims two frames but carries one record, which is refused.
  KelHeader shortHeader = {KEL_MAGIC, 2, 24, {{1, 1, 0, 0, 0, 0}}};
  FILE* g = std::tmpfile();
  EXPECT_FALSE(Kel_WriteHeader(&shortHeader, g));
  std::fclose(g);
}

TEST(KelWriter, RefusesBadFramesAsTable) {
  KelWriterFrame ok = PatternFrame(2, 2, 3, 0);
  KelWriterFrame wrongSize = ok;
  // This leaves 11 bytes where 2 x 2 x 3 needs 12.
  wrongSize.pixels.pop_back();
  KelWriterFrame huge;
  huge.width = KEL_MAX_SIDE + 1;
  huge.height = 1;
  KelWriterFrame badPalette = PatternFrame(2, 2, 1, 0);
  // An 8-bit frame's palette may be left empty, but a partial one of 12 bytes is refused.
  badPalette.palette.resize(12);
  const struct {
    u32 magic;
    u16 depth;
    std::vector<KelWriterFrame> frames;
  } cases[] = {{KEL_MAGIC, 24, {}},         {KEL_MAGIC, 16, {ok}},       {0x12345678, 24, {ok}},
               {KEL_MAGIC, 24, {wrongSize}}, {KEL_MAGIC, 24, {huge}},     {KEL_MAGIC, 8, {badPalette}},
               {KAL_MAGIC, 0, {ok}}};
  for (const auto& c : cases) {
    std::vector<u8> out;
    std::string error;
    EXPECT_FALSE(KelWriter_BuildBytes(c.magic, c.depth, c.frames, &out, &error));
    // A refusal must also come with a message.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
