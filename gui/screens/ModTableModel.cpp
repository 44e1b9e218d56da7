// The model of the modulation tables: the cells of the current row read, checked,
// written and formatted by attribute id, rows inserted and deleted, the texts of a row
// for the LISTCTRL, and the symbol sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gui/screens/ModTableRows.h"
#include "gui/screens/ModTableState.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/Header.h"
#include "gui/shell/NumEdit.h"
#include "gui/shell/NumFormat.h"

namespace modtbl {

namespace {

// Returned when a row insertion or deletion is refused; the type check shows row 117 first.
constexpr int kRowRefused = 115;
constexpr int kRowAssertion = 117;
// Shown and returned by _Refuse for a refused value or table.
constexpr int kRowIllegal = 123;

// Limits of the cells.
constexpr double kMinHopFrequency = 10e3;
constexpr double kMaxHopFrequency = 1e9;
constexpr double kMinDwell = 2e-9;
constexpr double kMaxDwell = 10.0;
constexpr double kMaxHopAmplitude = 2.0;
// Caps a symbol's binary digits, the symbol values and the user table rows, 1 << 8 = 256.
constexpr int kMaxSymbolSize = 8;

// Default rows of an insertion.
constexpr double kDefaultFrequency = 1e6;
constexpr double kDefaultAmplitude = 1.0;
constexpr double kDefaultDwell = 5e-6;

// Display words of the cells (NumFormat.h).
constexpr std::uint32_t kFmtRow = 0x0400;
constexpr std::uint32_t kFmtFrequency = 0x0D0A;
constexpr std::uint32_t kFmtHopDwell = 0x850A;
constexpr std::uint32_t kFmtAmplitude = 0x0D04;
constexpr std::uint32_t kFmtAmplDwell = 0x8508;
constexpr std::uint32_t kFmtIq = 0x1404;
constexpr std::uint32_t kFmtPhase = 0x2401;
// The degree sign of the panel's fonts.
constexpr const char* kDegree = "\xB0";

// Cell access and row moves require rows present and a type within DDT_ASK_TBL to
// DDT_NQAM_USR_TBL.
bool _Loaded() {
  const modcnf::ModTableDraft& t = tableDraft();
  return t.rows != nullptr && t.type >= DDT_ASK_TBL && t.type <= DDT_NQAM_USR_TBL;
}

bool _ValidRow() {
  const modcnf::ModTableDraft& t = tableDraft();
  return _Loaded() && t.current >= 1 && t.current <= t.count;
}

// Callers pass 1 to count, or the new last row after growing; with a row size of s bytes, row 3
// starts 2 * s bytes in.
std::uint8_t* _Row(std::int32_t row) {
  const modcnf::ModTableDraft& t = tableDraft();
  return t.rows + static_cast<std::size_t>(row - 1) * DraftTblRowSz[t.type];
}

std::uint8_t* _CurrentRow() { return _Row(tableDraft().current); }

int _Refuse() {
  DT_DispErrMessage(kRowIllegal);
  return kRowIllegal;
}

// The types that take inserted and deleted rows: every table but the two user tables.
bool _RowsMove() {
  const modcnf::ModTableDraft& t = tableDraft();
  return _Loaded() && t.type >= DDT_ASK_TBL && t.type <= DDT_NQAM_TBL && t.type != DDT_PSK_USR_TBL;
}

// Frequency hops start at 1e6, amplitude hops at 1.0, variable hops add a 5e-6 dwell; the other
// tables get a 0 symbol byte.
void _WriteDefaultRow(std::uint8_t* at) {
  switch (tableDraft().type) {
    case DDT_FHOP_FIXED_TBL:
      writeRowDouble(at + HopFixedRow::kValue, kDefaultFrequency);
      return;
    case DDT_FHOP_VAR_TBL:
      writeRowDouble(at + HopVarRow::kValue, kDefaultFrequency);
      writeRowDouble(at + HopVarRow::kDwell, kDefaultDwell);
      return;
    case DDT_AHOP_FIXED_TBL:
      writeRowDouble(at + HopFixedRow::kValue, kDefaultAmplitude);
      return;
    case DDT_AHOP_VAR_TBL:
      writeRowDouble(at + HopVarRow::kValue, kDefaultAmplitude);
      writeRowDouble(at + HopVarRow::kDwell, kDefaultDwell);
      return;
    default:
      at[SymbolRow::kSymbol] = 0;
      return;
  }
}

// A symbol value in binary, `digits` digits, most significant first.
void _Binary(std::uint32_t value, int digits, char* text) {
  // Digits are clamped to 1..8, so `text` needs 9 bytes; value 5 with 4 digits gives 0101.
  digits = std::clamp(digits, 1, kMaxSymbolSize);
  for (int i = 0; i < digits; ++i) text[i] = ((value >> (digits - 1 - i)) & 1U) != 0 ? '1' : '0';
  text[digits] = '\0';
}

void _Put(S_GenAtt* v, std::uint8_t tag, auto value) {
  v->SetTag(tag);
  v->SetValue(value);
}

// Bits clamped to 0..8 give 1 to 256 rows; 3 bits give 8.
int _RowsOf(int bits) { return 1 << std::clamp(bits, 0, kMaxSymbolSize); }

}  // namespace

// Rounded log2 of a row count: 8 gives 3, 12 gives 3.58 + 0.5, so 4; counts 0 and 1 give 1.
int _ModCnf_SymbolSize(std::uint32_t n) {
  if (n < 2) return 1;
  return static_cast<int>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.5);
}

int pskSymbolSize(int pskType) {
  constexpr int kSizes[] = {1, 1, 2, 2, 2, 3, 4};
  return pskType >= 0 && pskType < static_cast<int>(std::size(kSizes)) ? kSizes[pskType] : 0;
}

// Types 0 to 2 give 16, 64 and 256 points; kQamUser and others give 0.
int qamSymbolSize(int qamType) {
  constexpr int kSizes[] = {4, 6, 8};
  return qamType >= 0 && qamType < static_cast<int>(std::size(kSizes)) ? kSizes[qamType] : 0;
}

namespace {

// The range check before any write; an id not listed is refused. The symbol size need not be
// whole, its later cast truncates it. Symbol values must be whole and below 2 to the symbolSize,
// e.g. 0..7 for 3 bits; size 0 allows only 0.
bool cellChecked(std::uint16_t id, long double v) {
  const modcnf::ModTableDraft& t = tableDraft();
  switch (id) {
    case modcnf::kIdEditLine:
      return v >= 1 && v <= t.count && v == std::floor(v);
    case modcnf::kIdSymbolSize:
      return v >= 1 && v <= kMaxSymbolSize;
    case kIdSymbolBit:
      return v == 0 || v == 1;
    case kIdPskSymbol:
    case kIdQamSymbol:
      return v >= 0 && v < std::ldexp(1.0L, std::clamp<int>(screenState().symbolSize, 0, kMaxSymbolSize)) && v == std::floor(v);
    case kIdHopFrequency:
      return v >= kMinHopFrequency && v <= kMaxHopFrequency;
    case kIdHopDwell:
    case kIdAmplDwell:
      // The limit as the panel shows it: a dwell typed as 2 ns arrives a hair below.
      return v >= kMinDwell * (1 - 1e-9) && v <= kMaxDwell;
    case kIdHopAmplitude:
      return v >= 0 && v <= kMaxHopAmplitude;
    case kIdI:
    case kIdQ:
    case kIdPhase:
      return true;  // any value
    default:
      return false;
  }
}

// The cell of the current row that the id edits: offset and whether the table holds it.
bool cellOf(std::uint16_t id, std::size_t& offset) {
  const std::uint8_t type = tableDraft().type;
  switch (id) {
    case kIdSymbolBit:
      offset = SymbolRow::kSymbol;
      return type == DDT_ASK_TBL || type == DDT_FSK_TBL;
    case kIdPskSymbol:
      offset = SymbolRow::kSymbol;
      return type == DDT_PSK_TBL;
    case kIdQamSymbol:
      offset = SymbolRow::kSymbol;
      return type == DDT_NQAM_TBL;
    case kIdHopFrequency:
      offset = HopVarRow::kValue;
      return type == DDT_FHOP_FIXED_TBL || type == DDT_FHOP_VAR_TBL;
    case kIdHopAmplitude:
      offset = HopVarRow::kValue;
      return type == DDT_AHOP_FIXED_TBL || type == DDT_AHOP_VAR_TBL;
    case kIdHopDwell:
      offset = HopVarRow::kDwell;
      return type == DDT_FHOP_VAR_TBL;
    case kIdAmplDwell:
      offset = HopVarRow::kDwell;
      return type == DDT_AHOP_VAR_TBL;
    case kIdPhase:
      offset = PhaseRow::kPhase;
      return type == DDT_PSK_USR_TBL;
    case kIdI:
      offset = IqRow::kI;
      return type == DDT_NQAM_USR_TBL;
    case kIdQ:
      offset = IqRow::kQ;
      return type == DDT_NQAM_USR_TBL;
    default:
      return false;
  }
}

// The hardware table grows first; on failure 115 returns and the draft is untouched. Position 2 or
// more appends and keeps the current row; 1 inserts below it, 0 above, and the new row becomes
// current. Count 3, current 2, position 1: current 3, one row moved down.
int insertRow(unsigned short position) {
  modcnf::ModTableDraft& t = tableDraft();
  if (!_RowsMove()) {
    DT_DispErrMessage(kRowAssertion);
    return kRowRefused;
  }
  if (HW_updateTable(t.type, static_cast<std::uint32_t>(t.count) + 1, 0) != 0) return kRowRefused;
  const std::int32_t old = t.count;
  // Count grows before the clamp and _Row so the new last row is addressable.
  t.count = old + 1;
  const std::size_t size = DraftTblRowSz[t.type];
  if (position >= 2) {
    _WriteDefaultRow(_Row(t.count));
    return 0;
  }
  if (position == 1 && old > 0) t.current += 1;
  // An empty table has current 0: the clamp makes it 1 and zero rows move.
  t.current = std::clamp<std::int32_t>(t.current, 1, t.count);
  std::uint8_t* at = _Row(t.current);
  std::memmove(at + size, at, static_cast<std::size_t>(old - (t.current - 1)) * size);
  _WriteDefaultRow(at);
  return 0;
}

// `row` only matters as -2, which empties the table; otherwise the current row goes, later rows
// shift up and current stays or falls to the new last (count 4, current 4 gives count 3, current
// 3). The hardware is told the count even when nothing was removed; its answer is ignored.
int deleteRow(int row) {
  modcnf::ModTableDraft& t = tableDraft();
  if (!_RowsMove()) {
    DT_DispErrMessage(kRowAssertion);
    return kRowRefused;
  }
  if (row == -2 || t.count <= 1) {
    t.count = 0;
    t.current = 0;
  } else if (_ValidRow()) {
    const std::size_t size = DraftTblRowSz[t.type];
    std::uint8_t* at = _CurrentRow();
    std::memmove(at, at + size, static_cast<std::size_t>(t.count - t.current) * size);
    t.count -= 1;
    t.current = std::min(t.current, t.count);
  }
  HW_updateTable(t.type, static_cast<std::uint32_t>(t.count), 0);
  return 0;
}

// The rows a larger symbol size adds to a user table start as zero rows.
int setSymbolSize(int bits) {
  modcnf::ModTableDraft& t = tableDraft();
  if (!_Loaded() || (t.type != DDT_PSK_USR_TBL && t.type != DDT_NQAM_USR_TBL)) return _Refuse();
  const std::int32_t rows = _RowsOf(bits);
  if (const int row = HW_updateTable(t.type, static_cast<std::uint32_t>(rows), 0); row != 0) return row;
  // The zeroing uses the old count, so it starts at the first new row.
  if (rows > t.count)
    std::memset(_Row(t.count + 1), 0, static_cast<std::size_t>(rows - t.count) * DraftTblRowSz[t.type]);
  t.count = rows;
  if (t.current > t.count) t.current = 1;
  return 0;
}

}  // namespace

}  // namespace modtbl

using namespace modtbl;

// Always answers `id`; a null value gets nothing. The value is cleared first, so a cell the table
// lacks, or no valid current row, leaves it empty. User symbol ids give the current row's 0-based
// index: current 3 gives 2, printed in binary by Valtostr.
int _ModCnf_TableGetVal(unsigned short id, S_GenAtt* value) {
  if (value == nullptr) return id;
  value->Clear();
  const modcnf::ModTableDraft& t = tableDraft();
  switch (id) {
    case modcnf::kIdEditLine:
      _Put(value, kGenAttS32, static_cast<std::int32_t>(t.current));
      return id;
    case modcnf::kIdSymbolSize:
      // While the size is edited the row count follows it; Enter settles the size.
      _Put(value, kGenAttU16,
           static_cast<std::uint16_t>(screenState().userTable != 0 && _Loaded()
                                          ? _ModCnf_SymbolSize(static_cast<std::uint32_t>(t.count))
                                          : screenState().symbolSize));
      return id;
    case kIdQamUserSymbol:
    case kIdPskUserSymbol:
      _Put(value, kGenAttS32, static_cast<std::int32_t>(t.current > 0 ? t.current - 1 : 0));
      return id;
    default:
      break;
  }
  std::size_t offset = 0;
  if (!cellOf(id, offset) || !_ValidRow()) return id;
  const std::uint8_t* row = _CurrentRow();
  switch (id) {
    case kIdSymbolBit:
      _Put(value, kGenAttS16, static_cast<std::int16_t>(row[offset]));
      break;
    case kIdPskSymbol:
    case kIdQamSymbol:
      _Put(value, kGenAttU8, row[offset]);
      break;
    case kIdHopFrequency:
    case kIdHopDwell:
    case kIdAmplDwell:
      _Put(value, kGenAttDouble, readRowDouble(row + offset));
      break;
    default:
      _Put(value, kGenAttFloat, static_cast<float>(readRowDouble(row + offset)));
      break;
  }
  return id;
}

// Answers 0 on success and 123, shown, on most refusals; selecting a line in an empty table
// answers 115 silently, and setSymbolSize may pass back the hardware's row.
int _ModCnf_TableSetVal(unsigned short id, S_GenAtt* value) {
  modcnf::ModTableDraft& t = tableDraft();
  if (value == nullptr) return _Refuse();
  const long double v = numedit::number(*value);
  // The table selecting its first row while it has none.
  if (id == modcnf::kIdEditLine && t.count == 0) return kRowRefused;
  if (!cellChecked(id, v)) return _Refuse();
  switch (id) {
    case modcnf::kIdEditLine:
      t.current = static_cast<std::int32_t>(v);
      return 0;
    case modcnf::kIdSymbolSize:
      return setSymbolSize(static_cast<int>(v));
    default:
      break;
  }
  std::size_t offset = 0;
  if (!cellOf(id, offset) || !_ValidRow()) return _Refuse();
  std::uint8_t* row = _CurrentRow();
  // One byte only for the symbol cell of a plain symbol row; every other cell is a double.
  if (offset == SymbolRow::kSymbol && DraftTblRowSz[t.type] == SymbolRow::kSize)
    row[offset] = static_cast<std::uint8_t>(v);
  else
    writeRowDouble(row + offset, static_cast<double>(v));
  return 0;
}

// Reads the value itself into `value` or a local, so a passed value is overwritten. Null text
// answers -1 after the read; binary texts answer `width`, the symbol bit 0, an unknown id -1.
int ModCnf_Valtostr(unsigned short id, S_GenAtt* value, int width, char* text) {
  S_GenAtt local{};
  S_GenAtt* v = value != nullptr ? value : &local;
  _ModCnf_TableGetVal(id, v);
  if (text == nullptr) return -1;
  switch (id) {
    case modcnf::kIdEditLine:
      return HW_ltostr(v->Value<std::int32_t>(), nullptr, kFmtRow, width, text);
    case modcnf::kIdSymbolSize:
      return HW_ultostr(v->Value<std::uint16_t>(), nullptr, kFmtRow, width, text);
    case kIdSymbolBit:
      std::snprintf(text, kNumTextSize, "%c", v->Value<std::int16_t>() != 0 ? '1' : '0');
      return 0;
    case kIdPskSymbol:
    case kIdQamSymbol:
      // Digits follow the screen's symbolSize: size 2, value 3 gives 11; size 0 is clamped to one
      // digit.
      _Binary(v->Value<std::uint8_t>(), screenState().symbolSize, text);
      return width;
    case kIdPskUserSymbol:
    case kIdQamUserSymbol:
      _Binary(static_cast<std::uint32_t>(v->Value<std::int32_t>()), screenState().symbolSize, text);
      return width;
    case kIdHopFrequency:
      return HW_dtostr(v->Value<double>(), nullptr, kFmtFrequency, width, text);
    case kIdHopDwell:
      return HW_dtostr(v->Value<double>(), "s", kFmtHopDwell, width, text);
    case kIdAmplDwell:
      return HW_dtostr(v->Value<double>(), "s", kFmtAmplDwell, width, text);
    case kIdHopAmplitude:
      return HW_ftostr(v->Value<float>(), "V", kFmtAmplitude, width, text);
    case kIdI:
    case kIdQ:
      return HW_ftostr(v->Value<float>(), nullptr, kFmtIq, width, text);
    case kIdPhase:
      return HW_ftostr(v->Value<float>(), kDegree, kFmtPhase, width, text);
    default:
      text[0] = '\0';
      return -1;
  }
}

// The first two arguments and the insertion's result are dropped.
void ModCnf_InsertItem(int, int, unsigned short position) { insertRow(position); }

void ModCnf_DeleteItem(int row) { deleteRow(row); }

// `texts` holds one slot per column, TextSize bytes each (at least 1). Only numeric or signed
// columns are filled, from the current row by attribute id; other slots are left as they are but
// still skipped. Each filled slot is zeroed and copied to size - 1 bytes, so it stays terminated.
void ModCnf_GetItemData(const LCCOLUMN* columns, char* texts, int columnCount) {
  if (columns == nullptr || texts == nullptr) return;
  char* slot = texts;
  for (int c = 0; c < columnCount; ++c) {
    const LCCOLUMN& col = columns[c];
    const auto size = static_cast<std::size_t>(std::max(col.TextSize, 1));
    if ((col.Flags & (LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_SIGNED)) != 0) {
      char text[kNumTextSize] = {};
      ModCnf_Valtostr(static_cast<unsigned short>(col.AttrId), nullptr, 0, text);
      std::memset(slot, 0, size);
      std::strncpy(slot, text, size - 1);
    }
    slot += size;
  }
}
