/*
 * Builds, copies and clears the cached cycle. Build reallocates only when the request exceeds the
 * capacity or would use less than half of it, then calls the fill function on the first count
 * doubles. Copy resizes its buffer to exactly the other's count.
 */
#include "wavgen/core/CWaveCycleBuff.h"

#include <algorithm>
#include <new>

namespace KavorElectronics::WavGen {

void CWaveCycleBuff::Build(uint32_t count, double param, WaveShapeType shape, WaveCycleFillFn fill) {
  if (count == count_ && param == param_ && shape == shape_) return;
  // For example, with capacity 1000 a count of 400 reallocates (400 < 500), while a count of 600
  // reuses the buffer.
  if (capacity_ < count || count < capacity_ / 2) {
    pCycle_.reset();
    capacity_ = 0;
    if (count != 0) {
      pCycle_.reset(new (std::nothrow) double[count]);
      if (pCycle_) capacity_ = count;
    }
  }
  if (count != 0 && fill != nullptr && pCycle_ && capacity_ >= count) {
    count_ = count;
    param_ = param;
    shape_ = shape;
    fill(pCycle_.get(), count, param, shape);
  } else {
    Reset();
  }
}

void CWaveCycleBuff::Copy(const CWaveCycleBuff& other) {
  if (&other == this) return;
  if (capacity_ != other.count_) {
    pCycle_.reset();
    capacity_ = 0;
    if (other.count_ != 0) {
      pCycle_ = std::make_unique<double[]>(other.count_);
      capacity_ = other.count_;
    }
  }
  count_ = other.count_;
  param_ = other.param_;
  shape_ = other.shape_;
  if (count_ != 0) std::copy_n(other.pCycle_.get(), count_, pCycle_.get());
}

void CWaveCycleBuff::Reset() {
  pCycle_.reset();
  capacity_ = 0;
  count_ = 0;
  param_ = 0.0;
  shape_ = 0;
}

}  // namespace KavorElectronics::WavGen
