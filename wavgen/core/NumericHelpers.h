#pragma once
// Small numeric helpers of the engines: remainder, angle normalisation, finiteness and a
// plain three-member record.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <stdexcept>

namespace KavorElectronics::WavGen {

// a % b; a zero divisor throws std::domain_error instead of trapping.
template <std::unsigned_integral T>
constexpr T Modulo(const T& a, const T& b) {
  if (b == 0) throw std::domain_error("division by zero");
  return a % b;
}

// An angle in degrees brought into [0, 360). A tiny negative angle such as -1e-20 gives
// 360.0 (-1e-20 + 360 rounds to 360); every consumer accepts 360.
inline double NormalizeAngle(double a) { return a - 360.0 * std::floor(a / 360.0); }

// a / b rounded up; 0 for a zero divisor.
constexpr uint64_t CeilDivOrZero(uint64_t a, uint64_t b) { return b != 0 ? (a + b - 1) / b : 0; }

template <std::floating_point T>
inline bool Is_Finite(const T& x) {
  return std::isfinite(x);
}

template <class A, class B, class C>
struct Triple {
  A first{};
  B second{};
  C third{};

  Triple() = default;
  Triple(const A& a, const B& b, const C& c) : first(a), second(b), third(c) {}
};

}  // namespace KavorElectronics::WavGen
