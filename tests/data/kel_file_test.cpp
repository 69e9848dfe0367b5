// The KEL file object: open statuses, frame sizes, KAL conversion to 32 and 16 bits,
// 8-bit rows, source rectangles, and the bounds of the caller's surface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/kel.h"
#include "kel_fixture.h"

namespace {

// Follows KEL file objects from open through decode to close, against one archive that the fixture
// writes with KAL, 8-bit, three-plane and malformed members. Tests decode into buffers of their
// own and compare them with the pattern frames kept in kal_ and eight_. The mask tables say which
// output bits each stored plane fills, in the order alpha, red, green, blue. Size, pitch and
// rectangle are passed with each decode, so the bounds can be tested one at a time.
const u32 kArgb32[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
const u32 kArgb4444[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};

class KelFileTest : public KelDirTest {
 protected:
  void SetUp() override {
    KelDirTest::SetUp();
    // The frames differ in size, so decoding the wrong one shows up. The last argument, 7, is the
    // value FrameSizes expects back as aux.
    kal_ = {PatternFrame(5, 3, 4, 1), PatternFrame(4, 6, 4, 2, 0, 0, 7)};
    eight_ = {PatternFrame(3, 3, 1, 3), PatternFrame(6, 4, 1, 4)};
    WriteArchive("Chip_3D.arc", {{"tex.kal", BuildKel(KAL_MAGIC, 32, kal_)},
                                 {"mask.kel", BuildKel(KEL_MAGIC, 8, eight_)},
                                 {"pic.kel", BuildKel(KEL_MAGIC, 24, {PatternFrame(2, 2, 3, 5)})},
                                 {"junk.kel", {'K', 'E', 'L', 'X', 1, 0, 8, 0}},
                                 {"tiny.kel", {'K', 'E', 'L'}}});
  }
  // Pixel (x, y) of KAL frame f as the 32-bit value the masks above build.
  u32 Argb(const KelWriterFrame& f, u32 x, u32 y) {
    // Planes are stored whole, one after another. In the 5 x 3 frame n is 15, so pixel (1, 2) has
    // i = 11 and takes its bytes from 11, 26, 41 and 56.
    size_t n = (size_t)f.width * f.height, i = (size_t)y * f.width + x;
    return ((u32)f.pixels[i] << 24) | ((u32)f.pixels[n + i] << 16) | ((u32)f.pixels[2 * n + i] << 8) |
           f.pixels[3 * n + i];
  }
  std::vector<KelWriterFrame> kal_, eight_;
};

TEST_F(KelFileTest, OpenStatusesAndKinds) {
  // MASK.KEL opens the member written as mask.kel, so case does not matter. A member too short to
  // hold the magic counts as a bad magic, not a missing file. Kind and frames are compared only
  // for rows that open.
  const struct {
    const char* name;
    i32 status;
    u32 kind;
    u16 frames;
  } cases[] = {{"tex.kal", KEL_FILE_OPEN, KEL_KIND_KAL, 2},   {"MASK.KEL", KEL_FILE_OPEN, KEL_KIND_8BIT, 2},
               {"pic.kel", KEL_FILE_OPEN, KEL_KIND_RGB, 1},   {"none.kal", KEL_FILE_NO_FILE, 0, 0},
               {"junk.kel", KEL_FILE_BAD_MAGIC, 0, 0},        {"tiny.kel", KEL_FILE_BAD_MAGIC, 0, 0}};
  for (const auto& c : cases) {
    KelFile k;
    Kel_FileOpen(&k, "Chip_3D.arc", c.name);
    EXPECT_EQ(k.status, c.status) << c.name;
    if (c.status == KEL_FILE_OPEN) {
      EXPECT_EQ(k.pixelKind, c.kind) << c.name;
      EXPECT_EQ(k.frameCount, c.frames) << c.name;
    } else {
      EXPECT_EQ(k.stream.file, nullptr) << c.name;
    }
    // Close must also accept an object whose open failed, and leave both pointers null.
    Kel_FileClose(&k);
    EXPECT_EQ(k.frames, nullptr);
    EXPECT_EQ(k.stream.file, nullptr);
  }
  // A frame table the file cannot hold is as good as no file.
  std::vector<u8> cut = BuildKel(KAL_MAGIC, 32, kal_);
  // A record runs to at least 24 bytes, as its packed size sits at offset 20, so 30 bytes cannot
  // hold the two that the header announces.
  cut.resize(KEL_HEADER_SIZE + 30);
  WriteBytes("cut.kal", cut);
  KelFile k;
  Kel_FileOpen(&k, nullptr, "cut.kal");
  EXPECT_EQ(k.status, KEL_FILE_NO_FILE);
  Kel_FileClose(&k);
}

TEST_F(KelFileTest, FrameSizes) {
  KelFile k;
  Kel_FileOpen(&k, "Chip_3D.arc", "tex.kal");
  // aux starts at 99 so that the 7 below can only have come from the call.
  u32 wh[2], aux = 99;
  ASSERT_TRUE(Kel_FileGetFrameSize(&k, 1, wh, &aux));
  EXPECT_EQ(wh[0], 4u);
  EXPECT_EQ(wh[1], 6u);
  EXPECT_EQ(aux, 7u);
  EXPECT_FALSE(Kel_FileGetFrameSize(&k, 2, wh, &aux));
  Kel_FileClose(&k);
  // The index is valid here; the refusal comes from the file being closed.
  EXPECT_FALSE(Kel_FileGetFrameSize(&k, 0, wh, &aux));
}

TEST_F(KelFileTest, KalFramesConvertTo32And16Bits) {
  KelFile k;
  Kel_FileOpen(&k, "Chip_3D.arc", "tex.kal");
  ASSERT_EQ(k.status, KEL_FILE_OPEN);
  for (u32 index = 0; index < 2; ++index) {
    const KelWriterFrame& f = kal_[index];
    // A pitch wider than the row: the bytes between rows stay as they were.
    i32 pitch = (i32)f.width * 4 + 8;
    // For the 5 x 3 frame the pitch is 28: 20 bytes of pixels, then 8 that must keep the 0xCD
    // fill.
    std::vector<u8> out((size_t)pitch * f.height, 0xCD);
    ASSERT_TRUE(Kel_FileDecodeFrame(&k, index, kArgb32, out.data(), out.size(), pitch, nullptr, 32));
    for (u32 y = 0; y < f.height; ++y) {
      for (u32 x = 0; x < f.width; ++x) {
        u32 v;
        std::memcpy(&v, out.data() + (size_t)y * pitch + 4 * x, 4);
        ASSERT_EQ(v, Argb(f, x, y)) << index << " " << x << "," << y;
      }
      EXPECT_EQ(out[(size_t)y * pitch + f.width * 4], 0xCD);
    }
    // 16 bits keep the top four bits of each plane.
    std::vector<u16> out16((size_t)f.width * f.height);
    // The surface size is in bytes, not pixels: 15 pixels of the first frame are 30 bytes, at a
    // pitch of 10 with no gap.
    ASSERT_TRUE(Kel_FileDecodeFrame(&k, index, kArgb4444, out16.data(), out16.size() * 2, (i32)f.width * 2,
                                    nullptr, 16));
    for (u32 y = 0; y < f.height; ++y)
      for (u32 x = 0; x < f.width; ++x) {
        u32 v = Argb(f, x, y);
        // Takes the high half of each byte: 0x12345678 becomes 0x1357.
        u16 want = (u16)(((v >> 28) << 12) | (((v >> 20) & 0xF) << 8) | (((v >> 12) & 0xF) << 4) | ((v >> 4) & 0xF));
        ASSERT_EQ(out16[(size_t)y * f.width + x], want);
      }
  }
  // A zero mask drops its plane.
  const u32 noAlpha[4] = {0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  u32 px[15];
  ASSERT_TRUE(Kel_FileDecodeFrame(&k, 0, noAlpha, px, sizeof px, 20, nullptr, 32));
  EXPECT_EQ(px[0], Argb(kal_[0], 0, 0) & 0x00FFFFFF);
  Kel_FileClose(&k);
}

TEST_F(KelFileTest, RectanglesAreClampedAndWrittenBack) {
  KelFile k;
  Kel_FileOpen(&k, "Chip_3D.arc", "mask.kel");
  const KelWriterFrame& f = eight_[1];  // 6 x 4
  // Right and bottom are exclusive. Right is clamped from 100 to 6, leaving 4 columns and 2 rows,
  // so the 8-byte buffer with a pitch of 4 is enough only if the bounds are checked after
  // clamping.
  KelRect r = {2, 1, 100, 3};
  std::vector<u8> out(4 * 2, 0);
  ASSERT_TRUE(Kel_FileDecodeFrame(&k, 1, nullptr, out.data(), out.size(), 4, &r, 8));
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 3);
  for (u32 y = 0; y < 2; ++y)
    for (u32 x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], f.pixels[(y + 1) * 6 + x + 2]);
  // One column, rows 2 and 3 once bottom is clamped to 4. With 6 pixels a row these are source
  // bytes 12 and 18, written next to each other at a pitch of 1.
  KelRect tall = {0, 2, 1, 50};
  ASSERT_TRUE(Kel_FileDecodeFrame(&k, 1, nullptr, out.data(), out.size(), 1, &tall, 8));
  EXPECT_EQ(tall.bottom, 4);
  EXPECT_EQ(out[0], f.pixels[12]);
  EXPECT_EQ(out[1], f.pixels[18]);
  Kel_FileClose(&k);
}

TEST_F(KelFileTest, RefusedDecodesAsTable) {
  KelFile kal, eight, rgb;
  Kel_FileOpen(&kal, "Chip_3D.arc", "tex.kal");
  Kel_FileOpen(&eight, "Chip_3D.arc", "mask.kel");
  Kel_FileOpen(&rgb, "Chip_3D.arc", "pic.kel");
  // Far more than these frames need, so size is the cause only in the row that passes 59 bytes.
  // The first KAL frame needs 5 * 3 * 4 = 60 bytes and a pitch of at least 20.
  std::vector<u8> out(1024);
  KelRect negative = {-1, 0, 2, 2};
  const struct {
    const char* what;
    KelFile* file;
    u32 index;
    size_t size;
    i32 pitch;
    KelRect* rect;
    int bits;
  } cases[] = {
      {"index past the frames", &kal, 2, out.size(), 20, nullptr, 32},
      {"three-plane KEL", &rgb, 0, out.size(), 8, nullptr, 32},
      {"8-bit frame to 32 bits", &eight, 0, out.size(), 12, nullptr, 32},
      {"KAL to 8 bits", &kal, 0, out.size(), 5, nullptr, 8},
      {"KAL to 24 bits", &kal, 0, out.size(), 15, nullptr, 24},
      {"surface one byte short", &kal, 0, 5 * 3 * 4 - 1, 20, nullptr, 32},
      {"pitch under the row", &kal, 0, out.size(), 19, nullptr, 32},
      {"negative pitch", &kal, 0, out.size(), -20, nullptr, 32},
      {"rectangle left of the frame", &eight, 0, out.size(), 3, &negative, 8},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(Kel_FileDecodeFrame(c.file, c.index, kArgb32, out.data(), c.size, c.pitch, c.rect, c.bits))
        << c.what;
  // Exactly 60 bytes is accepted, which pins the limit that the 59-byte row tests from below.
  EXPECT_TRUE(Kel_FileDecodeFrame(&kal, 0, kArgb32, out.data(), 5 * 3 * 4, 20, nullptr, 32));
  EXPECT_FALSE(Kel_FileDecodeFrame(&kal, 0, kArgb32, nullptr, 1024, 20, nullptr, 32));
  Kel_FileClose(&kal);
  Kel_FileClose(&eight);
  Kel_FileClose(&rgb);
  EXPECT_FALSE(Kel_FileDecodeFrame(&kal, 0, kArgb32, out.data(), out.size(), 20, nullptr, 32));
}

TEST_F(KelFileTest, DamagedBlocksFail) {
  std::vector<u8> bytes = BuildKel(KAL_MAGIC, 32, kal_);
  // Frame 1's packed size past the end of the file; frame 2 then cannot be found either.
  std::vector<u8> far = bytes;
  // Offset 20 of the first frame record is its packed size.
  SetU32(&far, KEL_HEADER_SIZE + 20, 0x7FFFFFFF);
  std::vector<u8> cut(bytes.begin(), bytes.end() - 1);
  std::vector<u8> wide = bytes;
  // Offset 0 of the same record is the width.
  SetU32(&wide, KEL_HEADER_SIZE, 0x100000);
  for (const auto* b : {&far, &cut, &wide}) {
    WriteBytes("bad.kal", *b);
    KelFile k;
    Kel_FileOpen(&k, nullptr, "bad.kal");
    // None of this damage stops the open; it has to be caught when a frame is decoded.
    ASSERT_EQ(k.status, KEL_FILE_OPEN);
    std::vector<u8> out(4 * 6 * 4);
    // The width damage is in frame index 0, so that one is decoded; the other two files are tried
    // at index 1. For index 1 the buffer and pitch fit exactly, 4 * 6 * 4 = 96 bytes at 16 a row,
    // so the surface is not what gets refused.
    EXPECT_FALSE(Kel_FileDecodeFrame(&k, b == &wide ? 0 : 1, kArgb32, out.data(), out.size(), 16, nullptr, 32));
    Kel_FileClose(&k);
  }
}

}  // namespace
