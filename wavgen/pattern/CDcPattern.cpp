/*
 * Builds the step pattern table: each item that yields at least one whole sample point holds its
 * level for that many points. CalcTotPulseLen sizes the memory, splitting each item's points
 * through CalcDcPointsNum into a chunk length plus a remainder. BuildSteps walks the same items in
 * order with BuiltPoints and passes each to BuildHeldItem, threading carry from one item to the
 * next.
 */
#include "wavgen/pattern/CDcPattern.h"

#include <cmath>

#include "firmware/foundation/DataDownloadType.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

uint16_t CDcPattern::GetBasePattDatType() const { return DDT_FAST_PATTERN_TBL; }

uint16_t CDcPattern::CalcTotPulseLen(double sclk, uint32_t& pattLen) const {
  if (Consts() == nullptr) return PattRow::kAssertionFailed;
  pattLen = 0;
  uint64_t total = 0;
  for (const digpattdata_t& item : Items()) {
    const double points = std::floor(CountedPoints(item.Dwell(), sclk));
    // The negated test also skips a NaN count, not only counts below 1.
    if (!(points >= 1.0)) continue;
    uint32_t chunkLen = 0, remainder = 0;
    CalcDcPointsNum(points, chunkLen, remainder);
    total += static_cast<uint64_t>(chunkLen) + remainder;
    // The sum is 64-bit, so it cannot wrap before this check; on kMemory, pattLen keeps the last
    // total that fitted.
    if (total > Consts()->MaxPattNumPts()) return PattRow::kMemory;
    pattLen = static_cast<uint32_t>(total);
  }
  return PattRow::kOk;
}

uint16_t CDcPattern::BuildSteps(double sclk, uint32_t& carry, const float* level) {
  if (Consts() == nullptr) return PattRow::kAssertionFailed;
  const auto& items = Items();
  for (uint32_t i = 0; i < items.size(); ++i) {
    const double points = std::floor(BuiltPoints(items[i].Dwell(), sclk));
    if (!(points >= 1.0)) continue;
    const uint16_t row = BuildHeldItem(points, i, carry, level);
    // The first failing item ends the build, and the items before it stay built.
    if (row != PattRow::kOk) return row;
  }
  return PattRow::kOk;
}

}  // namespace KavorElectronics::WavGen
