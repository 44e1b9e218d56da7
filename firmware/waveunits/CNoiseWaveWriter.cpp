/*
 * Noise writer: each point scales one random draw from 0 .. kRandomMax into 0 .. h, then adds an
 * offset that centres the result between the levels.
 */
#include "firmware/waveunits/CNoiseWaveWriter.h"

#include "platform/random.h"

void CNoiseWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2,
                            WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  const double h = HalfSpan();
  m_noiseScale = static_cast<float>(h / static_cast<double>(platform::kRandomMax));
  // The midpoint minus h/2 places the band symmetrically, e.g. h = 1000 codes gives samples from
  // centre − 500 to centre + 500.
  m_offset = static_cast<float>(m_midCode + Centre() - h / 2.0 + 0.5);
}

std::uint16_t CNoiseWaveWriter::CalcPoint() {
  const float v = m_noiseScale * static_cast<float>(platform::randomValue());
  return TruncVal(v + m_offset);
}
