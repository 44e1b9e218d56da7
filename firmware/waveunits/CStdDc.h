#pragma once
// DC: every sample at mid-scale. The level reaches the output through the amplitude
// path (amplitude 0.1 V with the level as offset), not through the samples.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdDc : public CArbWaveBase {
 public:
  CStdDc() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Levels of every index to 0 V.
  void init() { m_level.reset(); }
  // -1.0 .. 1.0 V.
  std::uint16_t setLevel(float volts, std::uint16_t chan) {
    return m_level.set(volts, chan, volts >= -1.0f && volts <= 1.0f);
  }
  float getLevel(std::uint16_t chan) const { return m_level.get(chan); }

 private:
  ShapeParam<float> m_level{0.0f};
};
