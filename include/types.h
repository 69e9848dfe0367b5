// Fixed-width names used throughout the engine. Saved records and file layouts are
// little-endian byte for byte, so the engine refuses to build anywhere else.
#pragma once
#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef int8_t i8;
typedef uint16_t u16;
typedef int16_t i16;
typedef uint32_t u32;
typedef int32_t i32;
typedef uint64_t u64;
typedef int64_t i64;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "saved records are little-endian");

// The logical picture.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 720;

// One frame of the main loop, and the unit of stepped animations.
constexpr u32 FRAME_PERIOD_MS = 15;

// Window-message style results and flags the engine keeps from its Windows roots.
constexpr u32 MB_OK = 0x00000000;
constexpr u32 MB_OKCANCEL = 0x00000001;
constexpr u32 MB_YESNO = 0x00000004;
constexpr u32 MB_ICONERROR = 0x00000010;
constexpr u32 MB_ICONQUESTION = 0x00000020;
constexpr u32 MB_ICONWARNING = 0x00000030;
constexpr u32 MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The game's own names, as Shift-JIS bytes (ほろもにかぬて, the brand and the class name).
#define GAME_TITLE_SJIS "\x82\xd9\x82\xeb\x82\xe0\x82\xc9\x82\xa9\x82\xca\x82\xc4"
#define GAME_BRAND "tamberly"
#define GAME_CLASS_NAME "pellucindrane"
