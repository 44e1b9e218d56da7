#pragma once
// What sweep and chirp share: a carrier whose frequency runs from one end frequency to
// the other during ModPeriod seconds, linearly or logarithmically, up or down, with a
// marker at MarkedFreq. The run is computed point by point by RunCursor, kept in the
// writing context.
#include <cmath>
#include <cstdint>

#include "wavgen/modulation/CModWave.h"
#include "wavgen/modulation/ExactFmod.h"

namespace KavorElectronics::WavGen {

class CSweepChirp : public CModWave {
 public:
  static constexpr uint32_t kLinear = 0;
  static constexpr uint32_t kLogarithmic = 1;
  static constexpr uint32_t kUp = 0;
  static constexpr uint32_t kDown = 1;

  ~CSweepChirp() override = default;

  void Init(const IModulatConsts& consts, ::ILogger* logger) override { CModWave::Init(consts, logger); }
  // The base reset, then linear and up; without constants also both frequencies, the
  // period and the marker 0.
  void ResetInfo() override;

  virtual uint16_t SetStartFreq(double freq) = 0;
  virtual uint16_t SetStopFreq(double freq) = 0;
  virtual uint16_t SetModPeriod(double period) = 0;
  virtual uint16_t SetFreqSpacing(uint16_t spacing) = 0;
  virtual uint16_t SetFreqDirect(uint16_t direction) = 0;
  virtual uint16_t SetMarkedFreq(double freq) = 0;
  // Also the six fields of the run (nothing from itself).
  virtual void CopyBaseSweepChirpInfo(const CSweepChirp& other);

  // The point of the run at which the frequency reaches MarkedFreq.
  uint32_t GetMarkerPos() const override;

  double StartFreq() const { return startFreq_; }
  double StopFreq() const { return stopFreq_; }
  double ModPeriod() const { return modPeriod_; }
  uint32_t FreqSpacing() const { return freqSpacing_; }
  uint32_t FreqDirect() const { return freqDirect_; }
  double MarkedFreq() const { return markedFreq_; }

 public:
  // The frequency run of the writers. Linear: g runs from f0 to the mid frequency by
  // steps r and the carrier phase in cycles is k g / Sclk, so the instantaneous frequency
  // runs linearly from f0 to f1. Logarithmic: g is the instantaneous frequency
  // f0 (f1 / f0)^(k / (N - 1)) (times r each point) and the phase p is accumulated in
  // cycles (a run holds at most 40,000 cycles, so the fraction keeps 1e-11 of a cycle).
  // Point 0 of every run is at carrier index 0.
  struct RunCursor {
    double f0;
    double g;
    double r;
    double p;  // logarithmic: carrier phase in cycles since the start of the run
    uint32_t N;
    uint32_t k;

    // The carrier's table index of the current point (invSclk = 1 / sclk).
    uint32_t Index(double sclk, double invSclk, bool log) const {
      if (log) return static_cast<uint32_t>(CycleLen * (p - FloorNonNeg(p)));
      const double cycle = sclk / g;
      // fmod(k, cycle) from the quotient k g / sclk, raised by far more than its rounding
      // error so that it never lies below k / cycle.
      const double x = static_cast<double>(k);
      const double quotient = x * g * invSclk * (1.0 + 0x1p-40);
      return static_cast<uint32_t>(CycleLen * ExactFmodFrom(x, cycle, quotient) / cycle);
    }
    // A step to the next point; true when it ended the run (back to its start).
    bool Step(double sclk, bool log) {
      if (log) {
        p += g / sclk;
        g *= r;
      } else {
        g += r;
      }
      if (++k >= N) {
        k = 0;
        g = f0;
        p = 0.0;
        return true;
      }
      return false;
    }
  };

 protected:
  // True when the numbers of carrier cycles of one run at both end frequencies lie
  // within [minRatio, maxRatio] (strict comparisons).
  bool RatioFits(double minRatio, double maxRatio) const;
  // The run of a new segment: N points (SegLen / NumMwCycles).
  RunCursor StartRun() const;
  // Setter of a 0/1 choice of the run.
  uint16_t SetRunChoice(uint32_t& field, uint16_t value, bool raiseFlag) {
    return SetChoice(field, value, 2, raiseFlag);
  }

  double startFreq_ = 0.0;
  double stopFreq_ = 0.0;
  double modPeriod_ = 0.0;
  uint32_t freqSpacing_ = kLinear;
  uint32_t freqDirect_ = kUp;
  double markedFreq_ = 0.0;
};

}  // namespace KavorElectronics::WavGen
