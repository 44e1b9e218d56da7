/*
 * Builds a geometric run between the low and high codes from the index's constant, holding the end
 * code once the run leaves the range.
 */
#include "firmware/waveunits/CStdExponent.h"

#include <algorithm>
#include <cmath>

#include "firmware/waveunits/ShapeCode.h"

void CStdExponent::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  const std::int16_t e = m_const.get(chan);
  if (e == 0) {
    std::fill(buf, buf + len, kShapeCodeHigh);
    return;
  }
  // The ratio of one point to the next.
  const double q = std::exp(e * std::log(4095.0) / len);
  std::uint32_t i = 1;
  if (e < 0) {
    buf[0] = kShapeCodeHigh;
    // With -1 the ratio is 4095^(-1/len), so 1 is reached only at the end; -100 reaches it near
    // len/100.
    for (double v = 4095 * q; v > 1.0 && i < len; ++i, v *= q) buf[i] = shapeLevel(v);
    std::fill(buf + i, buf + len, kShapeCodeLow);
  } else {
    buf[0] = kShapeCodeLow;
    for (double v = q; v <= 4095.0 && i < len; ++i, v *= q) buf[i] = shapeLevel(v);
    std::fill(buf + i, buf + len, kShapeCodeHigh);
  }
}
