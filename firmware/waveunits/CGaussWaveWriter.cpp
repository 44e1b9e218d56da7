/*
 * Gaussian writer: Init sets base −h and span 2h around the level midpoint, and CalcPoint
 * evaluates base + span·e^(−((position − half cycle)/exponent)²), so the edges of a cycle sit near
 * the low level and the centre at the high level.
 */
#include "firmware/waveunits/CGaussWaveWriter.h"

#include <cmath>

void CGaussWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
                            WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  const double h = HalfSpan();
  m_exponent = exponent;
  m_halfCycle = m_ptsPerCycle / 2.0f;
  m_base = static_cast<float>(-h);
  m_span = static_cast<float>(2.0 * h);
  m_offset = static_cast<float>(m_midCode + Centre() + 0.5);
}

std::uint16_t CGaussWaveWriter::CalcPoint() {
  float w = static_cast<float>(PosInCycle() - static_cast<double>(m_halfCycle));
  w = w / m_exponent;
  w = w * w;
  // At a distance equal to the exponent the factor is e^−1 ≈ 0.37, e.g. exponent 20 puts the point
  // 20 samples from centre at 37% of the span above low.
  const double v = static_cast<double>(m_base) + static_cast<double>(m_span) * std::exp(-static_cast<double>(w));
  return TruncVal(static_cast<float>(v) + m_offset);
}
