#pragma once
// Exponential: a negative constant decays from the top to the bottom, a positive one
// grows from the bottom to the top, 0 stays at the top; the larger the constant, the
// faster the level changes.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdExponent : public CArbWaveBase {
 public:
  CStdExponent() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Constants of every index to -1.
  void init() { m_const.reset(); }
  // -100 .. 100.
  std::uint16_t setExpConst(std::int16_t value, std::uint16_t chan) {
    return m_const.set(value, chan, value >= -100 && value <= 100);
  }
  std::int16_t getExpConst(std::uint16_t chan) const { return m_const.get(chan); }

 private:
  ShapeParam<std::int16_t> m_const{-1};
};
