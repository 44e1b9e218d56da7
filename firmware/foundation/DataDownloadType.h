#pragma once
// Kinds of table or data block that can be downloaded into the instrument, saved to
// a file or loaded from one. Inside a command argument the value travels as 16 bits.
#include <cstdint>

enum DataDownloadType : uint32_t {
  DDT_NONE = 0,
  DDT_SEG_TBL = 1,
  DDT_SEQ_TBL = 2,
  DDT_ASEQ_TBL = 3,
  DDT_FAST_PATTERN_TBL = 4,
  DDT_LIN_PATTERN_TBL = 5,
  DDT_PATT_PREDEF_DATA = 6,
  DDT_DIG_OUT_DATA = 7,
  DDT_CH_PARAM_TBL = 8,
  DDT_GUI_CH_PARAM_TBL = 9,
  DDT_ARB_WAVE = 10,
  DDT_UPDATE_FIRMWARE = 11,
  DDT_UPDATE_FPGA = 12,
  DDT_ASK_TBL = 13,
  DDT_FSK_TBL = 14,
  DDT_FHOP_FIXED_TBL = 15,
  DDT_FHOP_VAR_TBL = 16,
  DDT_AHOP_FIXED_TBL = 17,
  DDT_AHOP_VAR_TBL = 18,
  DDT_PSK_TBL = 19,
  DDT_PSK_USR_TBL = 20,
  DDT_NQAM_TBL = 21,
  DDT_NQAM_USR_TBL = 22,
  DDT_ALL_SEQ_TBL = 23,
};

inline constexpr uint32_t kDataDownloadTypeCount = 24;

// What FileCmdOptToDDT answers for an option number that selects no type.
inline constexpr DataDownloadType kDdtBadFileOption = static_cast<DataDownloadType>(0xFFFF);

// The constant name of a type ("DDT_SEQ_TBL"); "??" for any other value.
const char* DataDwlTypeToStr(uint16_t type);

// The type selected by the option number of the file-load and file-save commands;
// kDdtBadFileOption (0xFFFF) for an unknown option.
DataDownloadType FileCmdOptToDDT(uint16_t option);
