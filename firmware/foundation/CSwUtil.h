#pragma once
// CSwUtil gathers small static helpers of several modules. It is a namespace, not a
// class, so that each module adds its own functions in its own header without the
// foundation depending on that module: the foundation declares findGCD here; the
// answer formatters (CSwUtil::GetDblRespond, ...) are declared by the SCPI library and
// the LAN attribute helpers (CSwUtil::SetIPAttribute, ...) by the remote-interface
// module, each reopening `namespace CSwUtil`. Calls read CSwUtil::name(...) either way.
#include <cstdint>

namespace CSwUtil {

// Greatest common divisor by Euclid's algorithm; gcd(a, 0) = a, gcd(0, 0) = 0.
uint32_t findGCD(uint32_t a, uint32_t b);

// x becomes the smallest multiple of y not below x, (x + y - 1) / y * y; a multiple that
// 32 bits cannot hold gives the largest one they can. y == 0 leaves x alone.
void makeXmultipleOfY(uint32_t& x, uint32_t y);

}  // namespace CSwUtil
