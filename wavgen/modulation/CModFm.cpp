#include "wavgen/modulation/CModFm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "firmware/foundation/FloatCompare.h"
#include "wavgen/modulation/ExactFmod.h"

namespace KavorElectronics::WavGen {

namespace {

// Running state of the FM writer within the current modulating cycle.
struct FmCursor {
  uint32_t k;    // point within the modulating cycle
  uint32_t Pi;   // points per modulating cycle, whole
  uint32_t a;    // modulating phase, 16 fraction bits of a table index
  uint32_t da;   // its step
  double P;      // points per modulating cycle
  double C;      // points per carrier cycle
  double D;      // phase points per unit of the modulating sum
  double S;      // running sum of the modulating samples
  double phi;    // carrier position in points
  double dphi;   // its step
};
static_assert(sizeof(FmCursor) <= WriteSegs::SegWrCtx::kEngineDataSize);

struct FmShapes {
  CStdWavCycl::IndexFunc cw;
  CStdWavCycl::IndexFunc mw;
  double mid;
  double ampl;
};

// The carrier's table index of a position in points: the fraction of the cycle of P
// points, brought into [0, 1) also where the modulating sum makes the position negative.
uint32_t CarrierIndex(double pos, double P) {
  double u = (pos >= 0.0 ? ExactFmod(pos, P) : -ExactFmod(-pos, P)) / P;
  if (u < 0.0) {
    u += 1.0;
    if (u >= 1.0) u = 0.0;
  }
  return static_cast<uint32_t>(CStdWavCycl::CycleLen * u);
}

uint16_t FmCode(double w, const FmShapes& s) {
  return static_cast<uint16_t>(static_cast<int32_t>(s.ampl * w + s.mid));
}

}  // namespace

void CModFm::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CModAmFmBase::Init(consts, logger);
  ResetInfo();
}

void CModFm::ResetInfo() {
  CModAmFmBase::ResetInfo();
  cwCycles_ = 0;
  if (consts_ != nullptr) {
    cwFreq_ = consts_->FmDefCwFreq();
    mwFreq_ = consts_->FmDefMwFreq();
    maxFreqDeviation_ = consts_->FmDefDevFreq();
    markedFreq_ = consts_->FmDefMarkerFreq();
  } else {
    maxFreqDeviation_ = 0.0;
    markedFreq_ = 0.0;
  }
}

void CModFm::CopyInfo(const CModFm& other) {
  if (&other == this) return;
  CopyBaseAmFmInfo(other);
  maxFreqDeviation_ = other.maxFreqDeviation_;
  markedFreq_ = other.markedFreq_;
  cwCycles_ = other.cwCycles_;
}

uint16_t CModFm::SetCwFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(cwFreq_, freq, consts_->FmMinCwFreq(), consts_->FmMaxCwFreq(), true);
}

uint16_t CModFm::SetMwFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(mwFreq_, freq, consts_->FmMinMwFreq(), consts_->FmMaxMwFreq(), true);
}

uint16_t CModFm::SetMaxFreqDeviation(double dev) {
  if (consts_ == nullptr) return 2;
  return SetRanged(maxFreqDeviation_, dev, consts_->FmMinDevFreq(), consts_->FmMaxDevFreq(), false);
}

uint16_t CModFm::SetMarkedFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(markedFreq_, freq, consts_->FmMinMarkerFreq(), consts_->FmMaxMarkerFreq(), false);
}

uint16_t CModFm::DesignWave(uint16_t) {
  return RunDesign("CModFm", [this] { return Design(); });
}

uint16_t CModFm::Design() {
  const IModulatConsts& c = *consts_;
  const double ratio = cwFreq_ / mwFreq_;
  if (!std::isfinite(ratio) || ratio < c.FmMinCwMwFreqRatio() || ratio > c.FmMaxCwMwFreqRatio()) return 79;
  CalcSegLen(c.MaxSclk() / mwFreq_);
  if (!IsValidSegLen(segLen_) || numMwCycles_ == 0) return 76;

  const double P = static_cast<double>(segLen_) / numMwCycles_;
  double sclk = mwFreq_ * P;
  // A modulating cycle that needs a clock outside the range would play another frequency.
  if (!TryFitToRange(c.MinSclk(), sclk, c.MaxSclk())) return 76;
  const double cycles = std::floor(P * cwFreq_ / sclk + 0.5);
  const uint32_t n = cycles < 1.0 ? 1u : static_cast<uint32_t>(cycles);
  sclk_ = sclk;
  cwCycles_ = n;
  cwFreqFactor_ = n * sclk / (P * cwFreq_);
  mwFreqFactor_ = (sclk / P) / mwFreq_;
  return 0;
}

uint32_t CModFm::GetMarkerPos() const {
  const double fc = ActCwFreq();
  const double dev = maxFreqDeviation_;
  const double adev = std::fabs(dev);
  double fm = std::clamp(markedFreq_, fc - adev, fc + adev);
  if (fm < 0.0) fm = 0.0;
  const double P = sclk_ / ActMwFreq();
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  double pos = 0.0;
  if (dev != 0.0 && std::isfinite(P)) {
    switch (mwShape_) {
      case 0:
        pos = fc <= fm ? std::floor((P - 1.0) * std::asin((fm - fc) / dev) / kTwoPi + 0.5)
                       : P / 2.0 + std::floor((P - 1.0) * std::asin((fc - fm) / dev) / kTwoPi + 0.5);
        break;
      case 1:
        pos = fc <= fm ? (fm - fc) / dev * P / 4.0 : 0.75 * P - (fm - (fc - dev)) / dev * P / 4.0;
        break;
      case 3:
        pos = (fm - (fc - dev)) / (2.0 * dev) * (P - 1.0);
        break;
      default:  // square and flat
        pos = 0.0;
        break;
    }
  }
  uint32_t p = pos > 0.0 ? static_cast<uint32_t>(std::min(pos, 4294967295.0)) : 0u;
  if (p >= segLen_) p = segLen_ != 0 ? segLen_ - 1 : 0;
  return p;
}

uint32_t CModFm::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const FmShapes shapes{GetWavCwSampFunc(cwShape_), GetWavMwSampFunc(mwShape_), dac.mid, dac.ampl};
  struct Cursor : FmCursor {
    uint16_t Prefix(const FmShapes& s) const { return FmCode(s.cw(CarrierIndex(0.0, P)), s); }
    uint16_t Next(uint32_t, const FmShapes& s) {
      S += Eval(s.mw, a >> 16);
      a += da;
      const uint32_t ci = CarrierIndex(phi + D * S, P);
      phi += dphi;
      const uint16_t code = FmCode(Eval(s.cw, ci), s);
      if (++k >= Pi) {
        k = 0;
        S = 0.0;
        phi = 0.0;
        a = 0;
      }
      return code;
    }
  };
  return WriteChunk<Cursor>(ctx, shapes, [this] {
    Cursor cur{};
    cur.P = static_cast<double>(segLen_) / numMwCycles_;
    cur.Pi = static_cast<uint32_t>(cur.P);
    cur.C = cur.P / std::max<uint32_t>(cwCycles_, 1);
    cur.D = cur.P * maxFreqDeviation_ / sclk_;
    cur.dphi = cur.P / cur.C;
    cur.da = static_cast<uint32_t>(CycleLen * 65536.0 / cur.P);
    return cur;
  });
}

}  // namespace KavorElectronics::WavGen
