#pragma once
// Exponential writer: a positive exponent rises from the low level each cycle and stays at the high level once reached; a negative one starts at the high level and decays towards the low level.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CExpWaveWriter : public CWaveWriter {
 public:
  // 0 points, exponent 1.
  CExpWaveWriter() = default;
  CExpWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
                 WPT_BITS width) {
    Init(points, cycles, level1, level2, exponent, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float exponent,
            WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_exponent = 1.0f;
  float m_limit = 0.0f;
  float m_base = 0.0f;
  float m_span = 0.0f;
};
