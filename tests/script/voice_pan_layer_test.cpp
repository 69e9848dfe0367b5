// The pan of a voice that follows its character's picture, from pictures the script really
// loaded into the character layers.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/voice.h"
#include "gfx/layer_queries.h"
#include "script/scene_script_fixture.h"

namespace {

Rgb Grey(int, int) { return {90, 90, 90}; }

// Appends one layer load command and returns the same buffer for chaining. A negative x travels as
// its 16-bit pattern, so -420 is written as 0xFE5C.
Bytes& LayerLoad(Bytes& b, int i, i16 x, const char* name) {
  return b.u8_(OP_LAYER_LOAD).u8_((u8)i).u16_((u16)x).u16_(0).u32_(0).u8_(0).u8_(0).str(name);
}

// The record starts zeroed and each copy stops one byte short of its array, so both texts stay
// terminated even when they are cut.
PanRecord Record(i32 faceX, const char* picture, const char* prefix) {
  PanRecord r{};
  r.faceX = faceX;
  std::strncpy(r.picture, picture, sizeof r.picture - 1);
  std::strncpy(r.voicePrefix, prefix, sizeof r.voicePrefix - 1);
  return r;
}

class VoicePanFromLayers : public SceneScriptFixture {
 protected:
  void SetUp() override {
    SceneScriptFixture::SetUp();
    // The second name is in capitals while the script loads "chara02": the match has to ignore
    // case.
    table_.records = {Record(0, "chara01", "abc"), Record(100, "CHARA02", "def")};
    table_.count = (u32)table_.records.size();
    saved_ = g_PanTable;
    g_PanTable = &table_;
  }
  void TearDown() override {
    // table_ dies with the fixture, so the global must stop pointing at it here.
    g_PanTable = saved_;
    SceneScriptFixture::TearDown();
  }
  PanTable table_;
  PanTable* saved_ = nullptr;
};

TEST_F(VoicePanFromLayers, PanFollowsWhereThePictureWasLoaded) {
  // Pictures 400 wide: pan = (left - faceX) / (400 / 2 + 640) x 1000, within -1000..1000.
  Pack({{"chara01.kel", ColourKel(400, 600, Grey)},
        {"chara01.msk", MaskKel(400, 600, 255)},
        {"chara02.kel", ColourKel(400, 600, Grey)},
        {"chara02.msk", MaskKel(400, 600, 255)}});
  struct Case {
    int layerIndex;  // the command's layer operand: character layer index + 1
    i16 x;
    const char* picture;
    const char* voice;
    i32 pan;
    // The view that should hold the picture, one above the operand: operand 5 shows up in view 6.
    i32 layer;
  } cases[] = {
      {0, 0, "chara01", "abc001", 0, 1},        {0, 200, "chara01", "abc001", 238, 1},
      {2, 420, "chara01", "abc002", 500, 3},    {5, -420, "chara01", "abc003", -500, 6},
      {1, 840, "chara01", "abc001", 1000, 2},   {1, 1100, "chara01", "abc001", 1000, 2},
      {0, -900, "chara01", "abc001", -1000, 1}, {3, 100, "chara02", "def001", 0, 4},
      {3, 520, "chara02", "def001", 500, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture << " at " << c.x << " in layer " << c.layer);
    // Without this the picture of the case before would stay in its layer and could be the one
    // followed.
    Scene_ResetLayers();
    Bytes b;
    LayerLoad(b, c.layerIndex, c.x, c.picture);
    ASSERT_EQ(Run(b), 1);
    ASSERT_TRUE(WentOn());
    VoiceLayerView views[7];
    for (int l = 0; l < 7; ++l) ASSERT_EQ(Scene_GetLayerView(l, &views[l]), 1);
    EXPECT_STREQ(views[c.layer].name, c.picture);
    // No case expects -1, so a layer left unset cannot pass.
    i32 faceX = -1, layer = -1;
    // With faceX 0, x = 200 gives 200 x 1000 / 840 = 238, and 1100 would give 1309 but is held at
    // 1000. For chara02, whose faceX is 100, x = 520 gives 420 x 1000 / 840 = 500.
    EXPECT_EQ(Voice_PanFromPictures(c.voice, views, &faceX, &layer), c.pan);
    EXPECT_EQ(layer, c.layer);
    // A voice of no picture on screen gets no picture pan.
    EXPECT_EQ(Voice_PanFromPictures("zzz001", views, &faceX, &layer), VOICE_PAN_NONE);
  }
  // A hidden picture is not followed; outside 0..6 there is no layer.
  VoiceLayerView none;
  EXPECT_EQ(Scene_GetLayerView(7, &none), 0);
  EXPECT_EQ(Scene_GetLayerView(-1, &none), 0);
  EXPECT_EQ(none.shown, 0u);
  // The last case left chara02 in layer 4, so hiding that layer takes away the one picture
  // "def001" could follow.
  g_Layers[4].shown = 0;
  VoiceLayerView views[7];
  for (int l = 0; l < 7; ++l) Scene_GetLayerView(l, &views[l]);
  i32 faceX = 0, layer = 0;
  EXPECT_EQ(Voice_PanFromPictures("def001", views, &faceX, &layer), VOICE_PAN_NONE);
}

}  // namespace
