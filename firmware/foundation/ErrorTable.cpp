/*
 * Holds one constant table of errors, each row with its SCPI error number, message text and
 * display fields, and answers every lookup by row number. Each row-based lookup first passes the
 * row through NormalizeErrCode, so any value past the table reads row kErrRowUnhandled instead of
 * running off the end. ParseErrMsg goes the other way, from a number in text to a row. The
 * functions in the extern "C" block have C linkage, so C code can call them.
 */
#include "firmware/foundation/ErrorTable.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// Rows must stay in index order: RowsMatchIndex checks at compile time that each row number equals
// its position, and since zero-filled extra rows would fail that check, the initializer must
// supply exactly kErrRowCount rows. Some SCPI numbers repeat (-510, -520, -870), which matters
// only to ParseErrMsg.
constexpr std::array<ErrTableEntry, kErrRowCount> kErrTable = {{
    {0, 0, 0, 0, 0, "No error"},
    {1, 1, 2, 0, -100, "Command error"},
    {2, 1, 2, 0, -101, "Invalid character"},
    {3, 1, 2, 0, -102, "Syntax error"},
    {4, 1, 2, 0, -103, "Invalid separator"},
    {5, 1, 2, 0, -104, "Data type error"},
    {6, 1, 2, 0, -108, "Parameter not allowed"},
    {7, 1, 2, 0, -109, "missing parameter"},
    {8, 3, 2, 0, -112, "Program Mnemonic too long"},
    {9, 1, 2, 0, -113, "Undefined header"},
    {10, 1, 2, 0, -120, "Numeric data error"},
    {11, 1, 2, 0, -128, "Numeric data not allowed"},
    {12, 1, 2, 0, -131, "Invalid suffix"},
    {13, 1, 2, 0, -148, "Character data not allowed"},
    {14, 1, 2, 0, -161, "Invalid block data"},
    {15, 3, 2, 0, -200, "Execution error"},
    {16, 2, 2, 1, -221, "Settings conflict"},
    {17, 1, 2, 0, -222, "Data out of range"},
    {18, 1, 2, 0, -224, "Illegal parameter value"},
    {19, 3, 2, 0, -300, "Device specific error"},
    {20, 3, 2, 1, -311, "Memory error"},
    {21, 3, 2, 0, -350, "Queue overflow"},
    {22, 3, 2, 0, -410, "Query interrupted"},
    {23, 3, 2, 0, -450, "Query queue overflow"},
    {24, 1, 2, 0, -600, "String length error"},
    {25, 3, 2, 0, -900, "Busy Lan error download wave"},
    {26, 3, 2, 0, -700, "Enable to open UDP connection"},
    {27, 3, 2, 0, -1000, "Too many errors in this buffer"},
    {28, 3, 2, 0, -800, "memory allocation error"},
    {29, 1, 2, 0, -801, "command code not exist"},
    {30, 1, 2, 0, -810, "password required"},
    {31, 1, 2, 0, -811, "Password error"},
    {32, 3, 2, 0, -710, "Instrument couple LAN init err"},
    {33, 3, 2, 0, -711, "Instrument couple write error."},
    {34, 3, 2, 0, -850, "Counter gate on error."},
    {35, 3, 2, 0, -851, "Counter overflow error."},
    {36, 3, 2, 0, -520, "Eprom write error."},
    {37, 3, 2, 0, -750, "PLL measured freq out of range"},
    {38, 3, 2, 0, -751, "PLL sclk out of range"},
    {39, 3, 2, 0, -860, "Command not supported"},
    {40, 3, 2, 0, -870, "Self test fail"},
    {41, 3, 2, 0, -250, "Mass storage error"},
    {42, 3, 2, 0, -251, "Missing mass storage"},
    {43, 3, 2, 0, -256, "File name not found"},
    {44, 2, 2, 1, -499, "DPulse Build Err."},
    {45, 5, 2, 1, -500, "RT + FT > WT"},
    {46, 5, 2, 1, -501, "transitions time not in range"},
    {47, 5, 2, 1, -502, "TR + FT + WT > PER"},
    {48, 5, 2, 1, -503, "TR + FT + WT > DDT"},
    {49, 5, 2, 1, -504, "TR + FT + WT + DDT > PER"},
    {50, 6, 2, 1, -505, "TR + FT + WT + DT > PER"},
    {51, 4, 2, 1, -506, "PER * DCY < MIN_WT"},
    {52, 6, 2, 1, -507, "TR + FT + WT > DT"},
    {53, 6, 2, 1, -508, "DPulse err 9"},
    {54, 6, 2, 1, -509, "DPulse err 10"},
    {55, 6, 2, 1, -510, "DPulse err 11"},
    {56, 7, 2, 1, -511, "DPulse err 12"},
    {57, 7, 2, 1, -512, "DPulse err 13"},
    {58, 7, 2, 1, -513, "DPulse err 14"},
    {59, 7, 2, 1, -514, "DPulse err 15"},
    {60, 5, 2, 1, -515, "DPulse err 16"},
    {61, 5, 2, 1, -516, "DPulse err 17"},
    {62, 8, 2, 1, -517, "DPulse err 18"},
    {63, 8, 2, 1, -518, "DPulse err 19"},
    {64, 2, 2, 1, -519, "DPulse err 20"},
    {65, 3, 2, 0, -400, "Query error"},
    {66, 1, 2, 0, -223, "Too much data, Only 65535 list element allowed"},
    {67, 1, 2, 0, -401, "Illegal number of points, Points evenly divisible by 4 only"},
    {68, 3, 2, 0, -160, "Block buffer overflow"},
    {69, 3, 2, 0, -257, "No success to open file"},
    {70, 3, 2, 0, -258, "No success to write file"},
    {71, 1, 2, 0, -259, "Size file is out of range"},
    {72, 1, 2, 0, -270, "Sequencer steps is less than 3"},
    {73, 1, 2, 0, -271, "Sum of all sequencer steps exceed maximum"},
    {74, 2, 2, 1, -510, "Impossible to Build the pattern"},
    {75, 3, 2, 0, -520, "Receive Binary data fault"},
    {76, 2, 2, 1, -721, "Modulation build error"},
    {77, 2, 2, 1, -722, "Illegal modulation table"},
    {78, 2, 2, 1, -723, "modulation out of memory"},
    {79, 2, 2, 1, -724, "freq ratio out of range"},
    {80, 2, 2, 1, -725, "modulations settings conflict"},
    {81, 2, 2, 1, -726, "Multi-level pattern baud-rate conflict."},
    {82, 2, 2, 1, -727, "Multi-level pattern preamble conflict."},
    {83, 2, 2, 1, -728, "Multi-level pattern invalid user list."},
    {84, 2, 2, 1, -729, "Multi-level pattern out of memory."},
    {85, 3, 2, 0, -260, "failed to create directory"},
    {86, 3, 2, 0, -261, "failed to delete file"},
    {87, 3, 2, 0, -262, "illegal file extension"},
    {88, 3, 2, 0, -263, "illegal file type"},
    {89, 3, 2, 0, -264, "invalid path"},
    {90, 3, 2, 0, -761, "Unsuccessful storing operation"},
    {91, 3, 2, 0, -762, "Unsuccessful restoring operation"},
    {92, 3, 2, 0, -281, "USB drive not exists"},
    {93, 3, 2, 0, -282, "Illegal USB operation"},
    {94, 2, 2, 1, -320, "can't re-adjust offset"},
    {95, 2, 2, 1, -321, "can't re-adjust amplitude"},
    {96, 2, 2, 1, -322, "amplifier type conflict"},
    {97, 2, 2, 1, -323, "amplifier range conflict"},
    {98, 3, 2, 0, -325, "System update failed"},
    {99, 3, 2, 0, -326, "Digital-Pod not applicable"},
    {100, 3, 2, 0, -265, "file-read error"},
    {101, 3, 2, 0, -266, "file-save error"},
    {102, 3, 2, 0, -267, "file-compress err"},
    {103, 3, 2, 0, -268, "file-uncompress err"},
    {104, 3, 2, 0, -231, "flash read err"},
    {105, 3, 2, 0, -232, "flash write err"},
    {106, 3, 2, 0, -233, "invalid flash code"},
    {107, 3, 2, 0, -234, "remote-interface err"},
    {108, 2, 2, 1, -870, "download settings conflict"},
    {109, 2, 2, 1, -871, "digital-pod settings conflict"},
    {110, 2, 2, 1, -872, "output settings conflict"},
    {111, 2, 2, 1, -873, "pattern/pulse settings conflict"},
    {112, 2, 2, 1, -731, "Wave-Composer: high/low level conflict"},
    {113, 2, 2, 1, -732, "Wave-Composer: cycle-length conflict"},
    {114, 2, 2, 1, -733, "Wave-Composer: zero-cross conflict"},
    {115, 3, 2, 0, -890, "undefined error"},
    {116, 3, 2, 0, -891, "not implemented"},
    {117, 3, 2, 0, -892, "assertion failed"},
    {118, 3, 2, 0, -893, "operation aborted"},
    {119, 3, 2, 0, -894, "operation rejected"},
    {120, 3, 2, 0, -895, "write-buffer overflow"},
    {121, 1, 2, 0, -896, "data not applicable"},
    {122, 1, 2, 0, -897, "invalid data size"},
    {123, 1, 2, 0, -898, "illegal argument"},
    {124, 3, 2, 0, -899, "communication error"},
    {125, 3, 2, 0, -999, "Unhandled error code"},
}};

// A constexpr loop, so the order check costs nothing at run time and fails the build when a row is
// inserted without renumbering the rows after it.
constexpr bool RowsMatchIndex() {
  for (uint32_t i = 0; i < kErrTable.size(); ++i) {
    if (kErrTable[i].row != static_cast<int32_t>(i)) return false;
  }
  return true;
}
static_assert(RowsMatchIndex(), "every row number equals its index");

}  // namespace

// Normalizing here is what keeps every wrapper below from indexing past the table.
const ErrTableEntry& GetErrTableEntry(uint32_t row) { return kErrTable[NormalizeErrCode(row)]; }

extern "C" {

// Row numbers at or past kErrRowCount all collapse to kErrRowUnhandled; e.g. 5000 and any larger
// row give the same entry.
uint32_t NormalizeErrCode(uint32_t code) { return code < kErrRowCount ? code : kErrRowUnhandled; }

// Each out pointer may be null and is then skipped, so callers ask only for the fields they need.
bool GetErrDrawInf(uint32_t row, int32_t* dispKind, uint32_t* dispTimeMs, uint8_t* drawSymbol) {
  const uint32_t norm = NormalizeErrCode(row);
  // norm always indexes inside the table, so this reference is valid for any row passed in.
  const ErrTableEntry& e = kErrTable[norm];
  if (dispKind != nullptr) *dispKind = e.dispKind;
  // The seconds are widened to uint32_t before the multiply; a stored 2 seconds reports 2000 ms.
  if (dispTimeMs != nullptr) *dispTimeMs = static_cast<uint32_t>(e.dispTimeSec) * 1000u;
  if (drawSymbol != nullptr) *drawSymbol = e.drawSymbol;
  return norm != 0;
}

uint8_t ShouldDrawErrSymbol(uint32_t row) { return GetErrTableEntry(row).drawSymbol; }

// The number is the entry's signed SCPI code, negative for every row except row 0.
int16_t GetErrMsgCode(uint32_t row) { return GetErrTableEntry(row).scpiNum; }

const char* GetErrMsgStr(uint32_t row) { return GetErrTableEntry(row).msg; }

// The -100s are SCPI command errors and the -200s execution errors; e.g. row 2 (-101) gives 1, row
// 16 (-221) gives 2, row 19 (-300) and row 27 (-1000) give 3, and row 0 gives 0.
int32_t ClassifyError(uint32_t row) {
  const int32_t n = GetErrMsgCode(row);
  if (n >= 0) return 0;
  if (n >= -199 && n <= -100) return 1;
  if (n >= -299 && n <= -200) return 2;
  return 3;
}

uint16_t ParseErrMsg(const char* text) {
  // A null text maps to kErrRowUnhandled rather than to row 0.
  if (text == nullptr) return kErrRowUnhandled;
  // strtol stops at the first non-digit, so "-102, Syntax error" reads -102; text with no leading
  // number reads 0 and matches row 0.
  const long value = std::strtol(text, nullptr, 10);
  // The first row with the number wins, so -520 gives row 36, never row 75.
  for (uint32_t i = 0; i < kErrTable.size(); ++i) {
    if (kErrTable[i].scpiNum == value) return static_cast<uint16_t>(i);
  }
  return kErrRowUnhandled;
}

int32_t PrintErrMsg(uint32_t row, char* buf, uint32_t size) {
  // With a null buffer and size 0, snprintf only measures; the result is still the full length,
  // e.g. 18 for row 3, "-102, Syntax error".
  if (buf == nullptr) size = 0;
  const ErrTableEntry& e = GetErrTableEntry(row);
  return std::snprintf(buf, size, "%d, %s", static_cast<int>(e.scpiNum), e.msg);
}

}  // extern "C"
