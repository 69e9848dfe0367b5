// Commands of the text over the scene and of the player's name: the chapter title and its
// caption, the clock caption, the captions' clear, the script's text object and the name
// entry.
#include "script/commands_caption.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "app/window.h"
#include "platform/plat.h"
#include "script/chapter_title.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/vars.h"
#include "text/caption.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/msg_window.h"
#include "text/name_entry.h"
#include "text/text_object.h"

namespace {

constexpr i32 kChapterX = 32, kChapterY = 16;
constexpr i32 kTimeX = 482, kTimeY = 48;
constexpr u32 kNameLimit = 8;

ScrResult Continue(const ScrCommand& c) {
  Scr_Advance(c);
  return SCR_CONTINUE;
}

bool Skipping() { return g_SkipMode || g_ReadSkip; }

const char* TitleTooLongText() {
  static const std::string s = Plat_Utf8ToSjis("章タイトルが長すぎます");
  return s.c_str();
}

// Printable ASCII as its full-width twin (U+FF01..U+FF5E), in Shift-JIS.
std::string FullWidth(const char* ascii) {
  std::string utf8;
  for (const char* p = ascii; *p; ++p) {
    const u8 c = (u8)*p;
    if (c < 0x21 || c > 0x7E) {
      utf8 += (char)c;
      continue;
    }
    const u32 cp = 0xFF01 + (c - 0x21);
    utf8 += (char)(0xE0 | (cp >> 12));
    utf8 += (char)(0x80 | ((cp >> 6) & 0x3F));
    utf8 += (char)(0x80 | (cp & 0x3F));
  }
  return Plat_Utf8ToSjis(utf8);
}

// title NUL: at most 78 bytes, its ruby markup removed.
ScrResult CmdSetChapterTitle(const ScrCommand& c) {
  Caption_Free(&g_ChapterCaption);
  std::memset(g_ChapterTitle, 0, sizeof g_ChapterTitle);
  const char* title = Scr_Str(c, 1);
  if (std::strlen(title) > CHAPTER_TITLE_SIZE - 1) {
    Sys_MessageBoxF(g_MainWindow, MB_ICONERROR, Sys_LoadString(17), "%s", TitleTooLongText());
    return Continue(c);
  }
  std::memcpy(g_ChapterTitle, title, std::strlen(title));
  // The ruby table belongs to the message on show; the title only needs its markup gone.
  const RubyTable keep = g_MessageState.ruby;
  Text_ParseRuby(g_ChapterTitle, 0);
  g_MessageState.ruby = keep;
  return Continue(c);
}

ScrResult CmdChapterCaption(const ScrCommand& c) {
  Caption_Create(&g_ChapterCaption, SLOT_CHAPTER_CAPTION, kChapterX, kChapterY, g_ChapterTitle);
  return Continue(c);
}

// i8 hour 0..23, i8 minute: "AM07" or "PM03" and the minute in full-width digits around a
// half-width colon.
ScrResult CmdTimeCaption(const ScrCommand& c) {
  const int hour = Scr_I8(c, 1), minute = Scr_I8(c, 2);
  if (hour < 0 || hour > 23) return Scr_RefuseOperand(c, "hour outside 0..23");
  char part[16];
  std::snprintf(part, sizeof part, "%s%02d", hour < 12 ? "AM" : "PM", hour < 12 ? hour : hour - 12);
  std::string text = FullWidth(part) + ":";
  std::snprintf(part, sizeof part, "%02d", minute);
  text += FullWidth(part);
  Caption_Create(&g_TimeCaption, SLOT_TIME_CAPTION, kTimeX, kTimeY, text.c_str());
  return Continue(c);
}

// Fades every caption out now, or while skipping frees them.
ScrResult CmdCaptionClear(const ScrCommand& c) {
  for (int i = 0; i < CAPTION_COUNT; ++i) {
    if (Skipping())
      Caption_Free(i);
    else
      Caption_RestartReveal(Caption_Get(i));
  }
  return Continue(c);
}

// i16 x, i16 y, u8 cell width, u8 font height, u8 colour, u8 speed, u8 once,
// i16 visible width, text NUL.
ScrResult CmdTextObjCreate(const ScrCommand& c) {
  if (!g_TextObject) return Continue(c);
  g_TextObject->x = Scr_I16(c, 1);
  g_TextObject->y = Scr_I16(c, 3);
  const char* text = Scr_Str(c, 12);
  if (!TextObj_Create(text, Scr_U8(c, 5), Scr_U8(c, 6), Scr_U8(c, 7), (i32)g_MessageState.fontChoice, Scr_U8(c, 8),
                      Scr_U8(c, 9), Scr_I16(c, 10)))
    Scr_ShowErrorBox(2, g_MainWindow, text);
  return Continue(c);
}

ScrResult CmdTextObjClose(const ScrCommand& c) {
  TextObj_Close();
  return Continue(c);
}

// i8 slot: negative restores the default name; 0 edits the player's name; the table has
// no other slot.
ScrResult CmdNameEntry(const ScrCommand& c) {
  const int slot = Scr_I8(c, 1);
  if (slot < 0) {
    Name_SetDefault();
    return Continue(c);
  }
  char* name = Name_Slot(slot);
  if (!name) return Scr_RefuseOperand(c, "no such name slot");
  if (!g_Ime) return Continue(c);
  Ime_BeginInput(g_Ime, name, name, kNameLimit);
  if (!Scr_GetVar(VAR_KEEP_WINDOW)) Msg_CloseWindow(0);
  Scr_Advance(c);
  return SCR_YIELD;
}

}  // namespace

void Scr_RegisterCaptionCommands() {
  Scr_RegisterCommand(OP_SET_CHAPTER_TITLE, CmdSetChapterTitle);
  Scr_RegisterCommand(OP_CHAPTER_CAPTION, CmdChapterCaption);
  Scr_RegisterCommand(OP_TIME_CAPTION, CmdTimeCaption);
  Scr_RegisterCommand(OP_CAPTION_CLEAR, CmdCaptionClear);
  Scr_RegisterCommand(OP_TEXTOBJ_CREATE, CmdTextObjCreate);
  Scr_RegisterCommand(OP_TEXTOBJ_CLOSE, CmdTextObjClose);
  Scr_RegisterCommand(OP_NAME_ENTRY, CmdNameEntry);
}
