#pragma once
// A sine of four samples (mid, top, mid, bottom), repeated.
// The last samples that do not make a whole pattern are left as they were.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"

class CSine4 : public CArbWaveBase {
 public:
  CSine4() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;
};
