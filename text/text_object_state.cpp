/*
 * Holds the single save record of the text object and zeroes it on reset.
 */
#include "text/text_object_state.h"

TextObjectSaveRecord g_TextObjectRecord;

void TextObj_ResetRecord() { g_TextObjectRecord = {}; }
