/*
 * Builds each derived output table once, on its first call, as a function-local static.
 */
#include "firmware/hardware/OutputTables.h"

#include <cmath>

namespace output_tables {

const std::array<float, 4>& MaxOutpWin() {
  static const std::array<float, 4> table = [] {
    std::array<float, 4> t{};
    // For example, mode 1 gives 4.0 / 2 + 1.0 = 5.0.
    for (std::size_t i = 0; i < 4; ++i) t[i] = MaxAmpl[i] / 2 + MaxOutpOffs[i];
    return t;
  }();
  return table;
}

const std::array<std::array<float, 32>, 2>& ampl_lim() {
  static const std::array<std::array<float, 32>, 2> table = [] {
    std::array<std::array<float, 32>, 2> t{};
    for (int k = 0; k < 32; ++k) {
      // Step k is k dB below 2, so k = 6 gives 2 x 10^-0.3, about 1.002374 after rounding. Row 1
      // doubles this already rounded value.
      const double v = std::round(2.0 * std::pow(10.0, -k / 20.0) * 1e6) / 1e6;
      t[0][k] = static_cast<float>(v);
      t[1][k] = static_cast<float>(std::round(2.0 * v * 1e6) / 1e6);
    }
    return t;
  }();
  return table;
}

}  // namespace output_tables
