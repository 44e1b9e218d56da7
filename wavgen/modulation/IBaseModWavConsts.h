#pragma once
// The carrier limits that every modulated wave and every engine shares.
#include <cstdint>

namespace KavorElectronics::WavGen::ModCore {

class IBaseModWavConsts {
 public:
  virtual ~IBaseModWavConsts() = default;
  virtual double FreqResolution() const = 0;  // Hz
  virtual double MaxCwFreq() const = 0;
  virtual double MinCwFreq() const = 0;
  virtual double DefCwFreq() const = 0;
  virtual uint32_t MinCwCycleLen() const = 0;  // samples per carrier cycle
  virtual double DefSclk() const = 0;
  virtual float MinVpp() const = 0;  // V peak to peak
};

}  // namespace KavorElectronics::WavGen::ModCore
