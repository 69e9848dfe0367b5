/*
 * Describes the binary layout of script commands and measures commands inside a script body. Each
 * row spells its operands as layout text; at the first lookup the rows are parsed once into
 * operand lists and sizes, and pointers to them are filed by opcode and in row order. The lookups
 * hand out those pointers, so callers share one set of records. The size functions step over the
 * bytes field by field and return 0 as soon as something would run past the end, so a caller has
 * to test for 0 before moving on by the result.
 */
#include "script/opcode_table.h"

#include <cstring>
#include <sstream>
#include <strings.h>

namespace {

// Not const, because the Table constructor fills in operands and recomputes fixedSize from the
// layout text. The number written in a row is therefore replaced: CHOICE is written with 0 and
// ends up as 1 opcode byte + 1 count + 1 pad = 3. Kes_AllOpcodes hands the rows out in this order,
// so a new row belongs at its opcode's place to keep the order ascending.
KesOpcodeInfo g_Rows[] = {
    {0x01, "IF", "u8:kind i16:variable i16:operand skip:skip pad", 11, {}},
    {0x02, "CHOICE", "i8:count pad choices", 0, {}},
    {0x03, "VAR", "u8:operation i16:variable u8:fromVar u16:operand pad", 8, {}},
    {0x04, "END_GAME", "", 1, {}},
    {0x05, "TIMER_WAIT", "u8:skippable pad", 3, {}},
    {0x06, "JUMP", "off:offset", 5, {}},
    {0x07, "GOTO_SCRIPT", "str:scriptName", 2, {}},
    {0x08, "GET_VOICE_PLAYING", "pad", 2, {}},
    {0x09, "CALL_SCRIPT", "str:scriptName", 2, {}},
    {0x0A, "RETURN_SCRIPT", "", 1, {}},
    {0x0B, "TIMER_START", "u8:tenthsOfASecond pad", 3, {}},
    {0x0C, "TIMER_DONE", "i16:variable pad", 4, {}},
    {0x0D, "VAR_FILL", "i16:first i16:count u16:value pad", 8, {}},
    {0x0E, "SET_INPUT_LOCK", "u8:on pad", 3, {}},
    {0x21, "BGM_PLAY", "u8:crossfade u16:fadeMs i8:balance i16:loopCount u32:startDelayMs str:name", 12, {}},
    {0x22, "BGM_STOP", "u8:fade u16:fadeMs pad", 5, {}},
    {0x23, "VOICE_PLAY", "u8:fromVarBits i16:lipSyncPlane i16:lipSyncObject i16:kind i8:pan i8:character str:name", 11, {}},
    {0x24, "VOICE_STOP", "pad", 2, {}},
    {0x25, "SE_PLAY", "i8:channel i8:loops u8:waitForEnd u8:fadeIn u16:fadeMs i8:volume u16:startDelayMs i8:pan i8:reverb str:name", 13, {}},
    {0x26, "SE_STOP", "i8:channel pad", 3, {}},
    {0x27, "VOICE_PLAY_LINE1", "u8:fromVarBits i16:lipSyncPlane i16:lipSyncObject i16:kind i8:pan i8:character str:name", 11, {}},
    {0x28, "SE_VOLUME", "i8:channel i8:volume u16:ms pad", 6, {}},
    {0x29, "SE_FADE_OUT", "i8:channel u16:ms pad", 5, {}},
    {0x30, "BGM_VOLUME", "i8:balance u16:ms pad", 5, {}},
    {0x31, "SE_WAIT_END", "i8:channel pad", 3, {}},
    {0x32, "SE_WAIT_FADE", "i8:channel pad", 3, {}},
    {0x33, "GET_BGM_POSITION", "i16:minutesVariable i16:secondsVariable i16:millisecondsVariable pad", 8, {}},
    {0x41, "MESSAGE", "u16:id i8:windowMode i8:textColour str:text", 6, {}},
    {0x42, "MESSAGE_NAMED", "u16:id i8:windowMode i8:nameColour i8:textColour str:speakerName str:text", 8, {}},
    {0x43, "PLANE_LOAD", "i8:planeL i16:x i16:y u8:fromVarBits str:name", 8, {}},
    {0x44, "PLANE_OBJECT_END", "i8:plane i8:object u8:wait pad", 5, {}},
    {0x45, "PLANE_OBJECT_START", "i8:plane i8:object u8:yield pad", 5, {}},
    {0x46, "BG_LOAD", "u16:x u16:y u32:frames u8:fromVarBits str:name", 11, {}},
    {0x47, "BG_SHOW", "u8:mode pad", 3, {}},
    {0x48, "LAYER_LOAD", "i8:layerI u16:x u16:y u32:frames u8:fromVarBits u8:noEffect str:name", 13, {}},
    {0x49, "LAYER_SHOW", "i8:layerI u8:on pad", 4, {}},
    {0x4A, "TRANSITION", "i8:type u16:durationMs u16:holdMs pad", 7, {}},
    {0x4B, "LAYER_MOTION", "u8:layerCode u16:dx u16:dy u32:durationMs i16:fadeKind u32:fadeMs u32:delayMs pad", 21, {}},
    {0x4C, "MOTION_GROUP_START", "u8:scriptMayContinue i8:easing i8:hurryMode u32:delayMs pad", 9, {}},
    {0x4D, "SCREEN_EFFECT", "i8:kind i8:repeats i16:a i16:b i16:noWait i16:c i16:d pad", 14, {}},
    {0x4E, "WEATHER", "u8:kind i8:level u8:spawn pad", 5, {}},
    {0x4F, "PLANE_OBJECT_STOP", "i8:plane i8:object u8:yield pad", 5, {}},
    {0x50, "CLICKMAP_LOAD", "str:name", 2, {}},
    {0x51, "GET_CLICKMAP_RESULT", "i16:resultVariable i16:idVariable pad", 6, {}},
    {0x52, "CLICKMAP_FREE", "pad pad", 3, {}},
    {0x53, "MSG_PICTURE_LOAD", "u8:fromVarBits i16:x i16:y str:name", 7, {}},
    {0x54, "TRANS_MASK_LOAD", "str:name", 2, {}},
    {0x55, "TRANS_MASK_FREE", "pad", 2, {}},
    {0x56, "MSG_PICTURE_FREE", "pad", 2, {}},
    {0x57, "MSG_PICTURE_SLIDE", "i16:x i16:y u32:durationMs pad", 10, {}},
    {0x58, "PLANE_CELL_POS", "i8:plane i8:cell u8:yield i16:x i16:y pad", 9, {}},
    {0x59, "FIL_LOAD", "str:name", 2, {}},
    {0x60, "FIL_FREE", "pad", 2, {}},
    {0x61, "MOVIE_PLAY", "i8:mode str:name", 3, {}},
    {0x62, "SCREEN_EFFECT_STOP", "pad", 2, {}},
    {0x63, "LAYER_FLAG", "i8:layerI u8:on pad", 4, {}},
    {0x64, "LAYER_ZOOM", "i8:layerI i16:zoomXPct i16:zoomYPct i16:rotation pad", 9, {}},
    {0x65, "CAMERA_CENTRE", "i16:x i16:y pad", 6, {}},
    {0x66, "LAYER_ZOOM_ANIM", "i8:layerL i16:zoomXPct i16:zoomYPct i8:rotationDirection i16:rotation u32:durationMs i16:fadeKind u32:fadeMs u32:delayMs", 23, {}},
    {0x67, "ZOOM_GROUP_START", "u8:scriptMayContinue i8:easing i8:hurryMode u32:delayMs pad", 9, {}},
    {0x68, "BG_ZOOM", "i16:zoomXPct i16:zoomYPct i16:centreX i16:centreY pad", 10, {}},
    {0x69, "SET_CAMERA_MODE", "i8:mode pad", 3, {}},
    {0x70, "GROUPS_START", "u8:scriptMayContinue i8:easing i8:hurryMode u32:delayMs pad", 9, {}},
    {0x71, "FACE_LOAD", "str:name", 2, {}},
    {0x72, "FACE_FREE", "pad", 2, {}},
    {0x73, "INSET_LOAD", "u16:x u16:y u32:frames u8:fromVarBits str:name", 11, {}},
    {0x74, "INSET_SHOW", "u8:on pad", 3, {}},
    {0x75, "INSET_FRAME", "i16:x i16:y i16:width i16:height pad", 10, {}},
    {0x76, "INSET_SCROLL", "i16:dx i16:dy u32:durationMs i8:easing u8:skipMode i16:fadeKind u32:fadeMs pad", 18, {}},
    {0x77, "INSET_MOVE", "i16:x i16:y u32:durationMs pad", 10, {}},
    {0x78, "SCREEN_PULSE_START", "u8:period u8:peakAlpha u8:additive u32:colour pad", 9, {}},
    {0x79, "SCREEN_PULSE_STOP", "pad", 2, {}},
    {0x81, "NOP", "pad pad", 3, {}},
    {0x82, "AUTO_WAIT", "i16:milliseconds pad", 4, {}},
    {0x83, "OPEN_LOAD_SCREEN", "pad", 2, {}},
    {0x84, "OPEN_SAVE_SCREEN", "pad", 2, {}},
    {0x85, "SET_SAVE_FORBIDDEN", "i8:value pad", 3, {}},
    {0x86, "GET_STATUS", "pad pad", 3, {}},
    {0x87, "GET_SKIPPING", "i16:variable pad", 4, {}},
    {0x88, "GET_GROUPS_RUNNING", "pad pad pad", 4, {}},
    {0x89, "BACKLOG_CLEAR", "pad", 2, {}},
    {0x8A, "OPEN_BACKLOG", "pad", 2, {}},
    {0x8B, "OPEN_CONFIG", "pad", 2, {}},
    {0x8C, "SET_SCENE", "u16:scene pad", 4, {}},
    {0x8D, "ASK_QUIT", "pad", 2, {}},
    {0x8E, "RESERVED_8E", "pad", 2, {}},
    {0xA0, "BG_SCROLL", "u16:x u16:y u8:fromVarBits pad", 7, {}},
    {0xA1, "LAYER_POS", "i8:layerI u16:x u16:y u8:fromVarBits pad", 8, {}},
    {0xA2, "RETICLE_SET", "i8:marker i16:x i16:y pad", 7, {}},
    {0xA3, "RETICLE_MOVE", "i8:marker i16:x i16:y pad", 7, {}},
    {0xA4, "RETICLE_SHOW", "i8:marker i16:x i16:y pad", 7, {}},
    {0xA5, "RETICLE_HIDE", "i8:marker pad", 3, {}},
    {0xA6, "MOVIE_STOP", "pad", 2, {}},
    {0xA7, "CHAPTER_CAPTION", "pad", 2, {}},
    {0xA8, "FOG_START", "u8:red u8:green u8:blue u8:p1 u8:p2 u16:p3 u16:p4 u16:p5 u16:p6 u16:p7 pad", 17, {}},
    {0xA9, "FOG_STOP", "pad", 2, {}},
    {0xAA, "TIME_CAPTION", "i8:hour i8:minute pad", 4, {}},
    {0xAB, "GET_SAVE_PRESENCE", "pad", 2, {}},
    {0xAC, "CAPTION_CLEAR", "pad", 2, {}},
    {0xAD, "FAIRY_START", "i8:a u32:b u32:c pad", 11, {}},
    {0xAE, "FAIRY_CLEAR", "pad", 2, {}},
    {0xB1, "ZOOM_CENTRE", "i16:x i16:y pad", 6, {}},
    {0xB2, "EFFANIM_CREATE", "i8:definition u8:reserved str:name", 4, {}},
    {0xB3, "EFFANIM_FREE", "i8:definition pad", 3, {}},
    {0xB4, "EFFANIM_START", "i8:instance i8:definition i16:x i16:y u32:time u8:skipMode pad", 13, {}},
    {0xB5, "EFFANIM_STOP", "i8:instance i8:mode u32:timeMs pad", 8, {}},
    {0xB6, "MESSAGE_APPEND", "u16:id str:text", 4, {}},
    {0xB7, "PICTURE_LOAD", "i8:pictureK i16:x i16:y str:name", 7, {}},
    {0xB8, "PICTURE_SHOW", "i8:pictureK u8:on pad", 4, {}},
    {0xB9, "SET_LAYER_EFFECT", "i8:layerI i8:effect pad", 4, {}},
    {0xBA, "TEXTOBJ_CREATE", "i16:x i16:y u8:a u8:b u8:c u8:d u8:e i16:f str:text", 13, {}},
    {0xBB, "TEXTOBJ_CLOSE", "pad", 2, {}},
    {0xBC, "LAYER_FILTER", "i8:layerL i8:kind i8:strength pad", 5, {}},
    {0xBD, "SET_VIEW_MODE", "u8:mode pad", 3, {}},
    {0xBE, "LAYER_SWAP", "i8:layerA i8:layerB pad", 4, {}},
    {0xBF, "SCREEN_PULSE_SET", "u8:period u8:peakAlpha u8:additive u32:colour pad", 9, {}},
    {0xE0, "SET_CHAPTER_TITLE", "str:title", 2, {}},
    {0xE2, "LOAD_QUICK", "pad", 2, {}},
    {0xE3, "QUICK_SAVE", "pad", 2, {}},
    {0xE4, "NOVEL_MODE", "i8:mode pad", 3, {}},
    {0xE5, "NOVEL_NEW_PAGE", "pad", 2, {}},
    {0xE6, "NAME_ENTRY", "i8:nameSlot pad", 3, {}},
    {0xE7, "UNLOCK", "i16:index pad", 4, {}},
    {0xE8, "MSG_REDRAW_S", "str:unusedText", 2, {}},
    {0xE9, "MSG_REDRAW", "pad", 2, {}},
    {0xEA, "PLANE_OVERLAY_LOAD", "i8:layer str:name", 3, {}},
    {0xEB, "PLANE_OVERLAY_FREE", "pad", 2, {}},
    {0xFF, "END_SCRIPT", "", 1, {}},
};

// Takes the part of a layout token before the colon. The choice list is the fall-through result,
// so a new operand type needs its own line here, or its token is read as a choice list.
KesOperandType TypeOf(const std::string& t) {
  if (t == "u8") return KOP_U8;
  if (t == "i8") return KOP_I8;
  if (t == "u16") return KOP_U16;
  if (t == "i16") return KOP_I16;
  if (t == "u32") return KOP_U32;
  if (t == "off") return KOP_OFFSET;
  if (t == "skip") return KOP_SKIP;
  if (t == "pad") return KOP_PAD;
  if (t == "str") return KOP_STRING;
  return KOP_CHOICES;
}

// Holds pointers into g_Rows, not copies. They stay valid because g_Rows is a fixed array that is
// never resized. A null in byOpcode marks an opcode without a row.
struct Table {
  const KesOpcodeInfo* byOpcode[256] = {};
  std::vector<const KesOpcodeInfo*> all;
  Table() {
    // A reference is needed here: the loop writes into the row itself and stores its address.
    for (KesOpcodeInfo& r : g_Rows) {
      std::istringstream in(r.layout);
      std::string tok;
      // Starts at 1 for the opcode byte, which the layout text does not mention.
      u32 fixed = 1;
      while (in >> tok) {
        // "pad" and "choices" carry no colon. find then gives npos, substr(0, npos) yields the
        // whole token, and the operand's name stays empty.
        size_t colon = tok.find(':');
        KesOperand op{TypeOf(tok.substr(0, colon)), colon == std::string::npos ? "" : tok.substr(colon + 1)};
        // Strings and choices add 0 here, so for a command with strings the sum is its smallest
        // size, each text being empty. MESSAGE_NAMED gives 1 + 2 + 1 + 1 + 1 for the plain fields
        // and 1 + 1 for two terminators, which is 8.
        fixed += Kes_OperandSize(op.type);
        if (op.type == KOP_STRING) fixed += 1;  // its NUL
        r.operands.push_back(op);
      }
      r.fixedSize = fixed;
      // One slot per opcode: if two rows shared an opcode, the later one would win here while both
      // stayed in all.
      byOpcode[r.opcode] = &r;
      all.push_back(&r);
    }
  }
};

// Built at the first call and then kept. The constructor must run just once, since a second run
// would append the operands to the same rows again.
const Table& T() {
  static Table t;
  return t;
}

// Length of the NUL-terminated string at body[pos], terminator included; 0 when the body
// ends first.
u32 StringSize(const u8* body, u32 bodySize, u32 pos) {
  // Tested first, so that bodySize - pos below cannot wrap round to a huge search length.
  if (pos >= bodySize) return 0;
  const void* nul = std::memchr(body + pos, 0, bodySize - pos);
  if (!nul) return 0;
  // For the bytes 'a', 'b', 0 the distance is 2 and the result 3. An empty string gives 1, which
  // leaves 0 free to mean failure.
  return (u32)((const u8*)nul - (body + pos)) + 1;
}

}  // namespace

// Used both when the table is built and when a command is measured, so the two agree on the width
// of a field.
u32 Kes_OperandSize(KesOperandType type) {
  switch (type) {
    case KOP_U8: case KOP_I8: case KOP_PAD: return 1;
    case KOP_U16: case KOP_I16: return 2;
    case KOP_U32: case KOP_OFFSET: case KOP_SKIP: return 4;
    // Strings and choice lists end up here; their callers measure them from the bytes instead.
    default: return 0;
  }
}

// A u8 cannot index outside the 256 slots, so no range check is needed.
const KesOpcodeInfo* Kes_FindOpcode(u8 opcode) { return T().byOpcode[opcode]; }

// A linear search in row order; there is no index by name, so this suits assembling text better
// than running a script.
const KesOpcodeInfo* Kes_FindMnemonic(const std::string& mnemonic) {
  for (const KesOpcodeInfo* r : T().all)
    if (strcasecmp(r->mnemonic, mnemonic.c_str()) == 0) return r;
  return nullptr;
}

const std::vector<const KesOpcodeInfo*>& Kes_AllOpcodes() { return T().all; }

// Walks the entries one after another, as each one's length depends on its text and action. An
// entry with the text "Yes" and a jump takes 2 + 4 + 4 + 5 = 15 bytes. A count of 0 or less also
// returns 0, which looks like a failure, so Kes_CommandSize tests the count before it calls.
u32 Kes_ChoiceListSize(const u8* body, u32 bodySize, u32 pos, int count) {
  u32 start = pos;
  for (int i = 0; i < count; ++i) {
    // If pos were past the end, the unsigned difference would wrap and pass the first test; the
    // second one catches that case.
    if (bodySize - pos < 2 || pos > bodySize) return 0;
    pos += 2;  // id
    u32 text = StringSize(body, bodySize, pos);
    if (!text) return 0;
    pos += text;
    if (bodySize - pos < 4) return 0;  // condition kind, operand, action
    // The kind is at +0, the two operand bytes at +1 and +2, so the action is the fourth byte. It
    // has to be read before pos moves on.
    u8 action = body[pos + 3];
    pos += 4;
    if (action == KES_CHOICE_ACTION_VAR || action == KES_CHOICE_ACTION_JUMP) {
      // The extra bytes are checked against the end but not interpreted; their meaning does not
      // affect the size.
      u32 n = action == KES_CHOICE_ACTION_VAR ? 7 : 5;
      if (bodySize - pos < n) return 0;
      pos += n;
    } else if (action == KES_CHOICE_ACTION_SCRIPT) {
      u32 name = StringSize(body, bodySize, pos);
      if (!name) return 0;
      pos += name;
    }
  }
  return pos - start;
}

// Follows the operand list of the opcode found at pos. MESSAGE with the text "Hi" measures 1 + 2 +
// 1 + 1 + 3 = 8 bytes. For IF, the four bytes of the skip count are included, but not the bytes
// that the count tells the machine to skip.
u32 Kes_CommandSize(const u8* body, u32 bodySize, u32 pos) {
  if (pos >= bodySize) return 0;
  const KesOpcodeInfo* info = Kes_FindOpcode(body[pos]);
  if (!info) return 0;
  u32 p = pos + 1;
  // Remembers the latest i8 operand, which is how the choice list learns its count. A pad byte in
  // between leaves it alone. If the count's type in the CHOICE row were changed, the update below
  // would have to change with it.
  i32 lastInt = 0;
  for (const KesOperand& op : info->operands) {
    if (op.type == KOP_STRING) {
      u32 n = StringSize(body, bodySize, p);
      if (!n) return 0;
      p += n;
    } else if (op.type == KOP_CHOICES) {
      // A count outside 1..5 is refused by the command, but its entries are still parsed
      // so that the read pointer stays right; a negative count has no entries.
      u32 n = lastInt > 0 ? Kes_ChoiceListSize(body, bodySize, p, lastInt) : 0;
      // An entry takes at least 2 + 1 + 4 = 7 bytes, so a size of 0 with a positive count can only
      // mean that the list ran past the end.
      if (lastInt > 0 && !n) return 0;
      p += n;
    } else {
      u32 n = Kes_OperandSize(op.type);
      // Checked before the byte is read below. A command may end exactly at bodySize, since p is
      // compared again only if another operand follows.
      if (bodySize - p < n || p > bodySize) return 0;
      if (op.type == KOP_I8) lastInt = (i8)body[p];
      p += n;
    }
  }
  return p - pos;
}
