// A game folder with a window style, a face, a message picture and the click-wait icon,
// all written with our KEL writer and packed into CHIP+.ARC; a 32-bit display with the
// screen slot; the fake glyph provider; and messages laid out as the commands do it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "data/arc_writer.h"
#include "data/kel_writer.h"
#include "glyph_fake.h"
#include "platform/plat.h"
#include "text/glyph_fade.h"
#include "text/kinsoku.h"
#include "text/markup.h"
#include "text/message_history.h"
#include "text/message_state.h"
#include "text/metrics.h"
#include "text/msg_draw.h"
#include "text/msg_window.h"
#include "standin_doubles.h"

namespace msgtest {

inline KelWriterFrame Frame8(u32 w, u32 h, u8 value, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.pixels.assign((size_t)w * h, value);
  return f;
}

// A 24-bit frame of one colour (planes blue, green, red).
inline KelWriterFrame Frame24(u32 w, u32 h, u8 r, u8 g, u8 b, u32 x = 0, u32 y = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  const size_t n = (size_t)w * h;
  f.pixels.resize(n * 3);
  std::fill(f.pixels.begin(), f.pixels.begin() + n, b);
  std::fill(f.pixels.begin() + n, f.pixels.begin() + 2 * n, g);
  std::fill(f.pixels.begin() + 2 * n, f.pixels.end(), r);
  return f;
}

inline std::vector<u8> Kel(u16 depth, const std::vector<KelWriterFrame>& frames) {
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, depth, frames, &out, &error)) << error;
  return out;
}

// Button k (0..9) state frames sit in a row along the bottom right of the window.
inline u32 ButtonX(int k) { return 560 + 44 * (u32)k; }
constexpr u32 kButtonY = 136, kButtonW = 40, kButtonH = 20;

struct StyleOptions {
  u32 frames = 34;          // window + 33 button states
  bool badMaskSize = false; // a button mask one pixel narrower than its frame
  bool badMapSize = false;
  bool noMap = false;
};

// The files of window style n.
inline std::vector<ArcWriterMember> StyleFiles(int n, const StyleOptions& o = {}) {
  std::vector<KelWriterFrame> pics, masks;
  pics.push_back(Frame24(1048, 166, 40, 80, 120));
  // A transparent top-left corner, the rest at 200.
  KelWriterFrame m0 = Frame8(1048, 166, 200);
  for (u32 y = 0; y < 10; ++y)
    for (u32 x = 0; x < 10; ++x) m0.pixels[y * 1048 + x] = 0;
  masks.push_back(m0);
  for (u32 f = 1; f < o.frames; ++f) {
    const int k = (int)((f - 1) % 10);
    pics.push_back(Frame24(kButtonW, kButtonH, (u8)(10 * f), 200, 50, ButtonX(k), kButtonY));
    const u32 mw = (o.badMaskSize && f == 5) ? kButtonW - 1 : kButtonW;
    masks.push_back(Frame8(mw, kButtonH, 255, ButtonX(k), kButtonY));
  }
  KelWriterFrame map = Frame8(o.badMapSize ? 1000 : 1048, 166, 0);
  for (int k = 0; k < 10; ++k)
    for (u32 y = kButtonY; y < kButtonY + kButtonH; ++y)
      for (u32 x = ButtonX(k); x < ButtonX(k) + kButtonW && x < map.width; ++x) map.pixels[y * map.width + x] = (u8)(k + 1);
  std::vector<ArcWriterMember> files;
  auto add = [&](const std::string& name, std::vector<u8> bytes) {
    ArcWriterMember m;
    m.name = name;
    m.data = std::move(bytes);
    files.push_back(m);
  };
  const std::string s = std::to_string(n);
  add("WinBase" + s + ".kel", Kel(24, pics));
  add("WinBase" + s + ".msk", Kel(8, masks));
  if (!o.noMap) add("Winip" + s + ".msk", Kel(8, {map}));
  for (int k = 0; k < 3; ++k) {
    add("SelWnd" + s + std::to_string(k) + ".kel", Kel(24, {Frame24(852, 61, 90, (u8)(60 * k), 30)}));
    add("SelWnd" + s + std::to_string(k) + ".msk", Kel(8, {Frame8(852, 61, 180)}));
  }
  return files;
}

inline std::vector<ArcWriterMember> PictureFiles(const std::string& stem, u32 w, u32 h, u8 maskValue) {
  ArcWriterMember kel, msk;
  kel.name = stem + ".kel";
  kel.data = Kel(24, {Frame24(w, h, 250, 10, 10)});
  msk.name = stem + ".msk";
  msk.data = Kel(8, {Frame8(w, h, maskValue)});
  return {kel, msk};
}

class MsgFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_ResetEngine();
    Text_ClearMessageState();
    std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
    Test_RecordStandIns();
    saved_ = g_Settings;
    g_Settings = GameSettings{};
    g_Settings.InstallType = 1;
    g_Settings.MsgPos = CfgPoint{100, 500};
    g_Settings.MsgAlpha = 11;
    g_Settings.MsgSpeed = 3;
    g_NovelMode = 0;
    display_ = std::make_unique<GfxTestDisplay>(kAllDepths[0]);
    ASSERT_TRUE(display_->ok());
    ASSERT_TRUE(Gfx_CreateSurface(SLOT_SCREEN, 1280, 720));
    Gfx_FillSlot(SLOT_SCREEN, 0x00306090);
    Font_SetGlyphProvider(&kFakeProvider);
    Glyph_FreeCache(&g_GlyphCache);
    g_FontClearType = 1;
    WriteGame(StyleFiles(0));
    ASSERT_EQ(Msg_InitWindow(), 1);
    ASSERT_EQ(g_MsgStyle.loaded, 1u);
  }
  void TearDown() override {
    Msg_ShutdownWindow();
    Msg_ResetWindowState();
    Font_SetGlyphProvider(nullptr);
    Glyph_FreeCache(&g_GlyphCache);
    display_.reset();
    g_Settings = saved_;
    g_NovelMode = 0;
  }

  // CHIP+.ARC with the given files plus the face, the message picture and the icon.
  void WriteGame(std::vector<ArcWriterMember> files) {
    for (auto& f : PictureFiles("face01", 120, 140, 255)) files.push_back(f);
    for (auto& f : PictureFiles("mpic", 50, 40, 128)) files.push_back(f);
    for (auto& f : PictureFiles("clkwait", 320, 36, 255)) files.push_back(f);
    std::vector<u8> arc;
    std::string error;
    ASSERT_TRUE(ArcWriter_BuildBytes(files, &arc, &error)) << error;
    dir_.WriteFile("CHIP+.ARC", arc);
    Plat_InvalidateFileCache();
  }

  // A message laid out as the message command does it (the fake glyph provider fails on 'F'
// and draws nothing for 'E': test texts avoid them), shown and waiting, nothing revealed.
  static void Show(const std::string& utf8, const std::string& nameUtf8 = "") {
    MessageState& ms = g_MessageState;
    std::memset(ms.waits, 0, sizeof ms.waits);
    std::memset(ms.effects, 0, sizeof ms.effects);
    std::memset(ms.sizes, 0, sizeof ms.sizes);
    std::memset(ms.keywords, 0, sizeof ms.keywords);
    ms.motionStartPos = -1;
    ms.alignment[0] = ms.alignment[1] = ms.alignment[2] = 0;
    ms.charSize = 100;
    ms.noVisibleChar = 1;
    ms.innerWait = 0;
    ms.showAtOnce = 0;
    ms.revealDone = 0;
    ms.shownBytes = 0;
    ms.textColour = 15;
    ms.windowMode = 0;
    std::memset(ms.text, 0, sizeof ms.text);
    const std::string sj = Plat_Utf8ToSjis(utf8);
    std::memcpy(ms.text, sj.data(), std::min(sj.size(), (size_t)MSG_TEXT_MAX));
    std::memset(ms.speakerName, 0, sizeof ms.speakerName);
    const std::string name = Plat_Utf8ToSjis(nameUtf8);
    std::memcpy(ms.speakerName, name.data(), std::min(name.size(), (size_t)MSG_TEXT_MAX));
    ms.hasName = name.empty() ? 0 : 1;
    ms.nameColour = 3;
    Text_PrepareMessage(ms.text, 15, 0, 0);
    g_MsgShown = 1;
    g_MsgWaitClick = 1;
    Msg_OpenWindow();
  }

  // Frames of `steps` steps each until the reveal is done (at most `limit`); the count.
  static int RevealAll(int steps = 1, int limit = 5000) {
    int frames = 0;
    while (!g_MsgRevealDone && frames < limit) {
      Msg_DrawWindow(steps, 0, 15u * (u32)steps);
      ++frames;
    }
    return frames;
  }

  GameSettings saved_;
  TempGameDir dir_;
  std::unique_ptr<GfxTestDisplay> display_;
};

}  // namespace msgtest
