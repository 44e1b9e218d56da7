/*
 * Exposes the three constant SCPI tables through accessors that return the first row and, when
 * asked, the row count including the end row. Constexpr checkers walk every row at compile time.
 * The static_asserts stop the build if the tree's depths break pre-order, if command ids skip, or
 * if the other two tables are unsorted or lack their end row.
 */
#include "firmware/scpi/ScpiTables.h"

#include <iterator>

#include "firmware/scpi/ScpiChoiceTableData.h"
#include "firmware/scpi/ScpiCmdInfTableData.h"
#include "firmware/scpi/ScpiCmdTableData.h"

namespace {

using scpi_data::kChoiseParamTbl;
using scpi_data::kScpiCmdInfTbl;
using scpi_data::kScpiCmdTable;

constexpr unsigned kTreeRows = std::size(kScpiCmdTable);
constexpr unsigned kChoiceRows = std::size(kChoiseParamTbl);
constexpr unsigned kInfRows = std::size(kScpiCmdInfTbl);

// The structure the tree walk relies on, checked when the program is compiled.
constexpr bool TreeIsWellFormed() {
  uint16_t nextId = kScpiFirstCmdId;
  for (unsigned i = 0; i < kTreeRows; ++i) {
    const SCPI_FORMAT& r = kScpiCmdTable[i];
    const bool last = i + 1 == kTreeRows;
    // Rows carry their 1-based position, so index 0 holds row 1; only the last row holds
    // kScpiEndRow.
    if (r.row != (last ? kScpiEndRow : i + 1)) return false;
    if (r.level < 1 || r.level > 6) return false;
    // Depth may fall by any amount but rise by at most one, which keeps the array a pre-order
    // walk.
    if (i == 0 ? r.level != 1 : r.level > kScpiCmdTable[i - 1].level + 1) return false;
    if (r.keyword[0] != ':' && r.keyword[0] != '*') return false;
    if (r.keyword[12] != 0) return false;  // 12 characters at most
    // Only bits 0-6 may be set (flags, then the count in bits 3-6), so kScpiFlagEmptyIsDef never
    // appears.
    if ((r.flags & ~0x7fu) != 0 || (r.flags & kScpiFlagEmptyIsDef) != 0) return false;
    if (ScpiIsOptional(r) && ScpiHasSuffix(r)) return false;
    if (ScpiHasCommand(r) != (r.code[0] != 0)) return false;
    if (!ScpiHasCommand(r)) {
      if (r.paramKinds != 0 || ScpiParamCount(r) != 0) return false;
      continue;
    }
    const char access = r.code[0];
    const char codeChar = r.code[5];
    if (access != kScpiAccessSetQuery && access != kScpiAccessSetOnly && access != kScpiAccessQueryOnly)
      return false;
    if (r.code[6] != 0) return false;
    // The code character repeats the count in its low nibble and has bit 0x40 only when a query
    // form exists: 'D' (0x44) on a '.' row means 4 parameters with a query.
    if (static_cast<uint32_t>(codeChar & 0x0f) != ScpiParamCount(r)) return false;
    if (((codeChar & kScpiCodeQueryBit) != 0) != (access != kScpiAccessSetOnly)) return false;
    for (unsigned k = 0; k < 8; ++k) {
      const uint32_t kind = ScpiParamKind(r, k);
      if (k >= ScpiParamCount(r) ? kind != 0 : kind > kScpiKindText) return false;
    }
    if (last) break;
    // Ids must climb by one from 1000, and the final check wants 1342 on the last command row.
    if (ScpiRowCmdId(r) != nextId) return false;
    ++nextId;
  }
  return nextId == kScpiLastCmdId + 1 && kScpiCmdTable[kTreeRows - 1].level == 1;
}

// A row must hold every bit of the mask, so passing two flags counts rows that have both.
constexpr unsigned CountRows(uint32_t flagsMask) {
  unsigned n = 0;
  for (unsigned i = 0; i < kTreeRows; ++i)
    if ((kScpiCmdTable[i].flags & flagsMask) == flagsMask) ++n;
  return n;
}

constexpr bool ChoicesAreWellFormed() {
  for (unsigned i = 0; i < kChoiceRows; ++i) {
    const CHOISE_PARAM& c = kChoiseParamTbl[i];
    // Each row before the end row names a real tree row; equal neighbours are allowed, a drop is
    // not.
    if (i + 1 < kChoiceRows && (c.row == 0 || c.row >= kTreeRows)) return false;
    if (i > 0 && c.row < kChoiseParamTbl[i - 1].row) return false;
    if (c.name[0][0] == 0) return false;
    // Values are handed on as terminated texts.
    for (const auto& v : c.value)
      if (v[sizeof v - 1] != 0) return false;
  }
  return kChoiseParamTbl[kChoiceRows - 1].row == kScpiEndRow;
}

constexpr bool InfIsWellFormed() {
  // Strictly rising ids also exclude duplicates.
  for (unsigned i = 0; i + 1 < kInfRows; ++i)
    if (kScpiCmdInfTbl[i].id >= kScpiCmdInfTbl[i + 1].id) return false;
  return kScpiCmdInfTbl[kInfRows - 1].id == kScpiEndRow;
}

static_assert(kTreeRows == 482, "keyword tree rows, end row included");
static_assert(kChoiceRows == 96, "choice rows, end row included");
static_assert(kInfRows == 289, "command-information rows, end row included");
static_assert(TreeIsWellFormed(), "keyword tree: pre-order, ids 1000-1342 ascending, codes agree with flags");
static_assert(CountRows(kScpiFlagOptional) == 64, "optional rows");
static_assert(CountRows(kScpiFlagOptional | kScpiFlagCommand) == 51, "optional rows with a command");
static_assert(CountRows(kScpiFlagSuffix) == 1, "rows with a numeric suffix");
static_assert(ChoicesAreWellFormed(), "choice table ascending by tree row, values terminated, ended by its end row");
static_assert(InfIsWellFormed(), "command-information table ascending by id, ended by its end row");

}  // namespace

// A null count skips the count.
const SCPI_FORMAT* GetScpiCmdTable(unsigned int* count) {
  if (count != nullptr) *count = kTreeRows;
  return kScpiCmdTable;
}

const CHOISE_PARAM* GetChoiseParamTbl(unsigned int* count) {
  if (count != nullptr) *count = kChoiceRows;
  return kChoiseParamTbl;
}

const CMD_INF* GetScpiCmdInfTbl(unsigned int* count) {
  if (count != nullptr) *count = kInfRows;
  return kScpiCmdInfTbl;
}
