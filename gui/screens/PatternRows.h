#pragma once
// The rows of the pattern composer's drafts as the composer table edits them, over the
// draft's bytes (the rows are packed, so every field is copied byte-wise):
//   fast (type 4), 20 bytes: float level (V) at 0, double segment duration (s) at 4,
//     double pattern duration (s) at 12, the running sum of the segment durations up to
//     and including the row;
//   linear (type 5), 16 bytes: float initial level (V) at 0, float final level (V) at 4,
//     double transition time (s) at 8.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gui/shell/DraftTable.h"

namespace pattern_rows {

template <typename T>
T load(const std::uint8_t* at) {
  T v{};
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <typename T>
void store(std::uint8_t* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

class FastRow {
 public:
  static constexpr std::size_t kLevel = 0;
  static constexpr std::size_t kSegment = 4;
  static constexpr std::size_t kPattern = 12;
  static constexpr std::size_t kSize = 20;

  FastRow(std::uint8_t* rows, std::uint32_t index) : p_(rows + static_cast<std::size_t>(index) * kSize) {}
  float level() const { return load<float>(p_ + kLevel); }
  double segment() const { return load<double>(p_ + kSegment); }
  double pattern() const { return load<double>(p_ + kPattern); }
  void setLevel(float v) { store(p_ + kLevel, v); }
  void setSegment(double v) { store(p_ + kSegment, v); }
  void setPattern(double v) { store(p_ + kPattern, v); }

 private:
  std::uint8_t* p_;
};
static_assert(FastRow::kLevel + sizeof(float) == FastRow::kSegment);
static_assert(FastRow::kSegment + sizeof(double) == FastRow::kPattern);
static_assert(FastRow::kPattern + sizeof(double) == FastRow::kSize);
static_assert(FastRow::kSegment == DraftFastPattRow::kDwell && FastRow::kPattern == DraftFastPattRow::kEnd &&
              FastRow::kSize == DraftFastPattRow::kSize);

class LinearRow {
 public:
  static constexpr std::size_t kInitial = 0;
  static constexpr std::size_t kFinal = 4;
  static constexpr std::size_t kTime = 8;
  static constexpr std::size_t kSize = 16;

  LinearRow(std::uint8_t* rows, std::uint32_t index) : p_(rows + static_cast<std::size_t>(index) * kSize) {}
  float initial() const { return load<float>(p_ + kInitial); }
  float final() const { return load<float>(p_ + kFinal); }
  double time() const { return load<double>(p_ + kTime); }
  void setInitial(float v) { store(p_ + kInitial, v); }
  void setFinal(float v) { store(p_ + kFinal, v); }
  void setTime(double v) { store(p_ + kTime, v); }

 private:
  std::uint8_t* p_;
};
static_assert(LinearRow::kInitial + sizeof(float) == LinearRow::kFinal);
static_assert(LinearRow::kFinal + sizeof(float) == LinearRow::kTime);
static_assert(LinearRow::kTime + sizeof(double) == LinearRow::kSize);
static_assert(LinearRow::kInitial == DraftLinPattRow::kStart && LinearRow::kFinal == DraftLinPattRow::kLevel &&
              LinearRow::kTime == DraftLinPattRow::kTime && LinearRow::kSize == DraftLinPattRow::kSize);

// Moves `n` rows of `size` bytes from row `from` to row `to` (overlap allowed).
inline void moveRows(std::uint8_t* rows, std::size_t size, std::uint32_t from, std::uint32_t to, std::uint32_t n) {
  if (n != 0) std::memmove(rows + to * size, rows + from * size, static_cast<std::size_t>(n) * size);
}

}  // namespace pattern_rows
