#pragma once
// The best approximation of a floating value by a fraction whose denominator stays
// within a bound, by continued fractions. The convergents are computed in 128 bits, so a
// sample clock of 2.3e9 with a bound of 2^32 - 1 is exact; a result that does not fit T is
// refused with std::overflow_error instead of being truncated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "wavgen/core/Ratio.h"

namespace KavorElectronics::WavGen::ModCore {

// maxDen is at least 1 (std::invalid_argument otherwise); x must be finite
// (std::domain_error otherwise).
template <RatioBaseType T>
Ratio<T> RatioApprox(double x, uint32_t maxDen) {
  using RatioDetail::U128;
  if (maxDen == 0) throw std::invalid_argument("RatioApprox: the largest denominator must be at least 1");
  if (!std::isfinite(x)) throw std::domain_error("RatioApprox: value is not finite");
  const int sign = x < 0 ? -1 : 1;
  const double ax = std::fabs(x);
  double r = ax;
  // A value of 2^64 or more has no approximation in 64 bits.
  if (ax >= 18446744073709551616.0) RatioDetail::ThrowOverflow("RatioApprox");

  const double limit = std::min(static_cast<double>(std::numeric_limits<int64_t>::max()),
                                static_cast<double>(std::numeric_limits<T>::max()));
  double maxDenF = static_cast<double>(maxDen);
  if (maxDenF > limit) maxDenF = limit;
  const U128 maxDenI = static_cast<U128>(maxDenF);

  U128 h = 1, k = 0, hp = 0, kp = 1;
  for (;;) {
    const double a = std::floor(r);
    if (static_cast<double>(k) * a + static_cast<double>(kp) > maxDenF) break;
    const U128 ai = static_cast<U128>(a);
    const U128 hn = h * ai + hp;
    const U128 kn = k * ai + kp;
    hp = h;
    kp = k;
    h = hn;
    k = kn;
    if (a == r) break;
    r = 1.0 / (r - a);
    if (!(r <= limit)) break;
  }
  // The semiconvergent beside the last convergent.
  const U128 t = (maxDenI - kp) / k;
  const U128 h2 = h * t + hp;
  const U128 k2 = k * t + kp;
  const double d1 = std::fabs(ax - static_cast<double>(h) / static_cast<double>(k));
  const double d2 = std::fabs(ax - static_cast<double>(h2) / static_cast<double>(k2));
  U128 num = h, den = k;
  if (d2 < d1) {
    num = h2;
    den = k2;
  }
  constexpr U128 kMax = std::numeric_limits<T>::max();
  if (num > kMax || den > kMax) RatioDetail::ThrowOverflow("RatioApprox");
  Ratio<T> result(static_cast<T>(num), static_cast<T>(den));
  return sign < 0 ? -result : result;
}

}  // namespace KavorElectronics::WavGen::ModCore
