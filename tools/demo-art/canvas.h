// A small RGBA canvas with anti-aliased shapes, for drawing the demo game's pictures.
//
// Colours are straight (not premultiplied) RGBA; every shape is composited "over" what is
// there with a coverage from its signed distance, so edges are smooth and flat areas stay
// exactly flat (which the LZSS coder packs well).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r, g, b;
};

inline Rgb Mix(Rgb a, Rgb b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return (uint8_t)(x + (y - x) * t + 0.5f); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

struct Pt {
  float x, y;
};

class Canvas {
 public:
  Canvas(int w, int h, Rgb fill = {0, 0, 0}, float alpha = 0.0f);

  int w() const { return w_; }
  int h() const { return h_; }
  const uint8_t* Pixel(int x, int y) const { return &px_[((size_t)y * w_ + x) * 4]; }
  uint8_t* Pixel(int x, int y) { return &px_[((size_t)y * w_ + x) * 4]; }

  // Composites colour c with opacity a (0..1) over pixel (x, y); outside is ignored.
  void Blend(int x, int y, Rgb c, float a);
  // Replaces the alpha of a pixel (for cutting holes).
  void SetAlpha(int x, int y, uint8_t a);

  // Coverage-driven fill: cover(x + 0.5, y + 0.5) in 0..1 for every pixel of the box.
  void Shade(int x0, int y0, int x1, int y1, Rgb c, float alpha,
             const std::function<float(float, float)>& cover);

  void Rect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1.0f);
  void RoundRect(float x0, float y0, float x1, float y1, float r, Rgb c, float alpha = 1.0f);
  // Ellipse centred at (cx, cy), radii rx, ry, turned by angle radians.
  void Ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha = 1.0f, float angle = 0.0f);
  // A round-capped stroke.
  void Line(float x0, float y0, float x1, float y1, float width, Rgb c, float alpha = 1.0f);
  void Polyline(const std::vector<Pt>& pts, float width, Rgb c, float alpha = 1.0f);
  // Filled polygon, 4x4 samples per pixel (meant for small and middle-sized shapes).
  void Polygon(const std::vector<Pt>& pts, Rgb c, float alpha = 1.0f);
  // Rows y0..y1 from colour top to colour bottom (flat along each row).
  void VGradient(int x0, int y0, int x1, int y1, Rgb top, Rgb bottom, float alpha = 1.0f);
  // Everything below the ridge y = ridge(x) over columns x0..x1, down to y1, coloured by
  // rows from top to bottom (anti-aliased at the ridge).
  void FillBelow(int x0, int x1, int y1, const std::function<float(float)>& ridge, Rgb top, Rgb bottom);
  // Soft round glow: alpha falls from peak at the centre to 0 at radius r.
  void Glow(float cx, float cy, float r, Rgb c, float peak);
  // Text in the built-in 5x7 capitals font (A-Z, 0-9, a few signs), each dot scale pixels.
  void Text(float x, float y, const std::string& s, int scale, Rgb c, float alpha = 1.0f);
  static int TextWidth(const std::string& s, int scale);

  // Copies src (RGBA, composited over) at (x, y).
  void Draw(const Canvas& src, int x, int y);

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};
