// The item list of a composed pattern: set-up, clock settings, editing, validation,
// summaries and copying.
#include "wavgen/pattern/CBasePattern.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "firmware/foundation/CSwUtil.h"
#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/FloatCompare.h"
#include "firmware/foundation/ke_util.h"
#include "wavgen/pattern/PattErrRows.h"

namespace KavorElectronics::WavGen {

// Keeps the addresses of consts and bounds, so both must outlive this object. Reset then loads the
// defaults.
void CBasePattern::Init(const IPattConsts& consts, const IArbMemBounds& bounds, ::ILogger* logger) {
  consts_ = &consts;
  bounds_ = &bounds;
  logger_ = logger;
  Reset();
}

// Returns to the automatic clock at the default rate (0 without constants) and the default
// two-item pattern.
void CBasePattern::Reset() {
  sclkMode_ = AUTO;
  userSclk_ = consts_ != nullptr ? consts_->DefSclk() : 0.0;
  sclk_ = userSclk_;
  LoadDefPattDat();
}

// Clears the items and the design results. With constants it loads two items, high then low level,
// each with the default dwell. Without constants every value is zeroed and no items remain.
void CBasePattern::LoadDefPattDat() {
  items_.clear();
  steps_.clear();
  chunks_.clear();
  if (consts_ == nullptr) {
    userSclk_ = sclk_ = 0.0;
    minLevel_ = maxLevel_ = 0.0f;
    devOutAmpl_ = devOutOffs_ = 0.0f;
    dwellGcd_ = totDwell_ = 0.0;
  } else {
    const float hi = consts_->DefPattHiLevel();
    const float lo = consts_->DefPattLoLevel();
    const double dwell = consts_->DefPattDwell();
    items_.push_back(digpattdata_t::Make(hi, dwell));
    items_.push_back(digpattdata_t::Make(lo, dwell));
    maxLevel_ = hi > lo ? hi : lo;
    minLevel_ = hi > lo ? lo : hi;
    devOutOffs_ = 0.0f;
    // The output amplitude is taken from the low level alone, and the offset is 0.
    devOutAmpl_ = 2.0f * lo;
    // With a single dwell used twice, the gcd is that dwell and the total is twice it.
    dwellGcd_ = dwell;
    totDwell_ = 2.0 * dwell;
  }
  // The counters reset and the design is flagged as needed, so the next run rebuilds.
  numSegs_ = sumSegsLen_ = buildPass_ = 0;
  designNeeded_ = true;
  runFlag_ = false;
  actAmplId_ = 0;
}

// Drops only the design results and sets the working clock back to the default. Items, levels and
// the user clock are kept. Every accepted change calls this so that an old design is not reused.
void CBasePattern::ClearTempInfo() {
  steps_.clear();
  chunks_.clear();
  sclk_ = consts_ != nullptr ? consts_->DefSclk() : 0.0;
  numSegs_ = sumSegsLen_ = buildPass_ = 0;
  designNeeded_ = true;
  runFlag_ = false;
  actAmplId_ = 0;
}

// Returns 2 for a mode other than AUTO or USER, 0 when the mode is unchanged, and 1 after a
// change, which also discards the design.
uint16_t CBasePattern::SetSclkMode(uint16_t mode) {
  if (mode != AUTO && mode != USER) return 2;
  if (mode == sclkMode_) return 0;
  sclkMode_ = mode;
  ClearTempInfo();
  return 1;
}

// Returns 2 without constants or for a value that is not finite or does not fit the range. An
// almost-equal value counts as unchanged. In AUTO mode a new value is stored without discarding
// the design.
uint16_t CBasePattern::SetUserSclk(double sclk) {
  if (consts_ == nullptr || !std::isfinite(sclk) || !TryFitToRange(consts_->MinSclk(), sclk, consts_->MaxSclk())) {
    return 2;
  }
  if (AlmostEqual(sclk, userSclk_)) return 0;
  userSclk_ = sclk;
  if (sclkMode_ == USER) ClearTempInfo();
  return 1;
}

// Replaces the whole item list. It returns 1 when the items were replaced, 0 for no change or when
// there are no constants, and 2 on refusal; err receives the row. native chooses raw records or
// conversion from table rows.
uint16_t CBasePattern::SetPattDat(const digpattdata_t* data, uint32_t count, bool native, uint16_t* err) {
  uint16_t row = PattRow::kOk;
  uint16_t result = 0;
  if (consts_ == nullptr) {
    row = PattRow::kAssertionFailed;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row), "not initialized");
    if (err != nullptr) *err = row;
    return 0;
  }
  try {
    if (count > consts_->MaxPattLen() || (count > 0 && data == nullptr)) {
      row = PattRow::kIllegalArgument;
      result = 2;
    } else {
      // A different count is a change from the start. Otherwise the loop sets 1 at the first item
      // that differs. items_[i] is read only while result is 0, which means the counts match.
      result = count != items_.size() ? 1 : 0;
      std::vector<digpattdata_t> rows;
      rows.reserve(count);
      double total = 0.0;
      const auto take = [&](uint32_t i) { return native ? data[i] : digpattdata_t::FromTableRow(&data[i]); };
      // The level window starts at the first item's level; an empty list gives 0 for both ends.
      float hi = count > 0 ? take(0).Level() : 0.0f;
      float lo = hi;
      for (uint32_t i = 0; i < count; ++i) {
        const digpattdata_t rec = take(i);
        total += rec.Dwell();
        // The running total is passed in, so the first item whose dwell takes the total past the
        // maximum fails with kSettingsConflict.
        row = ValidatePattItem(i, total, &rec);
        if (row != PattRow::kOk) {
          result = 2;
          break;
        }
        if (rec.Level() > hi) {
          hi = rec.Level();
        } else if (rec.Level() < lo) {
          lo = rec.Level();
        }
        if (result == 0 && (rec.Dwell() != items_[i].Dwell() || rec.Level() != items_[i].Level())) result = 1;
        rows.push_back(rec);
      }
      // The new state is committed only when something changed and every item was valid. On
      // refusal the old list and its derived values stay.
      if (result == 1) {
        items_ = std::move(rows);
        dwellGcd_ = CalcDwellGCD();
        maxLevel_ = hi;
        minLevel_ = lo;
        totDwell_ = total;
        ClearTempInfo();
      }
    }
  } catch (const std::exception& e) {
    row = PattRow::kUndefined;
    result = 2;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (%s).\n", __func__, __LINE__, GetErrMsgStr(row), e.what());
  } catch (...) {
    row = PattRow::kUndefined;
    result = 2;
    LOG_ERR("CBasePattern::%s() (line=%d): %s (unknown exception).\n", __func__, __LINE__, GetErrMsgStr(row));
  }
  // Argument and range failures log a warning. kUndefined was already logged as an error in the
  // catch blocks.
  if (row != PattRow::kOk && row != PattRow::kUndefined) {
    LOG_WRN("CBasePattern::%s() (line=%d): %s.\n", __func__, __LINE__, GetErrMsgStr(row));
  }
  if (err != nullptr) *err = row;
  return result;
}

// Widens hi and lo with every level except the one at skip. Callers seed hi and lo with a level
// that stays, so the result is the window of the remaining levels.
void CBasePattern::RecalcWindowWithout(size_t skip, float& hi, float& lo) const {
  for (size_t j = 0; j < items_.size(); ++j) {
    if (j == skip) continue;
    const float l = items_[j].Level();
    if (l > hi) {
      hi = l;
    } else if (l < lo) {
      lo = l;
    }
  }
}

// index is 1-based: 1..count replaces an item and count + 1 appends one. The dwell is rounded to
// 12 decimals first. Returns 0 when the replaced item is already almost equal (checked before
// validity), 2 on refusal and 1 when stored.
uint16_t CBasePattern::DefinePattDatItem(uint32_t index, float level, double dwell) {
  if (consts_ == nullptr) return 2;
  dwell = ke_round(dwell, 12);
  const size_t count = items_.size();
  if (index < 1 || index > count + 1 || index > consts_->MaxPattLen()) return 2;
  const bool replace = index <= count;
  if (replace && AlmostEqual(items_[index - 1].Dwell(), dwell) && AlmostEqual(items_[index - 1].Level(), level)) {
    return 0;
  }
  // A value that is no number never passes the range checks.
  if (!std::isfinite(level) || !std::isfinite(dwell)) return 2;
  if (!TryFitToRange(consts_->MinPattLevel(), level, consts_->MaxPattLevel()) ||
      !TryFitToRange(consts_->MinPattDwell(), dwell, consts_->MaxPattDwell())) {
    return 2;
  }
  // On replace the old dwell is swapped for the new one. For example, a total of 3e-6 with a 1e-6
  // item replaced by 2e-6 gives 4e-6.
  const double total = totDwell_ + dwell - (replace ? items_[index - 1].Dwell() : 0.0);
  if (!LessOrAlmostEqual(total, consts_->MaxTotPattDwell())) return 2;
  // Widening by the new level is enough for an append, or when the replaced level lay strictly
  // inside the window.
  float hi = maxLevel_;
  float lo = minLevel_;
  if (level >= hi) hi = level;
  if (level <= lo) lo = level;
  const digpattdata_t item = digpattdata_t::Make(level, dwell);
  if (!replace) {
    items_.push_back(item);
  } else {
    const float old = items_[index - 1].Level();
    // If the replaced item held an extreme, that extreme may be gone. The window is rebuilt from
    // the new level and all the other items.
    if (AlmostEqual(old, maxLevel_) || AlmostEqual(old, minLevel_)) {
      hi = lo = level;
      RecalcWindowWithout(index - 1, hi, lo);
    }
    items_[index - 1] = item;
  }
  dwellGcd_ = CalcDwellGCD();
  maxLevel_ = hi;
  minLevel_ = lo;
  totDwell_ = total;
  ClearTempInfo();
  return 1;
}

// Index 0 clears all items when there are at least two. Otherwise index 0, or an index past the
// end, does nothing and returns 0. A 1-based index removes one item and returns 1.
uint16_t CBasePattern::DeletePattDatItem(uint32_t index) {
  if (consts_ == nullptr) return 2;
  const size_t count = items_.size();
  if (index == 0 && count >= 2) {
    items_.clear();
    totDwell_ = 0.0;
    minLevel_ = maxLevel_ = 0.0f;
    dwellGcd_ = CalcDwellGCD();
    ClearTempInfo();
    return 1;
  }
  if (index == 0 || index > count) return 0;
  const size_t idx = index - 1;
  const float level = items_[idx].Level();
  // Removing an extreme rebuilds the window from the items that remain. It is seeded with an item
  // that stays: item 1 when the first item is removed, else item 0. Removing the only item leaves
  // the window at 0.
  if (AlmostEqual(level, maxLevel_) || AlmostEqual(level, minLevel_)) {
    maxLevel_ = minLevel_ = 0.0f;
    if (count > 1) {
      maxLevel_ = minLevel_ = items_[idx == 0 ? 1 : 0].Level();
      RecalcWindowWithout(idx, maxLevel_, minLevel_);
    }
  }
  totDwell_ -= items_[idx].Dwell();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(idx));
  // An emptied list gets a total of exactly 0, which clears any rounding left by the subtraction.
  if (items_.empty()) totDwell_ = 0.0;
  dwellGcd_ = CalcDwellGCD();
  ClearTempInfo();
  return 1;
}

// Returns kOk, kSettingsConflict when the total exceeds the maximum, or kIllegalValue for other
// range failures. A dwell of 0 is allowed whatever the minimum dwell is. The log numbers the item
// from 1.
uint16_t CBasePattern::ValidatePattItem(uint32_t index, double totDwell, const digpattdata_t* item) const {
  if (consts_ == nullptr || item == nullptr) return PattRow::kAssertionFailed;
  const float level = item->Level();
  const double dwell = item->Dwell();
  const float minLevel = consts_->MinPattLevel(), maxLevel = consts_->MaxPattLevel();
  const double minDwell = consts_->MinPattDwell(), maxDwell = consts_->MaxPattDwell();
  const double maxTot = consts_->MaxTotPattDwell();
  // Values that are no numbers are out of every range (the tolerance tests let them pass).
  const bool finite = std::isfinite(level) && std::isfinite(dwell) && std::isfinite(totDwell);
  if (finite && LessOrAlmostEqual(totDwell, maxTot) && BetweenOrAlmostEqual(minLevel, level, maxLevel) &&
      (dwell == 0.0 || BetweenOrAlmostEqual(minDwell, dwell, maxDwell))) {
    return PattRow::kOk;
  }
  LOG_ERR("CBasePattern::%s() (line %d) validation err item %lu:\n - level=%03f, range: [%03f,%03f]\n"
          " - dwell=%03g, range: [%03g,%03g]\n - totDwell=%03g, max=%03g.\n",
          __func__, __LINE__, static_cast<unsigned long>(index) + 1, static_cast<double>(level),
          static_cast<double>(minLevel), static_cast<double>(maxLevel), dwell, minDwell, maxDwell, totDwell, maxTot);
  // A NaN total compares false here, so NaN values give kIllegalValue.
  return totDwell > maxTot ? PattRow::kSettingsConflict : PattRow::kIllegalValue;
}

// Returns null for an empty list, with the count set to 0.
const digpattdata_t* CBasePattern::GetPattDat(uint32_t* count) const {
  if (count != nullptr) *count = static_cast<uint32_t>(items_.size());
  return items_.empty() ? nullptr : items_.data();
}

// Writes "level,dwell" with 6 and 9 significant digits. An index outside 1..count gives
// kNotApplicable with the text emptied. Null text counts as size 0, so snprintf only measures and
// the call reports kBufferOverflow.
uint16_t CBasePattern::GetPattDatItemStr(uint32_t index, char* text, uint32_t size) const {
  if (text == nullptr) size = 0;
  if (size != 0) text[0] = '\0';
  if (index == 0 || index > items_.size()) return PattRow::kNotApplicable;
  const digpattdata_t& item = items_[index - 1];
  const int n = std::snprintf(text, size, "%0.6g,%0.9g", static_cast<double>(item.Level()), item.Dwell());
  if (n < 0 || static_cast<uint32_t>(n) >= size) return PattRow::kBufferOverflow;
  return PattRow::kOk;
}

// Finds the gcd of the fractional part of each nonzero dwell, in units of 5e-10, and stops early
// at 1. For example, 1.5e-6 and 2.5e-6 are 3000 and 5000 units, giving a gcd of 1000 and a result
// of 5e-7. With no nonzero dwell the result is one unit.
double CBasePattern::CalcDwellGCD() const {
  constexpr double kUnit = 5e-10;
  uint32_t gcd = 0;
  bool found = false;
  for (const digpattdata_t& item : items_) {
    const double dwell = item.Dwell();
    if (dwell == 0.0) continue;
    // The added 0.01 keeps a value such as 2999.9999 from being truncated to 2999.
    const double units = std::fmod(dwell, 1.0) / kUnit + 0.01;
    // Validated dwell times lie within 0 .. 2e9 units; anything else counts as 0.
    const uint32_t count = units >= 0.0 && units < 4e9 ? static_cast<uint32_t>(units) : 0u;
    gcd = found ? CSwUtil::findGCD(gcd, count) : count;
    found = true;
    if (gcd == 1) break;
  }
  if (!found) gcd = 1;
  return gcd * kUnit;
}

// Gives the smaller of the two stored levels whichever order they hold; GetMaxVout gives the
// larger.
float CBasePattern::GetMinVout() const { return minLevel_ < maxLevel_ ? minLevel_ : maxLevel_; }

float CBasePattern::GetMaxVout() const { return minLevel_ < maxLevel_ ? maxLevel_ : minLevel_; }

void CBasePattern::CopyBaseInf(const CBasePattern& other) {
  // Copying onto itself does nothing. The pointers are copied, so both objects then use the
  // source's constants, bounds and logger.
  if (&other == this) return;
  // The amplitude type, run flag and pass count of this object's own last design stay, so
  // that IsDesignNeeded of the copy compares with the conditions of that design.
  consts_ = other.consts_;
  bounds_ = other.bounds_;
  logger_ = other.logger_;
  sclkMode_ = other.sclkMode_;
  userSclk_ = other.userSclk_;
  items_ = other.items_;
  steps_ = other.steps_;
  chunks_ = other.chunks_;
  maxLevel_ = other.maxLevel_;
  minLevel_ = other.minLevel_;
  devOutAmpl_ = other.devOutAmpl_;
  devOutOffs_ = other.devOutOffs_;
  dwellGcd_ = other.dwellGcd_;
  totDwell_ = other.totDwell_;
  numSegs_ = other.numSegs_;
  sumSegsLen_ = other.sumSegsLen_;
  sclk_ = other.sclk_;
  designNeeded_ = other.designNeeded_;
}

}  // namespace KavorElectronics::WavGen
