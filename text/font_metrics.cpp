/*
 * Opens a temporary smoothed font just to read its metrics, then deletes it; the output is cleared
 * first, so a failure leaves zeros.
 */
#include "text/font_metrics.h"

#include <cstring>

#include "text/font.h"

namespace {
constexpr int METRICS_SLOT = 1;  // the composed screen: it exists whenever the display does
}

void Font_GetMetrics(int width, int height, const char* face, TextMetrics* metrics) {
  if (!metrics) return;
  std::memset(metrics, 0, sizeof *metrics);
  FontHandle font = nullptr;
  if (!Font_Create(&font, width, height, 1, face ? face : "")) return;
  Font_ReadTextMetrics(font, METRICS_SLOT, metrics);
  Font_Delete(font);
}
