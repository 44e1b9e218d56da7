/*
 * Forwards the amplitude-settings request to the bound memory bounds; an unbound object answers -1
 * and zeroes each output it was given.
 */
#include "wavgen/modulation/CModulatConsts.h"

namespace KavorElectronics::WavGen {

int32_t CModulatConsts::CalcAmplSettings(uint16_t type, float level1, float level2, float* amplVpp,
                                         float* offset) const {
  if (pBounds_ != nullptr) return pBounds_->CalcAmplSettings(type, level1, level2, amplVpp, offset);
  if (amplVpp != nullptr) *amplVpp = 0.0f;
  if (offset != nullptr) *offset = 0.0f;
  return -1;
}

}  // namespace KavorElectronics::WavGen
