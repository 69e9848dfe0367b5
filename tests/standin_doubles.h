// Recording doubles for the engine calls that tests watch: the screens' openings, actions
// and drawings, the scene's composition and the text layers the frame renderer draws. tests/CMakeLists.txt wraps each
// of them at link time; while Test_RecordStandIns is in force each wrapper writes "Name(args)" into
// g_StandInRecord.calls and then answers as the double (the screens stay closed) or, for
// Scene_Compose, runs the engine's own. Test_RestoreStandIns lets every call through to
// the engine (Test_ResetEngine does it before every test). Wrapping reaches only calls
// between object files: a call inside the file that defines the function is not seen.
#pragma once
#include <string>
#include <vector>

struct StandInRecord {
  std::vector<std::string> calls;  // in call order
  int configDrew = 0;              // ConfigUi_Draw
  bool recording = false;          // Test_RecordStandIns is in force
  // While recording: the shortcut bar's open, action and drawing are the engine's own.
  bool realShortcutBar = false;
  // While recording: the text layers (message text, window, novel page, face, click wait,
  // choices) log "Name(args)" and draw nothing.
  bool textLayers = false;
};
extern StandInRecord g_StandInRecord;

// The screens' stand-in state back to closed, the record emptied, the doubles in place.
void Test_RecordStandIns();
void Test_RestoreStandIns();
