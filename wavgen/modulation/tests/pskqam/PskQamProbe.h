#pragma once
// Test probes of the N-PSK and N-QAM modulations: the carrier frequency set past its
// check, and a symbol map that throws on request.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "firmware/foundation/CError.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"

namespace KavorElectronics::WavGen::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// A double in a remote computer's layout (what xchg_win_arm turns back into v).
inline double Remote(double v) {
  std::uint8_t b[8];
  std::memcpy(b, &v, 8);
  return xchg_win_arm(b);
}

enum class MapFault { kNone, kCError, kRuntimeError, kOther };

template <class Base>
class PskQamProbe : public Base {
 public:
  using Base::Base;
  MapFault fault = MapFault::kNone;
  void ForceCwFreq(double f) { this->cwFreq_ = f; }

 protected:
  std::unique_ptr<ModCore::IDigModMap> CreateMap() const override {
    switch (fault) {
      case MapFault::kCError: throw CError(76, 7, "map refused");
      case MapFault::kRuntimeError: throw std::runtime_error("Assertion failed: map");
      case MapFault::kOther: throw 5;
      case MapFault::kNone: break;
    }
    return Base::CreateMap();
  }
};

using NpskProbe = PskQamProbe<CArbNpsk>;
using NqamProbe = PskQamProbe<CArbNqam>;

}  // namespace KavorElectronics::WavGen::testing
