#pragma once
// Greatest common divisor as a function object: Euclid for unsigned integers, and a
// tolerant form for doubles (the instrument's long double), which answers 0 when no
// common divisor was found.
#include <concepts>

namespace KavorElectronics::WavGen {

template <class T>
struct GcdEvaluator;

template <std::unsigned_integral T>
struct GcdEvaluator<T> {
  // gcd(0, b) = b, gcd(a, 0) = a.
  constexpr T operator()(T a, T b) const {
    while (b != 0) {
      const T r = a % b;
      a = b;
      b = r;
    }
    return a;
  }
};

template <>
struct GcdEvaluator<double> {
  // A positive g with a / g and b / g close to whole numbers, or 0: for a non-finite
  // argument, a divisor too small against the tolerance, a value of 1e19 or more, or no
  // convergence within 49 steps.
  double operator()(double a, double b) const;
};

}  // namespace KavorElectronics::WavGen
