/*
 * Draws smooth-edged shapes, gradients, glows and bitmap capitals into an RGBA image in memory,
 * with colour kept unmultiplied by alpha. Rectangles, ellipses, lines and glows hand Shade a
 * bounding box and a function that gives the coverage at a pixel's centre; polygons and fills walk
 * their own pixels. Both ways end in Blend, which clips to the image and lays the colour over what
 * is there, so the order of calls is the stacking order.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// 5x7 capitals: seven rows of five bits, most significant bit on the left.
struct Glyph {
  char c;
  uint8_t rows[7];
};
const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// Lower case is folded to capitals. On null, for a character not in the table, Text leaves a blank
// of normal width.
const Glyph* FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

// w and h must not be negative: the cast to size_t, which keeps large products from overflowing
// int, would turn them into huge sizes.
Canvas::Canvas(int w, int h, Rgb fill, float alpha) : w_(w), h_(h), px_((size_t)w * h * 4) {
  uint8_t a = (uint8_t)std::lround(Clamp01(alpha) * 255);
  for (size_t i = 0; i < (size_t)w * h; ++i) {
    px_[i * 4] = fill.r;
    px_[i * 4 + 1] = fill.g;
    px_[i * 4 + 2] = fill.b;
    px_[i * 4 + 3] = a;
  }
}

void Canvas::Blend(int x, int y, Rgb c, float a) {
  // The shapes rely on this clipping. Dropping a <= 0 also keeps oa above zero, so the division
  // further down is defined.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
  uint8_t* p = Pixel(x, y);
  if (a >= 1) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    return;
  }
  float da = p[3] / 255.0f;
  float oa = a + da * (1 - a);
  // Each colour is weighted by its share of the combined alpha: 200 at a = 0.5 over opaque 100
  // gives 150, while over a fully transparent pixel it stays 200 whatever colour lay there.
  auto ch = [&](uint8_t s, uint8_t d) { return (uint8_t)std::lround((s * a + d * da * (1 - a)) / oa); };
  p[0] = ch(c.r, p[0]);
  p[1] = ch(c.g, p[1]);
  p[2] = ch(c.b, p[2]);
  p[3] = (uint8_t)std::lround(oa * 255);
}

void Canvas::SetAlpha(int x, int y, uint8_t a) {
  if (x >= 0 && y >= 0 && x < w_ && y < h_) Pixel(x, y)[3] = a;
}

// The box is half-open and must include the soft edge, or the shape is cut off. cover may return
// values below 0 or above 1; they are clamped here.
void Canvas::Shade(int x0, int y0, int x1, int y1, Rgb c, float alpha,
                   const std::function<float(float, float)>& cover) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, w_), y1 = std::min(y1, h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float k = cover(x + 0.5f, y + 0.5f);
      if (k > 0) Blend(x, y, c, Clamp01(k) * alpha);
    }
}

void Canvas::Rect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
  Shade((int)std::floor(x0), (int)std::floor(y0), (int)std::ceil(x1), (int)std::ceil(y1), c, alpha,
        [&](float x, float y) {
          // Overlap of the pixel's unit square with the rectangle, per axis: with x0 = 2.25 the
          // pixel centred at 2.5 gets 3 - 2.25 = 0.75.
          float cx = std::min(x + 0.5f, x1) - std::max(x - 0.5f, x0);
          float cy = std::min(y + 0.5f, y1) - std::max(y - 0.5f, y0);
          return Clamp01(cx) * Clamp01(cy);
        });
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float r, Rgb c, float alpha) {
  // hx and hy are half the inner box left after taking r off each side; coverage follows from the
  // distance to that box. r should be at most half the shorter side, and at least 0.5 for the
  // inside to reach full coverage.
  float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  Shade((int)x0 - 1, (int)y0 - 1, (int)x1 + 2, (int)y1 + 2, c, alpha, [&](float x, float y) {
    float qx = std::max(std::fabs(x - cx) - hx, 0.0f), qy = std::max(std::fabs(y - cy) - hy, 0.0f);
    return 0.5f - (std::sqrt(qx * qx + qy * qy) - r);
  });
}

void Canvas::Ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha, float angle) {
  float R = std::max(rx, ry) + 2, ca = std::cos(angle), sa = std::sin(angle), m = std::min(rx, ry);
  Shade((int)(cx - R), (int)(cy - R), (int)(cx + R) + 1, (int)(cy + R) + 1, c, alpha, [&](float x, float y) {
    float dx = x - cx, dy = y - cy;
    float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
    float d = std::sqrt(u * u + v * v);
    // d is 1 on the outline, and m turns it into rough pixels: exact for a circle, but with radii
    // 340 and 62 the soft edge at the long ends is about 5.5 pixels wide. Both radii must be above
    // 0.
    return (1 - d) * m + 0.5f;
  });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha) {
  float r = width / 2, dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  Shade((int)(std::min(x0, x1) - r - 1), (int)(std::min(y0, y1) - r - 1), (int)(std::max(x0, x1) + r + 2),
        (int)(std::max(y0, y1) + r + 2), c, alpha, [&](float x, float y) {
          // t is the nearest point along the segment, and clamping it gives the line round ends. A
          // zero-length line becomes a dot instead of dividing by zero.
          float t = len2 > 0 ? Clamp01(((x - x0) * dx + (y - y0) * dy) / len2) : 0;
          float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
          return r + 0.5f - std::sqrt(ex * ex + ey * ey);
        });
}

void Canvas::Polyline(const std::vector<Pt>& pts, float width, Rgb c, float alpha) {
  for (size_t i = 1; i < pts.size(); ++i) Line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, width, c, alpha);
}

void Canvas::Polygon(const std::vector<Pt>& pts, Rgb c, float alpha) {
  if (pts.size() < 3) return;
  float miny = pts[0].y, maxy = miny, minx = pts[0].x, maxx = minx;
  for (const Pt& p : pts) {
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
  }
  int x0 = std::max((int)std::floor(minx), 0), x1 = std::min((int)std::ceil(maxx) + 1, w_);
  // Beyond the left or right edge the width is zero or negative, and a negative one would ask for
  // a huge vector.
  if (x1 <= x0) return;
  std::vector<float> cover(x1 - x0);
  std::vector<float> xs;
  // Four sub-rows per pixel row; along each, the even-odd spans between edge crossings
  // add their exact horizontal coverage.
  for (int y = std::max((int)std::floor(miny), 0); y < std::min((int)std::ceil(maxy) + 1, h_); ++y) {
    std::fill(cover.begin(), cover.end(), 0.0f);
    for (int sub = 0; sub < 4; ++sub) {
      float sy = y + 0.125f + sub * 0.25f;
      xs.clear();
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Pt &a = pts[i], &b = pts[j];
        // The two tests treat a corner exactly on sy alike, so crossings come in pairs. A level
        // edge is skipped, which keeps the divisor from being zero.
        if ((a.y > sy) != (b.y > sy)) xs.push_back(a.x + (b.x - a.x) * (sy - a.y) / (b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        float l = std::max(xs[k], (float)x0), r = std::min(xs[k + 1], (float)x1);
        for (int x = (int)std::floor(l); x < (int)std::ceil(r) && x < x1; ++x) {
          float span = std::min(r, x + 1.0f) - std::max(l, (float)x);
          if (span > 0) cover[x - x0] += span * 0.25f;
        }
      }
    }
    // Blended once per pixel from the sum: four separate blends at 0.25 would reach only about
    // 0.68 instead of 1.
    for (int x = x0; x < x1; ++x)
      if (cover[x - x0] > 0) Blend(x, y, c, Clamp01(cover[x - x0]) * alpha);
  }
}

void Canvas::VGradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom, float alpha) {
  for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y) {
    // Measured from the unclipped y0, so a gradient partly off the image keeps its colours. The
    // last row, y1 - 1, gets 1; a single row gets 0 and avoids dividing by zero.
    Rgb c = Mix(top, bottom, y1 - 1 > y0 ? (float)(y - y0) / (y1 - 1 - y0) : 0);
    for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) Blend(x, y, c, alpha);
  }
}

void Canvas::FillBelow(int x0, int x1, int y1, const std::function<float(float)>& ridge, Rgb top,
                       Rgb bottom) {
  float lo = 1e9f;
  std::vector<float> r(std::max(x1 - x0, 0));
  // ridge runs once per column. lo is the highest point of them all, so the shading bands lie
  // level across the width instead of following the ridge.
  for (int x = x0; x < x1; ++x) lo = std::min(lo, r[x - x0] = ridge(x + 0.5f));
  int ytop = std::max((int)lo, 0);
  for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x)
    for (int y = std::max((int)r[x - x0], 0); y < std::min(y1, h_); ++y) {
      // Quantised shading keeps long runs of equal pixels.
      float t = y1 - 1 > ytop ? (float)(y - ytop) / (y1 - 1 - ytop) : 0;
      t = std::floor(t * 24) / 24;
      // With the ridge at 300.25, row 300 is covered by 0.75 and the rows below it fully.
      Blend(x, y, Mix(top, bottom, t), Clamp01(y + 1 - r[x - x0]));
    }
}

void Canvas::Glow(float cx, float cy, float r, Rgb c, float peak) {
  Shade((int)(cx - r), (int)(cy - r), (int)(cx + r) + 1, (int)(cy + r) + 1, c, peak, [&](float x, float y) {
    float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r;
    float k = Clamp01(1 - d);
    // Squared falloff cut to steps of 1/32: halfway out k * k is 0.25, and beyond roughly 0.82 of
    // r it rounds down to nothing.
    return std::floor(k * k * 32) / 32;
  });
}

void Canvas::Text(float x, float y, const std::string& s, int scale, Rgb c, float alpha) {
  for (char ch : s) {
    const Glyph* g = FindGlyph(ch);
    if (g)
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g->rows[row] & (0x10 >> col))
            Rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, c, alpha);
    x += 6 * scale;
  }
}

// The gap after the last character is left out: five characters at scale 2 take (5 * 6 - 1) * 2 =
// 58 pixels.
int Canvas::TextWidth(const std::string& s, int scale) { return s.empty() ? 0 : ((int)s.size() * 6 - 1) * scale; }

// The source's own alpha decides how much of it shows, and parts beyond the edges are dropped by
// Blend.
void Canvas::Draw(const Canvas& src, int x, int y) {
  for (int sy = 0; sy < src.h(); ++sy)
    for (int sx = 0; sx < src.w(); ++sx) {
      const uint8_t* p = src.Pixel(sx, sy);
      Blend(x + sx, y + sy, {p[0], p[1], p[2]}, p[3] / 255.0f);
    }
}
