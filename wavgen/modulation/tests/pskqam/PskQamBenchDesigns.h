#pragma once
// The N-PSK and N-QAM designs of the writer benchmarks, as the generator unit gets them:
// 8PSK and 16-QAM with their default lists at 1e4 symbols/s on the 1 MHz carrier, I/Q
// compatibility on (one segment per symbol, a 2,300-sample carrier cycle).
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"

namespace KavorElectronics::WavGen::testing {

inline bool SetBenchDesign(CArbNpsk& m) {
  if (m.LoadDefaultParams(NPSK_8PSK) != 0) return false;
  m.SetCwCtrl(CW_ON);
  m.SetIqCompatibility(true);
  return true;
}

inline bool SetBenchDesign(CArbNqam& m) {
  if (m.LoadDefaultParams(NQAM_16) != 0) return false;
  m.SetCwCtrl(CW_ON);
  m.SetIqCompatibility(true);
  return true;
}

// The I/Q engine behind an object's axis scripts.
inline ModCore::CDigIQMod* BenchEngine(IModWaveBase& m) {
  return static_cast<ModCore::CDigIQMod::CDigIQModScript*>(m.GetIQModSqript(I))->Parent();
}

}  // namespace KavorElectronics::WavGen::testing
