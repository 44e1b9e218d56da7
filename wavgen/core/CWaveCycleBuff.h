#pragma once
// Caches one computed carrier cycle: count samples of a periodic shape starting at a
// phase. A script that writes many carrier cycles computes the cycle once and copies
// from here. The buffer grows when needed, shrinks when less than half of it would be
// used, and keeps its memory otherwise.
#include <cstdint>
#include <memory>

#include "wavgen/core/WaveShapeType.h"

namespace KavorElectronics::WavGen {

// Fills count doubles with one cycle starting at phase (degrees) of the given shape.
using WaveCycleFillFn = void (*)(double* buf, uint32_t count, double phase, WaveShapeType shape);

class CWaveCycleBuff {
 public:
  CWaveCycleBuff() = default;
  CWaveCycleBuff(const CWaveCycleBuff& other) { Copy(other); }
  CWaveCycleBuff& operator=(const CWaveCycleBuff& other) {
    Copy(other);
    return *this;
  }
  virtual ~CWaveCycleBuff() = default;

  // Nothing when count, param (compared exactly) and shape equal the cached ones.
  // A zero count, a null fill function or a failed allocation leave an empty buffer.
  void Build(uint32_t count, double param, WaveShapeType shape, WaveCycleFillFn fill);
  // An independent copy of the other's valid samples.
  void Copy(const CWaveCycleBuff& other);
  void Reset();

  const double* WavCycle() const { return count_ != 0 ? pCycle_.get() : nullptr; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  double Param() const { return param_; }
  WaveShapeType Shape() const { return shape_; }

 private:
  std::unique_ptr<double[]> pCycle_;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  double param_ = 0.0;
  WaveShapeType shape_ = 0;
};

}  // namespace KavorElectronics::WavGen
