#pragma once
// Everything the numeric engines read: the carrier limits, the memory bounds and the
// device constants of their generator.
#include <cstdint>

#include "wavgen/core/IArbMemBounds.h"
#include "wavgen/modulation/IBaseModWavConsts.h"

namespace KavorElectronics::WavGen::ModCore {

class IMCConsts : public virtual IBaseModWavConsts, public virtual IArbMemBounds {
 public:
  ~IMCConsts() override = default;
  // The most samples per carrier cycle: the longest segment.
  virtual uint32_t MaxCwCycleLen() const = 0;
};

}  // namespace KavorElectronics::WavGen::ModCore
