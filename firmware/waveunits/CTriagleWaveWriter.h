#pragma once
// Triangle writer: each cycle starts at the middle level, rises to the high level, returns, falls to the low level and returns; the duty cycle (percent) is the share above the middle.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CTriagleWaveWriter : public CWaveWriter {
 public:
  // 0 points.
  CTriagleWaveWriter() = default;
  CTriagleWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty,
                     WPT_BITS width) {
    Init(points, cycles, level1, level2, duty, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, float duty, WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  // The four line segments of a cycle.
  float m_start[4] = {};  // start position, points
  float m_slope[4] = {};
  float m_value[4] = {};  // value at the start position
};
