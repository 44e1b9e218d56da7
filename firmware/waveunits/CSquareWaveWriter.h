#pragma once
// Square writer: each cycle starts with its high part, the duty cycle in percent (0 .. 100; more acts as 100).
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CSquareWaveWriter : public CWaveWriter {
 public:
  // 0 points.
  CSquareWaveWriter() = default;
  CSquareWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty,
                    WPT_BITS width) {
    Init(points, cycles, level1, level2, duty, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty, WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_highPart = 0.0f;  // points of a cycle at the high level
};
