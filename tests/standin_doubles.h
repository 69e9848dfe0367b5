// Recording doubles for the stand-ins that tests watch: Test_RecordStandIns puts a double
// in every seam of ui/ui_standins.h (and the composition observer of the scene); each
// double writes "Name(args)" into g_StandInRecord.calls and then does what the stand-in
// does, or answers what the record says. Test_RestoreStandIns puts the least bodies back
// (Test_ResetEngine does it before every test).
#pragma once
#include <string>
#include <vector>

struct StandInRecord {
  std::vector<std::string> calls;  // in call order
  int configDrew = 0;              // ConfigUi_Draw
};
extern StandInRecord g_StandInRecord;

// The screens' stand-in state back to closed, the record emptied, the doubles in place.
void Test_RecordStandIns();
void Test_RestoreStandIns();
