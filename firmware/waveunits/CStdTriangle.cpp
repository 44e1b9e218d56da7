/*
 * Draws one period of a triangle that swings twice through 4095 codes per period, the start phase
 * in degrees choosing the starting slope and level; values go to shapeCode as fractions of 2048
 * around 2047.
 */
#include "firmware/waveunits/CStdTriangle.h"

#include <algorithm>

#include "firmware/waveunits/ShapeCode.h"

void CStdTriangle::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) {
  if (buf == nullptr || len == 0) return;
  const auto put = [&](std::uint32_t i, std::uint16_t value) {
    if (i < len) buf[i] = value;
  };
  const double p = m_phase.get(chan);
  double step = 8190.0 / len;  // code units per point
  double base = 0.0;
  double offset = 2047.0;
  double direction = 1.0;
  // From 90 to 270 degrees the start lies on the falling slope, counted from the top at 90.
  const bool falling = p >= 90 && p <= 270;
  if (falling) {
    base = 90.0;
    offset = 4095.0;
    direction = -1.0;
    step = -step;
  } else if (!(p >= 0 && p <= 90)) {
    base = 270.0;
    offset = 0.0;
  }
  // The level at the start phase, in code units.
  const double start = (p - base) * len / 360 * step + offset;

  // The index of the first extreme (t) and of the second one (u).
  const std::uint32_t h = len / 2;
  const double a = falling ? len * start / 8190 : (4095 - start) * len / 8190;
  // At 0 degrees and 100 points: start 2047, a about 25, so t = 25 and u = 75.
  const std::uint32_t t = shapeTruncate(a + h - len / 2.0 + 0.5);
  const std::uint32_t u = shapeTruncate(a + h + 0.5);

  double v = (start - 2047) / 2048;
  const double dv = step / 2048;
  for (std::uint32_t i = 0; i <= t && i < len; ++i) {
    buf[i] = shapeCode(v);
    v += dv;
  }
  put(t, shapeCode(direction));  // the extreme itself, exactly

  v = direction - dv;
  std::uint32_t i = t + 1;
  // Computed in 64 bits so h + i cannot wrap.
  const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(len, std::uint64_t{h} + i));
  for (; i < end; ++i) {
    buf[i] = shapeCode(v);
    v -= dv;
  }
  // The last slope restarts at u, so the exact opposite extreme replaces what was written there.
  if (i < len) {
    v = -direction;
    for (i = u; i < len; ++i) {
      buf[i] = shapeCode(v);
      v += dv;
    }
  }
}
