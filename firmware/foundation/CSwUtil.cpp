#include "firmware/foundation/CSwUtil.h"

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

}  // namespace CSwUtil
