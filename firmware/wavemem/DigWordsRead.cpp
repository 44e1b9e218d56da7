/*
 * Widens the wanted points to the 16-point row grid, reads those rows as 16-bit halves through the
 * caller's reader and joins each low/high pair into one 32-bit word, from the first wanted point
 * on.
 */
#include "firmware/wavemem/DigWordsRead.h"

#include <algorithm>
#include <vector>

namespace {
constexpr std::uint64_t kRowPoints = 16;
}

std::uint16_t ReadDigWords(std::uint32_t length, std::uint32_t offset, std::uint32_t count,
                           const DigRowReader& readRows, std::uint32_t* words, std::uint32_t& read) {
  read = 0;
  if (words == nullptr || count == 0 || offset >= length) return 0;
  const std::uint64_t end = std::uint64_t{offset} + std::min(count, length - offset);
  // The rows that hold points offset .. end - 1, as far as the memory holds whole rows.
  const std::uint64_t first = offset / kRowPoints * kRowPoints;
  // E.g. length 100, offset 20, count 10: end 30, rows 16..31, n 10 taken from half 8; length 40,
  // offset 35: last 32 equals first, so nothing is read.
  const std::uint64_t last =
      std::min((end + kRowPoints - 1) / kRowPoints * kRowPoints, length / kRowPoints * kRowPoints);
  if (last <= first) return 0;
  std::vector<std::uint16_t> halves(2 * (last - first));
  const std::uint16_t row =
      readRows(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last - first), halves.data());
  if (row != 0) return row;
  const auto n = static_cast<std::uint32_t>(std::min(end, last) - offset);
  const std::uint16_t* from = halves.data() + 2 * (offset - first);
  for (std::uint32_t i = 0; i < n; ++i) words[i] = from[2 * i] | (std::uint32_t{from[2 * i + 1]} << 16);
  read = n;
  return 0;
}
