/*
 * Integer helpers: Euclid's GCD and rounding up to a multiple.
 */
#include "firmware/foundation/CSwUtil.h"

#include <cstdint>
#include <utility>

namespace CSwUtil {

uint32_t findGCD(uint32_t a, uint32_t b) {
  if (a < b) std::swap(a, b);
  while (b != 0) {
    const uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

void makeXmultipleOfY(uint32_t& x, uint32_t y) {
  if (y == 0) return;
  const uint64_t m = (static_cast<uint64_t>(x) + y - 1) / y * y;
  // Example: x = 4294967290, y = 16 rounds past 32 bits, so x becomes 4294967280.
  x = m <= UINT32_MAX ? static_cast<uint32_t>(m) : UINT32_MAX - UINT32_MAX % y;
}

}  // namespace CSwUtil
