// The chapter title the script set: at most 78 bytes and a NUL. Game saves hold its first
// 78 bytes as their last block.
#pragma once
#include "types.h"

constexpr int CHAPTER_TITLE_SIZE = 79;
extern char g_ChapterTitle[CHAPTER_TITLE_SIZE];
