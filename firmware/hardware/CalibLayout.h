#pragma once
// The layout of the 148-byte calibration block: where each of the 67 calibration points
// keeps its value, the defaults of a blank EEPROM and the clock-compensation constants.
#include <array>
#include <cstdint>
#include <optional>

struct SCalibPointLayout {
  std::uint16_t kind;    // 0 no value, 1 single, 2 per part, 4 per channel
  std::uint16_t size;    // 1 or 2 bytes (16-bit values low byte first)
  std::uint16_t offset;  // block byte of the entry (channel 0 / part 0)
  std::uint16_t step;    // distance to the next channel's (kind 4) or part 1's (kind 2) entry
};

namespace calib_layout {

inline constexpr std::uint16_t kKindNone = 0;
inline constexpr std::uint16_t kKindSingle = 1;
inline constexpr std::uint16_t kKindPerPart = 2;
inline constexpr std::uint16_t kKindPerChannel = 4;

constexpr std::array<SCalibPointLayout, 67> makeLayout() {
  std::array<SCalibPointLayout, 67> t{};
  auto at = [&t](int point) -> SCalibPointLayout& { return t[static_cast<std::size_t>(point - 1)]; };
  at(1) = {1, 1, 0, 0};
  at(2) = {4, 1, 1, 3};
  at(3) = {4, 1, 2, 3};
  at(4) = {4, 1, 3, 3};
  at(5) = {4, 1, 13, 2};
  at(6) = {4, 1, 14, 2};
  for (int p = 7; p <= 14; ++p) at(p) = {4, 1, static_cast<std::uint16_t>(21 + p - 7), 8};
  at(18) = {2, 1, 116, 1};
  at(19) = {2, 2, 105, 2};
  for (int p = 20; p <= 30; ++p) at(p) = {2, 2, static_cast<std::uint16_t>(57 + 2 * (p - 19)), 24};
  at(31) = {2, 2, 53, 2};
  at(33) = {1, 1, 109, 0};
  at(34) = {1, 2, 110, 0};
  at(35) = {1, 2, 112, 0};
  at(36) = {1, 2, 114, 0};
  for (int p = 37; p <= 64; ++p) at(p) = {1, 1, static_cast<std::uint16_t>(118 + p - 37), 0};
  at(67) = {1, 2, 146, 0};
  return t;
}

inline constexpr std::array<SCalibPointLayout, 67> calibArrayinf = makeLayout();

inline constexpr std::array<std::int16_t, 24> clkxCompValBasis = {
    250, -285, -170, -135, -105, -72, -55, -5, 20, 45, 70, 75,
    250, -285, -170, -135, -105, -72, -55, -5, 20, 45, 70, 75};
inline constexpr std::array<double, 12> calibFactor = {1.0, 2.1, 2.1, 2.56, 2.56, 3.2, 3.6, 4.3, 4.3, 5.1, 5.1, 5.1};

// The block of a blank EEPROM for fill byte f.
std::array<std::uint8_t, 148> defaultBlock(std::uint8_t f);

// Block byte of a point's entry for firmware channel c (per-part points: channels 0 and
// 1 are part 0, others part 1); nothing for a point without a value and for a
// per-channel point of a channel above 3 (its address would fall on other points).
std::optional<std::uint16_t> entryOfChannel(const SCalibPointLayout& l, std::uint16_t c);

// The clock-compensation values of part p's 12 bands from a block: band 0 is the basis,
// bands 1..11 the basis corrected by the block's 16-bit values at 57 + 24p + 2i.
std::array<std::int16_t, 12> clkxCompOfBlock(const std::array<std::uint8_t, 148>& block, std::uint16_t p);

// Rounding half away from zero into a signed 16-bit value.
std::int16_t roundHalfAway(double x);
// base + R(v / factor), or base when v is 0.
std::int16_t setClkcComp(std::int16_t v, std::int16_t base, double factor);

}  // namespace calib_layout
