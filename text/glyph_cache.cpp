/*
 * Keeps rendered glyphs in a linked list of font records, each with one slot per character code. A
 * font must be registered before its glyphs can be kept: lookups and Glyph_Put only search the
 * list, and Glyph_GetFontRecord alone adds to it. On a miss the caller renders the glyph and
 * offers the bitmap, which passes to the cache if a record takes it. All but the create, free and
 * record-level functions work on the one global cache.
 */
#include "text/glyph_cache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "text/sjis.h"

GlyphCache* g_GlyphCache;

namespace {

// The part of a face name a record keeps (and compares).
int FaceKeyLength(const char* face) { return face ? Text_SjisFitBytes(face, GLYPH_FACE_SIZE - 1) : 0; }

// The face is cut here just as it was when stored. A single-byte name of 2000 bytes is kept as
// 1023, and comparing its full length would never match, so each registration would append another
// record.
bool Matches(const GlyphFontRecord* r, int width, int height, const char* face) {
  if (r->width != width || r->height != height) return false;
  const int n = FaceKeyLength(face);
  return std::strlen(r->face) == (size_t)n && std::memcmp(r->face, face ? face : "", (size_t)n) == 0;
}

void FreeBitmaps(GlyphFontRecord* r) {
  for (GlyphSlot& s : r->slots) {
    std::free(s.bitmap);
    // A null bitmap marks the slot as empty, so the metrics left in it are not read.
    s.bitmap = nullptr;
  }
}

}  // namespace

GlyphCache* Glyph_CreateCache() { return new (std::nothrow) GlyphCache{nullptr}; }

void Glyph_FreeCache(GlyphCache** cache) {
  if (!cache || !*cache) return;
  GlyphCacheNode* n = (*cache)->head;
  while (n) {
    GlyphCacheNode* next = n->next;
    if (n->record) FreeBitmaps(n->record);
    delete n->record;
    delete n;
    n = next;
  }
  delete *cache;
  *cache = nullptr;
}

void Glyph_RegisterMessageFonts(const char* face) {
  if (!g_GlyphCache) g_GlyphCache = Glyph_CreateCache();
  // Registering the same face again finds the existing records; another face adds two more and
  // leaves the old ones in place.
  Glyph_GetFontRecord(GLYPH_WINDOW_CELL, GLYPH_WINDOW_HEIGHT, face);
  Glyph_GetFontRecord(GLYPH_NOVEL_CELL, GLYPH_NOVEL_HEIGHT, face);
}

void Glyph_InitFontRecord(GlyphFontRecord* record, const char* face, int width, int height) {
  if (!record) return;
  record->metricsValid = 0;
  record->width = width;
  record->height = height;
  std::memset(record->face, 0, sizeof record->face);
  std::memcpy(record->face, face ? face : "", (size_t)FaceKeyLength(face));
  std::memset(&record->metrics, 0, sizeof record->metrics);
  // Overwrites the slot pointers without freeing them, so the record must be new or already
  // emptied.
  std::memset(record->slots, 0, sizeof record->slots);
}

GlyphFontRecord* Glyph_FindFontRecord(int width, int height, const char* face) {
  if (!g_GlyphCache) return nullptr;
  for (GlyphCacheNode* n = g_GlyphCache->head; n; n = n->next)
    if (n->record && Matches(n->record, width, height, face)) return n->record;
  return nullptr;
}

GlyphFontRecord* Glyph_GetFontRecord(int width, int height, const char* face) {
  if (!g_GlyphCache) return nullptr;
  if (GlyphFontRecord* r = Glyph_FindFontRecord(width, height, face)) return r;
  // Left uninitialised until Glyph_InitFontRecord below. With 8-byte pointers the slots alone take
  // 65536 * 32 bytes, 2 MB per font.
  GlyphFontRecord* record = new (std::nothrow) GlyphFontRecord;
  if (!record) return nullptr;
  GlyphCacheNode* node = new (std::nothrow) GlyphCacheNode{nullptr, record};
  if (!node) {
    delete record;
    return nullptr;
  }
  Glyph_InitFontRecord(record, face, width, height);
  // Walks the links themselves, so an empty list needs no special case: the head is then the link
  // to fill.
  GlyphCacheNode** tail = &g_GlyphCache->head;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return record;
}

int Glyph_Has(int width, int height, const char* face, u32 code) {
  // The code is the array index: lead 0x82 with trail 0xA0 gives 0x82A0, slot 33440.
  if (code >= (u32)GLYPH_CODE_COUNT) return 0;
  const GlyphFontRecord* r = Glyph_FindFontRecord(width, height, face);
  return r && r->slots[code].bitmap ? 1 : 0;
}

const u8* Glyph_Get(int width, int height, const char* face, u32 code, GlyphMetrics* metrics,
                    TextMetrics* textMetrics) {
  if (code >= (u32)GLYPH_CODE_COUNT) return nullptr;
  const GlyphFontRecord* r = Glyph_FindFontRecord(width, height, face);
  if (!r || !r->slots[code].bitmap) return nullptr;
  if (metrics) *metrics = r->slots[code].metrics;
  if (textMetrics) *textMetrics = r->metrics;
  // Valid until Glyph_PurgeAll or Glyph_FreeCache; storing the same code again does not disturb
  // it.
  return r->slots[code].bitmap;
}

void Glyph_Store(GlyphFontRecord* record, u32 code, u8* bitmap, const GlyphMetrics* metrics,
                 const TextMetrics* textMetrics) {
  if (!record || code >= (u32)GLYPH_CODE_COUNT) {
    std::free(bitmap);
    return;
  }
  GlyphSlot& s = record->slots[code];
  // A null bitmap leaves the slot empty, yet the text metrics below are still stored.
  if (!s.bitmap && bitmap) {
    s.bitmap = bitmap;
    s.metrics = metrics ? *metrics : GlyphMetrics{};
  } else {
    // Stored bitmaps are never replaced; the offered one has no other owner now.
    std::free(bitmap);
  }
  if (textMetrics) record->metrics = *textMetrics;
  record->metricsValid = 1;
}

int Glyph_Put(int width, int height, const char* face, u32 code, u8* bitmap, const GlyphMetrics* metrics,
              const TextMetrics* textMetrics) {
  // Must be tested before Glyph_Store, which frees the bitmap for a bad code, while a result of 0
  // leaves it with the caller.
  if (code >= (u32)GLYPH_CODE_COUNT) return 0;
  GlyphFontRecord* r = Glyph_FindFontRecord(width, height, face);
  if (!r) return 0;
  Glyph_Store(r, code, bitmap, metrics, textMetrics);
  return 1;
}

int Glyph_GetTextMetrics(int width, int height, const char* face, TextMetrics* out) {
  const GlyphFontRecord* r = Glyph_FindFontRecord(width, height, face);
  // After a purge this fails until another glyph is stored, although the old numbers are still in
  // the record.
  if (!r || !r->metricsValid) return 0;
  if (out) *out = r->metrics;
  return 1;
}

void Glyph_PurgeAll() {
  if (!g_GlyphCache) return;
  for (GlyphCacheNode* n = g_GlyphCache->head; n; n = n->next) {
    if (!n->record) continue;
    // Record pointers held by callers survive a purge, but bitmap pointers from Glyph_Get do not.
    FreeBitmaps(n->record);
    n->record->metricsValid = 0;
  }
}
