#pragma once
// Noise: every sample a random 12-bit code from the process's random source.
#include <cstdint>

#include "firmware/waveunits/CArbWaveBase.h"

class CStdNoise : public CArbWaveBase {
 public:
  CStdNoise() = default;
  void CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t chan) override;
};
