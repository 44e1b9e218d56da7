/*
 * Resets, copies and range-checks the run parameters of sweep and chirp, and derives from them the
 * start state of each run's cursor and the point where the marker frequency falls.
 */
#include "wavgen/modulation/CSweepChirp.h"

#include <algorithm>

namespace KavorElectronics::WavGen {

void CSweepChirp::ResetInfo() {
  CModWave::ResetInfo();
  freqSpacing_ = kLinear;
  freqDirect_ = kUp;
  if (consts_ == nullptr) {
    startFreq_ = 0.0;
    stopFreq_ = 0.0;
    modPeriod_ = 0.0;
    markedFreq_ = 0.0;
  }
}

void CSweepChirp::CopyBaseSweepChirpInfo(const CSweepChirp& other) {
  if (&other == this) return;
  CopyBaseModWaveInfo(other);
  startFreq_ = other.startFreq_;
  stopFreq_ = other.stopFreq_;
  modPeriod_ = other.modPeriod_;
  freqSpacing_ = other.freqSpacing_;
  freqDirect_ = other.freqDirect_;
  markedFreq_ = other.markedFreq_;
}

bool CSweepChirp::RatioFits(double minRatio, double maxRatio) const {
  const double lo = std::min(startFreq_, stopFreq_) * modPeriod_;
  const double hi = std::max(startFreq_, stopFreq_) * modPeriod_;
  return !(lo < minRatio) && !(hi > maxRatio) && std::isfinite(lo) && std::isfinite(hi);
}

CSweepChirp::RunCursor CSweepChirp::StartRun() const {
  RunCursor run{};
  const double f0 = freqDirect_ == kUp ? startFreq_ : stopFreq_;
  const double f1 = freqDirect_ == kUp ? stopFreq_ : startFreq_;
  // A cycle count of zero makes the whole segment one run; N of 0 or 1 uses one step so the
  // division stays defined.
  run.N = numMwCycles_ != 0 ? segLen_ / numMwCycles_ : segLen_;
  const double steps = run.N > 1 ? static_cast<double>(run.N - 1) : 1.0;
  run.f0 = f0;
  run.g = f0;
  if (freqSpacing_ == kLogarithmic) {
    // Each point multiplies g by r: f0 = 1000, f1 = 4000 and N = 3 give r = 2 and 1000, 2000, 4000
    // Hz.
    run.r = std::exp(std::log(f1 / f0) / steps);
  } else {
    // g only reaches the mid frequency because the phase k g / sclk with g = f0 + k r advances by
    // f0 + 2 k r: f0 = 1000, f1 = 3000, N = 101 give r = 10 and an end frequency of 3000.
    const double fm = (startFreq_ + stopFreq_) / 2.0;
    run.r = (fm - f0) / steps;
  }
  return run;
}

uint32_t CSweepChirp::GetMarkerPos() const {
  double a = startFreq_;
  double b = stopFreq_;
  if (freqDirect_ == kDown) std::swap(a, b);
  if (a == b) return 0;
  const double m = std::clamp(markedFreq_, std::min(a, b), std::max(a, b));
  const double n = sclk_ * modPeriod_;
  // The 0.5 rounds to the nearest point: a = 1000, b = 2000, n = 1001, m = 1500 give 500.5, so
  // point 500.
  double pos = freqSpacing_ == kLogarithmic ? std::log(m / a) / (std::log(b / a) / (n - 1.0)) + 0.5
                                            : (m - a) / ((b - a) / (n - 1.0)) + 0.5;
  // Negative or NaN positions become 0, and the result is held below SegLen.
  if (!(pos > 0.0)) pos = 0.0;
  uint32_t p = static_cast<uint32_t>(std::min(pos, 4294967295.0));
  if (p >= segLen_) p = segLen_ != 0 ? segLen_ - 1 : 0;
  return p;
}

}  // namespace KavorElectronics::WavGen
