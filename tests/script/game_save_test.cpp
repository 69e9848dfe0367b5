// Game saves: the block table against the layout's totals, the save -> load -> save round
// trip of a full scene, damaged files refused with the game unchanged, failed writes that
// keep the old save, and the quick ring.
#include "script/game_save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "app/game_reset.h"
#include "app/sys.h"
#include "audio/sound_device.h"
#include "gfx/anim_plane.h"
#include "gfx/layers.h"
#include "gfx/motion_state.h"
#include "gfx/overlays.h"
#include "gfx/scene_fixture.h"
#include "gfx/screen_effects.h"
#include "script/chapter_title.h"
#include "script/loader.h"
#include "script/save_blocks.h"
#include "script/save_slots.h"
#include "script/save_thumbnail.h"
#include "script/timers.h"
#include "script/vars.h"
#include "text/choice.h"
#include "text/message_history.h"
#include "text/message_state.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, which is why callers check the
// size before they index into it.
std::vector<u8> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file; an empty vector leaves a file of zero length. The stream closes on
// return, so the bytes can be read back at once.
void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Byte offset of block `index` in a file without thumbnail.
size_t BlockOffset(int index) {
  // Relies on the table being sorted by index, since the sum stops at the first block that is not
  // below the one asked for. Indices have gaps, so they are compared and not used as positions.
  // Block 2 lies at 4, behind the four bytes of the serial.
  size_t at = 0;
  for (int i = 0; i < SAVE_BLOCK_COUNT && SAVE_BLOCKS[i].index < index; ++i) at += SAVE_BLOCKS[i].size;
  return at;
}

// Gives each test an empty save folder, a cleared game and the loaded script "story" stopped at
// offset 14. Tests fill the globals, write a slot, and then read or damage the file on disk before
// loading it.
class GameSave : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Game_ResetForTest();
    folder_ = dir_.path() + "/saves";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", folder_.c_str());
    g_SaveTag[0] = 0;
    std::snprintf(g_SaveTag, sizeof g_SaveTag, "sav");
    // A script of a few commands: the read offset of a save must lie inside it.
    Bytes body;
    for (int i = 0; i < 8; ++i) body.Var(1, 20, (u16)i);
    body.End();
    dir_.WriteScript("story", body.b);
    ASSERT_EQ(Scr_LoadScript("story"), 1);
    // Not zero, so that a save or load that lost the offset would be noticed by the checks for 14.
    ASSERT_EQ(Scr_SetReadOffset(14), 1);
  }
  void TearDown() override {
    // A test that stops early may leave the folder read-only, and then its files could not be
    // deleted with the temporary folder.
    chmod(folder_.c_str(), 0755);
    Scr_UnloadScript();
    // The global would otherwise still name a folder that belongs to this test alone.
    g_SaveFolder[0] = 0;
    SceneFixture::TearDown();
  }
  static void Game_ResetForTest();

  // A scene worth saving: a background, a character with its mask, a plane, music and a
  // looping effect, an open message with ruby, a choice, a full history, variables.
  void BuildScene() {
    auto red = [](int, int) { return Rgb{200, 0, 0}; };
    auto blue = [](int x, int) { return Rgb{0, 0, x & 0xFF}; };
    // Two cells of 32 x 16 pixels at three bytes each, in different greys, so the plane has a
    // second frame to move and to show.
    KelWriterFrame a, b;
    a.width = b.width = 32;
    a.height = b.height = 16;
    a.pixels.assign(32 * 16 * 3, 40);
    b.pixels.assign(32 * 16 * 3, 90);
    std::vector<u8> plane;
    std::string error;
    ASSERT_TRUE(KelWriter_BuildBytes(KEL_MAGIC, 24, {a, b}, &plane, &error)) << error;
    Pack({{"bg.kel", ColourKel(1280, 720, blue)},
          {"chara.kel", ColourKel(64, 48, red)},
          {"chara.msk", MaskKel(64, 48, 200)},
          {"pl.kel", plane},
          {"pl.msk", MaskKel(32, 16, 255)}});

    // The records are filled by hand, as the script commands would leave them. The pictures come
    // later, when Scene_ReloadLayer loads them by the names set here.
    LayerRecord& bg = g_Layers[0];
    std::snprintf(bg.name, sizeof bg.name, "bg");
    bg.frame = 0;
    bg.shown = 1;
    bg.sourceRect = bg.destRect = {0, 0, 1280, 720};
    LayerRecord& ch = g_Layers[1];
    std::snprintf(ch.name, sizeof ch.name, "chara");
    ch.frame = 0;
    ch.shown = 1;
    ch.sourceRect = {0, 0, 64, 48};
    ch.destRect = {100, 200, 164, 248};
    ch.zoomX = ch.zoomY = 1.0;
    // An animated plane is described in three places that must agree: the layer record, the plane
    // of the same number, and the flag in g_LayerAnimated.
    LayerRecord& pl = g_Layers[2];
    std::snprintf(pl.name, sizeof pl.name, "pl");
    std::snprintf(g_AnimPlanes[2].name, sizeof g_AnimPlanes[2].name, "pl");
    pl.animated = 1;
    pl.shown = 1;
    pl.destRect = {300, 100, 332, 116};
    g_LayerAnimated[2] = 1;
    // Comes before the edits to the plane's frames, so that they change frames which are already
    // loaded.
    for (int p : {0, 1, 2}) ASSERT_EQ(Scene_ReloadLayer(p, 1), 1) << p;
    g_AnimPlanes[2].frames[1].x = 7;  // a frame the script moved
    // This object rests on its last cell and is finished. A playing one would be set back to cell
    // 0 by the load, and the second save could then not match the first.
    g_AnimPlanes[2].obj[0].frameCount = 2;
    g_AnimPlanes[2].obj[0].current = 1;
    g_AnimPlanes[2].obj[0].fraction = 1.0;
    g_AnimPlanes[2].obj[0].finished = 1;

    // Only the sound state is set. The pack above holds neither sound, and the load is still
    // expected to succeed.
    g_BgmState.playing = 1;
    g_BgmState.balance = 5;
    std::snprintf(g_BgmState.name, sizeof g_BgmState.name, "bgm01.ogg");
    g_SeChannels[1].active = 1;
    g_SeChannels[1].endless = 1;
    g_SeChannels[1].volume = 8;
    std::snprintf(g_SeChannels[1].name, sizeof g_SeChannels[1].name, "rain.ogg");

    MessageState& m = g_MessageState;
    m.shown = 1;
    m.alreadyRead = 1;
    m.charSize = 100;
    std::snprintf(m.text, sizeof m.text, "words with a reading");
    m.ruby.count = 1;
    m.ruby.entries[0] = {6, 2, 4, "ab"};
    // A load asks for the window and the choices to be drawn again; a scene saved while
    // they wait for that drawing gives the same bytes back.
    m.needsRedraw = 1;
    g_ChoiceBlock.redraw = g_ChoiceBlock.questionRedraw = 1;
    g_ChoiceBlock.active = 1;
    g_ChoiceBlock.count = g_ChoiceBlock.enabledCount = 2;
    for (int i = 0; i < 2; ++i) {
      g_ChoiceBlock.records[i].enabled = 1;
      std::snprintf(g_ChoiceBlock.records[i].text, sizeof g_ChoiceBlock.records[i].text, "answer %d", i);
    }
    // A full ring whose head is not 0: the entries and the place where the ring starts both have
    // to come back.
    g_MessageHistory.count = HISTORY_ENTRY_COUNT;
    g_MessageHistory.head = 17;
    for (int i = 0; i < HISTORY_ENTRY_COUNT; ++i)
      std::snprintf(g_MessageHistory.entries[i].text, sizeof g_MessageHistory.entries[i].text, "line %d", i);
    // A motion 40 ms into its run, to check that a load keeps how far it has come.
    g_LayerMotionGroup.startTime = Plat_TimeMs() - 40;
    g_LayerMotionGroup.running = 1;
    Scr_SetVar(5, 1234);
    g_PlayTimeGame = 98765;
  }

  // The 0 asks for an ordinary slot; 1 stands for the auto saves, which have file names of their
  // own.
  std::string SlotPath(int slot) { return Plat_FindPathUtf8(Save_SlotPath(slot, 0).c_str()); }

  // Kept so that tests can change the folder's permissions and put files into it behind the
  // engine's back.
  std::string folder_;
};

// Clears the parts that BuildScene fills but leaves the script loaded, which the tests of refused
// files rely on. Overlays, pulse and screen frame are not among them, so the test for those calls
// Game_ResetState instead.
void GameSave::Game_ResetForTest() {
  Scene_ResetLayers();
  Anim_ResetPlanes();
  Snd_ResetGameState();
  Text_ClearMessageState();
  Choice_ResetState();
  std::memset(&g_MessageHistory, 0, sizeof g_MessageHistory);
  Scr_ClearGameVars();
}

TEST(GameSaveLayout, BlockSizesAndTheTwoTotals) {
  EXPECT_EQ(Save_BlockTableSize(1), 2148728u);
  EXPECT_EQ(Save_BlockTableSize(0), 2147385u);
  // The offsets the layout gives for the fixed part of the file.
  const std::pair<int, size_t> offsets[] = {{2, 4},        {4, 25},       {6, 257},      {8, 22221},
                                            {10, 22517},   {11, 912693},  {14, 913153},  {16, 922493},
                                            {17, 2142089}, {20, 2143673}, {26, 2144789}, {28, 2144830},
                                            {31, 2144855}, {33, 2144895}, {36, 2145039}, {37, 2145303}};
  // A shifted offset means old saves no longer load. Block 2, for one, spans 4 to 25: 17 bytes of
  // script name and then the 4-byte read offset at 21.
  for (const auto& [index, offset] : offsets) EXPECT_EQ(BlockOffset(index), offset) << "block " << index;
  EXPECT_EQ(SAVE_BLOCKS[SAVE_BLOCK_COUNT - 1].size, 78u);
  // Every block has bytes to write and a place to commit them to.
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    // A block with live memory is copied straight from and to it. One without needs both
    // functions, gather to build its bytes and commit to put them back.
    EXPECT_TRUE(SAVE_BLOCKS[i].live || SAVE_BLOCKS[i].gather) << SAVE_BLOCKS[i].index;
    EXPECT_TRUE(SAVE_BLOCKS[i].live || SAVE_BLOCKS[i].commit) << SAVE_BLOCKS[i].index;
  }
}

TEST_F(GameSave, AWrittenFileHasTheLayoutsLengthAndEndsWithTheChapterTitle) {
  // Filling the field completely shows that its length alone ends it; a reader that looked for a
  // NUL would run past the end of the file.
  std::memset(g_ChapterTitle, 'c', 78);  // 78 characters: no NUL in the file
  ASSERT_EQ(Save_WriteSlot(3), 1);
  std::vector<u8> file = ReadAll(SlotPath(3));
  ASSERT_EQ(file.size(), (size_t)SAVE_BODY_SIZE) << "no thumbnail captured";
  EXPECT_EQ(std::string(file.end() - 78, file.end()), std::string(78, 'c'));
  EXPECT_EQ(std::string((const char*)file.data() + 4, 5), std::string("story", 5));
  u32 offset = 0;
  // Copied, because offset 21 is not aligned for a 32-bit read through a pointer.
  std::memcpy(&offset, file.data() + 21, 4);
  EXPECT_EQ(offset, 14u);

  // With a thumbnail the body follows the KEL image, whose packed size says where.
  g_ThumbBuffer = (u8*)std::malloc(SAVE_THUMB_BYTES);
  // A pattern that can be recomputed: byte 1000 is 7000 mod 256 = 88, which the decoded thumbnail
  // must give back below.
  for (u32 i = 0; i < SAVE_THUMB_BYTES; ++i) g_ThumbBuffer[i] = (u8)(i * 7);
  g_ThumbCaptured = 1;
  ASSERT_EQ(Save_WriteSlot(4), 1);
  // The buffer belongs to the test. Pointer and flag are cleared together with it, so that no
  // later save reads freed memory.
  std::free(g_ThumbBuffer);
  g_ThumbBuffer = nullptr;
  g_ThumbCaptured = 0;
  file = ReadAll(SlotPath(4));
  ASSERT_GT(file.size(), 32u);
  EXPECT_EQ(std::memcmp(file.data(), "KELF", 4), 0);
  KelFrameRecord frame;
  // The image starts with an 8-byte header and this record, so the packed pixels begin at 32.
  // Adding packedSize to that gives the start of the save body.
  std::memcpy(&frame, file.data() + 8, sizeof frame);
  EXPECT_EQ(frame.width, 168u);
  EXPECT_EQ(frame.height, 94u);
  EXPECT_EQ(file.size(), 32 + frame.packedSize + SAVE_BODY_SIZE);
  std::vector<u8> pixels(SAVE_THUMB_BYTES);
  EXPECT_EQ(Kel_LzssDecode(file.data() + 32, frame.packedSize, pixels.data(), pixels.size()), pixels.size());
  EXPECT_EQ(pixels[1000], (u8)7000);
  // Both forms load.
  EXPECT_EQ(Save_LoadSlot(3, 0), 1);
  EXPECT_EQ(Save_LoadSlot(4, 0), 1);
}

TEST_F(GameSave, SaveLoadSaveGivesTheSameBytes) {
  BuildScene();
  std::vector<u8> first;
  ASSERT_EQ(Save_WriteSlot(7), 1);
  first = ReadAll(SlotPath(7));
  ASSERT_EQ(first.size(), (size_t)SAVE_BODY_SIZE);

  // Another game runs, then the save comes back.
  Game_ResetForTest();
  Scr_SetVar(5, 1);
  ASSERT_EQ(Save_LoadSlot(7, 0), 1);
  EXPECT_EQ(Scr_GetVar(5), 1234);
  EXPECT_STREQ(g_Script.name, "story");
  EXPECT_EQ(Scr_ReadOffset(), 14u);
  EXPECT_EQ(g_Layers[1].shown, 1u);
  EXPECT_NE(g_LayerBuffers[1].mask, nullptr) << "the character's mask is loaded again";
  // 200 is the value the mask picture was built with, so this is the picture's content and not
  // just a new buffer.
  EXPECT_EQ(g_LayerBuffers[1].mask[5], 200);
  EXPECT_EQ(g_AnimPlaneFramesLoaded[2], 2u);
  EXPECT_EQ(g_AnimPlanes[2].frames[1].x, 7u) << "a frame moved by the script keeps its place";
  EXPECT_EQ(g_MessageHistory.count, HISTORY_ENTRY_COUNT);
  EXPECT_STREQ(g_MessageState.ruby.entries[0].reading, "ab");
  // BuildScene sets no transition. This one, half a second long, is started by the load to bring
  // the scene in.
  EXPECT_EQ(g_Transition.type, 43u);
  EXPECT_EQ(g_Transition.duration, 500u);
  EXPECT_EQ(g_LayerMotionGroup.startTime, Plat_TimeMs() - 40);

  // Saved again without drawing or advancing the clock in between, so a difference can only come
  // from the load or the save.
  ASSERT_EQ(Save_WriteSlot(8), 1);
  std::vector<u8> second = ReadAll(SlotPath(8));
  ASSERT_EQ(second.size(), first.size());
  // The serial aside, every byte is the same; name the first block that differs.
  std::memset(first.data(), 0, 4);
  std::memset(second.data(), 0, 4);
  for (int i = 0; i < SAVE_BLOCK_COUNT; ++i) {
    const size_t at = BlockOffset(SAVE_BLOCKS[i].index);
    // Counts the equal bytes from the start of the block. It reaches the block's size when all
    // match; otherwise it is the position of the first difference, which the failure message then
    // shows.
    size_t differs = 0;
    while (differs < SAVE_BLOCKS[i].size && first[at + differs] == second[at + differs]) ++differs;
    EXPECT_EQ(differs, SAVE_BLOCKS[i].size) << "block " << SAVE_BLOCKS[i].index << " " << SAVE_BLOCKS[i].record;
  }
}

// Playing animations start again at cell 0 half a second after the load: a start time in
// the future holds the first cell (a signed difference), it never counts as long past.
TEST_F(GameSave, AnimationsRestartHalfASecondAfterTheLoad) {
  BuildScene();
  AnimPlane& a = g_AnimPlanes[2];
  // Two cells of 100 ms and then the end mark. Object 1 plays them, and having started 150 ms ago
  // it is in its second cell when saved.
  a.anim[1].cell[0] = 1;
  a.anim[1].durationMs[0] = 100;
  a.anim[1].cell[1] = 2;
  a.anim[1].durationMs[1] = 100;
  a.anim[1].cell[2] = ANM_CELL_END;
  a.obj[1] = {};
  a.obj[1].frameCount = 2;
  a.obj[1].current = 1;
  a.obj[1].fraction = 1.0;
  a.obj[1].playing = 1;
  a.obj[1].startTime = Plat_TimeMs() - 150;
  ASSERT_EQ(Save_WriteSlot(12), 1);
  ASSERT_EQ(Save_LoadSlot(12, 0), 1);
  // The new start is measured from the time of the load, and the old one is forgotten: the
  // animation begins again and does not resume at 150 ms.
  const u32 now = Plat_TimeMs();
  EXPECT_EQ(a.obj[1].current, 0);
  EXPECT_EQ(a.obj[1].startTime, now + 500);
  // The start is still 400 ms ahead. Taken as unsigned, 100 - 500 would be over four billion
  // milliseconds, and the animation would be finished at once.
  Anim_StepPlanesAt(0, now + 100);
  EXPECT_EQ(a.obj[1].current, 0) << "held before its start";
  EXPECT_EQ(a.obj[1].playing, 1u);
  EXPECT_EQ(a.obj[1].finished, 0u);
  // 650 - 500 = 150 ms have run, which is past the first cell's 100 and inside the second.
  Anim_StepPlanesAt(0, now + 650);
  EXPECT_EQ(a.obj[1].current, 1) << "one cell of 100 ms after the start";
}

TEST_F(GameSave, DamagedFilesAreRefusedAndTheGameGoesOn) {
  BuildScene();
  ASSERT_EQ(Save_WriteSlot(9), 1);
  const std::vector<u8> good = ReadAll(SlotPath(9));
  // Patches a 32-bit value at any offset, aligned or not.
  auto setWord = [](std::vector<u8>& f, size_t at, u32 v) { std::memcpy(f.data() + at, &v, 4); };
  struct Case {
    const char* name;
    std::function<void(std::vector<u8>&)> damage;
  };
  // Each entry breaks one thing in a save that is otherwise good. The plain numbers are file
  // offsets: 4 is the script name, 21 the read offset and 25 the call depth. The name cases fill
  // the whole field, 17 and 16 bytes, so that no NUL is left in it.
  const Case cases[] = {
      {"cut at a block boundary", [](std::vector<u8>& f) { f.resize(BlockOffset(16)); }},
      {"cut inside a block", [](std::vector<u8>& f) { f.resize(BlockOffset(16) + 100); }},
      {"one byte longer", [](std::vector<u8>& f) { f.push_back(0); }},
      {"zero length", [](std::vector<u8>& f) { f.clear(); }},
      {"read offset past the script", [&](std::vector<u8>& f) { setWord(f, 21, 100000); }},
      {"call depth 9", [&](std::vector<u8>& f) { setWord(f, 25, 9); }},
      {"script name without NUL", [](std::vector<u8>& f) { std::memset(f.data() + 4, 'a', 17); }},
      {"layer name without NUL",
       [](std::vector<u8>& f) { std::memset(f.data() + BlockOffset(10) + offsetof(LayerRecord, name), 'x', 16); }},
      {"history count over 256", [&](std::vector<u8>& f) { setWord(f, BlockOffset(16) + 4, 257); }},
      {"a NaN zoom",
       [](std::vector<u8>& f) {
         // Every ordered comparison with NaN is false, so a test for "too small or too large"
         // would let it pass. It has to be refused explicitly.
         const double nan = std::numeric_limits<double>::quiet_NaN();
         std::memcpy(f.data() + BlockOffset(10) + offsetof(LayerRecord, zoomX), &nan, 8);
       }},
      {"a thumbnail longer than the file",
       [](std::vector<u8>& f) {
         // A believable image header whose packed size, at byte 28, is the largest signed 32-bit
         // number. Adding the 32 header bytes in signed arithmetic would overflow, so the check
         // must not depend on that sum.
         u8 head[32] = {'K', 'E', 'L', 'F', 1, 0, 24, 0};
         const u32 packed = 0x7FFFFFFF;
         std::memcpy(head + 28, &packed, 4);
         // The good body still follows, so the false size is the only reason to refuse the file.
         f.insert(f.begin(), head, head + 32);
       }},
      {"a script that is not there", [](std::vector<u8>& f) { std::memcpy(f.data() + 4, "gone\0", 5); }},
  };
  // A different game runs meanwhile; every refusal leaves it as it is.
  Game_ResetForTest();
  // These values differ from the saved scene, which has 1234 in variable 5 and layer 3 unused. A
  // load that committed some blocks before refusing would change one of them.
  Scr_SetVar(5, 77);
  g_Layers[3].shown = 1;
  std::snprintf(g_MessageState.text, sizeof g_MessageState.text, "still here");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy each time, so that the damages do not add up.
    std::vector<u8> bad = good;
    c.damage(bad);
    WriteAll(SlotPath(9), bad);
    EXPECT_EQ(Save_LoadSlot(9, 0), 0);
    EXPECT_EQ(Scr_GetVar(5), 77);
    EXPECT_EQ(g_Layers[3].shown, 1u);
    EXPECT_STREQ(g_MessageState.text, "still here");
    EXPECT_STREQ(g_Script.name, "story");
    EXPECT_EQ(Scr_ReadOffset(), 14u);
  }
  // A folder in the place of the file, and no file at all.
  ASSERT_EQ(unlink(SlotPath(9).c_str()), 0);
  // The file was removed directly and not through the engine, so what the cache knows about the
  // folder has to be dropped before the next lookup.
  Plat_InvalidateFileCache();
  EXPECT_EQ(Save_LoadSlot(9, 0), 0);
  // On POSIX systems a folder can be opened for reading like a file, and only the read fails, so a
  // successful open proves nothing. The name is what slot 9 has with the tag "sav".
  ASSERT_EQ(mkdir((folder_ + "/save009.sav").c_str(), 0755), 0);
  Plat_InvalidateFileCache();
  EXPECT_EQ(Save_LoadSlot(9, 0), 0);
  EXPECT_EQ(Scr_GetVar(5), 77);
}

TEST_F(GameSave, APictureMissingAfterTheCommitReturnsToTheTitle) {
  BuildScene();
  ASSERT_EQ(Save_WriteSlot(10), 1);
  Bytes title;
  title.Var(1, 30, 1).End();
  // The way out of this failure loads the script "title", so it must exist before the load is
  // tried.
  dir_.WriteScript("title", title.b);
  Pack({{"bg.kel", ColourKel(1280, 720, [](int, int) { return Rgb{1, 2, 3}; })}});  // chara is gone
  const size_t boxes = Test_Boxes().size();
  // Here a refusal does not leave the game as it was. Pictures are loaded only after the blocks
  // have replaced the old state, so there is nothing to go back to, and the game is reset and sent
  // to the title with one message box.
  EXPECT_EQ(Save_LoadSlot(10, 0), 0);
  EXPECT_STREQ(g_Script.name, "title");
  EXPECT_EQ(g_Layers[1].shown, 0u) << "no half scene";
  EXPECT_EQ(g_MessageHistory.count, 0);
  ASSERT_EQ(Test_Boxes().size(), boxes + 1);
  EXPECT_NE(Test_Boxes().back().find("chara"), std::string::npos) << Test_Boxes().back();
}

TEST_F(GameSave, AFailedWriteKeepsTheOldSave) {
  ASSERT_EQ(Save_WriteSlot(11), 1);
  const std::vector<u8> old = ReadAll(SlotPath(11));
  // Makes the current game differ from the saved one, so a write that got through would change the
  // file.
  Scr_SetVar(5, 4321);
  // Root ignores permission bits and could write to the read-only folder, so this part makes sense
  // only for other users.
  if (getuid() != 0) {
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);  // read-only folder
    EXPECT_EQ(Save_WriteSlot(11), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    EXPECT_EQ(ReadAll(SlotPath(11)), old);
  }
  // A full disk: a file-size limit below the save's size makes the write fail half-way.
  {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that the save code can handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // 64 KiB against a save of over 2 MB, so the failure comes when part of the data is already
    // written. Only the soft limit is lowered, since that one can be raised again without
    // privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: the limit holds for the whole process, so it and the
    // old handler are restored before the test library may have to write anything.
    const int written = Save_WriteSlot(11);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(ReadAll(SlotPath(11)), old);
  }
  // A script name that the file's field cannot hold is refused, not written cut.
  std::snprintf(g_Script.name, sizeof g_Script.name, "seventeen_chars_x");
  EXPECT_EQ(Save_WriteSlot(11), 0);
  EXPECT_EQ(ReadAll(SlotPath(11)), old);
  // Sixteen characters and the NUL fill the field exactly, so this is the longest name that can be
  // saved.
  std::snprintf(g_Script.name, sizeof g_Script.name, "sixteen_chars_xx");
  EXPECT_EQ(Save_WriteSlot(11), 1);
}

TEST_F(GameSave, TheQuickRingWrapsAndTheNewestIsFoundBySerial) {
  // The one-look answer for both questions matches the two asked apart.
  auto expectNewest = [](int any, int quick) {
    const NewestSaves both = Save_FindNewestSaves();
    EXPECT_EQ(both.any, any);
    EXPECT_EQ(both.quick, quick);
    EXPECT_EQ(Save_FindNewest(0, 0), any);
    EXPECT_EQ(Save_NewestQuickSlot(), quick);
  };
  expectNewest(-1, -1);
  EXPECT_EQ(Save_NewestQuickSlot(), -1);
  EXPECT_EQ(Save_NextQuickSlot(), 109);
  EXPECT_EQ(Save_AnyExists(), 0);
  // Twelve quick saves within the same second: the serials order them.
  for (int i = 0; i < QUICK_SAVE_RING; ++i) {
    const int slot = Save_NextQuickSlot();
    // The ring fills upward from 109, so twelve saves take the slots 109 to 120.
    EXPECT_EQ(slot, 109 + i);
    ASSERT_EQ(Save_WriteSlot(slot), 1);
    // Moves the clock by 15 ms, so that all twelve saves fit into 180 ms and times in whole
    // seconds could not tell them apart.
    PlatHeadless_AdvanceTime(15);
  }
  EXPECT_EQ(Save_NewestQuickSlot(), 120);
  EXPECT_EQ(Save_NextQuickSlot(), 109) << "120 wraps to 109";
  // Overwrites the oldest quick save. The newest now has the lowest number in the ring, so a
  // search by highest slot number would give the wrong answer.
  ASSERT_EQ(Save_WriteSlot(Save_NextQuickSlot()), 1);
  EXPECT_EQ(Save_NewestQuickSlot(), 109);
  EXPECT_EQ(Save_NextQuickSlot(), 110);
  // A stray slot 121 is no quick save, nor the newest save.
  const std::vector<u8> any = ReadAll(SlotPath(109));
  PlatHeadless_AdvanceTime(15);
  std::vector<u8> later = any;
  // Far ahead of the real saves: if slot 121 were considered at all, it would win.
  const u32 serial = Plat_TimeMs() + 100000;
  // The serial is the first field of the body. Counting back from the end finds the body whether
  // or not a thumbnail comes before it.
  std::memcpy(later.data() + (later.size() - SAVE_BODY_SIZE), &serial, 4);
  WriteAll(folder_ + "/save121.sav", later);
  Plat_InvalidateFileCache();
  EXPECT_EQ(Save_NewestQuickSlot(), 109);
  EXPECT_EQ(Save_FindNewest(0, 0), 109);
  u32 read = 0;
  // The file itself is readable and holds the high serial, so it was left out above for its slot
  // number alone.
  EXPECT_EQ(Save_ReadSerial(121, 0, &read), 1);
  EXPECT_EQ(read, serial);
  EXPECT_EQ(Save_AnyExists(), 1);
  expectNewest(109, 109);
  // A later save of the screen's own slots is the newest save, not a quick one.
  PlatHeadless_AdvanceTime(15);
  // The two answers part here: slot 5 is newest overall, while the quick question still gives 109.
  ASSERT_EQ(Save_WriteSlot(5), 1);
  expectNewest(5, 109);
}

TEST_F(GameSave, AnAutoSaveAloneCountsAsASave) {
  // Writes a valid save and moves its bytes to the auto save's name. With slot 1 deleted, the auto
  // save is the only file left to be found.
  ASSERT_EQ(Save_WriteSlot(1), 1);
  const std::vector<u8> file = ReadAll(SlotPath(1));
  ASSERT_EQ(unlink(SlotPath(1).c_str()), 0);
  WriteAll(folder_ + "/asave1.sav", file);
  Plat_InvalidateFileCache();
  EXPECT_EQ(Save_AnyExists(), 1);
  EXPECT_EQ(Save_FindNewest(0, 1), 1);
  EXPECT_EQ(Save_LoadSlot(1, 1), 1);
}

TEST_F(GameSave, OverlaysPulseFrameAndMarkersComeBackAfterALoad) {
  Pack({{"ovl.kel", ColourKel(1280, 720,
                              [](int, int) {
                                return Rgb{0, 0, 200};
                              })},
        {"ovl.msk", MaskKel(1280, 720, 127)},
        {"sepfrm.kel", ColourKel(1280, 720,
                                 [](int, int) {
                                   return Rgb{200, 0, 0};
                                 })},
        {"sepfrm.msk", MaskKel(1280, 720, 255)}});
  ASSERT_EQ(Overlay_LoadImage(6, "ovl"), 1);
  Overlay_DrawImage(SLOT_PAGE_B, 0);  // the first draw turns 6 into -1
  ASSERT_EQ(Fx_StartScreenEffect(4, -1, 0, 0, 0, 0, 0), 1);
  g_ScreenPulse.active = 1;
  g_ScreenPulse.period = 3;
  g_ScreenPulse.peak = 77;
  Fx_ArmPulseCounter(3);
  // The variable is set along with the frame because a load takes the frame from variable 991, as
  // the last part of this test shows.
  Scr_SetVar(VAR_SCREEN_FRAME, 2);
  ASSERT_EQ(Overlay_SelectFrame(2), 1);
  Overlay_SetReticle(1, GfxPoint{10, 20});
  Overlay_ShowReticle(1, GfxPoint{30, 40});
  ASSERT_EQ(Save_WriteSlot(13), 1);
  // The full reset is needed here, since it also clears the frame and frees the overlay's surface.
  // What is found after the load was therefore rebuilt from the save.
  Game_ResetState();
  EXPECT_EQ(g_ScreenFrame.current, 0);
  EXPECT_EQ(Gfx_SlotSurface(SLOT_PLANE_OVERLAY), nullptr) << "the reset releases the overlay";
  ASSERT_EQ(Save_LoadSlot(13, 0), 1);
  EXPECT_EQ(g_PlaneOverlay.shown, 1u);
  EXPECT_EQ(g_PlaneOverlay.position, -1);
  EXPECT_NE(Gfx_SlotSurface(SLOT_PLANE_OVERLAY), nullptr);
  EXPECT_EQ(g_ScreenEffect.kind, 4);
  EXPECT_EQ(g_ScreenPulse.peak, 77);
  // The counter runs again with the saved pulse period: 3 x 100 = 300.
  EXPECT_EQ(g_ScreenPulseCounter.period, 300u);
  EXPECT_EQ(g_ScreenPulseCounter.active, 1u);
  EXPECT_EQ(g_ScreenFrame.current, 2);
  EXPECT_EQ(g_ScreenFrame.fade.period, 500u) << "faded in with the load's transition";
  const ReticleMarker& m = g_ReticleMarkers[1];
  EXPECT_EQ(m.shown, 1u);
  EXPECT_EQ(m.ringShown, 1u);
  EXPECT_EQ(m.x, 30);
  // The marker was saved while moving to 30, 40. The load puts it at its target and does not
  // repeat the movement.
  EXPECT_EQ(m.move.active, 0u);

  // A variable 991 that names no frame and an overlay picture gone since.
  Scr_SetVar(VAR_SCREEN_FRAME, 65535);
  ASSERT_EQ(Save_WriteSlot(14), 1);
  ASSERT_EQ(Save_LoadSlot(14, 0), 1);
  EXPECT_EQ(g_ScreenFrame.current, 0);
  // An empty pack takes the overlay picture away. Unlike a bad frame number, which just shows no
  // frame, this makes the load fail.
  Pack({});
  EXPECT_EQ(Save_LoadSlot(14, 0), 0) << "the overlay picture is missing";
}

}  // namespace
