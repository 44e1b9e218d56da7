#pragma once
// Constant writer: one code for every point, the level placed between two bounds.
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CDcWaveWriter : public CWaveWriter {
 public:
  // 0 points, the middle code.
  CDcWaveWriter() { m_code = MidCode(); }
  CDcWaveWriter(std::uint32_t points, float level, float bound1, float bound2, WPT_BITS width) {
    Init(points, level, bound1, bound2, width);
  }
  void Init(std::uint32_t points, float level, float bound1, float bound2, WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  std::uint16_t m_code = 0;
};
