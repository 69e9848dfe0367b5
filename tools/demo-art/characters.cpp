// Characters: three stylised figures (600 x 720 with an alpha mask) with expression
// frames, one of them also as an animation-plane picture (base frame plus eye and mouth
// cells and a .anm timetable), and their face pictures for the message window.
#include <cmath>
#include <cstring>

#include "art.h"

namespace {

enum class Hair { Long, Short, TwinTails };
enum class Outfit { Sailor, Jacket, Dress };

struct CharSpec {
  const char* stem;  // character-layer picture; faces are "f_" + stem without "ch_"
  Hair hair;
  Outfit outfit;
  Rgb hairC, hairShade, hairShine, iris, cloth, clothShade, accent;
};

const Rgb kSkin{255, 228, 210}, kSkinShade{238, 198, 178}, kLine{70, 40, 40}, kWhite{255, 255, 255},
    kMouth{150, 58, 70}, kTongue{232, 122, 132}, kBlush{245, 140, 150};

const CharSpec kCast[] = {
    {"ch_aoi", Hair::Long, Outfit::Sailor, {58, 88, 170}, {38, 58, 124}, {130, 160, 230}, {40, 110, 200},
     {246, 246, 250}, {40, 50, 100}, {212, 50, 62}},
    {"ch_ren", Hair::Short, Outfit::Jacket, {172, 82, 50}, {120, 54, 34}, {222, 142, 100}, {80, 150, 70},
     {60, 120, 92}, {40, 88, 66}, {204, 172, 62}},
    {"ch_mei", Hair::TwinTails, Outfit::Dress, {142, 92, 172}, {100, 60, 130}, {202, 162, 226}, {170, 80, 160},
     {246, 206, 92}, {214, 170, 60}, {232, 110, 152}},
};

enum Eyes { EYES_OPEN, EYES_HALF, EYES_CLOSED, EYES_HAPPY, EYES_WIDE };
enum Mouth { MOUTH_CLOSED, MOUTH_HALF, MOUTH_OPEN, MOUTH_SMILE, MOUTH_O };

struct Face {
  Eyes eyes = EYES_OPEN;
  Mouth mouth = MOUTH_CLOSED;
  bool browsUp = false;
};

// Maps the figure's own 600 x 720 coordinates onto a canvas.
struct Xf {
  float s, ox, oy;
  float X(float x) const { return ox + s * x; }
  float Y(float y) const { return oy + s * y; }
  float L(float v) const { return s * v; }
  Pt P(float x, float y) const { return {X(x), Y(y)}; }
  std::vector<Pt> Pts(std::initializer_list<Pt> in) const {
    std::vector<Pt> out;
    for (Pt p : in) out.push_back(P(p.x, p.y));
    return out;
  }
};

void Eye(Canvas& c, const Xf& t, float ex, float ey, const CharSpec& k, Eyes e, bool right) {
  auto E = [&](float x, float y, float rx, float ry, Rgb col, float a = 1.0f) {
    c.Ellipse(t.X(ex + x), t.Y(ey + y), t.L(rx), t.L(ry), col, a);
  };
  auto Arc = [&](std::initializer_list<Pt> pts, float w) {
    std::vector<Pt> v;
    for (Pt p : pts) v.push_back(t.P(ex + (right ? -p.x : p.x), ey + p.y));
    c.Polyline(v, t.L(w), kLine);
  };
  Rgb irisDark = Mix(k.iris, {20, 20, 40}, 0.45f);
  switch (e) {
    case EYES_OPEN:
    case EYES_WIDE: {
      float g = e == EYES_WIDE ? 1.15f : 1.0f, ir = e == EYES_WIDE ? 0.72f : 1.0f;
      E(0, 0, 21 * g, 25 * g, kWhite);
      E(0, 3, 15 * ir, 21 * ir, k.iris);
      E(0, -5, 15 * ir, 11 * ir, irisDark, 0.55f);
      E(0, 4, 7 * ir, 10 * ir, {30, 24, 40});
      E(-6, -7, 5, 5, kWhite);
      E(5, 10, 2.5f, 2.5f, kWhite, 0.8f);
      Arc({{-25 * g, -12 * g}, {-10, -26 * g}, {10, -26 * g}, {25 * g, -10 * g}}, 5);
      break;
    }
    case EYES_HALF:
      E(0, 9, 20, 13, kWhite);
      E(0, 11, 14, 11, k.iris);
      E(0, 12, 6, 7, {30, 24, 40});
      Arc({{-24, 4}, {-10, -4}, {10, -4}, {24, 4}}, 5);
      break;
    case EYES_CLOSED: Arc({{-23, 6}, {-8, 13}, {8, 13}, {23, 6}}, 4.5f); break;
    case EYES_HAPPY: Arc({{-21, 9}, {-8, -5}, {8, -5}, {21, 9}}, 5); break;
  }
}

void Mouth(Canvas& c, const Xf& t, Mouth m) {
  const float mx = 300, my = 290;
  switch (m) {
    case MOUTH_CLOSED: c.Polyline(t.Pts({{288, 286}, {300, 291}, {312, 286}}), t.L(3), kMouth); break;
    case MOUTH_HALF: c.Ellipse(t.X(mx), t.Y(my), t.L(9), t.L(5), kMouth); break;
    case MOUTH_OPEN:
      c.Ellipse(t.X(mx), t.Y(my + 1), t.L(11), t.L(9), kMouth);
      c.Ellipse(t.X(mx), t.Y(my + 6), t.L(7), t.L(3.5f), kTongue);
      break;
    case MOUTH_SMILE:
      c.Polygon(t.Pts({{281, 282}, {319, 282}, {315, 292}, {300, 301}, {285, 292}}), kMouth);
      c.Ellipse(t.X(mx), t.Y(my + 5), t.L(9), t.L(4), kTongue);
      break;
    case MOUTH_O: c.Ellipse(t.X(mx), t.Y(my + 2), t.L(8), t.L(10), kMouth); break;
  }
}

void DrawFigure(Canvas& c, const CharSpec& k, const Face& f, const Xf& t) {
  auto E = [&](float x, float y, float rx, float ry, Rgb col, float a = 1.0f, float ang = 0) {
    c.Ellipse(t.X(x), t.Y(y), t.L(rx), t.L(ry), col, a, ang);
  };
  // Hair behind the head.
  switch (k.hair) {
    case Hair::Long:
      E(300, 200, 140, 150, k.hairC);
      c.Polygon(t.Pts({{166, 200}, {434, 200}, {456, 560}, {400, 604}, {300, 614}, {200, 604}, {144, 560}}), k.hairC);
      c.Polyline(t.Pts({{190, 300}, {180, 450}, {188, 560}}), t.L(4), k.hairShade);
      c.Polyline(t.Pts({{410, 300}, {420, 450}, {412, 560}}), t.L(4), k.hairShade);
      break;
    case Hair::Short: E(300, 190, 128, 136, k.hairC); break;
    case Hair::TwinTails:
      E(300, 196, 132, 140, k.hairC);
      E(142, 340, 56, 175, k.hairC, 1, 0.16f);
      E(458, 340, 56, 175, k.hairC, 1, -0.16f);
      E(150, 360, 20, 120, k.hairShade, 0.5f, 0.16f);
      E(450, 360, 20, 120, k.hairShade, 0.5f, -0.16f);
      break;
  }
  // Neck and body.
  c.Rect(t.X(272), t.Y(288), t.X(328), t.Y(372), kSkinShade);
  c.Polygon(t.Pts({{214, 356}, {386, 356}, {456, 394}, {486, 440}, {502, 720}, {98, 720}, {114, 440}, {144, 394}}),
            k.cloth);
  c.Polyline(t.Pts({{128, 450}, {118, 600}, {116, 720}}), t.L(5), k.clothShade);
  c.Polyline(t.Pts({{472, 450}, {482, 600}, {484, 720}}), t.L(5), k.clothShade);
  switch (k.outfit) {
    case Outfit::Sailor:
      c.Polygon(t.Pts({{214, 356}, {300, 462}, {386, 356}, {440, 390}, {300, 526}, {160, 390}}), k.clothShade);
      c.Polyline(t.Pts({{176, 392}, {300, 508}, {424, 392}}), t.L(4), kWhite);
      c.Polygon(t.Pts({{300, 470}, {252, 450}, {258, 500}}), k.accent);
      c.Polygon(t.Pts({{300, 470}, {348, 450}, {342, 500}}), k.accent);
      c.Polygon(t.Pts({{292, 470}, {308, 470}, {318, 560}, {300, 548}, {282, 560}}), k.accent);
      E(300, 470, 10, 10, Mix(k.accent, {0, 0, 0}, 0.2f));
      break;
    case Outfit::Jacket:
      c.Polygon(t.Pts({{250, 356}, {350, 356}, {300, 480}}), {246, 246, 246});
      c.Polygon(t.Pts({{293, 380}, {307, 380}, {315, 470}, {300, 492}, {285, 470}}), k.accent);
      c.Polyline(t.Pts({{236, 360}, {300, 500}, {300, 720}}), t.L(4), k.clothShade);
      c.Polyline(t.Pts({{364, 360}, {300, 500}}), t.L(4), k.clothShade);
      E(312, 560, 5, 5, k.clothShade);
      E(312, 630, 5, 5, k.clothShade);
      break;
    case Outfit::Dress:
      E(255, 376, 52, 26, kWhite);
      E(345, 376, 52, 26, kWhite);
      E(262, 405, 26, 16, k.accent, 1, 0.3f);
      E(338, 405, 26, 16, k.accent, 1, -0.3f);
      E(300, 405, 12, 12, Mix(k.accent, {0, 0, 0}, 0.2f));
      c.Polyline(t.Pts({{150, 560}, {300, 580}, {450, 560}}), t.L(4), k.clothShade);
      break;
  }
  c.Rect(t.X(272), t.Y(290), t.X(328), t.Y(330), kSkin);
  // Head.
  E(195, 215, 16, 26, kSkin);
  E(405, 215, 16, 26, kSkin);
  E(300, 205, 105, 118, kSkin);
  c.Polygon(t.Pts({{206, 228}, {394, 228}, {342, 308}, {300, 326}, {258, 308}}), kSkin);
  E(236, 264, 22, 10, kBlush, 0.4f);
  E(364, 264, 22, 10, kBlush, 0.4f);
  c.Line(t.X(301), t.Y(254), t.X(297), t.Y(263), t.L(2.5f), kSkinShade);
  Eye(c, t, 255, 228, k, f.eyes, false);
  Eye(c, t, 345, 228, k, f.eyes, true);
  float by = f.browsUp ? -10 : 0;
  c.Polyline(t.Pts({{234, 193 + by}, {252, 186 + by}, {272, 189 + by}}), t.L(4), k.hairShade);
  c.Polyline(t.Pts({{328, 189 + by}, {348, 186 + by}, {366, 193 + by}}), t.L(4), k.hairShade);
  Mouth(c, t, f.mouth);
  // Fringe and side locks over the forehead.
  c.Polygon(t.Pts({{178, 216}, {180, 140}, {220, 94}, {300, 76}, {380, 94}, {420, 140}, {422, 216}, {404, 168},
                   {386, 198}, {370, 160}, {342, 190}, {322, 150}, {298, 184}, {274, 152}, {252, 186}, {230, 158},
                   {208, 202}, {196, 172}}),
            k.hairC);
  if (k.hair != Hair::Short) {
    c.Polygon(t.Pts({{180, 150}, {206, 160}, {204, 330}, {176, 296}}), k.hairC);
    c.Polygon(t.Pts({{420, 150}, {394, 160}, {396, 330}, {424, 296}}), k.hairC);
  }
  c.Polyline(t.Pts({{232, 112}, {258, 100}, {286, 95}}), t.L(7), k.hairShine, 0.7f);
  if (k.hair == Hair::TwinTails) {
    E(186, 180, 16, 16, k.accent);
    E(414, 180, 16, 16, k.accent);
  }
}

Canvas Figure(const CharSpec& k, const Face& f) {
  Canvas c(600, 720);
  DrawFigure(c, k, f, {1, 0, 0});
  return c;
}

// The .anm timetable: the image stem, then 100 animations of {loop, 100 x {cell,
// duration ms, fade-in percent}}; a cell of 0xFFFFFFFF ends a list.
std::vector<uint8_t> Timetable(const std::string& stem,
                               const std::vector<std::vector<std::pair<uint32_t, uint32_t>>>& anims) {
  std::vector<uint8_t> out(13, 0);
  std::memcpy(out.data(), stem.c_str(), std::min<size_t>(stem.size(), 12));
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((uint8_t)(v >> (8 * i)));
  };
  for (size_t a = 0; a < 100; ++a) {
    const auto* cells = a < anims.size() ? &anims[a] : nullptr;
    u32(cells ? 1 : 0);
    for (size_t i = 0; i < 100; ++i) {
      if (cells && i < cells->size()) {
        u32((*cells)[i].first);
        u32((*cells)[i].second);
      } else {
        u32(i == (cells ? cells->size() : 0) ? 0xFFFFFFFFu : 0);
        u32(0);
      }
      u32(0);
    }
  }
  return out;
}

// The face picture is drawn at the screen's left edge; right of this column it would lie
// over the speaker's name and the start of the text.
constexpr int kFaceRightLimit = 226;

int RightmostInk(const Canvas& c) {
  for (int x = c.w() - 1; x >= 0; --x)
    for (int y = 0; y < c.h(); ++y)
      if (c.Pixel(x, y)[3] != 0) return x;
  return -1;
}

}  // namespace

void Art_DrawCharacters() {
  const Face normal{}, smile{EYES_HAPPY, MOUTH_SMILE, false}, surprised{EYES_WIDE, MOUTH_O, true};
  for (const CharSpec& k : kCast) {
    Canvas base = Figure(k, normal);
    // Frame 1 the whole figure; frames 2 and 3 the smiling and the surprised face, laid
    // over it by the layer's frame mask (bit 0 and bit 1).
    std::vector<ArtFrame> frames{{base}};
    frames.push_back(Art_Patch(base, Figure(k, smile)));
    frames.push_back(Art_Patch(base, Figure(k, surprised)));
    Art_AddPicture(k.stem, frames, false, ArtRule::Plane);
    Art_AddMask(k.stem, {{base}}, ArtRule::Plane);

    // Face pictures, 280 x 325: head and shoulders, drawn left of the middle so that the
    // part of the picture lying over the message window leaves the speaker's name and the
    // first characters of the text clear: a figure wider than that (twin tails) moves left.
    std::string faceStem = std::string("f_") + (k.stem + 3);
    const Face* faces[] = {&normal, &smile, &surprised};
    for (int i = 0; i < 3; ++i) {
      const Xf place{0.8f, 108 - 300 * 0.8f, 172 - 205 * 0.8f};
      Canvas face(280, 325);
      DrawFigure(face, k, *faces[i], place);
      const int over = RightmostInk(face) - kFaceRightLimit;
      if (over > 0) {
        face = Canvas(280, 325);
        DrawFigure(face, k, *faces[i], {place.s, place.ox - (float)over, place.oy});
      }
      std::string stem = faceStem + std::to_string(i + 1);
      Art_AddPicture(stem, {{face}}, true);
    }
  }

  // The first character as an animation plane: frame 1 the base (eyes open, mouth shut),
  // cells 1 and 2 the half-shut and shut eyes, cells 3 and 4 the half-open and open mouth.
  const CharSpec& k = kCast[0];
  Canvas base = Figure(k, {});
  std::vector<ArtFrame> frames{{base}};
  frames.push_back(Art_Patch(base, Figure(k, {EYES_HALF, MOUTH_CLOSED, false})));
  frames.push_back(Art_Patch(base, Figure(k, {EYES_CLOSED, MOUTH_CLOSED, false})));
  frames.push_back(Art_Patch(base, Figure(k, {EYES_OPEN, MOUTH_HALF, false})));
  frames.push_back(Art_Patch(base, Figure(k, {EYES_OPEN, MOUTH_OPEN, false})));
  const std::string plane = "ch_aoi_p";
  Art_AddPicture(plane, frames, false, ArtRule::Plane);
  Art_AddMask(plane, {{base}}, ArtRule::Plane);
  // Object 0 blinks every few seconds; object 1 moves the mouth as if speaking.
  Art_AddRaw(plane + ".anm",
             Timetable(plane, {{{0, 2600}, {1, 50}, {2, 90}, {1, 50}}, {{3, 110}, {4, 150}, {3, 110}, {0, 120}}}),
             ArtRule::Plane);
}
