/*
 * Writes sample 0 low, a rounded run of high samples from the index's duty cycle, then low.
 */
#include "firmware/waveunits/CStdSquare.h"

#include <algorithm>

#include "firmware/waveunits/ShapeCode.h"

void CStdSquare::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  // The count of high samples, in single precision.
  const float high = m_duty.get(chan) * static_cast<float>(len) / 100.0f + 0.5f;
  // At 99.99 % of 100 points the rounded 100 is capped to 99.
  const std::uint32_t k = std::min(shapeTruncate(high), len - 1);
  buf[0] = kShapeCodeLow;
  std::fill(buf + 1, buf + 1 + k, kShapeCodeHigh);
  std::fill(buf + 1 + k, buf + len, kShapeCodeLow);
}
