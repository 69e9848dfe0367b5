/*
 * Walks text from its first byte, because a trail byte can look like a character of its own when
 * met alone.
 */
#include "text/sjis.h"

int Text_SjisAdvance(const char* text, int n) {
  int pos = 0;
  for (int i = 0; i < n && text[pos]; ++i) {
    // The one-byte step keeps the walk from passing the NUL.
    if (text[pos] == '\\') pos += text[pos + 1] ? 2 : 1;
    else pos += Text_SjisCharBytes(text + pos);
  }
  return pos;
}

int Text_SjisAdvanceChars(const char* text, int n) {
  int pos = 0;
  for (int i = 0; i < n && text[pos]; ++i) pos += Text_SjisCharBytes(text + pos);
  return pos;
}

int Text_SjisCountChars(const char* text) {
  int count = 0;
  for (int pos = 0; text[pos]; pos += Text_SjisCharBytes(text + pos)) ++count;
  return count;
}

int Text_SjisIsCharStart(const char* text, int n) {
  if (n < 1) return 0;
  const int want = n - 1;
  int pos = 0;
  while (pos < want && text[pos]) pos += Text_SjisCharBytes(text + pos);
  // For 83 5C 6E, n = 2 steps from 0 to 2, past offset 1, and gives 0.
  return (pos == want && text[pos]) ? 1 : 0;
}

int Text_SjisFitBytes(const char* text, int maxBytes) {
  int pos = 0;
  while (pos < maxBytes && text[pos]) {
    int step = Text_SjisCharBytes(text + pos);
    // A pair straddling the limit is left out whole.
    if (pos + step > maxBytes) break;
    pos += step;
  }
  return pos;
}
