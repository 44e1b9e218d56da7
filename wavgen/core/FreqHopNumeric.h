#pragma once
// Conversions of the frequency hop engine from double to unsigned integers: a value out of
// range saturates and NaN gives 0, so no conversion is undefined.
#include <cstdint>
#include <limits>

namespace KavorElectronics::WavGen::ModCore::FreqHopNumeric {

inline uint64_t ToU64(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(x);
}

inline uint32_t ToU32(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 4294967296.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(x);
}

}  // namespace KavorElectronics::WavGen::ModCore::FreqHopNumeric
