#pragma once
// The table of error rows. Every failure of the firmware is reported as a row: a
// small unsigned number indexing one constant table of 126 entries that carries the
// SCPI error number, the message and how the front panel shows the error. Row 0 is
// success; any value outside 0..125 stands for row 125 ("Unhandled error code").
//
// The table is constant; every function here is stateless and thread-safe.
#include <cstdint>

// One entry of the error table (fields in the table's own order).
struct ErrTableEntry {
  int32_t row;          // equals the entry's index
  int32_t dispKind;     // picture shown beside the message (0: none, 1..8)
  uint8_t dispTimeSec;  // seconds the front panel shows the message
  uint8_t drawSymbol;   // 1: draw the error symbol after the message and leave it
  int16_t scpiNum;      // SCPI error number (0 for row 0, negative otherwise)
  const char* msg;      // message text, reported exactly as written
};

inline constexpr uint32_t kErrRowCount = 126;
inline constexpr uint32_t kErrRowUnhandled = 125;

// The entry of a row after normalisation (never out of the table).
const ErrTableEntry& GetErrTableEntry(uint32_t row);

extern "C" {

// 0..125 unchanged; anything else (negative as a signed value, or > 125) gives 125.
uint32_t NormalizeErrCode(uint32_t code);

// Display information of a row; each out pointer may be null. The display time is
// in milliseconds. Returns true when the normalised row is not 0.
bool GetErrDrawInf(uint32_t row, int32_t* dispKind, uint32_t* dispTimeMs,
                   uint8_t* drawSymbol);

// The draw-symbol flag of the row.
uint8_t ShouldDrawErrSymbol(uint32_t row);

// The SCPI error number of the row.
int16_t GetErrMsgCode(uint32_t row);

// The message of the row (never null).
const char* GetErrMsgStr(uint32_t row);

// Class of the row's SCPI number: 0 not negative, 1 command error (-199..-100),
// 2 execution error (-299..-200), 3 any other negative number.
int32_t ClassifyError(uint32_t row);

// The row whose SCPI number the text gives (read with strtol; a text without digits
// reads as 0). The lowest matching row wins; null or no match gives 125.
uint16_t ParseErrMsg(const char* text);

// Prints the row as "%d, %s" (SCPI number, message) with snprintf semantics: returns
// the length of the full text; a null buffer counts as size 0.
int32_t PrintErrMsg(uint32_t row, char* buf, uint32_t size);

}  // extern "C"
