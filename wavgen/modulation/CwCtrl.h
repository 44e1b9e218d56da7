#pragma once
// Carrier control of the I/Q modulations: off plays baseband I and Q, on modulates them
// onto the carrier.
#include <cstdint>

namespace KavorElectronics::WavGen {

enum CwCtrl_t : uint32_t {
  CW_OFF = 0,
  CW_ON = 1,
};

}  // namespace KavorElectronics::WavGen
