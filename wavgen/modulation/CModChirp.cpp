/*
 * Configures and writes the chirp. The setters keep each value within its Chirp range. Design
 * bounds the chirp time and picks the segment length and clock. WriteSegmentChunk then fills the
 * segment with one frequency run from CSweepChirp's RunCursor, and ChirpCursor scales each point
 * by an amplitude envelope it advances point by point. The writer reads sclk_, segLen_ and
 * numMwCycles_ as Design left them.
 */
#include "wavgen/modulation/CModChirp.h"

#include <algorithm>
#include <cmath>

#include "firmware/foundation/FloatCompare.h"

namespace KavorElectronics::WavGen {

namespace {

struct ChirpShapes {
  CStdWavCycl::IndexFunc cw;
  double mid;
  double ampl;
  double sclk;
  double invSclk;
  bool log;     // frequency run
  bool logEnv;  // envelope
};

// A point count that misses a multiple of the address width only by rounding counts as
// that multiple.
double SnapToMultiple(double x, uint32_t ppa) {
  // With 32 points per address, x = 1023.9999999 rounds to 1024, counts as almost equal and
  // becomes 1024, so the floor below keeps 1024 points instead of 992. x = 1000 rounds to 992 and
  // stays 1000.
  const double m = std::round(x / ppa) * ppa;
  return AlmostEqual(x, m) ? m : x;
}

}  // namespace

void CModChirp::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CSweepChirp::Init(consts, logger);
  ResetInfo();
}

void CModChirp::ResetInfo() {
  CSweepChirp::ResetInfo();
  amDirect_ = kUp;
  amSpacing_ = kLinear;
  // Without constants only the repeat time and depth are zeroed; the run fields keep what
  // CSweepChirp::ResetInfo left.
  if (consts_ == nullptr) {
    repeatTime_ = 0.0;
    amDepth_ = 0.0;
    return;
  }
  startFreq_ = consts_->ChirpDefStartFreq();
  stopFreq_ = consts_->ChirpDefStopFreq();
  modPeriod_ = consts_->ChirpDefCycleTime();
  markedFreq_ = consts_->ChirpDefMarkerFreq();
  repeatTime_ = consts_->ChirpDefRepTime();
  amDepth_ = static_cast<double>(consts_->ChirpDefAmDepth());
}

void CModChirp::CopyInfo(const CModChirp& other) {
  if (&other == this) return;
  CopyBaseSweepChirpInfo(other);
  repeatTime_ = other.repeatTime_;
  amDepth_ = other.amDepth_;
  amDirect_ = other.amDirect_;
  amSpacing_ = other.amSpacing_;
}

bool CModChirp::IsRepTriggerUsed(double* period) const {
  if (period != nullptr) *period = repeatTime_;
  return true;
}

uint16_t CModChirp::SetStartFreq(double freq) {
  // Each setter answers 2 without constants. Otherwise SetRanged gives 0 when unchanged, 1 when
  // stored and 2 when out of range.
  if (consts_ == nullptr) return 2;
  return SetRanged(startFreq_, freq, consts_->ChirpMinStartFreq(), consts_->ChirpMaxStartFreq(), true);
}

uint16_t CModChirp::SetStopFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(stopFreq_, freq, consts_->ChirpMinStopFreq(), consts_->ChirpMaxStopFreq(), true);
}

uint16_t CModChirp::SetModPeriod(double period) {
  if (consts_ == nullptr) return 2;
  return SetRanged(modPeriod_, period, consts_->ChirpMinCycleTime(), consts_->ChirpMaxCycleTime(), true);
}

uint16_t CModChirp::SetMarkedFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(markedFreq_, freq, consts_->ChirpMinMarkerFreq(), consts_->ChirpMaxMarkerFreq(), false);
}

uint16_t CModChirp::SetRepeatTime(double period) {
  if (consts_ == nullptr) return 2;
  return SetRanged(repeatTime_, period, consts_->ChirpMinRepTime(), consts_->ChirpMaxRepTime(), true);
}

uint16_t CModChirp::SetAmDepth(double depth) {
  if (consts_ == nullptr) return 2;
  return SetRanged(amDepth_, depth, consts_->ChirpMinAmDepth(), consts_->ChirpMaxAmDepth(), true);
}

uint16_t CModChirp::DesignWave(uint16_t) {
  return RunDesign("CModChirp", [this] { return Design(); });
}

uint16_t CModChirp::Design() {
  const IModulatConsts& c = *consts_;
  if (!RatioFits(c.ChirpMinCwMwFreqRatio(), c.ChirpMaxCwMwFreqRatio())) return 79;
  const double minSclk = c.MinSclk();
  const double maxSclk = c.MaxSclk();
  const uint32_t ppa = c.PtsPerAddr();
  const double maxFast = c.MaxFastSegLen();
  const double minSeg = c.MinSegLen();
  if (ppa == 0) return 76;

  // The chirp time the memory and the clock range allow; the bounded time is kept.
  double t = modPeriod_;
  if (t > maxFast / minSclk) {
    t = maxFast / minSclk;
  } else if (t < minSeg / maxSclk) {
    t = minSeg / maxSclk;
  }
  // Written back before the checks below, so even a failed design leaves the bounded time.
  modPeriod_ = t;

  // These are the most and fewest whole-address point counts for t. Taking 10 us at 1 GHz with 32
  // points per address and a longer fast segment gives 10000, floored to 9984.
  const double nMax = std::floor(SnapToMultiple(std::min(t * maxSclk, maxFast), ppa) / ppa) * ppa;
  const double nMin = std::ceil(SnapToMultiple(std::max(t * minSclk, minSeg), ppa) / ppa) * ppa;
  if (nMax < nMin) return 76;
  segLen_ = static_cast<uint32_t>(nMax);
  numMwCycles_ = 1;
  // The longest count is taken, so the clock is the highest the address grid allows: 9984 / 10 us
  // = 998.4 MHz.
  double sclk = segLen_ / t;
  if (!IsValidSegLen(segLen_) || !TryFitToRange(minSclk, sclk, maxSclk)) return 76;
  sclk_ = sclk;
  return 0;
}

namespace {

// The run and the envelope: each point uses V + H, then V steps by Q (added, or
// multiplied for the logarithmic law); both start over with the run.
template <bool kLogRun, bool kLogEnv>
struct ChirpCursor : CSweepChirp::RunCursor {
  double V;
  double V0;
  double Q;
  double H;

  uint16_t Prefix(const ChirpShapes& s) const { return Code(s.cw(0), V0, s); }
  // A point uses the envelope before it steps. When Step reports the end of the run, V goes back
  // to V0, so every run starts at the same gain.
  uint16_t Next(uint32_t, const ChirpShapes& s) {
    const uint16_t code = Code(CStdWavCycl::Eval(s.cw, Index(s.sclk, s.invSclk, kLogRun)), V, s);
    V = kLogEnv ? V * Q : V + Q;
    if (Step(s.sclk, kLogRun)) V = V0;
    return code;
  }
  uint16_t Code(double w, double v, const ChirpShapes& s) const {
    return static_cast<uint16_t>(static_cast<int32_t>(s.mid + s.ampl * w * (v + H)));
  }
};
static_assert(sizeof(ChirpCursor<true, true>) <= WriteSegs::SegWrCtx::kEngineDataSize);

}  // namespace

uint32_t CModChirp::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const ChirpShapes shapes{GetWavCwSampFunc(cwShape_),   dac.mid, dac.ampl, sclk_, 1.0 / sclk_, freqSpacing_ == kLogarithmic,
                           amSpacing_ == kLogarithmic};
  const auto write = [&]<bool kLogRun, bool kLogEnv>() {
    using Cursor = ChirpCursor<kLogRun, kLogEnv>;
    return WriteChunk<Cursor>(
        ctx, shapes,
        [this] {
          Cursor cur{};
          static_cast<RunCursor&>(cur) = StartRun();
          // N - 1 steps bring V to its end value on the last point of the run; a run of one point
          // uses 1 to avoid dividing by zero.
          const double steps = cur.N > 1 ? static_cast<double>(cur.N - 1) : 1.0;
          // The gain V + H runs between 1 - 2a = 2D / (100 + D) and 1: D = 50 gives a = 1/6, so
          // the gain goes from 2/3 to 1.
          const double a = 0.5 * (100.0 - amDepth_) / (100.0 + amDepth_);
          const bool rising = amDirect_ == kUp;
          // Logarithmic: V moves by a total factor of 3 between a and 3a, and H = 1 - 3a keeps the
          // same ends. D = 100 gives a = 0, so V stays 0 and the gain stays 1.
          if (kLogEnv) {
            cur.V0 = rising ? a : 3.0 * a;
            cur.Q = std::exp(std::log(rising ? 3.0 : 1.0 / 3.0) / steps);
            cur.H = 1.0 - 3.0 * a;
          } else {
            // Linear: V moves in equal steps between -a and +a, and H = 1 - a gives the same ends;
            // a falling envelope swaps them.
            cur.V0 = rising ? -a : a;
            cur.Q = (rising ? 2.0 * a : -2.0 * a) / steps;
            cur.H = 1.0 - a;
          }
          cur.V = cur.V0;
          return cur;
        },
        // The chirp takes its point count afresh on every call.
        [this](Cursor& cur) { cur.N = numMwCycles_ != 0 ? segLen_ / numMwCycles_ : segLen_; });
  };
  // One cursor type per pair of laws, chosen once per chunk, so no law test runs per point.
  if (shapes.log) return shapes.logEnv ? write.operator()<true, true>() : write.operator()<true, false>();
  return shapes.logEnv ? write.operator()<false, true>() : write.operator()<false, false>();
}

}  // namespace KavorElectronics::WavGen
