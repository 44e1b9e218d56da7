#pragma once
// A square of two samples (low, high), repeated.
// The last samples that do not make a whole pattern are left as they were.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"

class CSquare2 : public CArbWaveBase {
 public:
  CSquare2() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;
};
