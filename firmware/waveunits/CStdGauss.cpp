/*
 * Fills a period with exp(-x²) scaled to 4095, x stepping from the left end through 0 at the peak.
 */
#include "firmware/waveunits/CStdGauss.h"

#include <cmath>

#include "firmware/waveunits/ShapeCode.h"

void CStdGauss::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  // A constant of 10 steps x by 0.1 per sample.
  const double d = 1.0 / m_const.get(chan);
  // The peak lies at sample len / 2 - 1.
  double x = -d * (static_cast<std::int64_t>(len / 2) - 1);
  for (std::uint32_t i = 0; i < len; ++i) {
    buf[i] = shapeLevel(std::exp(-x * x) * 4095);
    x += d;
  }
}
