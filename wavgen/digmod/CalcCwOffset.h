#pragma once
// The sample offset within one carrier cycle of cwLen samples at which the carrier has a
// given phase in degrees: floor(cwLen x phase / 360 + 0.5) modulo cwLen, the phase first
// folded into [0, 360). 0 for cwLen 0 and for a phase that is not a number or infinite.
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

uint32_t CalcCwOffset(double phase, uint32_t cwLen);

}  // namespace KavorElectronics::WavGen::ModCore
