#pragma once
// Conversions of computed doubles to the unsigned hardware numbers. C++ leaves a
// conversion of a negative, too large or NaN value undefined; these give 0 for NaN and
// negative values and the type's maximum for values above it, and truncate otherwise.
#include <cmath>
#include <cstdint>
#include <limits>

template <typename U>
constexpr U truncToUnsigned(double v) {
  if (!(v > 0.0)) return 0;  // NaN, zero and negative values
  constexpr double top = static_cast<double>(std::numeric_limits<U>::max());
  if (v >= top) return std::numeric_limits<U>::max();
  return static_cast<U>(v);
}

// Truncation toward zero into a signed type, saturating at its limits (0 for NaN).
template <typename S>
constexpr S truncToSigned(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<S>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<S>::max());
  if (v <= lo) return std::numeric_limits<S>::min();
  if (v >= hi) return std::numeric_limits<S>::max();
  return static_cast<S>(v);
}
