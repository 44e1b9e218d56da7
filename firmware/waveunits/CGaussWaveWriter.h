#pragma once
// Gaussian pulse writer: the peak (high level) in the middle of each cycle; the exponent is the distance in points at which the pulse stands at 1/e of its span.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CGaussWaveWriter : public CWaveWriter {
 public:
  // 0 points, exponent 1.
  CGaussWaveWriter() = default;
  CGaussWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
                   WPT_BITS width) {
    Init(points, cycles, level1, level2, exponent, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
            WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_exponent = 1.0f;
  float m_halfCycle = 0.0f;
  float m_base = 0.0f;
  float m_span = 0.0f;
};
