#include "firmware/waveunits/CStdSine.h"

#include <cmath>

#include "firmware/waveunits/ShapeCode.h"

namespace {
// The instrument's value of 2 pi; with it no sample of the sine reaches 4095.
constexpr double kSineTwoPi = 6.283185;
}  // namespace

void CStdSine::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  const double step = kSineTwoPi / len;
  double x = m_phase.get(chan) * kSineTwoPi / 360;
  for (std::uint32_t i = 0; i < len; ++i) {
    buf[i] = shapeCode(std::sin(x));
    x += step;
  }
}
