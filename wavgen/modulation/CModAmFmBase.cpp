/*
 * Holds the state shared by AM and FM. Reset clears both frequencies, the modulating shape and
 * both frequency factors and requests a design; copying takes these over after the CModWave part.
 */
#include "wavgen/modulation/CModAmFmBase.h"

namespace KavorElectronics::WavGen {

void CModAmFmBase::Init(const IModulatConsts& consts, ::ILogger* logger) { CModWave::Init(consts, logger); }

void CModAmFmBase::ResetInfo() {
  CModWave::ResetInfo();
  cwFreq_ = 0.0;
  mwFreq_ = 0.0;
  mwShape_ = 0;
  cwFreqFactor_ = 1.0;
  mwFreqFactor_ = 1.0;
  designNeeded_ = true;
}

void CModAmFmBase::CopyBaseAmFmInfo(const CModAmFmBase& other) {
  if (&other == this) return;
  CopyBaseModWaveInfo(other);
  cwFreq_ = other.cwFreq_;
  mwFreq_ = other.mwFreq_;
  mwShape_ = other.mwShape_;
  cwFreqFactor_ = other.cwFreqFactor_;
  mwFreqFactor_ = other.mwFreqFactor_;
}

}  // namespace KavorElectronics::WavGen
