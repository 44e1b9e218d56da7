#pragma once
// What AM and FM share: a carrier (frequency and shape) modulated by a modulating wave
// (frequency and shape), and the actual frequencies a design plays, kept as factors of
// the requested ones. The segment holds NumMwCycles whole modulating cycles.
#include <cstdint>

#include "wavgen/modulation/CModWave.h"

namespace KavorElectronics::WavGen {

class CModAmFmBase : public CModWave {
 public:
  ~CModAmFmBase() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override;
  // The base reset, then both frequencies and the modulating shape 0, both factors 1.0.
  void ResetInfo() override;

  virtual uint16_t SetMwShape(uint16_t shape) = 0;
  virtual uint16_t SetCwFreq(double freq) = 0;
  virtual uint16_t SetMwFreq(double freq) = 0;
  // Also the frequencies, the modulating shape and both factors (nothing from itself).
  virtual void CopyBaseAmFmInfo(const CModAmFmBase& other);

  double CwFreq() const { return cwFreq_; }
  double MwFreq() const { return mwFreq_; }
  uint32_t MwShape() const { return mwShape_; }
  double CwFreqFactor() const { return cwFreqFactor_; }
  double MwFreqFactor() const { return mwFreqFactor_; }
  // The frequencies the design plays.
  double ActCwFreq() const { return cwFreq_ * cwFreqFactor_; }
  double ActMwFreq() const { return mwFreq_ * mwFreqFactor_; }

 protected:
  double cwFreq_ = 0.0;
  double mwFreq_ = 0.0;
  double cwFreqFactor_ = 1.0;
  double mwFreqFactor_ = 1.0;
  uint32_t mwShape_ = 0;
};

}  // namespace KavorElectronics::WavGen
