#pragma once
// Noise writer: uniform noise with a peak-to-peak of half the distance between the levels, centred between them, drawn from the process's random source (never seeded here).
#include <cstdint>

#include "firmware/waveunits/CWaveWriter.h"

class CNoiseWaveWriter : public CWaveWriter {
 public:
  // 0 points.
  CNoiseWaveWriter() = default;
  CNoiseWaveWriter(std::uint32_t points, std::uint32_t cycles, float level1, float level2, WPT_BITS width) {
    Init(points, cycles, level1, level2, width);
  }
  void Init(std::uint32_t points, std::uint32_t cycles, float level1, float level2, WPT_BITS width);

 private:
  std::uint16_t CalcPoint() override;

  float m_noiseScale = 0.0f;
};
