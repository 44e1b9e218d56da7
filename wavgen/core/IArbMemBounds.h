#pragma once
// A generator's share of arbitrary memory, together with every device constant.
#include <cstdint>

#include "wavgen/core/IBaseConsts.h"

namespace KavorElectronics::WavGen {

class IArbMemBounds : public virtual IBaseConsts {
 public:
  ~IArbMemBounds() override = default;
  virtual uint32_t MaxMemCapacity() const = 0;
  virtual uint32_t MaxNumSegs() const = 0;
  virtual uint32_t MaxSeqLines() const = 0;
  virtual uint32_t MaxSegLen() const = 0;
  // MinSegLen <= len <= MaxSegLen and len a multiple of the points per address.
  virtual bool ValidSegLen(uint32_t len) const = 0;
  virtual bool ValidSegLen(unsigned long long len) const = 0;
};

}  // namespace KavorElectronics::WavGen
