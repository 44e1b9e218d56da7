#include "firmware/waveunits/CSquareWaveWriter.h"

void CSquareWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty,
                             WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  const float d = Truncate<float>(duty / 100.0f, 0.0f, 1.0f);
  m_highPart = m_ptsPerCycle * d;
}

std::uint16_t CSquareWaveWriter::CalcPoint() {
  // Both levels lie within the code range: the sum is a code as it stands.
  const float v = PosInCycle() < static_cast<double>(m_highPart) ? m_hi : m_lo;
  return static_cast<std::uint16_t>(v + m_offset);
}
