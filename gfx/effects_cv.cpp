// OpenCV does the 32-bit resampling, warping and filtering. Slot memory is wrapped in a
// cv::Mat (B, G, R and the unused fourth byte as four channels) without copying; after
// each call we check that OpenCV wrote into that memory and did not allocate its own.
// A picture that carries an alpha plane goes through a 4-channel copy with the alpha as
// the fourth channel.
#include "gfx/effects_cv.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "gfx/surface.h"

namespace {

cv::Mat Wrap(const GfxSurface* s, i32 x, i32 y, i32 w, i32 h) {
  return cv::Mat(h, w, CV_8UC4, s->pixels + (size_t)y * s->pitch + (size_t)x * 4, (size_t)s->pitch);
}

bool Inside(const GfxSurface* s, i64 l, i64 t, i64 r, i64 b) {
  return l >= 0 && t >= 0 && r <= s->width && b <= s->height;
}

// The rectangle (clamped reads) with the alpha plane (or 0) as the fourth channel.
cv::Mat CopyIn(const GfxSurface* s, const u8* alpha, i64 l, i64 t, i64 w, i64 h) {
  cv::Mat m((int)h, (int)w, CV_8UC4);
  for (i64 y = 0; y < h; ++y) {
    const i64 sy = std::clamp<i64>(t + y, 0, s->height - 1);
    u8* d = m.ptr<u8>((int)y);
    for (i64 x = 0; x < w; ++x) {
      const i64 sx = std::clamp<i64>(l + x, 0, s->width - 1);
      const u8* p = s->pixels + (size_t)sy * s->pitch + (size_t)sx * 4;
      d[4 * x] = p[0];
      d[4 * x + 1] = p[1];
      d[4 * x + 2] = p[2];
      d[4 * x + 3] = alpha ? alpha[(size_t)sy * s->width + sx] : 0;
    }
  }
  return m;
}

// Writes the visible part of a 4-channel picture placed at (l, t) into the surface: colour
// with a zero top byte, and the fourth channel into the alpha plane when there is one.
void CopyOut(const cv::Mat& m, GfxSurface* s, u8* alpha, i64 l, i64 t) {
  const i64 x0 = std::max<i64>(0, -l), x1 = std::min<i64>(m.cols, s->width - l);
  const i64 y0 = std::max<i64>(0, -t), y1 = std::min<i64>(m.rows, s->height - t);
  for (i64 y = y0; y < y1; ++y) {
    const u8* p = m.ptr<u8>((int)y);
    u8* d = s->pixels + (size_t)(t + y) * s->pitch;
    for (i64 x = x0; x < x1; ++x) {
      u8* q = d + (size_t)(l + x) * 4;
      q[0] = p[4 * x];
      q[1] = p[4 * x + 1];
      q[2] = p[4 * x + 2];
      q[3] = 0;
      if (alpha) alpha[(size_t)(t + y) * s->width + (l + x)] = p[4 * x + 3];
    }
  }
}

// After OpenCV wrote straight into the slot: the unused byte goes back to 0, and an alpha
// plane wanted without a source plane reads 0.
void Tidy(GfxSurface* s, u8* alpha, i64 l, i64 t, i64 w, i64 h) {
  for (i64 y = t; y < t + h; ++y) {
    u8* d = s->pixels + (size_t)y * s->pitch + (size_t)l * 4;
    for (i64 x = 0; x < w; ++x) d[4 * x + 3] = 0;
    if (alpha) std::fill(alpha + (size_t)y * s->width + l, alpha + (size_t)y * s->width + l + w, (u8)0);
  }
}

}  // namespace

int FxCv_Stretch(const GfxRect& sr, GfxSurface* dst, const GfxSurface* src, const GfxRect& dr,
                 u8* dstAlpha, const u8* srcAlpha) {
  try {
    const i64 sw = (i64)sr.right - sr.left, sh = (i64)sr.bottom - sr.top;
    const i64 dw = (i64)dr.right - dr.left, dh = (i64)dr.bottom - dr.top;
    const int interp = (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA;
    const bool withAlpha = srcAlpha != nullptr;
    cv::Mat in = (!withAlpha && Inside(src, sr.left, sr.top, sr.right, sr.bottom))
                     ? Wrap(src, sr.left, sr.top, (i32)sw, (i32)sh)
                     : CopyIn(src, srcAlpha, sr.left, sr.top, sw, sh);
    if (!withAlpha && Inside(dst, dr.left, dr.top, dr.right, dr.bottom)) {
      cv::Mat out = Wrap(dst, dr.left, dr.top, (i32)dw, (i32)dh);
      const uchar* mem = out.data;
      cv::resize(in, out, out.size(), 0, 0, interp);
      if (out.data != mem) return 0;
      Tidy(dst, dstAlpha, dr.left, dr.top, dw, dh);
      return 1;
    }
    cv::Mat out;
    cv::resize(in, out, cv::Size((int)dw, (int)dh), 0, 0, interp);
    if (!withAlpha) out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 0; });
    CopyOut(out, dst, dstAlpha, dr.left, dr.top);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

int FxCv_RotateZoom(const GfxRect& rect, GfxSurface* dst, const GfxSurface* src, u8* dstAlpha,
                    const u8* srcAlpha, double zoom, double angle, double dcx, double dcy, double scx,
                    double scy) {
  try {
    const i64 rw = (i64)rect.right - rect.left, rh = (i64)rect.bottom - rect.top;
    const double W = src->width, H = src->height;
    const bool withAlpha = srcAlpha != nullptr;
    cv::Mat in = withAlpha ? CopyIn(src, srcAlpha, 0, 0, src->width, src->height)
                           : Wrap(src, 0, 0, src->width, src->height);
    // The map is a single-precision matrix, as the old interface made it, moved by the
    // translation that puts the source centre at the destination centre.
    cv::Mat m64 = cv::getRotationMatrix2D(cv::Point2f((float)scx, (float)scy), angle, zoom);
    cv::Mat map;
    m64.convertTo(map, CV_32F);
    cv::Mat shift = cv::Mat::zeros(2, 3, CV_32F);
    shift.at<float>(0, 2) = (float)(dcx - scx * zoom - W * (1.0 - zoom) / 2.0);
    shift.at<float>(1, 2) = (float)(dcy - scy * zoom - H * (1.0 - zoom) / 2.0);
    cv::add(map, shift, map);
    const int flags = zoom >= 1.0 ? cv::INTER_CUBIC : cv::INTER_AREA;
    const cv::Size size((int)rw, (int)rh);
    if (!withAlpha && Inside(dst, rect.left, rect.top, rect.right, rect.bottom)) {
      cv::Mat out = Wrap(dst, rect.left, rect.top, (i32)rw, (i32)rh);
      const uchar* mem = out.data;
      cv::warpAffine(in, out, map, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
      if (out.data != mem) return 0;
      Tidy(dst, dstAlpha, rect.left, rect.top, rw, rh);
      return 1;
    }
    cv::Mat out;
    cv::warpAffine(in, out, map, size, flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (!withAlpha) out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 0; });
    CopyOut(out, dst, dstAlpha, rect.left, rect.top);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

namespace {

// Runs a whole-surface filter: straight on the slot memory, or through a 4-channel copy
// when there is an alpha plane.
template <typename F>
int WholeSurface(GfxSurface* s, u8* alpha, F filter) {
  try {
    if (alpha) {
      cv::Mat in = CopyIn(s, alpha, 0, 0, s->width, s->height);
      cv::Mat out;
      filter(in, out);
      if (out.size() != in.size() || out.type() != CV_8UC4) return 0;
      CopyOut(out, s, alpha, 0, 0);
      return 1;
    }
    cv::Mat out = Wrap(s, 0, 0, s->width, s->height);
    const cv::Mat in = out.clone();
    const uchar* mem = out.data;
    filter(in, out);
    if (out.data != mem) return 0;
    Tidy(s, nullptr, 0, 0, s->width, s->height);
    return 1;
  } catch (const cv::Exception&) {
    return 0;
  }
}

}  // namespace

int FxCv_Box(GfxSurface* s, u8* alpha, int k) {
  // The old smoothing call replicated the edge pixels; cv::blur's default reflects them.
  return WholeSurface(s, alpha, [k](const cv::Mat& in, cv::Mat& out) {
    cv::boxFilter(in, out, -1, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
  });
}

int FxCv_Sharpen(GfxSurface* s, u8* alpha, i32 n) {
  const float edge = -0.1111111f * (float)n;
  const float centre = 1.0f + 0.8888889f * (float)n;
  cv::Mat kernel(3, 3, CV_32F, cv::Scalar(edge));
  kernel.at<float>(1, 1) = centre;
  return WholeSurface(s, alpha, [&kernel](const cv::Mat& in, cv::Mat& out) {
    cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  });
}
