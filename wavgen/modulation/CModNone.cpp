/*
 * Designs and writes the bare carrier. Design tries point counts per carrier cycle of the form lo
 * x 2^k, from the largest that fits downward. It takes the first count whose clock is in range and
 * whose segment of whole cycles on whole addresses passes the segment checks. WriteSegmentChunk
 * samples the shape at a fixed phase step per point: the sine through block filling, the other
 * shapes point by point.
 */
#include "wavgen/modulation/CModNone.h"

#include <cmath>
#include <numbers>

#include "wavgen/core/SineCodes.h"

namespace KavorElectronics::WavGen {

namespace {

// Writing state: the phase step and the start offset (in steps) of the carrier.
struct CwCursor {
  double delta;
  double offset;
};
static_assert(sizeof(CwCursor) <= WriteSegs::SegWrCtx::kEngineDataSize);

struct CwShapes {
  CStdWavCycl::PhaseFunc f;
  double mid;
  double ampl;
};

uint16_t CwCode(const CwCursor& c, const CwShapes& s, uint32_t i) {
  const double y = s.f((static_cast<double>(i) + c.offset) * c.delta);
  // The int32 cast truncates toward zero before the value becomes a 16-bit code.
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

  // lo is the fewest points per cycle the lowest clock allows, and hi the most that the highest
  // clock and the fast segment allow; lo is made even when there is room.
  uint32_t lo = c.MinCwCycleLen();
  if (lo < minSclk / f) lo = static_cast<uint32_t>(std::ceil(minSclk / f));
  uint32_t hi = maxFast;
  if (hi > maxSclk / f) hi = static_cast<uint32_t>(std::floor(maxSclk / f));
  if (lo % 2 != 0 && lo + 1 < hi) ++lo;
  if (lo == 0 || hi < lo) return 76;

  // len = lo x 2^k is the largest such multiple not above hi: lo = 10 and hi = 100 give k = 3 and
  // len = 80, then 40, 20 and 10 on later passes.
  const double k = std::floor(std::log(static_cast<double>(hi) / lo) / std::numbers::ln2);
  uint32_t len = static_cast<uint32_t>(lo * std::pow(2.0, k));
  while (len >= lo && len > 0) {
    const double sclk = len * f;
    if (minSclk <= sclk && sclk <= maxSclk) {
      // block is the least common multiple of the cycle and the address width, so whole blocks
      // hold whole cycles on whole addresses: len 80 with 32 points per address gives 160.
      const uint64_t block = uint64_t{len} * (ppa / c.GcdWithPPA(len));
      // Tries 4, 3, 2 and then 1 times MinSegLen, each rounded up to whole blocks; with MinSegLen
      // 384 and block 160, the first try is 1536, rounded up to 1600.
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
    // Halving keeps the cycle a power-of-two multiple of lo and lowers the clock.
    len /= 2;
  }
  return 76;
}

uint32_t CModNone::WriteSegmentChunk(SegWrCtx& ctx) {
  const DacScale dac = Dac();
  const CwShapes shapes{GetCwFunc(cwShape_), dac.mid, dac.ampl};
  const auto start = [this] {
    // cycle is the points per carrier cycle the design chose, and delta the phase step per point.
    const double cycle = sclk_ / cwFreq_;
    CwCursor cur{};
    cur.delta = 2.0 * std::numbers::pi / cycle;
    // A cycle of two points is sampled at 90 and 270 degrees: at 0 and 180 degrees every
    // shape but the ramp would give one value twice.
    cur.offset = cycle <= 2.5 ? 0.5 : 0.0;
    return cur;
  };
  // Shape 0, the sine, goes through the block writer below; the other shapes use their phase
  // function point by point.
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
  // The sine in blocks (the same codes as sin((i + offset) delta)).
  struct SineCursor : CwCursor {
    uint16_t Prefix(const CwShapes& sh) const { return CwCode(*this, sh, 0); }
    uint16_t Next(uint32_t i, const CwShapes& sh) const { return CwCode(*this, sh, i); }
    void Fill(uint16_t* out, uint32_t n, uint32_t i, const CwShapes& sh) const {
      SineCodes::Write(
          out, n, i, delta, offset * delta, [&](double y) { return sh.mid + sh.ampl * y; },
          [&](uint32_t k) { return CwCode(*this, sh, k); });
    }
  };
  return WriteChunk<SineCursor>(ctx, shapes, [&] {
    SineCursor cur{};
    static_cast<CwCursor&>(cur) = start();
    return cur;
  });
}

}  // namespace KavorElectronics::WavGen
