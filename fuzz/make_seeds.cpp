// make_seeds OUTDIR [DEMO-SCRIPTS]: writes a small seed corpus for every fuzz target into
// OUTDIR/<target>/, made with the engine's own writers (KEL writer and encoder, archive
// packer, tips and .fil builders, the opcode table, the assembler over the demo's script
// sources, the registry formatter, the text pipeline). Nothing here comes from outside
// the project.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/arc_writer.h"
#include "data/fil.h"
#include "data/kel.h"
#include "data/kel_png_io.h"
#include "data/kel_writer.h"
#include "data/tips.h"
#include "platform/plat.h"
#include "platform/registry.h"
#include "script/kes_assembler.h"
#include "script/opcode_table.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/metrics.h"

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

namespace {

fs::path g_Out;
// Counted rather than fatal: the remaining seeds are still written after a failure, and main turns
// a nonzero count into exit status 1.
int g_Failures = 0;

void Put(const char* target, const Bytes& b) {
  fs::path dir = g_Out / target;
  fs::create_directories(dir);
  int n = 0;
  fs::path p;
  // Takes the first unused number, so existing seeds are kept and a second run into the same
  // OUTDIR adds its files beside them.
  do p = dir / ("seed-" + std::to_string(n++)); while (fs::exists(p));
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f || (b.size() && std::fwrite(b.data(), 1, b.size(), f) != b.size()) || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_seeds: cannot write %s\n", p.c_str());
    ++g_Failures;
  }
}
void Put(const char* target, const std::string& s) { Put(target, Bytes(s.begin(), s.end())); }

void Fail(const std::string& what) {
  std::fprintf(stderr, "make_seeds: %s\n", what.c_str());
  ++g_Failures;
}

std::string Sj(const char* utf8) { return Plat_Utf8ToSjis(utf8); }

// Deterministic filler: a small LCG, so every build writes the same seeds.
Bytes Noise(size_t n, u32 seed) {
  Bytes b(n);
  // Takes bits 16 to 23, because the low bits of a power-of-two LCG repeat after short cycles.
  // Seed 1 steps to 1103527590, whose shifted value 16838 gives 198 as the first byte.
  for (u8& c : b) c = (u8)((seed = seed * 1103515245u + 12345u) >> 16);
  return b;
}

// Fills whole planes one after another, not interleaved pixels. For 8 by 8 with three planes, x=1,
// y=1, p=1 lands at (8 + 1) * 8 + 1 = 73 and holds 16 + 8 + 60 = 84; larger sums wrap at 256.
Bytes Gradient(u32 w, u32 h, u32 planes) {
  Bytes b((size_t)w * h * planes);
  for (u32 p = 0; p < planes; ++p)
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) b[((size_t)p * h + y) * w + x] = (u8)(x * 16 + y * 8 + p * 60);
  return b;
}

void LzssSeeds() {
  std::string text = "the quick brown fox jumps over the lazy dog; the quick brown fox again";
  // The inputs range from repeated phrases and a long run of zeros to noise with little to match,
  // and end with no data at all.
  for (const Bytes& plain : {Bytes(text.begin(), text.end()), Gradient(32, 8, 1), Bytes(300, 0), Noise(200, 7),
                             Bytes()}) {
    Bytes packed;
    Kel_LzssEncode(plain.data(), plain.size(), &packed);
    // The full size leaves room for everything, while half of it makes the decoder run out of
    // output. The 70-byte text is stored with capacities 70 and 35.
    for (size_t cap : {plain.size(), plain.size() / 2}) {
      // The capacity goes first, low byte first, as the target reads it with Take(2): 256 becomes
      // the bytes 0, 1.
      Bytes seed = {(u8)cap, (u8)(cap >> 8)};
      seed.insert(seed.end(), packed.begin(), packed.end());
      Put("lzss_fuzz", seed);
    }
  }
}

Bytes Kel(u32 magic, u16 depth, const std::vector<KelWriterFrame>& frames) {
  Bytes out;
  std::string error;
  if (!KelWriter_BuildBytes(magic, depth, frames, &out, &error)) Fail("KEL seed: " + error);
  return out;
}

KelWriterFrame Frame(u32 w, u32 h, u32 planes, u32 x = 0, u32 y = 0, u32 aux = 0) {
  KelWriterFrame f;
  f.width = w;
  f.height = h;
  f.x = x;
  f.y = y;
  f.aux = aux;
  f.pixels = Gradient(w, h, planes);
  return f;
}

void KelSeeds() {
  Put("kel_fuzz", Kel(KEL_MAGIC, 8, {Frame(16, 8, 1)}));
  // An odd-sized frame with a palette, followed by one without, so that a single file holds both
  // kinds.
  KelWriterFrame pal = Frame(5, 3, 1);
  pal.palette = Noise(KEL_PALETTE_SIZE, 3);
  Put("kel_fuzz", Kel(KEL_MAGIC, 8, {pal, Frame(2, 2, 1, 1, 1, 1)}));
  Put("kel_fuzz", Kel(KEL_MAGIC, 24, {Frame(8, 8, 3), Frame(5, 3, 3, 10, 20, 1)}));
  // A frame without pixels ahead of a normal one, so a reader has to get past an empty frame to
  // reach real data.
  Put("kel_fuzz", Kel(KEL_MAGIC, 24, {Frame(0, 0, 3), Frame(1, 1, 3)}));
  Put("kel_fuzz", Kel(KAL_MAGIC, 32, {Frame(6, 4, 4)}));
  Put("kel_fuzz", Kel(KAL_MAGIC, 32, {Frame(3, 3, 4), Frame(4, 2, 4, 0, 0, 1)}));
}

void PngSeeds() {
  // KelPng_Write takes a path, so each image passes through this scratch file, which the next one
  // replaces, and is read back as bytes.
  fs::path tmp = g_Out / "png.tmp";
  for (int channels = 1; channels <= 4; ++channels) {
    KelPngImage img;
    img.width = 3 + channels;
    img.height = 2 + channels;
    img.channels = channels;
    // One plane of width * channels bytes per row gives the image its full sample count: three
    // channels make 6 by 5 pixels, so 18 bytes in each of 5 rows.
    img.pixels = Gradient(img.width * channels, img.height, 1);
    std::string error;
    if (!KelPng_Write(tmp.string(), img, &error)) {
      Fail("PNG seed: " + error);
      continue;
    }
    std::vector<u8> bytes;
    FILE* f = std::fopen(tmp.c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;) bytes.push_back((u8)c);
    if (f) std::fclose(f);
    Put("png_fuzz", bytes);
  }
  fs::remove(tmp);
}

void FilSeeds() {
  for (auto [w, h] : {std::pair<u32, u32>{10, 4}, {1, 1}, {16, 16}, {0, 0}}) {
    Bytes out;
    std::string error;
    // Rows are padded to whole bytes, so 10 by 4 needs 2 * 4 = 8 bytes and 0 by 0 needs none. The
    // noise seed depends on the size, which gives each mask its own bits.
    if (!Fil_BuildBytes(w, h, Noise((size_t)(w + 7) / 8 * h, w * 31 + h), &out, &error)) Fail("fil seed: " + error);
    Put("fil_fuzz", out);
  }
}

void TipsSeeds() {
  std::vector<TipsEntry> entries = {
      {0, Sj("用語"), {Sj("一ページ目"), Sj("二ページ目")}},
      {5, "title", {"page a"}},
      {256, "last", {}},
  };
  Bytes out;
  std::string error;
  if (!Tips_BuildBytes(entries, {{0, 5}, {}, {256, 0}}, &out, &error)) Fail("tips seed: " + error);
  Put("tips_fuzz", out);
  if (!Tips_BuildBytes({}, {}, &out, &error)) Fail("tips seed: " + error);
  Put("tips_fuzz", out);
}

// The anm target reads a u32 start, a u16 step and a u8 count before the file.
void AnmSeeds() {
  auto u32le = [](Bytes& b, u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back((u8)(v >> (8 * i)));
  };
  // Low byte first: start 0x03E8 = 1000, step 15, count 20.
  Bytes params = {0xE8, 0x03, 0, 0, 15, 0, 20};
  // A 13-byte name field, zero-padded after "face01". Three blocks of 4 + 4 * 12 = 52 bytes
  // follow, making 169 bytes in all.
  Bytes file(13, 0);
  std::memcpy(file.data(), "face01", 6);
  for (int a = 0; a < 3; ++a) {
    u32le(file, a == 1);
    for (u32 c = 0; c < 4; ++c) {
      // The fourth entry of each block holds all ones where the first three hold 1, 2 and 3.
      u32le(file, c == 3 ? 0xFFFFFFFFu : c + 1);
      u32le(file, 30 + 10 * c);
      u32le(file, a == 2 ? 50 : 0);
    }
  }
  Bytes seed = params;
  seed.insert(seed.end(), file.begin(), file.end());
  Put("anm_fuzz", seed);
  Bytes whole = params;
  whole.insert(whole.end(), file.begin(), file.end());
  // The same content padded with zeros to 120413 bytes, so the corpus has a long file beside the
  // 169-byte one.
  whole.resize(params.size() + 120413, 0);
  Put("anm_fuzz", whole);
}

// The mat target reads a u32 delay, a u16 step, a u8 count, a u8 stop step and a u16
// fade before the file.
void MatSeeds() {
  // Delay 0, step 25, count 40, stop step 30 and fade 0x01F4 = 500. If the instance is still
  // active, the stop comes 30 * 25 = 750 ms after its start, past the 300 ms that three 100 ms
  // steps take.
  const Bytes params = {0, 0, 0, 0, 25, 0, 40, 30, 0xF4, 0x01};
  for (int loops : {0, 3, -1}) {
    i32 head[5] = {loops, loops == 3 ? 6 : 0, 3, 1, loops == 0 ? 1 : 2};
    Bytes seed = params;
    // 820 bytes are a 20-byte head and two 400-byte tables at offsets 20 and 420. Only the first
    // three entries of each are filled below; the rest stay zero.
    seed.resize(params.size() + 820, 0);
    std::memcpy(seed.data() + params.size(), head, sizeof head);
    for (int i = 0; i < 3; ++i) {
      const i32 frame = i;
      const u32 ms = 100;
      std::memcpy(seed.data() + params.size() + 20 + 4 * i, &frame, 4);
      std::memcpy(seed.data() + params.size() + 420 + 4 * i, &ms, 4);
    }
    Put("mat_fuzz", seed);
  }
}

void ArcSeeds() {
  auto member = [](const std::string& name, const Bytes& data) {
    ArcWriterMember m;
    m.name = name;
    m.data = data;
    return m;
  };
  std::vector<std::vector<ArcWriterMember>> sets = {
      {member("start.kes", Noise(40, 1)), member("bg01.kel", Noise(64, 2)), member("bg01.png", Noise(10, 3)),
       member("m.fil", Noise(12, 4)), member("txtcolor.def", Bytes{'0', ' ', 'a'})},
      {member("a.b", {}), member("B.b", Bytes{1}), member(Sj("あ.kel"), Bytes{2, 3})},
      {},
  };
  // The sets cover ordinary names, then an empty member, mixed letter case and a double-byte name,
  // and last an archive with no members.
  for (const auto& s : sets) {
    Bytes out;
    std::string error;
    if (!ArcWriter_BuildBytes(s, &out, &error)) Fail("arc seed: " + error);
    Put("arc_fuzz", out);
  }
}

// One command of the opcode with plausible operands; a choice list gets `entries` entries
// with the actions in turn.
void AppendCommand(const KesOpcodeInfo& op, int entries, Bytes* b, const char* text = "name") {
  b->push_back(op.opcode);
  static const u8 kActions[] = {KES_CHOICE_ACTION_VAR, KES_CHOICE_ACTION_JUMP, KES_CHOICE_ACTION_SCRIPT, 0};
  for (const KesOperand& o : op.operands) {
    switch (o.type) {
      case KOP_I8:
        // The byte operand carries the same number that the choice list below loops over, so count
        // and list agree within a command.
        b->push_back((u8)entries);
        break;
      case KOP_STRING:
        for (char c : std::string(text)) b->push_back((u8)c);
        b->push_back(0);
        break;
      case KOP_CHOICES:
        for (int e = 0; e < entries; ++e) {
          // The part common to all entries, with "ok" as a zero-terminated text in it. The action
          // byte follows and decides which payload comes next; action 0 has none.
          b->insert(b->end(), {(u8)e, 0, 'o', 'k', 0, 1, 2, 0});
          const u8 action = kActions[e % 4];
          b->push_back(action);
          if (action == KES_CHOICE_ACTION_VAR) b->insert(b->end(), {1, 2, 0, 0, 3, 0, 0});
          if (action == KES_CHOICE_ACTION_JUMP) b->insert(b->end(), {0, 0, 0, 0, 0});
          if (action == KES_CHOICE_ACTION_SCRIPT) b->insert(b->end(), {'s', 0});
        }
        break;
      default:
        for (u32 k = 0; k < Kes_OperandSize(o.type); ++k) b->push_back(0);
    }
  }
}

void KesSeeds() {
  Bytes all;
  for (const KesOpcodeInfo* op : Kes_AllOpcodes()) {
    Bytes one;
    // Four entries bring every action into the single-command seed. The joined body uses two, and
    // makes the walk step from one command to the next.
    AppendCommand(*op, 4, &one);
    Put("kes_fuzz", one);
    AppendCommand(*op, 2, &all);
  }
  Put("kes_fuzz", all);
}

Bytes Assemble(const std::string& text, const std::string& what) {
  Bytes body;
  std::string error;
  if (!Kes_Assemble(text, &body, &error, nullptr, nullptr)) Fail(what + ": " + error);
  return body;
}

// The script player: the demo's own scripts, and every command on its own, once with a
// made-up name and once with a picture the demo holds, repeated a few frames apart.
void ScriptRunSeeds(const char* demoScripts) {
  if (demoScripts) {
    std::error_code ec;
    // With ec, a folder that cannot be opened yields an empty loop instead of an exception; the
    // check after the loop reports it.
    for (const auto& e : fs::directory_iterator(demoScripts, ec)) {
      if (e.path().extension() != ".txt") continue;
      std::string text;
      FILE* f = std::fopen(e.path().c_str(), "rb");
      for (int c; f && (c = std::fgetc(f)) != EOF;) text.push_back((char)c);
      if (f) std::fclose(f);
      Put("script_run_fuzz", Assemble(text, e.path().string()));
    }
    if (ec) Fail(std::string("cannot list ") + demoScripts);
  }
  for (const KesOpcodeInfo* op : Kes_AllOpcodes()) {
    for (const char* name : {"name", "bg04"}) {
      Bytes one;
      AppendCommand(*op, 3, &one, name);
      // The command enters as raw byte values, so its operands need no assembler syntax: the bytes
      // 5 and 0 would become ".byte 5 0". The jump to top then repeats it after the timer wait.
      std::string text = "top:\n    .byte";
      for (u8 c : one) text += " " + std::to_string(c);
      text += "\n    TIMER_START 2\n    TIMER_WAIT 0\n    JUMP @top\n";
      Put("script_run_fuzz", Assemble(text, op->mnemonic));
    }
  }
}

void RegSeeds() {
  // Hand-written text for forms a formatter need not produce: a comment, a one-digit dword,
  // escaped quotes and a hex value continued on a second line. That break falls inside the sixth
  // of seven e8,03,00,00 groups.
  Put("reg_fuzz",
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane]\r\n"
      "\"InstallDir\"=\"/home/player/game\"\r\n"
      "\"MsgSpeed\"=dword:00000005\r\n"
      "\"Volume\"=hex:e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,00,00,e8,03,\\\r\n"
      "  00,00,e8,03,00,00\r\n"
      "@=\"default\"\r\n"
      "; a comment\r\n"
      "\"Multi\"=hex(7):61,00,62,00,00\r\n"
      "\"Expand\"=hex(2):25,00\r\n"
      "\"Esc\\\"aped\\\\\"=\"a \\\"b\\\" c\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\software\\tamberly\\pellucindrane_Disp]\r\n"
      "\"Mode\"=dword:1\r\n");
  PlatRegDocument doc;
  PlatRegSection s;
  s.name = "HKEY_CURRENT_USER\\software\\x";
  PlatRegEntry e;
  e.isValue = true;
  e.name = "Name";
  e.type = PLAT_REG_SZ;
  std::string sj = Sj("ほろもにかぬて");
  e.data.assign(sj.begin(), sj.end());
  // The string's data includes its terminating zero, which assigning from sj leaves out.
  e.data.push_back(0);
  s.entries.push_back(e);
  // The entry object is reused, so name, type and data are all replaced before each push. This one
  // has an empty name, and the next a type number outside the usual set.
  e.name = "";
  e.type = PLAT_REG_BINARY;
  e.data = Noise(40, 9);
  s.entries.push_back(e);
  e.name = "odd";
  e.type = 0x1234;
  e.data = {1, 2};
  s.entries.push_back(e);
  doc.preamble.push_back("; written by make_seeds");
  doc.sections.push_back(s);
  Put("reg_fuzz", Plat_RegFormat(doc));
}

void ColorDefSeeds() {
  // Mixes LF, CRLF and tab separators with signed numbers, and ends without a line break.
  Put("colordef_fuzz", "0 white\n1 black\r\n2\t" + Sj("赤い色") + "\n-5 x\n+7 y");
  Put("colordef_fuzz", "1 " + std::string(80, 'n') + " 2 " + Sj("ああああああああああああああああああああああああああああああああああああ"));
}

// The text seeds: flags byte, size byte, message, optional zero and appended part.
std::vector<std::string> TextMessages() {
  return {
      Sj("こんにちは\\n{漢字:かんじ}です。%K%P"),
      Sj("%C0000黒%CFFFF白%TS005用語%TE%AS01揺れ%AE%WS010待つ%WE%T020%LC中央%LR右%LL"),
      Sj("%XS30大きい%XE%120普通%N%O%FF%W%V%FE%FS%LF%E%X001%XS99%as02%p"),
      Sj("ああああああああああああああああああああああああああああああああああ。」ああ（あ"),
      Sj("「あああああああああああああああああああああああああああああああああああっ」"),
      "abc (def) ghi!?" + Sj("、。・（）「」") + std::string(100, 'x'),
      Sj("{a:b}{長い:あいうえおかきくけこさしすせそた}{終わらない:"),
  };
}

void TextSeeds() {
  int k = 0;
  for (const std::string& m : TextMessages()) {
    std::string seed;
    // Bit 0 alternates between messages and the bits above it hold k * 5 % 20: message 3 gives 1 |
    // (15 << 1) = 31.
    seed.push_back((char)((k & 1) | ((k * 5 % 20) << 1)));
    seed.push_back((char)(k == 2 ? 60 : 0));
    seed += m;
    // The zero is built by count, since a string made from a literal would end before it. Only
    // message 1 gets an appended part.
    if (k == 1) seed += std::string(1, '\0') + Sj("続き%TS001だ");
    Put("text_fuzz", seed);
    ++k;
  }
}

void MessageStateSeeds() {
  for (const std::string& m : TextMessages()) {
    // The message state is global, so it is cleared before each message to keep the previous one
    // out of the next seed.
    Text_ClearMessageState();
    g_MessageState.charSize = 100;
    g_MessageState.motionStartPos = -1;
    std::memcpy(g_MsgText, m.data(), std::min(m.size(), (size_t)MSG_TEXT_MAX));
    Text_ParseRuby(g_MsgText, 0);
    Text_Layout(15, g_MsgText, 0, 0);
    Text_MeasureMessage();
    const u8* p = (const u8*)&g_MessageState;
    // The seed is the raw memory of the struct, so it fits only builds with the same layout and
    // must be made again when a field changes.
    Put("msgstate_fuzz", Bytes(p, p + sizeof g_MessageState));
  }
  Text_ClearMessageState();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_seeds OUTDIR [DEMO-SCRIPTS]\n");
    return 2;
  }
  // Set before any builder runs, because Put and the PNG scratch file take their paths from it.
  g_Out = argv[1];
  LzssSeeds();
  KelSeeds();
  PngSeeds();
  FilSeeds();
  TipsSeeds();
  ArcSeeds();
  AnmSeeds();
  MatSeeds();
  KesSeeds();
  ScriptRunSeeds(argc == 3 ? argv[2] : nullptr);
  RegSeeds();
  ColorDefSeeds();
  TextSeeds();
  MessageStateSeeds();
  return g_Failures ? 1 : 0;
}
