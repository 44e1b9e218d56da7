/*
 * Sinc writer: Init takes half the level span as amplitude and a factor that scales the distance
 * from the cycle's centre. Each point is amplitude·sin(kw)/kw plus the midpoint offset, with the
 * peak at the centre.
 */
#include "firmware/waveunits/CSincWaveWriter.h"

#include <cmath>
#include <numbers>

void CSincWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2,
                           float zeroCrossings, WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  m_amplitude = static_cast<float>(HalfSpan());
  m_halfCycle = m_ptsPerCycle / 2.0f;
  // Zeros fall where kw = nπ. For example, 100 points per cycle and 4 zero crossings give factor
  // 4π/100, so zeros lie 25 and 50 points from the centre.
  m_argFactor = m_ptsPerCycle > 0.0f
                    ? static_cast<float>(static_cast<double>(zeroCrossings) * std::numbers::pi / m_ptsPerCycle)
                    : 0.0f;
  m_offset = static_cast<float>(m_midCode + Centre() + 0.5);
}

std::uint16_t CSincWaveWriter::CalcPoint() {
  const auto w = static_cast<float>(PosInCycle() - static_cast<double>(m_halfCycle));
  double v = m_amplitude;
  // At the centre sin(x)/x is taken as its limit 1, so the point is the full amplitude and 0/0 is
  // avoided.
  if (w != 0.0f) {
    const float kw = m_argFactor * w;
    v = static_cast<double>(m_amplitude) * std::sin(static_cast<double>(kw)) / static_cast<double>(kw);
  }
  return TruncVal(static_cast<float>(v) + m_offset);
}
