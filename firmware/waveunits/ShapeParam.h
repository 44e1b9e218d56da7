#pragma once
// One parameter of a wave shape, held for each of the four indices a caller passes (the
// firmware channel of the standard waveforms, the channel within the pair of the user
// waveforms). An index outside 0 .. 3 holds nothing: setting it is refused, reading it
// gives the initial value.
#include <array>
#include <cstdint>

#include "firmware/hardware/SettingResult.h"

inline constexpr std::uint16_t kShapeParamCount = 4;

template <typename T>
class ShapeParam {
 public:
  explicit constexpr ShapeParam(T initial) : m_initial(initial) { reset(); }

  // Every index back to the initial value.
  constexpr void reset() { m_values.fill(m_initial); }

  constexpr T get(std::uint16_t index) const {
    return index < kShapeParamCount ? m_values[index] : m_initial;
  }

  // 2 when the value is not accepted or the index does not exist, 0 when it equals the
  // stored value, else stored and 1.
  constexpr std::uint16_t set(T value, std::uint16_t index, bool accepted) {
    if (index >= kShapeParamCount) return 2;
    return storeSetting(m_values[index], value, accepted);
  }

 private:
  T m_initial;
  std::array<T, kShapeParamCount> m_values{};
};
