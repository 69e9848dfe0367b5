// Name entry through the input method, driven by scripted platform events as a player's
// keyboard and input method would send them: the composition with its clauses and
// candidate list, committing, the byte limit, backspace over double-byte characters, the
// field's drawing; the name in a message and in the system save; the name command's slots.
#include "text/name_entry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_loop.h"
#include "app/sys.h"
#include "script/scene_script_fixture.h"
#include "script/system_save.h"
#include "test_support.h"
#include "text/message_state.h"

namespace {

std::string Sj(const std::string& utf8) { return Plat_Utf8ToSjis(utf8); }

constexpr u32 kBackspace = 42, kReturn = 40, kLeft = 80, kHome = 74, kDelete = 76;

class NameEntry : public SceneScriptFixture {
 protected:
  void SetUp() override {
    SceneScriptFixture::SetUp();
    Ime_Create();
    Name_SetDefault();
  }
  void TearDown() override {
    Ime_Destroy();
    Name_SetDefault();
    SceneScriptFixture::TearDown();
  }
  // The events reach the engine through its message pump, as in a running game.
  static void Pump() { App_PumpMessages(nullptr); }
  static void Edit(const std::string& sjis, int cursor, int selection = 0) {
    PlatMsg m = Plat_MakeMsg(PMSG_TEXTEDIT, (u32)sjis.size(), 0, cursor, selection);
    std::snprintf(m.text, sizeof m.text, "%s", sjis.c_str());
    PlatHeadless_InjectEvent(m);
    Pump();
  }
  static void Commit(const std::string& sjis) {
    PlatMsg m = Plat_MakeMsg(PMSG_TEXTINPUT);
    std::snprintf(m.text, sizeof m.text, "%s", sjis.c_str());
    PlatHeadless_InjectEvent(m);
    Edit("", 0);  // the input method empties its composition after a commit
  }
  static void Key(u32 scancode) {
    PlatHeadless_InjectEvent(Plat_MakeMsg(PMSG_KEY, scancode, 1));
    PlatHeadless_InjectEvent(Plat_MakeMsg(PMSG_KEY, scancode, 0));
    Pump();
  }
  static std::string Field() { return g_Ime->field; }
  // Starts the name command and checks that the script waits for the entry.
  void StartEntry() {
    Bytes b;
    b.u8_(OP_NAME_ENTRY).u8_(0).u8_(0);
    ASSERT_EQ(Run(b), 1);
    ASSERT_FALSE(WentOn());
    ASSERT_TRUE(Ime_InputActive());
    ASSERT_TRUE(Plat_TextInputActive()) << "text input runs only while the field is edited";
  }
};

TEST_F(NameEntry, TypeConvertPickCommit) {
  StartEntry();
  EXPECT_EQ(Field(), Name_DefaultName()) << "the field starts with the name it edits";
  Key(kBackspace);
  EXPECT_EQ(Field(), "") << "one backspace removes the full-width default";

  // Romaji turn into kana in the composition, one clause, no conversion target yet.
  Edit(Sj("た"), 2);
  Edit(Sj("たろう"), 6);
  EXPECT_EQ(g_Ime->composing, 1u);
  EXPECT_EQ(std::string(g_Ime->composition), Sj("たろう"));
  EXPECT_EQ(g_Ime->clauseCount, 1);
  EXPECT_EQ(g_Ime->targetClause, -1);
  EXPECT_EQ(Field(), "") << "nothing enters the field before the commit";

  // Conversion: the selected part is the clause being converted, with its candidates.
  Edit(Sj("太郎"), 0, 4);
  EXPECT_EQ(g_Ime->clauseCount, 1);
  EXPECT_EQ(g_Ime->targetClause, 0);
  PlatHeadless_InjectCandidates({Sj("太郎"), Sj("多郎"), Sj("タロウ"), Sj("たろう")}, 2, 3);
  Pump();
  const ImeCandidates& c = g_Ime->candidates;
  EXPECT_EQ(c.shown, 1u);
  EXPECT_EQ(c.count, 4u);
  EXPECT_EQ(c.selection, 2u);
  EXPECT_EQ(c.pageSize, 3u);
  EXPECT_EQ(c.pageStart, 0u);
  PlatHeadless_InjectCandidates({Sj("太郎"), Sj("多郎"), Sj("タロウ"), Sj("たろう")}, 3, 3);
  Pump();
  EXPECT_EQ(c.pageStart, 3u) << "the fourth candidate is on the second page";
  Edit(Sj("たろう"), 0, 6);

  // Pressing Enter while converting belongs to the input method, not to the field.
  Key(kReturn);
  EXPECT_TRUE(Ime_InputActive());
  Commit(Sj("たろう"));
  PlatHeadless_InjectCandidates({}, 0, 0);
  Pump();
  EXPECT_EQ(c.shown, 0u);
  EXPECT_EQ(Field(), Sj("たろう"));
  EXPECT_EQ(g_Ime->caret, 6);
  EXPECT_EQ(g_Ime->composing, 0u);

  // A half-width letter, the ninth byte refused, backspace over the double-byte character.
  Commit("a");
  EXPECT_EQ(Field(), Sj("たろう") + "a");
  Commit("b");
  Commit("c");
  EXPECT_EQ(Field().size(), 8u) << "typing a ninth byte is ignored";
  Key(kBackspace);
  Key(kBackspace);
  EXPECT_EQ(Field(), Sj("たろう"));
  Key(kBackspace);
  EXPECT_EQ(Field(), Sj("たろ")) << "backspace after a full-width character removes both bytes";
  EXPECT_EQ(g_Ime->caret, 4);
  // Three full-width characters into 4 free bytes: two go in, the third is dropped.
  Commit(Sj("一二三"));
  EXPECT_EQ(Field(), Sj("たろ一二"));
  Key(kLeft);
  EXPECT_EQ(g_Ime->caret, 6);
  Key(kHome);
  Key(kDelete);
  EXPECT_EQ(Field(), Sj("ろ一二"));

  Key(kReturn);
  EXPECT_FALSE(Ime_InputActive());
  EXPECT_FALSE(Plat_TextInputActive());
  EXPECT_EQ(std::string(g_PlayerName), Sj("ろ一二"));
  EXPECT_EQ(Scr_Run(Plat_TimeMs(), 0), 1);
  EXPECT_TRUE(WentOn()) << "the script goes on after the entry";
}

TEST_F(NameEntry, InvalidEntryKeepsTheOldName) {
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"\\", false}, {"{a", false}, {"a}", false}, {"", false}, {"\xB1", true}, {"Bob", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    std::strcpy(g_PlayerName, "old");
    StartEntry();
    Key(kBackspace);
    Key(kBackspace);
    Key(kBackspace);
    ASSERT_EQ(Field(), "");
    Commit(k.typed);
    Key(kReturn);
    EXPECT_FALSE(Ime_InputActive());
    EXPECT_EQ(std::string(g_PlayerName), k.taken ? std::string(k.typed) : "old");
  }
}

TEST_F(NameEntry, NameReachesMessagesAndTheSystemSave) {
  StartEntry();
  Key(kBackspace);
  Commit(Sj("ユウ"));
  Key(kReturn);
  ASSERT_EQ(std::string(g_PlayerName), Sj("ユウ"));

  // Twice in one message, never inside a double-byte character: "ヶ" (83 96) followed by
  // a half-width "ｼ" (BC) holds the default name's bytes 96 BC across the boundary.
  const std::string def = Name_DefaultName();
  ASSERT_EQ(def, "\x96\xBC");
  Bytes b;
  b.u8_(OP_MESSAGE).u16_(1).u8_(0).u8_(15).str(def + Sj("と") + def + "\x83\x96\xBC");
  Run(b);
  EXPECT_EQ(std::string(g_MsgText), Sj("ユウとユウ") + "\x83\x96\xBC");

  // The system save keeps it; a stored name without its NUL comes back as the default.
  TempGameDir saves;
  std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s", saves.path().c_str());
  ASSERT_EQ(Save_WriteSystemSave(), 1);
  Name_SetDefault();
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(std::string(g_PlayerName), Sj("ユウ"));
  std::memset(g_PlayerName, 'n', sizeof g_PlayerName);
  ASSERT_EQ(Save_WriteSystemSave(), 1);
  ASSERT_EQ(Save_ReadSystemSave(), 1);
  EXPECT_EQ(std::string(g_PlayerName), def);
}

TEST_F(NameEntry, NameCommandSlots) {
  std::strcpy(g_PlayerName, "Kai");
  Bytes reset;
  reset.u8_(OP_NAME_ENTRY).u8_(0xFF).u8_(0);
  Run(reset);
  EXPECT_TRUE(WentOn());
  EXPECT_EQ(std::string(g_PlayerName), Name_DefaultName()) << "a negative slot restores the default";
  for (int slot : {1, 5, 127}) {
    Bytes b;
    b.u8_(OP_NAME_ENTRY).u8_((u8)slot).u8_(0);
    Run(b);
    EXPECT_TRUE(WentOn()) << "slot " << slot << " does not exist: refused";
    EXPECT_FALSE(Ime_InputActive());
  }
}

TEST_F(NameEntry, FieldShowsTextCompositionAndCaret) {
  FillRgb(SLOT_SCREEN, {0, 0, 0});
  StartEntry();
  Key(kBackspace);
  Commit("AB");
  Edit(Sj("かな"), 0, 2);  // two clauses: "か" converted (blue), "な" not
  Ime_DrawField();
  // The composition starts at the caret: 2 bytes x 12 pixels.
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 24 + 11, 688), (Rgb{0, 0, 255})) << "the clause being converted on blue";
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 48 + 11, 688), (Rgb{0x80, 0, 0x39})) << "the other clause";
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 24, 700), (Rgb{0x9E, 0, 0x39})) << "the caret after the field's text";
  EXPECT_EQ(PixelAt(SLOT_SCREEN, 25, 680), (Rgb{0xCD, 0xCD, 0xCD}));
  const PlatRect r = PlatHeadless_TextInputRect();
  EXPECT_GT(r.w, 0) << "the candidate window is told where the composition is";
  Key(kReturn);
}

// ---- a real input method -------------------------------------------------------------

// Pumps the engine's messages until done() holds or about twenty seconds have gone (a busy
// machine starts ibus slowly).
bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    App_PumpMessages(nullptr);
    if (done()) return true;
    Plat_Sleep(10);
  }
  return false;
}

void PumpFor(int ms) {
  for (int t = 0; t < ms; t += 10) {
    App_PumpMessages(nullptr);
    Plat_Sleep(10);
  }
}

// ibus with the Anthy engine on a private X display: romaji typed on the keyboard become
// kana in the composition, and Enter commits them into the field.
TEST(NameEntryInputMethod, RomajiBecomeKanaThroughIbus) {
  TempGameDir session;
  const std::string helper = std::string(ENGINE_SOURCE_DIR) + "/tests/text/ibus_session.sh";
  const int rc = std::system((helper + " start " + session.path()).c_str());
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) != 0)
    GTEST_SKIP() << "no ibus session with the Anthy engine can run here (it needs Xvfb, xdotool, ibus, "
                    "ibus-anthy and python3-gi)";
  // The session's environment, the old values kept to put back.
  std::vector<std::pair<std::string, std::string>> saved;
  std::ifstream env(session.path() + "/env");
  for (std::string line; std::getline(env, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const char* old = std::getenv(key.c_str());
    saved.emplace_back(key, old ? old : std::string("\x01"));
    setenv(key.c_str(), line.substr(eq + 1).c_str(), 1);
  }
  auto stopSession = [&] {
    Plat_Shutdown();
    for (const auto& [key, value] : saved) {
      if (value == "\x01")
        unsetenv(key.c_str());
      else
        setenv(key.c_str(), value.c_str(), 1);
    }
    std::system((helper + " stop " + session.path()).c_str());
    Test_ResetEngine();
  };

  Plat_Shutdown();
  if (!Plat_Init(PLAT_BACKEND_SDL) || !Plat_CreateWindow("name entry ime", 0, 0, 640, 360, PLAT_WINDOWED, 0)) {
    stopSession();
    FAIL() << "the SDL window did not open on the private display";
  }
  Ime_Create();
  char name[NAME_SLOT_SIZE] = {};
  ASSERT_EQ(Ime_BeginInput(g_Ime, "", name, 8), 1);
  Plat_SetTextInputRect(0, 320, 640, 40);
  PumpFor(500);  // the window maps and the input context comes up
  const std::string xdotool = "PATH=/usr/bin:/bin xdotool ";
  std::system((xdotool + "search --sync --name 'name entry ime' windowfocus --sync >/dev/null 2>&1").c_str());
  PumpFor(300);
  std::system((xdotool + "type --delay 60 taro").c_str());
  const bool composed = PumpUntil([] { return std::string(g_Ime->composition) == Sj("たろ"); });
  const std::string composition = g_Ime->composition;
  std::system((xdotool + "key Return").c_str());
  const bool committed = PumpUntil([] { return std::string(g_Ime->field) == Sj("たろ") && !g_Ime->composing; });
  const std::string field = g_Ime->field;
  Ime_Destroy();
  stopSession();
  EXPECT_TRUE(composed) << "composition: " << Plat_SjisToUtf8(composition);
  EXPECT_TRUE(committed) << "field: " << Plat_SjisToUtf8(field);
}

}  // namespace
