// The config screen's drawing into the transition's target page: background, page, the
// buttons, the selected and focused options, the page-2 highlights, the knobs (through
// their masks) and the voice switches.
#include <vector>

#include "app/settings.h"
#include "gfx/blit.h"
#include "gfx/transition.h"
#include "ui/config_parts.h"
#include "ui/key_parts.h"
#include "ui/save_screen.h"

using namespace ui_keys;

namespace {

// Redraws the config screen in full each time ConfigUi_DrawNow decides a drawing is due; there is
// no partial update. Compose queues plain blits in a DrawList from the bottom layer up, Run sends
// them to the target page, and only then are the knobs blended on top. A frame is named by its
// record number, which is also its surface's offset from SLOT_SCREEN_IMAGE_FIRST. What is shown is
// read from g_ConfigScreen, g_ConfigBuffers and g_Settings at that moment.
struct OptionRect {
  int id;
  GfxRect r;
};
// Each rectangle is relative to the corner of the page's look frames and serves twice: as the
// source inside the frame and, shifted by the frame's position, as the destination.
const OptionRect kPage1Rects[] = {
    {1, {0, 0, 13, 13}},        {2, {113, 0, 126, 13}},     {3, {0, 39, 13, 52}},       {4, {113, 39, 126, 52}},
    {5, {252, 39, 265, 52}},    {6, {372, 39, 385, 52}},    {7, {0, 122, 13, 136}},     {8, {80, 122, 93, 136}},
    {9, {159, 122, 172, 136}},  {10, {511, 122, 524, 136}}, {11, {591, 122, 604, 136}}, {12, {0, 161, 13, 174}},
    {13, {80, 161, 93, 174}},   {14, {511, 161, 524, 174}}, {15, {591, 161, 604, 174}}, {16, {0, 200, 13, 213}},
    {17, {80, 200, 93, 213}},   {18, {159, 200, 172, 213}}, {19, {0, 239, 13, 252}},    {20, {143, 239, 156, 252}},
    {21, {257, 239, 270, 252}},
};
// Ids 6 and 9 belong to no option group and have no rectangle, so their focus shows only through
// Page2Highlight.
const OptionRect kPage2Rects[] = {
    {1, {92, 0, 105, 13}},      {2, {165, 0, 178, 13}},     {3, {267, 0, 280, 76}},     {4, {340, 0, 353, 13}},
    {5, {413, 0, 426, 13}},     {7, {0, 132, 13, 145}},     {8, {108, 132, 121, 145}},  {10, {161, 189, 174, 202}},
    {11, {218, 189, 538, 202}}, {12, {649, 189, 662, 202}}, {13, {706, 189, 719, 202}},
};
const OptionRect kPage3Rects[] = {
    {4, {0, 0, 13, 13}},
    {5, {80, 0, 93, 13}},
    {7, {0, 38, 13, 51}},
    {8, {80, 38, 93, 51}},
};

// Per page: the page's frame, its selected and focused looks, its option rectangles.
struct PageLook {
  int frame, selected, focused;
  const OptionRect* rects;
  int rectCount;
};
// Indexed by the zero-based page, so kPage1Rects goes with page 0.
const PageLook kPages[3] = {
    {22, 23, 24, kPage1Rects, (int)(sizeof kPage1Rects / sizeof kPage1Rects[0])},
    {25, 26, 27, kPage2Rects, (int)(sizeof kPage2Rects / sizeof kPage2Rects[0])},
    {29, 30, 31, kPage3Rects, (int)(sizeof kPage3Rects / sizeof kPage3Rects[0])},
};

// The highlight frame of a focused page-2 control, -1 none.
int Page2Highlight(int id) {
  // Ids 1..5 share one frame, as do 10 with 11 and 12 with 13. The -1 for other ids, such as no
  // focus, is dropped by DrawList::Whole.
  if (id >= 1 && id <= 5) return 85;
  switch (id) {
    case 6:
      return 86;
    case 7:
      return 87;
    case 8:
      return 88;
    case 9:
      return 91;
    case 10:
    case 11:
      return 89;
    case 12:
    case 13:
      return 90;
    default:
      return -1;
  }
}

// The frame button id is drawn from now: normal, focused, or the unusable look.
int ButtonRecord(int id) {
  const ConfigScreenState& s = g_ConfigScreen;
  // The unusable looks are tested before the focus and so win over it. The conditions for 104, 105
  // and 108 must match those in ConfigUi_HitTest, or a button would look different from how it
  // responds.
  if (id == 104 && UiLimitedVar()) return 20;
  if (id == 105 && (!g_SaveScreen.anySaveExists || g_SaveForbidden)) return 21;
  if (id == 108 && s.noClose) return 19;
  // Normal and focused frames alternate: id 103 gives record 5, or 6 with the focus.
  return 1 + 2 * (id - 101) + (s.focus == id ? 1 : 0);
}

class DrawList {
 public:
  // Room for 64 pieces of two rectangles each. A reallocation would leave the pointers already in
  // list_ dangling, so a screen with more pieces needs a larger reserve.
  explicit DrawList(int target) : target_(target) { rects_.reserve(2 * 64); }
  void Piece(int record, const GfxRect& src, i32 x, i32 y) {
    const ConfigScreenBuffers& b = g_ConfigBuffers;
    if (record < 0 || record >= b.frameCount) return;
    rects_.push_back(src);
    rects_.push_back(GfxRect{x, y, x + (src.right - src.left), y + (src.bottom - src.top)});
    list_.push_back({target_, SLOT_SCREEN_IMAGE_FIRST + record, &rects_[rects_.size() - 2], &rects_.back(), 0});
  }
  void Whole(int record) {
    const ConfigScreenBuffers& b = g_ConfigBuffers;
    if (record < 0 || record >= b.frameCount) return;
    const KelFrameRecord& r = b.frames[record];
    Piece(record, GfxRect{0, 0, (i32)r.width, (i32)r.height}, (i32)r.x, (i32)r.y);
  }
  void Run() {
    // The blitter gets no count, so the list has to finish with this end entry.
    list_.push_back({BLT_LIST_END, 0, nullptr, nullptr, 0});
    Gfx_BltFastList(list_.data());
    list_.clear();
    rects_.clear();
  }

 private:
  int target_;
  std::vector<BltListEntry> list_;
  std::vector<GfxRect> rects_;  // reserved: the list points into it
};

// A knob through its own mask at (x, y).
void BlendKnob(int target, int record, i32 x, i32 y) {
  const ConfigScreenBuffers& b = g_ConfigBuffers;
  // A frame without a mask is skipped, since the mask supplies the knob's alpha.
  if (record >= b.frameCount || !b.mask[record]) return;
  const KelFrameRecord& r = b.frames[record];
  const GfxPoint at{x, y};
  Blt_Blend({(i32)r.width, (i32)r.height}, {0, 0}, target, target, SLOT_SCREEN_IMAGE_FIRST + record, at, at, 0,
            b.mask[record], BLEND_MASK_ALPHA);
}

void Compose() {
  const ConfigScreenState& s = g_ConfigScreen;
  const ConfigScreenBuffers& b = g_ConfigBuffers;
  // Falls back to page 0 just as PageIndex does in config_screen.cpp, so ConfigUi_IsOptionOff
  // judges the same page that is drawn here.
  const int page = s.page >= 0 && s.page <= 2 ? s.page : 0;
  const PageLook& look = kPages[page];
  const int target = (int)g_Transition.targetPage;
  DrawList d(target);
  d.Whole(0);
  d.Whole(look.frame);
  // The tab of the current page is left out: on page 1, button 102 is not drawn.
  for (int id = 101; id <= 110; ++id)
    if (id != 101 + page) d.Whole(ButtonRecord(id));
  // Both looks are placed by the selected frame's position; the focused frame's own x and y are
  // not used.
  const KelFrameRecord& lookFrame = b.frames[look.selected];
  for (int k = 0; k < look.rectCount; ++k) {
    const OptionRect& o = look.rects[k];
    const bool selected = ConfigUi_GroupOf(page, o.id) && !ConfigUi_IsOptionOff(o.id);
    const bool focused = s.focus == o.id;
    if (!selected && !focused) continue;
    // A focused option takes the focused look whether or not it is selected.
    const int record = focused ? look.focused : look.selected;
    d.Piece(record, o.r, (i32)lookFrame.x + o.r.left, (i32)lookFrame.y + o.r.top);
  }
  if (page == 1) d.Whole(Page2Highlight(s.focus));
  if (page == 2)
    for (int id = 10; id <= 21; ++id) {
      const int c = id - 10;
      // Three runs of twelve frames, the focus hiding the mute state. Id 21 has c = 11 and stands
      // for character 0: record 56 focused, 68 muted, otherwise 44. Record 68 is the highest one
      // drawn, hence CONFIG_FRAME_MIN of 69.
      d.Whole(s.focus == id ? 45 + c : g_Settings.Mute[ConfigUi_SwitchCharacter(id)] ? 57 + c : 33 + c);
    }
  // The queued blits must be on the target before the knobs, which blend with the pixels already
  // there.
  d.Run();

  if (page == 1) {
    // Both sliders use the same knob frame; its own y is the alpha row, and the auto speed row
    // lies 97 pixels lower.
    const i32 y1 = (i32)b.frames[CONFIG_KNOB_PAGE2].y;
    BlendKnob(target, CONFIG_KNOB_PAGE2, ConfigUi_AlphaKnobX(), y1);
    BlendKnob(target, CONFIG_KNOB_PAGE2, ConfigUi_AutoSpeedKnobX(), y1 + 97);
  } else if (page == 2) {
    // Without a mixer the master slider has no knob.
    const int percent = ConfigUi_MasterPercent();
    if (percent >= 0) BlendKnob(target, CONFIG_KNOB_PAGE3, ConfigUi_MasterKnobX(percent), ConfigUi_SoundRowY(1));
    for (int control : {2, 3, 6, 9})
      BlendKnob(target, CONFIG_KNOB_PAGE3, ConfigUi_VolumeKnobX(control), ConfigUi_SoundRowY(control));
  }
}

}  // namespace

int ConfigUi_DrawNow(u32 force) {
  ConfigScreenState& s = g_ConfigScreen;
  // Compose reads some frame records without checking the count, so too short a table must stop
  // here. Callers set open before the first drawing, as even a forced one is refused while closed.
  if (!s.open || g_ConfigBuffers.frameCount < CONFIG_FRAME_MIN) return 0;
  if (!force && !s.redraw && s.focus == s.drawnFocus) return 0;
  Compose();
  // Remembering the drawn focus lets a later focus change trigger a drawing even when nobody sets
  // redraw.
  s.drawnFocus = s.focus;
  s.redraw = 0;
  return 1;
}

int ConfigUi_Draw(u32, u32 force) { return ConfigUi_DrawNow(force); }
