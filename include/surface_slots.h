// The surface-slot numbers: every fixed slot and slot range of the engine in one table.
// Slot numbers are the image handles of the whole engine (gfx/surface.h holds the slots
// themselves); a new owner of slots adds its range here, and the build fails when two
// ranges overlap.
#pragma once

constexpr int SURFACE_SLOT_COUNT = 2048;

// ---- fixed slots and ranges, in slot order -------------------------------------------------
constexpr int SLOT_SCALED_FRAME = 0;  // the finished picture scaled for the window
constexpr int SLOT_SCREEN = 1;        // the composite screen that is presented
constexpr int SLOT_MESSAGE_WINDOW = 2;
constexpr int SLOT_MESSAGE_TEXT = 3;
constexpr int SLOT_MESSAGE_FRAME = 4;
constexpr int SLOT_NOVEL_PAGE = 5;
constexpr int SLOT_NOVEL_GLYPHS = 6;
constexpr int SLOT_NOVEL_BACK = 7;
constexpr int SLOT_MSG_ZOOM_WORK = 8;  // the message window's open and close animation
constexpr int SLOT_PAGE_A = 9;         // the two scene pages
constexpr int SLOT_PAGE_B = 10;
// Frames of the animation planes of layers 0..6: frame f of plane p in
// SLOT_PLANE_FIRST + SLOT_PLANE_STRIDE * p + f.
constexpr int SLOT_PLANE_FIRST = 14;
constexpr int SLOT_PLANE_STRIDE = 101;
constexpr int SLOT_PLANE_PLANES = 7;
// The yes/no dialog's frames: frame f in SLOT_YESNO_FIRST + f - 1.
constexpr int SLOT_YESNO_FIRST = 721;
constexpr int SLOT_YESNO_COUNT = 101;  // 721..821
// A system screen's frames (frame f of its picture, from 1, in slot 922 + f). The screens
// open one at a time and share the range; the slots each uses for itself inside it are in
// the second table below.
constexpr int SLOT_SCREEN_IMAGE_FIRST = 923;
constexpr int SLOT_SCREEN_IMAGE_COUNT = 101;  // 923..1023
constexpr int SLOT_STYLE_FRAME_FIRST = 1024;  // frame i of the message-window style in 1024 + i
constexpr int SLOT_STYLE_FRAME_COUNT = 101;
constexpr int SLOT_LAYER_WORK_FIRST = 1125;  // per layer 0..6
constexpr int SLOT_LAYER_ZOOM_FIRST = 1132;  // per layer 0..6
// Effect animations: frame f of definition d in SLOT_EFFANIM_FIRST + SLOT_EFFANIM_STRIDE * d + f.
constexpr int SLOT_EFFANIM_FIRST = 1139;
constexpr int SLOT_EFFANIM_STRIDE = 30;
constexpr int SLOT_EFFANIM_DEFINITIONS = 3;
constexpr int SLOT_NOISE_PICTURE = 1981;  // "chatns"
constexpr int SLOT_CHAT_FRAME = 1982;     // "chatwnd", with its mask
constexpr int SLOT_NAME_DISPLAY = 1983;
constexpr int SLOT_IME_FIELD = 1984;      // "ime_cmd": the name-entry field's background
constexpr int SLOT_IME_BAR_FIRST = 1985;  // "ime_bar" frames 1..12 in 1985..1996
constexpr int SLOT_IME_BAR_COUNT = 12;
constexpr int SLOT_CHOICE_PIC_CHOSEN = 2000;  // "SelWnd%d2"
constexpr int SLOT_TINT_FILL = 2002;
constexpr int SLOT_TEMP_BOX = 2005;
constexpr int SLOT_TIME_CAPTION = 2010;
constexpr int SLOT_CHAPTER_CAPTION = 2011;
constexpr int SLOT_EFFECT_BOX = 2012;  // the glyph fade-in's colour box
constexpr int SLOT_SCREEN_FRAME = 2013;
constexpr int SLOT_NOVEL_BACKDROP = 2014;
constexpr int SLOT_LAYER_FADE = 2015;
constexpr int SLOT_GLYPH_WORK = 2018;
constexpr int SLOT_TEXT_OBJECT = 2020;
constexpr int SLOT_LAYER_PICTURE_FIRST = 2021;  // the six pictures attached to character layers
constexpr int SLOT_LAYER_PICTURE_COUNT = 6;
constexpr int SLOT_NEW_MARK = 2027;  // the save screen's "new" badge, loaded at start-up
constexpr int SLOT_MENU_SNAPSHOT = 2028;
constexpr int SLOT_DIALOG_FILTER = 2029;
constexpr int SLOT_CHOICE_PIC_HILITE = 2030;  // "SelWnd%d1"
constexpr int SLOT_CHOICE_PIC_NORMAL = 2031;  // "SelWnd%d0"
constexpr int SLOT_CHOICE_WINDOW = 2032;
constexpr int SLOT_CHOICE_TEXT = 2033;
constexpr int SLOT_INSET_PANEL = 2034;
constexpr int SLOT_FACE_A = 2035;
constexpr int SLOT_FACE_B = 2036;
constexpr int SLOT_MOVIE = 2037;  // the frame of a movie playing over the scene
constexpr int SLOT_SCREEN_FX = 2038;
constexpr int SLOT_TRANS_TEMP_A = 2039;  // transitions
constexpr int SLOT_TRANS_TEMP_B = 2040;  // transitions; a screen's copy of the picture while it opens
constexpr int SLOT_SCRIPT_PICTURE = 2041;
constexpr int SLOT_CLICK_WAIT_ICON = 2046;

// ---- inside the screen range --------------------------------------------------------------
constexpr int SLOT_SAVE_THUMB_FIRST = 955;  // the save screen's twelve thumbnails
constexpr int SLOT_SAVE_THUMB_COUNT = 12;
constexpr int SLOT_SAVE_DATES = 967;  // the save screen's date texts (1280 x 720)

// ---- the table -------------------------------------------------------------------------------
struct SurfaceSlotRange {
  int first;
  int count;
};

constexpr SurfaceSlotRange SURFACE_SLOT_RANGES[] = {
    {SLOT_SCALED_FRAME, 1},
    {SLOT_SCREEN, 1},
    {SLOT_MESSAGE_WINDOW, 1},
    {SLOT_MESSAGE_TEXT, 1},
    {SLOT_MESSAGE_FRAME, 1},
    {SLOT_NOVEL_PAGE, 1},
    {SLOT_NOVEL_GLYPHS, 1},
    {SLOT_NOVEL_BACK, 1},
    {SLOT_MSG_ZOOM_WORK, 1},
    {SLOT_PAGE_A, 1},
    {SLOT_PAGE_B, 1},
    {SLOT_PLANE_FIRST, SLOT_PLANE_STRIDE* SLOT_PLANE_PLANES},
    {SLOT_YESNO_FIRST, SLOT_YESNO_COUNT},
    {SLOT_SCREEN_IMAGE_FIRST, SLOT_SCREEN_IMAGE_COUNT},
    {SLOT_STYLE_FRAME_FIRST, SLOT_STYLE_FRAME_COUNT},
    {SLOT_LAYER_WORK_FIRST, SLOT_PLANE_PLANES},
    {SLOT_LAYER_ZOOM_FIRST, SLOT_PLANE_PLANES},
    {SLOT_EFFANIM_FIRST, SLOT_EFFANIM_STRIDE* SLOT_EFFANIM_DEFINITIONS},
    {SLOT_NOISE_PICTURE, 1},
    {SLOT_CHAT_FRAME, 1},
    {SLOT_NAME_DISPLAY, 1},
    {SLOT_IME_FIELD, 1},
    {SLOT_IME_BAR_FIRST, SLOT_IME_BAR_COUNT},
    {SLOT_CHOICE_PIC_CHOSEN, 1},
    {SLOT_TINT_FILL, 1},
    {SLOT_TEMP_BOX, 1},
    {SLOT_TIME_CAPTION, 1},
    {SLOT_CHAPTER_CAPTION, 1},
    {SLOT_EFFECT_BOX, 1},
    {SLOT_SCREEN_FRAME, 1},
    {SLOT_NOVEL_BACKDROP, 1},
    {SLOT_LAYER_FADE, 1},
    {SLOT_GLYPH_WORK, 1},
    {SLOT_TEXT_OBJECT, 1},
    {SLOT_LAYER_PICTURE_FIRST, SLOT_LAYER_PICTURE_COUNT},
    {SLOT_NEW_MARK, 1},
    {SLOT_MENU_SNAPSHOT, 1},
    {SLOT_DIALOG_FILTER, 1},
    {SLOT_CHOICE_PIC_HILITE, 1},
    {SLOT_CHOICE_PIC_NORMAL, 1},
    {SLOT_CHOICE_WINDOW, 1},
    {SLOT_CHOICE_TEXT, 1},
    {SLOT_INSET_PANEL, 1},
    {SLOT_FACE_A, 1},
    {SLOT_FACE_B, 1},
    {SLOT_MOVIE, 1},
    {SLOT_SCREEN_FX, 1},
    {SLOT_TRANS_TEMP_A, 1},
    {SLOT_TRANS_TEMP_B, 1},
    {SLOT_SCRIPT_PICTURE, 1},
    {SLOT_CLICK_WAIT_ICON, 1},
};

// Slots a screen keeps for itself while it is open: each inside the screen range, none over
// another.
constexpr SurfaceSlotRange SCREEN_SLOT_RANGES[] = {
    {SLOT_SAVE_THUMB_FIRST, SLOT_SAVE_THUMB_COUNT},
    {SLOT_SAVE_DATES, 1},
};

constexpr bool SurfaceSlotRangesAreApart(const SurfaceSlotRange* r, int n, int lo, int end) {
  for (int i = 0; i < n; i++) {
    if (r[i].count < 1 || r[i].first < lo || r[i].first + r[i].count > end) return false;
    for (int j = 0; j < i; j++)
      if (r[i].first < r[j].first + r[j].count && r[j].first < r[i].first + r[i].count) return false;
  }
  return true;
}

static_assert(SurfaceSlotRangesAreApart(SURFACE_SLOT_RANGES, sizeof SURFACE_SLOT_RANGES / sizeof *SURFACE_SLOT_RANGES,
                                        0, SURFACE_SLOT_COUNT),
              "two surface-slot ranges overlap, or one lies outside the slots");
static_assert(SurfaceSlotRangesAreApart(SCREEN_SLOT_RANGES, sizeof SCREEN_SLOT_RANGES / sizeof *SCREEN_SLOT_RANGES,
                                        SLOT_SCREEN_IMAGE_FIRST, SLOT_SCREEN_IMAGE_FIRST + SLOT_SCREEN_IMAGE_COUNT),
              "two slot ranges of the screens overlap, or one lies outside the screen range");
