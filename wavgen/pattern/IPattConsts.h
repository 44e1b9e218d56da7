#pragma once
// Limits and defaults of composed patterns (levels held or ramped for dwell times) on top
// of the device constants. Also the base of the digital pulse generator's constants.
#include <cstdint>

#include "wavgen/core/IBaseConsts.h"

namespace KavorElectronics::WavGen {

class IPattConsts : public virtual IBaseConsts {
 public:
  ~IPattConsts() override = default;
  virtual uint32_t MaxPattLen() const = 0;     // items of one table
  virtual uint32_t MaxPattNumPts() const = 0;  // waveform points of one design
  virtual double DefSclk() const = 0;          // samples per second
  virtual float MinPattLevel() const = 0;      // V
  virtual float MaxPattLevel() const = 0;
  virtual float DefPattHiLevel() const = 0;
  virtual float DefPattLoLevel() const = 0;
  virtual double MinPattDwell() const = 0;  // s
  virtual double MaxPattDwell() const = 0;
  virtual double DefPattDwell() const = 0;
  virtual double MaxTotPattDwell() const = 0;
  // Half the DAC's highest code: the scale of a level within the output window.
  virtual double HalfDacMaxVal() const = 0;
};

}  // namespace KavorElectronics::WavGen
