#pragma once
// Sine writer outputs evaluated independently with numpy (gen_sine_golden.py).
#include <cstdint>
#include <vector>

namespace composer_test {

struct SineGolden {
  const char* label;
  std::uint32_t points, cycles;
  float level1, level2, phase;
  int width;
  std::vector<std::uint16_t> codes;
};

inline const std::vector<SineGolden>& sineGoldens() {
  static const std::vector<SineGolden> g = {
#include "firmware/waveunits/tests/composer/sine_golden.inc"
  };
  return g;
}

}  // namespace composer_test
