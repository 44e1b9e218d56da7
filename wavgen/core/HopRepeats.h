#pragma once
// Whether a hop engine lays a virtual buffer out without repeated chunks: a buffer no
// longer than the fast-segment length is written as one plain segment. Both hop engines
// ask the same question.
#include <cstdint>

#include "wavgen/core/LibAssert.h"
#include "wavgen/modulation/IMCConsts.h"

namespace KavorElectronics::WavGen::ModCore {

inline bool ShouldNotUseRepeats(unsigned long long vBuffLen, const IMCConsts* cc) {
  LibAssert(cc != nullptr, "__null != cc");
  return vBuffLen <= cc->MaxFastSegLen();
}

}  // namespace KavorElectronics::WavGen::ModCore
