#pragma once
// The tables that the instrument link moves: per download data type the keyword of its
// block write, the row it delivers on a read (packed, little-endian) and how many fields
// of the instrument's table line fill that row.
#include <cstddef>
#include <cstdint>

namespace pc {

enum class TableLayout : std::uint8_t {
  Sequence,      // DWL_SEQ_TBL_INF: repetitions, segment, jump flag (fields: segment, repetitions, jump)
  LevelDwell,    // float level (field 0), double dwell or time (field 1)
  Byte,          // 8-bit integer
  DigitalChunk,  // the Base64 text of a chunk of digital data, decoded
  Pod,           // digital-pod parameters: state, delay, low level, high level
  Double,        // one double
  TwoDoubles,    // two doubles
};

struct TableType {
  std::uint16_t type;
  const char* writeKeyword;  // the header before " #<digits><length>"; null: no write
  std::uint32_t rowSize;     // bytes of a row read (type 7: of one data word)
  unsigned fields;           // fields a table line needs
  TableLayout layout;
};

// The row of a type, null for a type the link does not move.
const TableType* FindTableType(std::uint16_t type);

// Row layouts (offsets in bytes).
struct LevelDwellRow {
  static constexpr std::size_t kLevel = 0;  // float
  static constexpr std::size_t kDwell = 4;  // double
  static constexpr std::size_t kSize = 12;
};
static_assert(LevelDwellRow::kDwell + 8 == LevelDwellRow::kSize);

struct PodRow {
  static constexpr std::size_t kState = 0;  // 8-bit
  static constexpr std::size_t kDelay = 1;  // double, unaligned
  static constexpr std::size_t kLow = 9;    // float
  static constexpr std::size_t kHigh = 13;  // float
  static constexpr std::size_t kSize = 17;
};
static_assert(PodRow::kHigh + 4 == PodRow::kSize);

struct TwoDoublesRow {
  static constexpr std::size_t kFirst = 0;
  static constexpr std::size_t kSecond = 8;
  static constexpr std::size_t kSize = 16;
};
static_assert(TwoDoublesRow::kSecond + 8 == TwoDoublesRow::kSize);

}  // namespace pc
