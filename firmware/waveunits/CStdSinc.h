#pragma once
// Sinc: sin(x) / x over one period holding the given number of zero crossings, the
// peak in the middle of the period.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"
#include "firmware/waveunits/ShapeParam.h"

class CStdSinc : public CArbWaveBase {
 public:
  CStdSinc() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;

  // Zero crossings of every index to 10.
  void init() { m_zeroCross.reset(); }
  // 4 .. 100 zero crossings.
  std::uint16_t setZeroCrossNum(std::uint16_t crossings, std::uint16_t chan) {
    return m_zeroCross.set(crossings, chan, crossings >= 4 && crossings <= 100);
  }
  std::uint16_t getZeroCrossNum(std::uint16_t chan) const { return m_zeroCross.get(chan); }

 private:
  ShapeParam<std::uint16_t> m_zeroCross{10};
};
