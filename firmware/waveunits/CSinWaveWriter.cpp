/*
 * Sine writer: Init turns cycles over points into radians per point, normalises the start phase to
 * radians in [0, 2π) and takes half the level span as amplitude. Each point is
 * amplitude·sin(step·t + phase) plus the midpoint offset.
 */
#include "firmware/waveunits/CSinWaveWriter.h"

#include <cmath>
#include <numbers>

void CSinWaveWriter::Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float phaseDeg,
                          WPT_BITS width) {
  SetWavPtWidth(width);
  InitCommonParams(points, cycles, level1, level2, nullptr);
  m_amplitude = static_cast<float>(HalfSpan());
  // Example: 1000 points with 2 cycles gives 4π / 1000 ≈ 0.01257 rad per point; zero points gives
  // step 0, a constant wave.
  m_phaseStep = points == 0 ? 0.0f
                            : static_cast<float>(static_cast<double>(cycles) * 2.0 * std::numbers::pi /
                                                 static_cast<double>(points));
  double p = std::fmod(static_cast<double>(phaseDeg), 360.0);
  // fmod keeps the sign, so −90° stays −90 and becomes 270, which is 3π/2 rad.
  if (p < 0.0) p += 360.0;
  m_startPhase = static_cast<float>(p * std::numbers::pi / 180.0);
  m_offset = static_cast<float>(m_midCode + Centre() + 0.5);
}

std::uint16_t CSinWaveWriter::CalcPoint() {
  // The angle is formed in single precision before sin is taken in double.
  const float angle = m_phaseStep * PointT() + m_startPhase;
  const double v = static_cast<double>(m_amplitude) * std::sin(static_cast<double>(angle)) +
                   static_cast<double>(m_offset);
  return TruncVal(static_cast<float>(v));
}
