// The digital outputs screen's bit table: one row per pod bit in the front panel's draft
// (enable, delay in picoseconds, low and high level), read and edited cell by cell.
#include <cmath>

#include "gui/screens/DigitalOutputs.h"
#include "gui/screens/DigitalShared.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumFormat.h"

namespace digout {

namespace {

// Display flags of the level cells (sign, two decimals) and the delay cell (sign, four digits).
constexpr std::uint32_t kLevelFlags = 0x1402;
constexpr std::uint32_t kDelayFlags = 0x1404;

BitDraft g_draft;

// The current row is counted from 1, so 0 or a number above count means no row is chosen; a draft
// without rows never has a valid row.
bool validRow() { return g_draft.rows != nullptr && g_draft.current >= 1 && g_draft.current <= g_draft.count; }

// Rows lie back to back, kSize bytes each, so row 3 starts at 2 × kSize. Callers check validRow
// first.
std::uint8_t* currentRow() { return g_draft.rows + std::size_t{g_draft.current - 1u} * DigPodRow::kSize; }

// The current row's bit number, level or delay, 0 beyond the rows.
int bitNumber() { return validRow() ? bitOfRow(g_draft.current, active_port) : 0; }
float level(std::size_t offset) { return validRow() ? DigPodRow::get<float>(currentRow(), offset) : 0.0F; }
// The draft keeps the delay as a double; it is rounded to the nearest whole picosecond, with
// halves away from zero, so 12.5 gives 13.
std::int32_t delayPs() {
  return validRow() ? static_cast<std::int32_t>(std::lround(DigPodRow::get<double>(currentRow(), DigPodRow::kDelay)))
                    : 0;
}

// NaN and infinities fail, as do fractions such as 2.5.
bool whole(long double v) { return std::isfinite(static_cast<double>(v)) && v == std::floor(v); }
// Both limits are inclusive.
bool within(long double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

BitDraft& bitDraft() { return g_draft; }

}  // namespace digout

using namespace digout;

// Only the enable flag and the current row are filled in. Any other id leaves the value cleared
// but still returns 0, and without a valid row both read as 0.
int BitsCnf_GetVal(unsigned short id, S_GenAtt* value) {
  if (value == nullptr) return 0;
  value->Clear();
  switch (id) {
    case kIdEnable:
      value->SetTag(kGenAttU8);
      value->SetValue(static_cast<std::uint8_t>(validRow() ? currentRow()[DigPodRow::kEnable] : 0));
      return 0;
    case kIdCurrentRow:
      value->SetTag(kGenAttU16);
      value->SetValue(static_cast<std::uint16_t>(validRow() ? g_draft.current : 0));
      return 0;
    default:
      return 0;
  }
}

// Fills both the value and its text for the ids it knows, and returns the cursor position the
// formatter gives. A null value is written to a local instead. An unknown id returns -1 and leaves
// text untouched.
int BitsCnf_Valtostr(unsigned short id, S_GenAtt* value, int c, char* text) {
  S_GenAtt local{};
  S_GenAtt& v = value != nullptr ? *value : local;
  char out[kNumTextSize] = {};
  int cursor = 0;
  switch (id) {
    case kIdCurrentRow:
    case kIdEditBit: {
      // The edit-bit id shows the pod bit of the current row on the active port; the current-row
      // id shows the row number itself.
      const std::int32_t n = id == kIdEditBit ? bitNumber() : (validRow() ? g_draft.current : 0);
      v.SetTag(kGenAttS32);
      v.SetValue(n);
      cursor = digital::integerText(n, c, out);
      break;
    }
    case kIdLow:
    case kIdHigh: {
      const float f = level(id == kIdLow ? DigPodRow::kLow : DigPodRow::kHigh);
      v.SetTag(kGenAttFloat);
      v.SetValue(f);
      cursor = HW_ftostr(f, nullptr, kLevelFlags, c, out);
      break;
    }
    case kIdDelayPs: {
      // 16 bits: a typed number is checked as it was typed, not rounded to the knob's step.
      const std::int32_t ps = delayPs();
      v.SetTag(kGenAttS16);
      v.SetValue(static_cast<std::int16_t>(ps));
      cursor = HW_ltostr(ps, nullptr, kDelayFlags, c, out);
      break;
    }
    default:
      return -1;
  }
  // The whole buffer is copied, so text must hold kNumTextSize characters.
  if (text != nullptr) std::memcpy(text, out, sizeof out);
  return cursor;
}

void BitsCnf_GetItemData(const LCCOLUMN* columns, char* texts, int count) {
  digital::rowTexts(columns, count, texts, BitsCnf_GetVal, BitsCnf_Valtostr);
}

// Choosing a row is handled before the row check, so a row can be picked when none is current. The
// current row accepts 0 through count; with 8 rows, 0 to 8.
int BitsCnf_SetVal(unsigned short id, S_GenAtt* value) {
  if (value == nullptr || g_draft.rows == nullptr) return digital::refuseValue();
  const long double v = numedit::number(*value);
  switch (id) {
    case kIdCurrentRow:
      if (!whole(v) || !within(v, 0, g_draft.count)) return digital::refuseValue();
      g_draft.current = static_cast<std::uint16_t>(v);
      return 0;
    case kIdEditBit: {
      // A whole bit from 0 to 64 is mapped to its row on the active port. Row 0 means the bit is
      // not in the draft, and the value is refused.
      const int row = whole(v) && within(v, 0, 64) ? rowOfBit(static_cast<long>(v), active_port,
                                                             static_cast<int>(g_draft.count))
                                                   : 0;
      if (row == 0) return digital::refuseValue();
      g_draft.current = static_cast<std::uint16_t>(row);
      return 0;
    }
    default:
      break;
  }
  // The cell values below all need a chosen row.
  if (!validRow()) return digital::refuseValue();
  std::uint8_t* row = currentRow();
  switch (id) {
    case kIdLow:
      if (!within(v, kLowMin, kLowMax)) return digital::refuseValue();
      DigPodRow::put(row, DigPodRow::kLow, static_cast<float>(v));
      return 0;
    case kIdHigh:
      if (!within(v, kHighMin, kHighMax)) return digital::refuseValue();
      DigPodRow::put(row, DigPodRow::kHigh, static_cast<float>(v));
      return 0;
    case kIdDelayPs:
      // Only a whole number of picoseconds within the limits is taken; it is stored as a double.
      if (!whole(v) || !within(v, kDelayMinPs, kDelayMaxPs)) return digital::refuseValue();
      DigPodRow::put(row, DigPodRow::kDelay, static_cast<double>(v));
      return 0;
    case kIdEnable:
      if (!whole(v) || !within(v, 0, 1)) return digital::refuseValue();
      row[DigPodRow::kEnable] = static_cast<std::uint8_t>(v);
      return 0;
    default:
      return digital::refuseValue();
  }
}
