/*
 * Turns an input script into platform messages grouped by frame number. Each line is cut into
 * words and its second word picks the kind of event. The first malformed line ends the parse with
 * its number in *error, while events from the lines before it stay in the map. The mouse position
 * carries over between lines, so a button event takes the coordinates of the nearest "mouse" line
 * above it in the file, whatever their frames.
 */
#include "tools/headless-run/input_script.h"

#include <cstdlib>
#include <sstream>

namespace {

// Succeeds only when strtol consumes the whole string, so "12x" fails and *out keeps its value.
bool ParseInt(const std::string& s, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end) return false;
  *out = v;
  return true;
}

std::string Join(const std::vector<std::string>& t, size_t from, size_t to) {
  std::string r;
  for (size_t i = from; i < to; ++i) {
    if (!r.empty()) r += ' ';
    r += t[i];
  }
  return r;
}

}  // namespace

bool HeadlessInput_Parse(std::istream& in, std::map<u32, std::vector<PlatMsg>>* events, std::string* error) {
  std::string line;
  int lineNo = 0;
  int mouseX = 0, mouseY = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    size_t hash = line.find('#');
    // A line holding only a comment becomes empty and is skipped below, yet still counts in
    // lineNo.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> t;
    for (std::string w; ls >> w;) t.push_back(w);
    if (t.empty()) continue;
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    long frame = 0;
    if (!ParseInt(t[0], &frame) || frame < 1) return fail("frame number expected");
    if (t.size() < 2) return fail("event expected");
    const std::string& what = t[1];
    PlatMsg m;
    // Appending keeps file order within a frame; the frames themselves may come in any order.
    auto add = [&](u32 f, const PlatMsg& msg) { (*events)[f].push_back(msg); };
    // Buttons: the last word is down, up or tap.
    auto button = [&](u32 kind, int code) -> bool {
      const std::string& act = t.back();
      if (act != "down" && act != "up" && act != "tap") return fail("down, up or tap expected");
      m.kind = kind;
      m.wParam = (u32)code;
      m.x = mouseX;
      m.y = mouseY;
      m.lParam = act == "up" ? 0 : 1;
      add((u32)frame, m);
      if (act == "tap") {
        m.lParam = 0;
        // A tap at frame 10 presses (lParam 1) in 10 and releases (lParam 0) in 11. The release is
        // queued now, so it precedes frame 11 events from later lines.
        add((u32)frame + 1, m);
      }
      return true;
    };
    if (what == "key" || what == "pad") {
      if (t.size() < 4) return fail("name and action expected");
      // Names may contain spaces: "5 key Left Shift tap" has five words, and words 2 and 3 join to
      // "Left Shift".
      std::string name = Join(t, 2, t.size() - 1);
      int code = what == "key" ? Plat_ScancodeFromName(name.c_str()) : Plat_PadButtonFromName(name.c_str());
      if (code < 0) return fail("unknown " + what + " name '" + name + "'");
      // The lambda has already filled *error when it returns false.
      if (!button(what == "key" ? PMSG_KEY : PMSG_PADBUTTON, code)) return false;
    } else if (what == "button") {
      if (t.size() != 4) return fail("button left|right|middle down|up|tap");
      int b = t[2] == "left" ? 0 : t[2] == "right" ? 1 : t[2] == "middle" ? 2 : -1;
      if (b < 0) return fail("unknown mouse button '" + t[2] + "'");
      if (!button(PMSG_MOUSEBUTTON, b)) return false;
    } else if (what == "axis") {
      long v = 0;
      if (t.size() != 4 || !ParseInt(t[3], &v) || v < -32768 || v > 32767) return fail("axis NAME -32768..32767");
      int a = Plat_PadAxisFromName(t[2].c_str());
      if (a < 0) return fail("unknown axis '" + t[2] + "'");
      m.kind = PMSG_PADAXIS;
      m.wParam = (u32)a;
      m.lParam = (i32)v;
      add((u32)frame, m);
    } else if (what == "mouse") {
      long x = 0, y = 0;
      if (t.size() != 4 || !ParseInt(t[2], &x) || !ParseInt(t[3], &y)) return fail("mouse X Y");
      // Remembered for later button lines as well as sent in this move.
      mouseX = (int)x;
      mouseY = (int)y;
      m.kind = PMSG_MOUSEMOVE;
      m.x = mouseX;
      m.y = mouseY;
      add((u32)frame, m);
    } else if (what == "wheel") {
      long n = 0;
      if (t.size() != 3 || !ParseInt(t[2], &n)) return fail("wheel N");
      m.kind = PMSG_MOUSEWHEEL;
      m.lParam = (i32)n;
      add((u32)frame, m);
    } else if (what == "focus") {
      if (t.size() != 3 || (t[2] != "lost" && t[2] != "gained")) return fail("focus lost|gained");
      m.kind = PMSG_ACTIVATE;
      m.wParam = t[2] == "gained" ? PLAT_WA_ACTIVE : PLAT_WA_INACTIVE;
      add((u32)frame, m);
    } else if (what == "close") {
      m.kind = PMSG_CLOSE;
      add((u32)frame, m);
    } else {
      return fail("unknown event '" + what + "'");
    }
  }
  return true;
}
