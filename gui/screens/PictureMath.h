#pragma once
// The arithmetic of the screens' preview pictures, usable at compile time: samples of 14
// bits (0 to 16383, centre 8192) and the sine and exponential the pictures are drawn from.
#include <cstdint>

namespace picture_math {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTop = 16383.0;
inline constexpr double kCentre = 8192.0;

// sin by its series after reduction to [-pi, pi].
constexpr double sinOf(double x) {
  while (x > kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  double term = x;
  double sum = x;
  for (int n = 1; n < 15; ++n) {
    term *= -x * x / ((2.0 * n) * (2.0 * n + 1));
    sum += term;
  }
  return sum;
}

// exp by its series of x / 2^8, squared back eight times.
constexpr double expOf(double x) {
  const double y = x / 256.0;
  double term = 1;
  double sum = 1;
  for (int n = 1; n < 20; ++n) {
    term *= y / n;
    sum += term;
  }
  for (int i = 0; i < 8; ++i) sum *= sum;
  return sum;
}

// A value as a sample: rounded and kept inside the 14 bits.
constexpr std::uint16_t sample(double v) {
  if (v < 0) v = 0;
  if (v > kTop) v = kTop;
  return static_cast<std::uint16_t>(v + 0.5);
}

}  // namespace picture_math
