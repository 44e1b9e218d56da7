/*
 * Maps each data download type to its constant name and to the option number that file commands
 * use, through one table indexed by the enum value.
 */
#include "firmware/foundation/DataDownloadType.h"

#include <array>

namespace {

struct DdtInfo {
  const char* name;
  uint16_t fileOption;  // kNoOption: not reachable through a file command
};

// 0xFFFF marks a type that no file option selects; FileCmdOptToDDT rejects it before the search,
// so such an entry is never matched.
constexpr uint16_t kNoOption = 0xFFFF;

// Indexed by DataDownloadType.
constexpr std::array<DdtInfo, kDataDownloadTypeCount> kDdtInfo = {{
    {"DDT_NONE", 0},
    {"DDT_SEG_TBL", 3},
    {"DDT_SEQ_TBL", 4},
    {"DDT_ASEQ_TBL", 6},
    {"DDT_FAST_PATTERN_TBL", 7},
    {"DDT_LIN_PATTERN_TBL", 8},
    {"DDT_PATT_PREDEF_DATA", 9},
    {"DDT_DIG_OUT_DATA", 2},
    {"DDT_CH_PARAM_TBL", 10},
    {"DDT_GUI_CH_PARAM_TBL", kNoOption},
    {"DDT_ARB_WAVE", 1},
    {"DDT_UPDATE_FIRMWARE", 21},
    {"DDT_UPDATE_FPGA", 22},
    {"DDT_ASK_TBL", 11},
    {"DDT_FSK_TBL", 12},
    {"DDT_FHOP_FIXED_TBL", 13},
    {"DDT_FHOP_VAR_TBL", 14},
    {"DDT_AHOP_FIXED_TBL", 15},
    {"DDT_AHOP_VAR_TBL", 16},
    {"DDT_PSK_TBL", 17},
    {"DDT_PSK_USR_TBL", 18},
    {"DDT_NQAM_TBL", 19},
    {"DDT_NQAM_USR_TBL", 20},
    {"DDT_ALL_SEQ_TBL", 5},
}};

}  // namespace

const char* DataDwlTypeToStr(uint16_t type) {
  return type < kDdtInfo.size() ? kDdtInfo[type].name : "??";
}

DataDownloadType FileCmdOptToDDT(uint16_t option) {
  if (option == kNoOption) return kDdtBadFileOption;
  // The linear search returns the first row with this option; e.g. option 3 gives DDT_SEG_TBL (1),
  // and option 0 gives DDT_NONE.
  for (uint32_t i = 0; i < kDdtInfo.size(); ++i) {
    if (kDdtInfo[i].fileOption == option) return static_cast<DataDownloadType>(i);
  }
  return kDdtBadFileOption;
}
