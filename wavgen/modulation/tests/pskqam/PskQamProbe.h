#pragma once
// Test probes of the N-PSK and N-QAM modulations: the carrier frequency set past its
// check, and a symbol map that throws on request.
#include <memory>
#include <stdexcept>

#include "firmware/foundation/CError.h"
#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"

namespace KavorElectronics::WavGen::testing {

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
