/*
 * Configures and writes the sweep. The setters keep values within the Sweep ranges. Design sizes
 * the segment from ModPeriod at the highest clock through CalcSegLen, then derives the clock that
 * plays one run in ModPeriod. WriteSegmentChunk writes each point from the RunCursor's frequency
 * position and steps it once per point.
 */
#include "wavgen/modulation/CModSweep.h"

#include "firmware/foundation/FloatCompare.h"

namespace KavorElectronics::WavGen {

namespace {

struct SweepShapes {
  CStdWavCycl::IndexFunc cw;
  double mid;
  double ampl;
  double sclk;
  double invSclk;
  bool log;
};

}  // namespace

void CModSweep::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CSweepChirp::Init(consts, logger);
  ResetInfo();
}

void CModSweep::ResetInfo() {
  CSweepChirp::ResetInfo();
  // Without constants the run fields stay as CSweepChirp::ResetInfo left them.
  if (consts_ == nullptr) return;
  startFreq_ = consts_->SweepDefStartFreq();
  stopFreq_ = consts_->SweepDefStopFreq();
  modPeriod_ = consts_->SweepDefCycleTime();
  markedFreq_ = consts_->SweepDefMarkerFreq();
}

uint16_t CModSweep::SetStartFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(startFreq_, freq, consts_->SweepMinStartFreq(), consts_->SweepMaxStartFreq(), true);
}

uint16_t CModSweep::SetStopFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(stopFreq_, freq, consts_->SweepMinStopFreq(), consts_->SweepMaxStopFreq(), true);
}

uint16_t CModSweep::SetModPeriod(double period) {
  if (consts_ == nullptr) return 2;
  return SetRanged(modPeriod_, period, consts_->SweepMinCycleTime(), consts_->SweepMaxCycleTime(), true);
}

uint16_t CModSweep::SetMarkedFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(markedFreq_, freq, consts_->SweepMinMarkerFreq(), consts_->SweepMaxMarkerFreq(), false);
}

uint16_t CModSweep::DesignWave(uint16_t) {
  return RunDesign("CModSweep", [this] { return Design(); });
}

uint16_t CModSweep::Design() {
  const IModulatConsts& c = *consts_;
  if (!RatioFits(c.SweepMinCwMwFreqRatio(), c.SweepMaxCwMwFreqRatio())) return 79;
  // 10 us at 1 GHz asks for 10000 points. Above MinSegLen and below the fast limit, this becomes
  // one run of 9984 points with 32 points per address, and the clock becomes 998.4 MHz.
  CalcSegLen(modPeriod_ * c.MaxSclk());
  if (!IsValidSegLen(segLen_) || numMwCycles_ == 0) return 76;
  // Short runs are repeated to fill the minimum segment, so one run holds the segment length
  // divided by the repetitions.
  const uint32_t n = segLen_ / numMwCycles_;
  double sclk = n / modPeriod_;
  // A run longer than the longest segment at the lowest clock would play a shorter time.
  if (!TryFitToRange(c.MinSclk(), sclk, c.MaxSclk())) return 76;
  sclk_ = sclk;
  return 0;
}

namespace {

template <bool kLogRun>
struct SweepCursor : CSweepChirp::RunCursor {
  uint16_t Prefix(const SweepShapes& s) const { return Code(s.cw(0), s); }
  uint16_t Next(uint32_t, const SweepShapes& s) {
    const uint16_t code = Code(CStdWavCycl::Eval(s.cw, Index(s.sclk, s.invSclk, kLogRun)), s);
    // The sweep keeps no envelope, so Step's end-of-run answer is not needed here.
    Step(s.sclk, kLogRun);
    return code;
  }
  static uint16_t Code(double w, const SweepShapes& s) {
    return static_cast<uint16_t>(static_cast<int32_t>(s.mid + s.ampl * w));
  }
};

}  // namespace

uint32_t CModSweep::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const SweepShapes shapes{GetWavCwSampFunc(cwShape_), dac.mid, dac.ampl, sclk_, 1.0 / sclk_, freqSpacing_ == kLogarithmic};
  const auto write = [&]<bool kLogRun>() {
    using Cursor = SweepCursor<kLogRun>;
    return WriteChunk<Cursor>(ctx, shapes, [this] {
      Cursor cur{};
      static_cast<RunCursor&>(cur) = StartRun();
      return cur;
    });
  };
  // One cursor type per law, chosen once per chunk.
  return shapes.log ? write.operator()<true>() : write.operator()<false>();
}

}  // namespace KavorElectronics::WavGen
