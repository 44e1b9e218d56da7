/*
 * Builds a triangle cycle from four straight segments and evaluates it one sample at a time. Init
 * turns the points, the cycle count and the duty into each segment's start position, slope and
 * start value, plus one fixed code offset. CalcPoint finds the segment that holds the current
 * position in the cycle and interpolates along it. Init must run before CalcPoint.
 */
#include "firmware/waveunits/CTriagleWaveWriter.h"

#include <cmath>

void CTriagleWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty,
                              WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  const double h = HalfSpan();
  // A cycle count of 0 is treated as 1, so there is no division by zero; for example, 1000 points
  // over 4 cycles gives a period of 250.
  const double period = static_cast<double>(points) / static_cast<double>(cycles == 0 ? 1 : cycles);
  const double d = Truncate<double>(static_cast<double>(duty) / 100.0, 0.0, 1.0);
  // With period 250 and duty 50 the breakpoints are 0, 62.5, 125, 187.5 and 250: +h at 62.5, back
  // to 0 at 125 and -h at 187.5.
  const double pos[5] = {0.0, period * d / 2.0, period * d, (1.0 + d) * period / 2.0, period};
  const double val[5] = {0.0, h, 0.0, -h, 0.0};
  for (int i = 0; i < 4; ++i) {
    m_start[i] = static_cast<float>(pos[i]);
    // A duty of 0 or 100 makes a segment zero-length; it gets slope 0 instead of a division by
    // zero.
    m_slope[i] = pos[i + 1] == pos[i] ? 0.0f : static_cast<float>((val[i + 1] - val[i]) / (pos[i + 1] - pos[i]));
    m_value[i] = static_cast<float>(val[i]);
  }
  m_offset = static_cast<float>(m_midCode + Centre() + 0.5);
}

std::uint16_t CTriagleWaveWriter::CalcPoint() {
  const auto u = static_cast<float>(PosInCycle());
  // The comparisons are strict, so a zero-length segment is never picked. With duty 100,
  // m_start[2] and m_start[3] both equal the period, so every position falls in segment 0 or 1.
  int i = 3;
  if (u < m_start[1]) {
    i = 0;
  } else if (u < m_start[2]) {
    i = 1;
  } else if (u < m_start[3]) {
    i = 2;
  }
  const float v = (u - m_start[i]) * m_slope[i] + m_value[i];
  return TruncVal(v + m_offset);
}
