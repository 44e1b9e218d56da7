#pragma once
// Sinc writer: the peak (high level) in the middle of each cycle, with a number of zero crossings on either side.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CSincWaveWriter : public CWaveWriter {
 public:
  // 0 points.
  CSincWaveWriter() = default;
  CSincWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float zeroCrossings,
                  WPT_BITS width) {
    Init(points, cycles, level1, level2, zeroCrossings, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float zeroCrossings,
            WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_halfCycle = 0.0f;
  float m_argFactor = 0.0f;
  float m_amplitude = 0.0f;
};
