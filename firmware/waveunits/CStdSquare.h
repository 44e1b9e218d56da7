#pragma once
// Square: sample 0 low, then the high part of the duty cycle, then low.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdSquare : public CArbWaveBase {
 public:
  static constexpr float kMaxDutyCycle = 99.99f;

  CStdSquare() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Duty cycles of every index to 50 %.
  void init() { m_duty.reset(); }
  // 0 .. 99.99 %.
  std::uint16_t setDutyCycle(float percent, std::uint16_t chan) {
    return m_duty.set(percent, chan, percent >= 0.0f && percent <= kMaxDutyCycle);
  }
  float getDutyCycle(std::uint16_t chan) const { return m_duty.get(chan); }

 private:
  ShapeParam<float> m_duty{50.0f};
};
