#pragma once
// Sine: one period from a start phase in degrees.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdSine : public CArbWaveBase {
 public:
  CStdSine() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Phases of every index to 0.
  void init() { m_phase.reset(); }
  // 0 .. 360 degrees.
  std::uint16_t setPhase(float degrees, std::uint16_t chan) {
    return m_phase.set(degrees, chan, degrees >= 0.0f && degrees <= 360.0f);
  }
  float getPhase(std::uint16_t chan) const { return m_phase.get(chan); }

 private:
  ShapeParam<float> m_phase{0.0f};
};
