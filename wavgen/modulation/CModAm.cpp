#include "wavgen/modulation/CModAm.h"

#include <cmath>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/ExactFmod.h"

namespace KavorElectronics::WavGen {

namespace {

// Per-segment constants of the AM writer; sample i depends on i alone. When both cycle
// lengths are whole numbers, fmod(i, C) and fmod(i, P) are counted instead of computed.
struct AmCursor {
  double d;   // depth as a fraction
  double C;   // points per carrier cycle
  double P;   // points per modulating cycle
  double kc;  // table points per carrier point
  double km;  // table points per modulating point
  uint32_t whole;  // C and P are whole numbers: ic and im count i modulo them
  uint32_t ic;
  uint32_t im;
};
static_assert(sizeof(AmCursor) <= WriteSegs::SegWrCtx::kEngineDataSize);

struct AmShapes {
  CStdWavCycl::IndexFunc cw;
  CStdWavCycl::IndexFunc mw;
  double mid;
  double ampl;
};

uint16_t AmCode(const AmCursor& c, const AmShapes& s, double posC, double posP) {
  const double m = CStdWavCycl::Eval(s.mw, static_cast<uint32_t>(c.km * posP));
  const double w = CStdWavCycl::Eval(s.cw, static_cast<uint32_t>(c.kc * posC));
  const double e = 1.0 + c.d * (1.0 - m) / -2.0;
  return static_cast<uint16_t>(static_cast<int32_t>(s.mid + (w * e) * s.ampl));
}

bool IsWhole(double x) { return x >= 1.0 && x < 2147483648.0 && x == std::floor(x); }

}  // namespace

void CModAm::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CModAmFmBase::Init(consts, logger);
  ResetInfo();
}

void CModAm::ResetInfo() {
  CModAmFmBase::ResetInfo();
  if (consts_ != nullptr) {
    cwFreq_ = consts_->AmDefCwFreq();
    mwFreq_ = consts_->AmDefMwFreq();
    modDepth_ = static_cast<double>(consts_->AmDefDepth());
  } else {
    modDepth_ = 0.0;
  }
}

void CModAm::CopyInfo(const CModAm& other) {
  if (&other == this) return;
  CopyBaseAmFmInfo(other);
  modDepth_ = other.modDepth_;
}

uint16_t CModAm::SetCwFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(cwFreq_, freq, consts_->AmMinCwFreq(), consts_->AmMaxCwFreq(), true);
}

uint16_t CModAm::SetMwFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(mwFreq_, freq, consts_->AmMinMwFreq(), consts_->AmMaxMwFreq(), true);
}

uint16_t CModAm::SetModDepth(double depth) {
  if (consts_ == nullptr) return 2;
  return SetRanged(modDepth_, depth, consts_->AmMinDepth(), consts_->AmMaxDepth(), false);
}

uint16_t CModAm::DesignWave(uint16_t) {
  return RunDesign("CModAm", [this] { return Design(); });
}

uint16_t CModAm::Design() {
  const IModulatConsts& c = *consts_;
  const double ratio = cwFreq_ / mwFreq_;
  if (!std::isfinite(ratio) || !BetweenOrAlmostEqual(c.AmMinCwMwFreqRatio(), ratio, c.AmMaxCwMwFreqRatio())) {
    return 79;
  }
  CalcSegLen(c.MaxSclk() / mwFreq_);
  if (!IsValidSegLen(segLen_) || numMwCycles_ == 0) return 76;

  const double P = static_cast<double>(segLen_) / numMwCycles_;
  const double cyc = P / ratio;
  // Whole points per carrier cycle, in steps of the granularity the segment length allows.
  uint32_t step = 1;
  if (segLen_ % 4 == 0) {
    step = 4;
  } else if (segLen_ % 2 == 0) {
    step = 2;
  }
  uint32_t n = step * static_cast<uint32_t>(cyc / step + 0.5);
  if (step == 1) n = static_cast<uint32_t>(cyc + 0.5);
  const uint32_t nLo = c.AmMinCwLen();
  const uint32_t nHi = static_cast<uint32_t>(c.MaxFastSegLen() / c.AmMinCwMwFreqRatio());
  if (n < nLo) n = nLo;
  if (n > nHi) n = nHi;

  const double minSclk = c.MinSclk();
  const double maxSclk = c.MaxSclk();
  double sclk = n * cwFreq_;
  if (!TryFitToRange(minSclk, sclk, maxSclk)) {
    // One modulating cycle would need more than the longest segment at the lowest clock.
    double mwClk = mwFreq_ * P;
    if (sclk < minSclk && !TryFitToRange(minSclk, mwClk, maxSclk) && mwClk < minSclk) return 76;
    // Keep the carrier exact: the nearest n of the same granularity inside the clock range.
    const double unit = step * cwFreq_;
    uint32_t cand = sclk < minSclk ? step * static_cast<uint32_t>(std::ceil(minSclk / unit))
                                   : step * static_cast<uint32_t>(std::floor(maxSclk / unit));
    double candClk = cand * cwFreq_;
    if (!TryFitToRange(minSclk, candClk, maxSclk)) return 76;
    if (cand < nLo || cand > nHi) return 76;
    n = cand;
    sclk = candClk;
  }
  sclk_ = sclk;
  cwFreqFactor_ = (sclk / n) / cwFreq_;
  mwFreqFactor_ = (sclk / P) / mwFreq_;
  return 0;
}

uint32_t CModAm::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const AmShapes shapes{GetWavCwSampFunc(cwShape_), GetWavMwSampFunc(mwShape_), dac.mid, dac.ampl};
  struct Cursor : AmCursor {
    uint16_t Prefix(const AmShapes& s) const { return AmCode(*this, s, 0.0, 0.0); }
    uint16_t Next(uint32_t i, const AmShapes& s) {
      if (whole == 0) {
        const double x = static_cast<double>(i);
        return AmCode(*this, s, ExactFmod(x, C), ExactFmod(x, P));
      }
      const uint16_t code = AmCode(*this, s, ic, im);
      if (++ic == static_cast<uint32_t>(C)) ic = 0;
      if (++im == static_cast<uint32_t>(P)) im = 0;
      return code;
    }
  };
  return WriteChunk<Cursor>(ctx, shapes, [this] {
    Cursor cur{};
    cur.d = modDepth_ / 100.0;
    cur.C = sclk_ / ActCwFreq();
    cur.P = sclk_ / ActMwFreq();
    cur.kc = CycleLen / cur.C;
    cur.km = CycleLen / cur.P;
    cur.whole = IsWhole(cur.C) && IsWhole(cur.P) ? 1 : 0;
    return cur;
  });
}

}  // namespace KavorElectronics::WavGen
