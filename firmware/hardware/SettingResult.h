#pragma once
// The answer of a setter of the hardware parameter classes: 2 for a value it refuses
// (nothing changes), 0 for the value already held, 1 for a value taken. Acceptance is
// written as a positive condition, so a NaN is refused.
#include <cstdint>

template <typename T>
constexpr std::uint16_t storeSetting(T& field, T value, bool accepted) {
  if (!accepted) return 2;
  if (value == field) return 0;
  field = value;
  return 1;
}

// Accepted when min <= value <= max.
template <typename T>
constexpr std::uint16_t storeInRange(T& field, T value, T min, T max) {
  return storeSetting(field, value, value >= min && value <= max);
}
