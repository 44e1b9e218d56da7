#include "wavgen/modulation/CModNone.h"

#include <cmath>
#include <numbers>

namespace KavorElectronics::WavGen {

namespace {

// Writing state: the phase step and the start offset (in steps) of the carrier.
struct CwCursor {
  double delta;
  double offset;
};
static_assert(sizeof(CwCursor) <= WriteSegs::SegWrCtx::kEngineDataSize);

// The rotating sine: points between library anchors, and the distance from a whole code
// below which the library's sine decides.
constexpr uint32_t kSineAnchor = 256;
constexpr double kSineGuard = 1e-6;

struct CwShapes {
  CStdWavCycl::PhaseFunc f;
  double mid;
  double ampl;
};

uint16_t CwCode(const CwCursor& c, const CwShapes& s, uint32_t i) {
  const double y = s.f((static_cast<double>(i) + c.offset) * c.delta);
  return static_cast<uint16_t>(static_cast<int32_t>(s.mid + s.ampl * y));
}

}  // namespace

void CModNone::Init(const IModulatConsts& consts, ::ILogger* logger) {
  CModWave::Init(consts, logger);
  ResetInfo();
}

void CModNone::ResetInfo() {
  CModWave::ResetInfo();
  cwFreq_ = consts_ != nullptr ? consts_->DefCwFreq() : 0.0;
  designNeeded_ = true;
}

void CModNone::CopyInfo(const CModNone& other) {
  if (&other == this) return;
  CopyBaseModWaveInfo(other);
  cwFreq_ = other.cwFreq_;
}

uint16_t CModNone::SetCwFreq(double freq) {
  if (consts_ == nullptr) return 2;
  return SetRanged(cwFreq_, freq, consts_->MinCwFreq(), consts_->MaxCwFreq(), true);
}

uint16_t CModNone::DesignWave(uint16_t) {
  return RunDesign("CModNone", [this] { return Design(); });
}

uint16_t CModNone::Design() {
  const IModulatConsts& c = *consts_;
  const double f = cwFreq_;
  const double minSclk = c.MinSclk();
  const double maxSclk = c.MaxSclk();
  const uint32_t minSeg = c.MinSegLen();
  const uint32_t ppa = c.PtsPerAddr();
  const uint32_t maxFast = c.MaxFastSegLen();
  if (!(f > 0.0) || ppa == 0) return 76;

  uint32_t lo = c.MinCwCycleLen();
  if (lo < minSclk / f) lo = static_cast<uint32_t>(std::ceil(minSclk / f));
  uint32_t hi = maxFast;
  if (hi > maxSclk / f) hi = static_cast<uint32_t>(std::floor(maxSclk / f));
  if (lo % 2 != 0 && lo + 1 < hi) ++lo;
  if (lo == 0 || hi < lo) return 76;

  const double k = std::floor(std::log(static_cast<double>(hi) / lo) / std::numbers::ln2);
  uint32_t len = static_cast<uint32_t>(lo * std::pow(2.0, k));
  while (len >= lo && len > 0) {
    const double sclk = len * f;
    if (minSclk <= sclk && sclk <= maxSclk) {
      const uint64_t block = uint64_t{len} * (ppa / c.GcdWithPPA(len));
      for (uint32_t j = 4; j >= 1; --j) {
        const uint64_t segLen = (uint64_t{j} * minSeg + block - 1) / block * block;
        if (segLen <= maxFast && c.ValidSegLen(static_cast<unsigned long long>(segLen))) {
          sclk_ = sclk;
          segLen_ = static_cast<uint32_t>(segLen);
          numMwCycles_ = 1;
          return 0;
        }
      }
    }
    len /= 2;
  }
  return 76;
}

uint32_t CModNone::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const CwShapes shapes{GetCwFunc(cwShape_), dac.mid, dac.ampl};
  const auto start = [this] {
    const double cycle = sclk_ / cwFreq_;
    CwCursor cur{};
    cur.delta = 2.0 * std::numbers::pi / cycle;
    // A cycle of two points is sampled at 90 and 270 degrees: at 0 and 180 degrees every
    // shape but the ramp would give one value twice.
    cur.offset = cycle <= 2.5 ? 0.5 : 0.0;
    return cur;
  };
  if (cwShape_ != 0) {
    struct Cursor : CwCursor {
      uint16_t Prefix(const CwShapes& s) const { return CwCode(*this, s, 0); }
      uint16_t Next(uint32_t i, const CwShapes& s) const { return CwCode(*this, s, i); }
    };
    return WriteChunk<Cursor>(ctx, shapes, [&] {
      Cursor cur{};
      static_cast<CwCursor&>(cur) = start();
      return cur;
    });
  }
  // The sine by rotation: sin and cos of the next point's phase advance by the step's
  // rotation and are taken from the library afresh every kSineAnchor points. The rotation
  // differs from the library's sine of the rounded phase by less than 1e-10, so a code
  // (mid + ampl * sin) farther than kSineGuard from a whole number truncates alike; closer
  // ones take the library's sine, so every code is the one sin((i + offset) delta) gives.
  struct SineCursor : CwCursor {
    double s;
    double c;
    double sd;
    double cd;
    uint32_t left;

    uint16_t Prefix(const CwShapes& sh) const { return CwCode(*this, sh, 0); }
    uint16_t Next(uint32_t i, const CwShapes& sh) {
      if (left == 0) {
        const double x = (static_cast<double>(i) + offset) * delta;
        s = std::sin(x);
        c = std::cos(x);
        left = kSineAnchor;
      }
      double v = sh.mid + sh.ampl * s;
      const double frac = v - static_cast<double>(static_cast<int64_t>(v));
      if (frac < kSineGuard || frac > 1.0 - kSineGuard) v = sh.mid + sh.ampl * std::sin((static_cast<double>(i) + offset) * delta);
      const double s1 = s * cd + c * sd;
      c = c * cd - s * sd;
      s = s1;
      --left;
      return static_cast<uint16_t>(static_cast<int32_t>(v));
    }
  };
  static_assert(sizeof(SineCursor) <= SegWrCtx::kEngineDataSize);
  return WriteChunk<SineCursor>(
      ctx, shapes,
      [&] {
        SineCursor cur{};
        static_cast<CwCursor&>(cur) = start();
        cur.sd = std::sin(cur.delta);
        cur.cd = std::cos(cur.delta);
        cur.left = 0;
        return cur;
      },
      [](SineCursor& cur) { cur.left = 0; });
}

}  // namespace KavorElectronics::WavGen
