#pragma once
// Axis of a two-channel I/Q script: the in-phase script plays on one channel of the pair,
// the quadrature script on the other. The values index per-axis arrays.
#include <cstdint>

namespace KavorElectronics::WavGen {

enum IQAxis : uint32_t {
  I = 0,
  Q = 1,
};

inline constexpr uint32_t kNumIQAxes = 2;

}  // namespace KavorElectronics::WavGen
