#pragma once
// The draft: the one table buffer of the front panel. A screen that edits a whole
// instrument table (sequences, pattern composer, digital pods, modulation symbols and hop
// tables) reads the table into the draft, edits the rows there through the pointer it
// gets, reports the new row count and has the draft written back in one piece. The draft
// holds one table at a time: whatever was read last. GUI thread only.
//
// Most types keep the instrument's own rows in the draft; three differ (offsets below):
// the fast pattern composer (4) adds each row's end time, the linear pattern composer (5)
// each row's start level, and the digital-pod parameters (8, 9) hold the delay in
// picoseconds where the instrument holds seconds.
#include <array>
#include <cstddef>
#include <cstdint>

#include "firmware/foundation/DataDownloadType.h"

// Bytes of the draft: 49,152 sequence records of 8 bytes, the largest table.
inline constexpr std::size_t kDraftTblBytes = 393216;

// Row size in bytes and maximum row count of the draft, by table type.
inline constexpr std::array<std::uint32_t, kDataDownloadTypeCount> DraftTblRowSz{
    1, 4, 8, 8, 20, 16, 1, 4, 17, 17, 1, 1, 1, 1, 1, 8, 16, 8, 16, 1, 8, 1, 16, 0};
inline constexpr std::array<std::uint32_t, kDataDownloadTypeCount> DraftTblMaxLen{
    1024, 0, 49152, 49152, 1000, 1000, 0, 128, 30, 30, 0, 0, 0, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 0};

// Where the rows of a type are kept: in the draft, or nowhere (the type has no draft).
enum class DraftTblBuf : std::uint8_t { None, Draft };
inline constexpr std::array<DraftTblBuf, kDataDownloadTypeCount> DraftTblBuffer{
    DraftTblBuf::Draft, DraftTblBuf::None,  DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft,
    DraftTblBuf::Draft, DraftTblBuf::None,  DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft,
    DraftTblBuf::None,  DraftTblBuf::None,  DraftTblBuf::None,  DraftTblBuf::Draft, DraftTblBuf::Draft,
    DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft,
    DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::Draft, DraftTblBuf::None};

// A fast-pattern row of the draft: float level (volts), double dwell time (seconds), double
// end time (the sum of the dwell times of this row and every row before it). Unaligned:
// read and written byte-wise.
struct DraftFastPattRow {
  static constexpr std::size_t kLevel = 0;
  static constexpr std::size_t kDwell = 4;
  static constexpr std::size_t kEnd = 12;
  static constexpr std::size_t kSize = 20;
};
static_assert(DraftFastPattRow::kEnd + sizeof(double) == DraftFastPattRow::kSize);

// A linear-pattern row of the draft: float start level (the previous row's level; the
// composer's start level for the first row), float level, double time (seconds).
struct DraftLinPattRow {
  static constexpr std::size_t kStart = 0;
  static constexpr std::size_t kLevel = 4;
  static constexpr std::size_t kTime = 8;
  static constexpr std::size_t kSize = 16;
};
static_assert(DraftLinPattRow::kTime + sizeof(double) == DraftLinPattRow::kSize);

static_assert(DraftTblRowSz[DDT_FAST_PATTERN_TBL] == DraftFastPattRow::kSize);
static_assert(DraftTblRowSz[DDT_LIN_PATTERN_TBL] == DraftLinPattRow::kSize);
static_assert(DraftTblRowSz[DDT_SEQ_TBL] * DraftTblMaxLen[DDT_SEQ_TBL] == kDraftTblBytes);

// Reads the instrument's table of the type (of the active channel) into the draft, with
// the hourglass shown meanwhile, and answers the draft's rows; an error is shown in the
// header. Types 8 and 9 both give a type-9 draft. Null for a type without a draft (error
// 116), when a pattern-composer table cannot be read or converted and when the digital
// data chunk (type 7) cannot be read. Each out value is
// set when its pointer is not null: the rows now in the draft (64 for type 7, 0 after a
// failure), the type's row size and its maximum row count (0 and 0 for an unknown type).
// The draft as at program start (nothing read), for a GUI started again in the same
// process.
void HW_ResetDraftTable();
void* HW_getDraftTable(int type, std::uint32_t* rows, std::uint32_t* rowSize, std::uint32_t* maxRows);

// Sets the draft's row count and, with write 1, writes the draft back to the instrument
// (hourglass meanwhile, the result shown as a setting's is) and answers the write's error
// row. Another type than the draft's or more rows than its maximum: 123, shown, and nothing
// changes. Any write flag but 1 only sets the count and answers 0.
int HW_updateTable(int type, std::uint32_t rows, int write);
