// Inside the config screen (ui/config_*.cpp): what the open screen holds besides its state
// block, the option groups and the helpers its files share.
#pragma once
#include "data/kel.h"
#include "types.h"
#include "ui/config_screen.h"

struct ConfigScreenBuffers {
  KelFrameRecord frames[CONFIG_FRAME_MAX];
  int frameCount;
  u8* maskRaw[CONFIG_FRAME_MAX];  // frame masks from record 1 on
  u8* mask[CONFIG_FRAME_MAX];
  u8* idMaskRaw;
  u8* idMask;  // 1280 x 720
};
extern ConfigScreenBuffers g_ConfigBuffers;

// One radio group of a page: ids first .. first + count - 1 stand for values[0..].
struct ConfigOptionGroup {
  int page;
  int first;
  int count;
  i32 values[5];
};
// The group of id on the current page, null for a control that is no option.
const ConfigOptionGroup* ConfigUi_GroupOf(int page, int id);
// The value the group shows as selected now.
i32 ConfigUi_GroupValue(const ConfigOptionGroup& g);

// The knob records and their slider origins.
constexpr int CONFIG_KNOB_PAGE2 = 28;
constexpr int CONFIG_KNOB_PAGE3 = 32;
// The mixer's volume in percent, -1 without a mixer.
int ConfigUi_MasterPercent();
// The knobs' x as drawn.
i32 ConfigUi_AlphaKnobX();
i32 ConfigUi_AutoSpeedKnobX();
i32 ConfigUi_MasterKnobX(int percent);
i32 ConfigUi_VolumeKnobX(int control);
// The row's top of a page-3 slider control (1, 2, 3, 6, 9).
i32 ConfigUi_SoundRowY(int control);
// The settings index of a volume control: 2 voice (0), 3 music (19), 6 effects (20), 9 movies (21).
int ConfigUi_VolumeIndex(int control);
// The character of voice switch id 10..21.
inline int ConfigUi_SwitchCharacter(int id) { return id == 21 ? 0 : id - 9; }
// The focus onto id, the grid column onto its cell in the current grid row.
void ConfigUi_FocusInRow(int id);
// ConfigUi_Draw's body, for the screen's own drawing.
int ConfigUi_DrawNow(u32 force);
