/*
 * Holds the fixed list of download types the link moves and finds one by its type number with a
 * linear search. Each entry pairs a type with its block-write keyword, the size of a read row, the
 * number of table-line fields and the row layout. The digital-output entry has no write keyword,
 * so callers must check it before a block write.
 */
#include "pc/control/TableTypes.h"

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"

namespace pc {
namespace {

using L = TableLayout;

// The advanced-sequence and predefined-pattern blocks go to the keyword tree's own nodes
// (:SOURce:ASEQuence:DATA, :PATTern:PREDefined:DATA).
constexpr TableType kTypes[] = {
    {DDT_SEQ_TBL, ":SEQ:DATA", DWL_SEQ_TBL_INF::kSize, 3, L::Sequence},
    {DDT_ASEQ_TBL, ":ASEQ:DATA", DWL_SEQ_TBL_INF::kSize, 3, L::Sequence},
    {DDT_FAST_PATTERN_TBL, ":PATT:COMP:FAST:DATA", LevelDwellRow::kSize, 2, L::LevelDwell},
    {DDT_LIN_PATTERN_TBL, ":PATT:COMP:LIN:DATA", LevelDwellRow::kSize, 2, L::LevelDwell},
    {DDT_PATT_PREDEF_DATA, ":PATT:PRED:DATA", 1, 1, L::Byte},
    {DDT_DIG_OUT_DATA, nullptr, 4, 1, L::DigitalChunk},
    {DDT_CH_PARAM_TBL, ":DIG:PAR", PodRow::kSize, 4, L::Pod},
    {DDT_GUI_CH_PARAM_TBL, ":DIG:PAR", PodRow::kSize, 4, L::Pod},
    {DDT_ASK_TBL, ":ASK:DATA", 1, 1, L::Byte},
    {DDT_FSK_TBL, ":FSK:DATA", 1, 1, L::Byte},
    {DDT_FHOP_FIXED_TBL, ":FHOP:FIX:DATA", 8, 1, L::Double},
    {DDT_FHOP_VAR_TBL, ":FHOP:VAR:DATA", TwoDoublesRow::kSize, 2, L::TwoDoubles},
    {DDT_AHOP_FIXED_TBL, ":AHOP:FIX:DATA", 8, 1, L::Double},
    {DDT_AHOP_VAR_TBL, ":AHOP:VAR:DATA", TwoDoublesRow::kSize, 2, L::TwoDoubles},
    {DDT_PSK_TBL, ":PSK:DATA", 1, 1, L::Byte},
    {DDT_PSK_USR_TBL, ":PSK:USER:DATA", 8, 1, L::Double},
    {DDT_NQAM_TBL, ":QAM:DATA", 1, 1, L::Byte},
    {DDT_NQAM_USR_TBL, ":QAM:USER:DATA", TwoDoublesRow::kSize, 2, L::TwoDoubles},
};

}  // namespace

// The returned pointer refers to the static list and stays valid for the whole program; a type
// that is not listed gives null.
const TableType* FindTableType(std::uint16_t type) {
  for (const TableType& t : kTypes) {
    if (t.type == type) return &t;
  }
  return nullptr;
}

}  // namespace pc
