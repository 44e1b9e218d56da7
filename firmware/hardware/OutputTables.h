#pragma once
// Limits of the four voltage-limit modes and the attenuator and offset-range tables of
// the analog outputs.
#include <array>
#include <cstdint>

namespace output_tables {

inline constexpr std::array<float, 4> MinAmpl = {0.05f, 0.05f, 0.025f, 0.025f};
inline constexpr std::array<float, 4> MaxAmpl = {2.0f, 4.0f, 1.0f, 2.0f};
inline constexpr std::array<float, 4> MinOutpOffs = {-1.0f, -1.0f, -1.0f, -1.0f};
inline constexpr std::array<float, 4> MaxOutpOffs = {1.0f, 1.0f, 1.0f, 1.0f};
// MaxAmpl / 2 + MaxOutpOffs.
const std::array<float, 4>& MaxOutpWin();

// Attenuator table: two rows (calibration index) of 32 steps; entry k is the largest
// amplitude served by step k. Row 0: 2 x 10^(-k/20) rounded to six decimals; row 1 twice row 0.
const std::array<std::array<float, 32>, 2>& ampl_lim();

inline constexpr std::array<float, 6> offs_lim = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};

// Attenuator strobe registers by firmware channel.
inline constexpr std::array<std::uint16_t, 4> AttnStrobeAddr = {0x1020, 0x1038, 0x103C, 0x102C};

}  // namespace output_tables
