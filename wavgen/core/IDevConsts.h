#pragma once
// The instrument's fixed generation constants: sample-clock range, DAC resolution and
// codes, memory granularity, idle points per segment, segment and sequencer limits and
// the download block length.
#include <cstdint>

namespace KavorElectronics::WavGen {

class IDevConsts {
 public:
  virtual ~IDevConsts() = default;
  virtual uint8_t PtsPerAddr() const = 0;
  virtual uint32_t IdlePtsPerSeg() const = 0;
  virtual uint32_t MinSegLen() const = 0;
  virtual uint32_t MinSeqSteps() const = 0;
  virtual uint32_t MaxSeqStepRepeats() const = 0;
  virtual double MinSclk() const = 0;
  virtual double MaxSclk() const = 0;
  virtual uint8_t NumDacBits() const = 0;
  virtual uint16_t DacMaxAbsVal() const = 0;
  virtual uint16_t DacMidLevel() const = 0;
  virtual uint16_t DacMaxAmpl() const = 0;
  virtual uint32_t MaxFastSegLen() const = 0;
  virtual uint32_t ArbMemDwlBlockLen() const = 0;
};

}  // namespace KavorElectronics::WavGen
