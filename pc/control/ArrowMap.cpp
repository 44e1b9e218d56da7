/*
 * Looks up the compile-time arrow map, giving kNoArrow for any point outside its square.
 */
#include "pc/control/ArrowMap.h"

namespace pc {

constexpr ArrowMapBytes kArrowMap = GenerateArrowMap();

std::uint8_t ArrowMapAt(int x, int y) {
  const int column = x - kArrowMapLeft, row = y - kArrowMapTop;
  if (column < 0 || column >= kArrowMapSize || row < 0 || row >= kArrowMapSize) return kNoArrow;
  return kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)];
}

}  // namespace pc
