#include "gfx/row_split.h"

#include <algorithm>
#include <atomic>
#include <opencv2/core.hpp>

namespace {

// OpenCV's pool, made once; it also carries the library's own warps and resizes.
std::atomic<bool> g_PoolSized{false};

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
  cv::parallel_for_(cv::Range(0, (int)rows), [&body](const cv::Range& r) { body((i64)r.start, (i64)r.end); });
}
