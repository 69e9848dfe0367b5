/*
 * Storage for the chapter title, zeroed at startup and therefore empty.
 */
#include "script/chapter_title.h"

char g_ChapterTitle[CHAPTER_TITLE_SIZE];
