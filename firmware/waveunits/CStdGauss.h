#pragma once
// Gaussian pulse: the peak in the middle of the period, the level at 1/e a constant
// number of points away from it.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdGauss : public CArbWaveBase {
 public:
  CStdGauss() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Constants of every index to 10.
  void init() { m_const.reset(); }
  // 1 .. 200 points.
  std::uint16_t setGaussConst(std::uint16_t points, std::uint16_t chan) {
    return m_const.set(points, chan, points >= 1 && points <= 200);
  }
  std::uint16_t getGaussConst(std::uint16_t chan) const { return m_const.get(chan); }

 private:
  ShapeParam<std::uint16_t> m_const{10};
};
