/*
 * Builds the ramp pattern: each item ramps linearly from the level before it (startLevel_ for the
 * first) to its own level, or is held when that level is unchanged. CalcTotPulseLen charges a ramp
 * one point per sample and a hold the held-level memory from CalcDcPointsNum. BuildSteps makes the
 * same choice and calls BuildHeldItem or BuildLinSection, passing carry along.
 */
#include "wavgen/pattern/CLinPattern.h"

#include <cmath>

#include "firmware/foundation/DataDownloadType.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

namespace {

// The slope of a ramp chunk: (whole end code - whole start code) / points in 16.16 fixed
// point, truncated toward zero.
int32_t ChunkSlope(double s, double e, uint32_t points) {
  // Both codes are truncated to whole numbers first: s 100.7, e 150.2 over 10 points give (150 -
  // 100) / 10 = 5 codes per point, or 327680.
  const double codes = static_cast<double>(static_cast<int32_t>(e) - static_cast<int32_t>(s));
  return static_cast<int32_t>(codes / points * 65536.0);
}

}  // namespace

void CLinPattern::Init(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) {
  CBasePattern::Init(consts, bounds, logger);
  startLevel_ = consts.DefPattLoLevel();
}

void CLinPattern::Reset() {
  CBasePattern::Reset();
  startLevel_ = Consts() != nullptr ? Consts()->DefPattLoLevel() : 0.0f;
}

void CLinPattern::CopyInfo(const CLinPattern& other) {
  CopyBaseInf(other);
  startLevel_ = other.startLevel_;
}

uint16_t CLinPattern::SetStartLevel(double level) {
  if (Consts() == nullptr) return 2;
  // The double is compared exactly with the float it would replace, and only then range-checked.
  if (level == startLevel_) return 0;
  if (!(level >= Consts()->MinPattLevel() && level <= Consts()->MaxPattLevel())) return 2;
  startLevel_ = static_cast<float>(level);
  ClearTempInfo();
  return 1;
}

float CLinPattern::GetMinVout() const {
  const float v = CBasePattern::GetMinVout();
  return startLevel_ < v ? startLevel_ : v;
}

float CLinPattern::GetMaxVout() const {
  const float v = CBasePattern::GetMaxVout();
  return startLevel_ > v ? startLevel_ : v;
}

uint16_t CLinPattern::GetBasePattDatType() const { return DDT_LIN_PATTERN_TBL; }

uint16_t CLinPattern::CalcTotPulseLen(double sclk, uint32_t& pattLen) const {
  if (Consts() == nullptr) return PattRow::kAssertionFailed;
  pattLen = 0;
  uint64_t total = 0;
  float before = startLevel_;
  for (const digpattdata_t& item : Items()) {
    const double points = std::floor(CountedPoints(item.Dwell(), sclk));
    if (points >= 1.0) {
      // Exact float comparison: only an identical level is held, and any difference ramps.
      if (item.Level() == before) {
        uint32_t chunkLen = 0, remainder = 0;
        CalcDcPointsNum(points, chunkLen, remainder);
        total += static_cast<uint64_t>(chunkLen) + remainder;
      } else {
        total += static_cast<uint64_t>(points);
      }
      if (total > Consts()->MaxPattNumPts()) return PattRow::kMemory;
      pattLen = static_cast<uint32_t>(total);
    }
    // before moves on even for an item skipped for having no point, so the next ramp starts from
    // the skipped item's level.
    before = item.Level();
  }
  return PattRow::kOk;
}

uint16_t CLinPattern::BuildSteps(double sclk, uint32_t& carry, const float* level) {
  if (Consts() == nullptr) return PattRow::kAssertionFailed;
  const auto& items = Items();
  float before = startLevel_;
  for (uint32_t i = 0; i < items.size(); ++i) {
    const double points = std::floor(BuiltPoints(items[i].Dwell(), sclk));
    if (points >= 1.0) {
      uint16_t row;
      // A non-null level forces every item to be held, even where the levels differ.
      if (items[i].Level() == before || level != nullptr) {
        row = BuildHeldItem(points, i, carry, level);
      } else {
        // A ramp needs one memory point per sample; the count keeps it below 2^32.
        row = BuildLinSection(static_cast<uint32_t>(points), i, before, carry);
      }
      if (row != PattRow::kOk) return row;
    }
    before = items[i].Level();
  }
  return PattRow::kOk;
}

// The code step per point is (c1 - c0) / numPts. The first min(carry, numPts) points extend the
// last line, and the rest open a new line.
uint16_t CLinPattern::BuildLinSection(uint32_t numPts, uint32_t item, float fromLevel, uint32_t& carry) {
  if (Consts() == nullptr) return PattRow::kAssertionFailed;
  const double c0 = CalcDacVal(fromLevel);
  const double c1 = CalcDacVal(Items().at(item).Level());
  const double step = numPts > 0 ? (c1 - c0) / numPts : 0.0;
  double done = 0.0;
  uint32_t rest = numPts;
  if (carry > 0 && numPts > 0) {
    const uint32_t take = carry < numPts ? carry : numPts;
    // done is still 0 here, so this chunk starts at c0.
    const double s = done * step + c0;
    done += take;
    const double e = done * step + c0;
    AddChunkToLastLine(SegChunk{take, static_cast<uint32_t>(s), ChunkSlope(s, e, take)});
    carry -= take;
    rest = numPts - take;
  }
  if (rest > 0) {
    const double s = done * step + c0;
    done += rest;
    const double e = done * step + c0;
    AddLine(SegChunk{rest, static_cast<uint32_t>(s), ChunkSlope(s, e, rest)}, 1);
    const uint32_t minSeg = Consts()->MinSegLen();
    // carry becomes the number of points that rounds rest up to a multiple of MinSegLen: 70 points
    // with MinSegLen 32 leave 6, so carry is 26. An exact multiple gives 0.
    carry = minSeg != 0 ? rest % minSeg : 0;
    if (carry != 0) carry = minSeg - carry;
  }
  // The result row is whatever CheckDesignLimits returns after the lines are added.
  return CheckDesignLimits();
}

}  // namespace KavorElectronics::WavGen
