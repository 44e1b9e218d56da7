#pragma once
// std::fmod(x, y) for 0 <= x and 0 < y, bit for bit, without the library's slow
// remainder loop. The remainder x - q y (q the whole quotient) is always representable;
// it is formed from the exact product q y (Dekker's two-product, which needs neither FMA
// nor anything but round-to-nearest doubles without contraction): x - fl(q y) is exact
// (Sterbenz) and so is the final subtraction of the product's error. A quotient rounded
// up to the next whole number gives a remainder one y too low, which adding y repairs
// exactly.
#include <cmath>
#include <cstdint>

namespace KavorElectronics::WavGen {

namespace exact_fmod_detail {

// a = hi + lo with hi holding the upper 26 bits (Veltkamp).
inline void Split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

}  // namespace exact_fmod_detail

// The same from a quotient estimate `qd` not below x / y and above it by far less than
// half a unit (its whole part is the quotient or one more, which is repaired exactly);
// a remainder outside [0, y) from a poorer estimate goes to the library.
inline double ExactFmodFrom(double x, double y, double qd) {
  if (x < y) return x;
  // Quotients beyond 2^51 and magnitudes where the split could overflow or the error
  // terms underflow go to the library (also NaN and infinities).
  if (!(qd < 4.0e15) || !(x < 1e290) || !(y > 1e-250)) return std::fmod(x, y);
  const double q = static_cast<double>(static_cast<int64_t>(qd));
  const double p = q * y;
  double qh, ql, yh, yl;
  exact_fmod_detail::Split(q, qh, ql);
  exact_fmod_detail::Split(y, yh, yl);
  const double e = ((qh * yh - p) + qh * yl + ql * yh) + ql * yl;
  double r = (x - p) - e;
  if (r < 0.0) r += y;
  if (!(r >= 0.0 && r < y)) return std::fmod(x, y);  // the estimate was off by more
  return r;
}

inline double ExactFmod(double x, double y) { return x < y ? x : ExactFmodFrom(x, y, x / y); }

// floor(x) for 0 <= x < 2^63.
inline double FloorNonNeg(double x) { return static_cast<double>(static_cast<int64_t>(x)); }

}  // namespace KavorElectronics::WavGen
