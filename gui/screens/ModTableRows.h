#pragma once
// The rows of the modulation tables as the draft holds them, one record per row layout:
// a symbol byte (ASK, FSK, PSK and QAM data), one double (a fixed-dwell hop value, the
// phase of a user PSK symbol) or two doubles (a hop value with its dwell time, the I and
// Q of a user QAM symbol). Doubles are in the instrument's own layout: they are read and
// written through the one conversion between that layout and the PC's (the identity on
// a PC build), byte-wise, as rows are not aligned.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/foundation/ke_util.h"
#include "gui/shell/DraftTable.h"

namespace modtbl {

// Symbol tables 13 (ASK), 14 (FSK): the bit 0 or 1; 19 (PSK), 21 (QAM): the data symbol.
struct SymbolRow {
  static constexpr std::size_t kSymbol = 0;
  static constexpr std::size_t kSize = 1;
};
static_assert(SymbolRow::kSymbol + sizeof(std::uint8_t) == SymbolRow::kSize);

// Fixed-dwell hop tables 15 (frequency, Hz) and 17 (amplitude, V).
struct HopFixedRow {
  static constexpr std::size_t kValue = 0;
  static constexpr std::size_t kSize = 8;
};
static_assert(HopFixedRow::kValue + sizeof(double) == HopFixedRow::kSize);

// Variable-dwell hop tables 16 (frequency) and 18 (amplitude): the value, then the dwell
// time in seconds.
struct HopVarRow {
  static constexpr std::size_t kValue = 0;
  static constexpr std::size_t kDwell = 8;
  static constexpr std::size_t kSize = 16;
};
static_assert(HopVarRow::kDwell + sizeof(double) == HopVarRow::kSize);

// User PSK symbols (20): the phase in degrees of the symbol whose value is the row's
// index.
struct PhaseRow {
  static constexpr std::size_t kPhase = 0;
  static constexpr std::size_t kSize = 8;
};
static_assert(PhaseRow::kPhase + sizeof(double) == PhaseRow::kSize);

// User QAM symbols (22): I, then Q.
struct IqRow {
  static constexpr std::size_t kI = 0;
  static constexpr std::size_t kQ = 8;
  static constexpr std::size_t kSize = 16;
};
static_assert(IqRow::kQ + sizeof(double) == IqRow::kSize);

static_assert(DraftTblRowSz[DDT_ASK_TBL] == SymbolRow::kSize && DraftTblRowSz[DDT_FSK_TBL] == SymbolRow::kSize);
static_assert(DraftTblRowSz[DDT_PSK_TBL] == SymbolRow::kSize && DraftTblRowSz[DDT_NQAM_TBL] == SymbolRow::kSize);
static_assert(DraftTblRowSz[DDT_FHOP_FIXED_TBL] == HopFixedRow::kSize);
static_assert(DraftTblRowSz[DDT_AHOP_FIXED_TBL] == HopFixedRow::kSize);
static_assert(DraftTblRowSz[DDT_FHOP_VAR_TBL] == HopVarRow::kSize);
static_assert(DraftTblRowSz[DDT_AHOP_VAR_TBL] == HopVarRow::kSize);
static_assert(DraftTblRowSz[DDT_PSK_USR_TBL] == PhaseRow::kSize);
static_assert(DraftTblRowSz[DDT_NQAM_USR_TBL] == IqRow::kSize);

// A double of a row in the instrument's layout.
inline double readRowDouble(const std::uint8_t* at) { return xchg_win_arm(at); }
inline void writeRowDouble(std::uint8_t* at, double value) {
  const double stored = xchg_win_arm(&value);
  std::memcpy(at, &stored, sizeof stored);
}

}  // namespace modtbl
