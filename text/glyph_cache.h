// The glyph cache: grey bitmaps of the standard message fonts, found by direct indexing
// with the character code, so that the typewriter reveal, which redraws its text every
// frame, does not rasterise every glyph again. Only fonts that were registered have a
// record; glyphs of other fonts are rendered each time.
//
// Bitmaps are std::malloc blocks: levels 0..64, rows padded to 4 bytes. Once stored a
// bitmap belongs to the cache and is never replaced while cached.
#pragma once
#include "text/font.h"
#include "text/font_metrics.h"
#include "types.h"

constexpr int GLYPH_FACE_SIZE = 1024;
constexpr int GLYPH_CODE_COUNT = 65536;  // a single byte, or lead << 8 | trail

struct GlyphSlot {
  u8* bitmap;  // null: not stored
  GlyphMetrics metrics;
};

struct GlyphFontRecord {
  u32 metricsValid;  // 1 once a glyph has been stored
  i32 width, height;
  char face[GLYPH_FACE_SIZE];  // NUL-terminated, cut on a character boundary
  TextMetrics metrics;         // of the font, stored with the glyphs
  GlyphSlot slots[GLYPH_CODE_COUNT];
};

struct GlyphCacheNode {
  GlyphCacheNode* next;
  GlyphFontRecord* record;
};

// ---- lives for the process: made at start-up, freed at shutdown ----------------------
struct GlyphCache {
  GlyphCacheNode* head;  // records in the order they were registered
};
extern GlyphCache* g_GlyphCache;

// An empty cache; null without memory.
GlyphCache* Glyph_CreateCache();
// Frees every bitmap, record and node and the cache itself; *cache becomes null.
void Glyph_FreeCache(GlyphCache** cache);

// The glyph sizes of window and novel mode at 100 %, the two fonts start-up registers
// (and the config screen registers again after Glyph_PurgeAll).
constexpr int GLYPH_WINDOW_CELL = 11, GLYPH_WINDOW_HEIGHT = 22;
constexpr int GLYPH_NOVEL_CELL = 12, GLYPH_NOVEL_HEIGHT = 24;
// Makes g_GlyphCache when there is none and registers (11, 22, face) and (12, 24, face).
void Glyph_RegisterMessageFonts(const char* face);

// The record of (width, height, face): the first one with that key, else a new record
// appended at the tail. Null when there is no cache or no memory.
GlyphFontRecord* Glyph_GetFontRecord(int width, int height, const char* face);
// The record of the key, null when there is none (nothing is appended).
GlyphFontRecord* Glyph_FindFontRecord(int width, int height, const char* face);
// valid 0, the key set, all slots cleared.
void Glyph_InitFontRecord(GlyphFontRecord* record, const char* face, int width, int height);

// 1 when the record exists and holds the glyph of code.
int Glyph_Has(int width, int height, const char* face, u32 code);
// The stored bitmap (null when absent) with the glyph's metrics and the font's text
// metrics (either pointer may be null). The bitmap stays the cache's.
const u8* Glyph_Get(int width, int height, const char* face, u32 code, GlyphMetrics* metrics, TextMetrics* textMetrics);
// Offers a bitmap: 1 when a record for the key exists, and the cache then owns the bitmap
// (it is stored, or freed when the slot is already filled); the text metrics are stored
// and the record marked valid. 0 when there is no record (or the code is out of range):
// the bitmap stays the caller's.
int Glyph_Put(int width, int height, const char* face, u32 code, u8* bitmap, const GlyphMetrics* metrics,
              const TextMetrics* textMetrics);
// The storing step of Glyph_Put on a record (the bitmap is the cache's afterwards).
void Glyph_Store(GlyphFontRecord* record, u32 code, u8* bitmap, const GlyphMetrics* metrics,
                 const TextMetrics* textMetrics);
// 1 and the font's text metrics when the record exists and is valid, else 0.
int Glyph_GetTextMetrics(int width, int height, const char* face, TextMetrics* out);
// Frees every stored bitmap of every record and clears each valid flag; records stay.
void Glyph_PurgeAll();
