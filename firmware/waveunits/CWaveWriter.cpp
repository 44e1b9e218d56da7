/*
 * Holds the common machinery of the shape writers: the code and level ranges of a sample width,
 * the scaling of the caller's levels, code clipping, and the chunked loop that calls the
 * subclass's CalcPoint once per point while advancing the point index. SetWavPtWidth has to run
 * before InitCommonParams, which reads the ranges it loads.
 */
#include "firmware/waveunits/CWaveWriter.h"

#include <cmath>

std::uint32_t CWaveWriter::WriteNextChunk(std::uint16_t* out, std::uint32_t n) {
  if (out == nullptr || n == 0 || IsFinished()) return 0;
  // The count never runs past the last point: 10 left and n = 1024 writes 10.
  n = std::min(n, m_numPoints - m_nextPoint);
  for (std::uint32_t i = 0; i < n; ++i) {
    out[i] = CalcPoint();
    ++m_nextPoint;
  }
  return n;
}

void CWaveWriter::SetWavPtWidth(WPT_BITS width) {
  if (width == WPT_12BITS) {
    m_midCode = 2048;
    m_minCode = 0;
    m_maxCode = 4095;
    m_minLevel = -2048;
    m_maxLevel = 2047;
  } else {
    m_midCode = 8192;
    m_minCode = 0;
    m_maxCode = 16383;
    m_minLevel = -8192;
    m_maxLevel = 8191;
  }
}

void CWaveWriter::InitCommonParams(std::uint32_t points, std::uint32_t cycles, float level1, float level2,
                                   double* scale) {
  m_numPoints = points;
  m_cycles = cycles;
  m_nextPoint = 0;
  m_ptsPerCycle = cycles == 0 ? 0.0f : static_cast<float>(points) / static_cast<float>(cycles);
  // Levels arrive in 14-bit units. The 12-bit width scales by 4095 / 16383, about 0.25, so 8191
  // becomes 2047.4 and is limited to 2047; the 14-bit width keeps factor 1.
  const double s = static_cast<double>(m_maxLevel - m_minLevel) / 16383.0;
  if (scale != nullptr) *scale = s;
  const double lo = static_cast<double>(m_minLevel);
  const double hi = static_cast<double>(m_maxLevel);
  // max and min sort the two levels, so swapped arguments still give m_hi ≥ m_lo.
  m_hi = static_cast<float>(Truncate<double>(std::max(level1, level2) * s, lo, hi));
  m_lo = static_cast<float>(Truncate<double>(std::min(level1, level2) * s, lo, hi));
  // The half lets a later truncation toward zero round non-negative values to the nearest code.
  m_offset = static_cast<float>(m_midCode) + 0.5f;
}

std::uint16_t CWaveWriter::TruncVal(float x) const {
  if (x > static_cast<float>(m_maxCode)) return m_maxCode;
  if (x < static_cast<float>(m_minCode) || std::isnan(x)) return m_minCode;
  return static_cast<std::uint16_t>(x);
}

double CWaveWriter::PosInCycle() const {
  return std::fmod(static_cast<double>(PointT()), static_cast<double>(m_ptsPerCycle));
}
