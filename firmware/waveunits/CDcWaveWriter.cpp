#include "firmware/waveunits/CDcWaveWriter.h"

void CDcWaveWriter::Init(std::uint32_t points, float level, float bound1, float bound2, WPT_BITS width) {
  SetWavPtWidth(width);
  const float lo = std::min(bound1, bound2);
  const float hi = std::max(bound1, bound2);
  level = Truncate<float>(level, lo, hi);
  double scale = 1.0;
  InitCommonParams(points, 1, lo, hi, &scale);
  const double scaled = static_cast<double>(level) * scale;
  double r = 0.0;
  if (m_hi != m_lo) {
    r = Truncate<double>((scaled - m_lo) / (static_cast<double>(m_hi) - m_lo), -1.0, 1.0);
  }
  // The high bound lands one above the highest code: the code range holds it.
  m_code = TruncVal(static_cast<float>(m_midCode * (r + 1.0) + 0.5));
}

std::uint16_t CDcWaveWriter::CalcPoint() { return m_code; }
