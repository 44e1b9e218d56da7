#pragma once
// The modulation objects' view of their constants: the per-type limits and everything the
// engines read.
#include "wavgen/modulation/IMCConsts.h"
#include "wavgen/modulation/IModWavConsts.h"

namespace KavorElectronics::WavGen {

class IModulatConsts : public virtual IModWavConsts, public virtual ModCore::IMCConsts {
 public:
  ~IModulatConsts() override = default;
};

}  // namespace KavorElectronics::WavGen
