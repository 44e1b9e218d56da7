#pragma once
// Numeric limits the engines compare against. "size_t" of the instrument is 32 bits, so
// size_t_max is 2^32 - 1 whatever the host's size_t is.
#include <cstdint>
#include <limits>

namespace KavorElectronics::WavGen::ModCore {

class Limits {
 public:
  static constexpr uint64_t uint_type_max = std::numeric_limits<uint64_t>::max();
  static constexpr int64_t int_type_max = std::numeric_limits<int64_t>::max();
  static constexpr int64_t int_type_min = std::numeric_limits<int64_t>::min();
  static constexpr uint32_t size_t_max = std::numeric_limits<uint32_t>::max();
  // Largest numerator or denominator of a Ratio<unsigned long long>.
  static constexpr uint64_t ratio_base_type_max = std::numeric_limits<unsigned long long>::max();
};

}  // namespace KavorElectronics::WavGen::ModCore
