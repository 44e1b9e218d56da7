#include "firmware/waveunits/CStdSinc.h"

#include <cmath>

#include "firmware/waveunits/ShapeCode.h"

namespace {
constexpr double kTwoPi = 6.2831853071795;
constexpr double kPi = 3.14159265;
}  // namespace

void CStdSinc::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  // The first half, from the left end of the period towards the centre.
  const double step = kTwoPi / len;
  const double a = m_zeroCross.get(chan) / 2.0;
  double x = kPi;
  std::uint32_t i = 0;
  for (; x > 1e-12 && i < len; ++i) {
    buf[i] = shapeCode(std::sin(a * x) / (x * a));
    x -= step;
  }
  const std::uint32_t h = len / 2;
  if (i <= h && i < len) buf[i] = kShapeCodeHigh;  // the centre, sinc(0)
  // The second half mirrors the first.
  for (std::uint32_t j = 1; j < h; ++j) buf[h + j] = buf[h - j];
}
