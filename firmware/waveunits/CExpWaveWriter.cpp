/*
 * Exponential writer: Init derives base, span, clamp limit and code offset from the level span h,
 * and CalcPoint evaluates base + span·e^(position/exponent), clamps it to ±h and shifts it to the
 * code scale.
 */
#include "firmware/waveunits/CExpWaveWriter.h"

#include <cmath>
#include <limits>

void CExpWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
                          WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  const double h = HalfSpan();
  m_exponent = exponent;
  m_limit = static_cast<float>(h);
  m_span = static_cast<float>(2.0 * h);
  // An exponent of 0 acts as the smallest positive one: the rise is immediate.
  m_base = static_cast<float>(exponent >= 0.0f ? -3.0 * h : -h);
  m_offset = static_cast<float>(m_midCode + Centre() + 0.5);
}

std::uint16_t CExpWaveWriter::CalcPoint() {
  const double u = PosInCycle();
  float w = 0.0f;
  // With exponent 0, position 0 gives e^0 (the low level) and any later position gives e^∞, which
  // the clamp holds at +h, so the rise is immediate.
  if (m_exponent != 0.0f) {
    w = static_cast<float>(u / static_cast<double>(m_exponent));
  } else if (u != 0.0) {
    w = std::numeric_limits<float>::infinity();
  }
  auto v = static_cast<float>(static_cast<double>(m_base) + static_cast<double>(m_span) * std::exp(static_cast<double>(w)));
  // A positive exponent starts at −3h + 2h = −h and is held at +h from e^(u/exponent) = 2 onward,
  // e.g. u ≈ 6.9 points for exponent 10. A negative one starts at +h and decays towards −h.
  v = Truncate<float>(v, -m_limit, m_limit);
  return TruncVal(v + m_offset);
}
