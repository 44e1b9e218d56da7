#pragma once
// All device constants in one interface.
#include "wavgen/core/IAmplConsts.h"
#include "wavgen/core/IDevConsts.h"
#include "wavgen/core/IGcdWithPpa.h"

namespace KavorElectronics::WavGen {

class IBaseConsts : public virtual IDevConsts, public virtual IGcdWithPpa, public virtual IAmplConsts {
 public:
  ~IBaseConsts() override = default;
};

}  // namespace KavorElectronics::WavGen
