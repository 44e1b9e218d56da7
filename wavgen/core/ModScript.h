#pragma once
// The script base of the modulation waves and engines: two more figures of the design.
#include <cstdint>

#include "wavgen/core/WriteSegs.h"

namespace KavorElectronics::WavGen {

class ModScript : public virtual WriteSegs {
 public:
  ~ModScript() override = default;
  // Length of the designed data in samples before it was folded into segments.
  virtual unsigned long long GetTotDataLen() const = 0;
  // How many times the user's pattern is repeated within that data.
  virtual uint32_t GetNumDuplicates() const = 0;
};

}  // namespace KavorElectronics::WavGen
