/*
 * Builds the list of selectable font names. An enumeration empties the old list, passes the
 * platform's faces through a filter that appends the accepted names at the tail, and then looks
 * for the name held in the settings. Node pointers, selected included, are valid only until the
 * next enumeration or free.
 */
#include "text/font_list.h"

#include <cstring>
#include <new>
#include <string>

#include "app/settings.h"
#include "platform/fonts.h"
#include "text/sjis.h"

FontFaceList g_FontFaceList;

namespace {

// "ｴｸｽﾄﾗﾎﾞｰﾙﾄﾞ" (half-width katakana), the style name of extra-bold faces; fontconfig
// names the same style in English.
const char kExtraBoldKana[] = "\xB4\xB8\xBD\xC4\xD7\xCE\xDE\xB0\xD9\xC4\xDE";

bool IsExtraBold(const char* style) {
  // Compared at character starts: these bytes can also be second bytes of other characters.
  const size_t k = sizeof kExtraBoldKana - 1;
  for (const char* p = style; *p; p += Text_SjisCharBytes(p))
    if (std::strncmp(p, kExtraBoldKana, k) == 0) return true;
  // Case, spaces and hyphens are dropped first, so "Extra-Bold Italic" becomes "extrabolditalic"
  // and matches.
  std::string s;
  for (const char* p = style; *p; ++p)
    if (*p != ' ' && *p != '-') s += (*p >= 'A' && *p <= 'Z') ? (char)(*p - 'A' + 'a') : *p;
  return s.find("extrabold") != std::string::npos;
}

}  // namespace

void Font_ListFree() {
  FontFaceNode* n = g_FontFaceList.head;
  while (n) {
    FontFaceNode* next = n->next;
    delete n;
    n = next;
  }
  // Resets selected and tail as well, which would otherwise point at deleted nodes.
  g_FontFaceList = FontFaceList{};
}

int Font_ListAdd(const char* name) {
  FontFaceNode* node = new (std::nothrow) FontFaceNode{};
  if (!node) return 0;
  // The node is zeroed, so a cut name stays terminated and a null name becomes an empty one.
  if (name) std::memcpy(node->name, name, (size_t)Text_SjisFitBytes(name, FONT_FACE_NAME_SIZE - 1));
  node->prev = g_FontFaceList.tail;
  if (g_FontFaceList.tail)
    g_FontFaceList.tail->next = node;
  else
    g_FontFaceList.head = node;
  g_FontFaceList.tail = node;
  return 1;
}

int Font_EnumProc(const FontFaceDesc* desc) {
  if (!desc || !desc->name) return 1;
  if (!desc->fixedPitch || !desc->trueType || desc->name[0] == '@' || !desc->name[0]) return 1;
  if (desc->style && IsExtraBold(desc->style)) return 1;
  Font_ListAdd(desc->name);  // without memory the name is skipped
  return 1;
}

void Font_EnumerateFaces() {
  Font_ListFree();
  for (const PlatFaceInfo& f : Plat_FontListFaces()) {
    // desc only borrows the strings of f, which is enough because Font_ListAdd copies the name.
    const FontFaceDesc desc{f.nameSjis.c_str(), f.styleSjis.c_str(), f.fixedPitch, f.outline};
    Font_EnumProc(&desc);
  }
  // Stays in force when no name matches; null for an empty list.
  g_FontFaceList.selected = g_FontFaceList.head;
  for (FontFaceNode* n = g_FontFaceList.head; n; n = n->next)
    if (std::strncmp(n->name, g_Settings.FontName, sizeof g_Settings.FontName) == 0) {
      g_FontFaceList.selected = n;
      break;
    }
}
