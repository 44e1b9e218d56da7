#pragma once
// Base class of the standard and user wave shapes.
#include <cstdint>

class CArbWaveBase {
 public:
  // The arbitrary-memory capacity in points as the device API reports it (by the
  // installed memory option); 0 while no executor exists.
  static std::uint32_t GetArbMemCapacity();
};
