#pragma once
// Sine writer: cycles of a sine over the points from a start phase in degrees.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CSinWaveWriter : public CWaveWriter {
 public:
  // 0 points.
  CSinWaveWriter() = default;
  CSinWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float phaseDeg,
                 WPT_BITS width) {
    Init(points, cycles, level1, level2, phaseDeg, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float phaseDeg,
            WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_phaseStep = 0.0f;   // radians per point
  float m_startPhase = 0.0f;  // radians
  float m_amplitude = 0.0f;
};
