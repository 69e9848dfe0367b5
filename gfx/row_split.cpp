#include "gfx/row_split.h"

#include <algorithm>
#include <atomic>
#include <opencv2/core.hpp>

namespace {

// OpenCV's pool, made once; it also carries the library's own warps and resizes.
std::atomic<bool> g_PoolSized{false};
constexpr int PARTS_PER_THREAD = 4;

}  // namespace

void Gfx_SetWorkerThreads(int n) {
  if (n <= 0) n = std::clamp(cv::getNumberOfCPUs(), 1, ROW_SPLIT_MAX_THREADS);
  cv::setNumThreads(n);
  g_PoolSized = true;
}

void Gfx_ForRows(i64 rows, i64 pixels, const std::function<void(i64, i64)>& body) {
  if (pixels < ROW_SPLIT_PIXELS || rows < 2) {
    body((i64)0, rows);
    return;
  }
  if (!g_PoolSized) Gfx_SetWorkerThreads(0);
  // A few parts a thread, so that a thread held up elsewhere is made up for by the others;
  // left to itself the library hands out a row or two at a time.
  cv::parallel_for_(
      cv::Range(0, (int)rows), [&body](const cv::Range& r) { body((i64)r.start, (i64)r.end); },
      (double)std::min<i64>(rows, (i64)PARTS_PER_THREAD * cv::getNumThreads()));
}
