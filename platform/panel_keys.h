#pragma once
// The front panel's keys by name, as tools and tests write them into the simulated
// keypad: each press is one byte, the code the instrument's keypad sends.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct PanelKeyName {
  std::string_view name;
  std::uint8_t code;
};

inline constexpr std::array<PanelKeyName, 27> kPanelKeyNames{{
    {"sync", 0},      {"local", 8},      {"enter", 13},     {"back", 15},      {"left", 16},
    {"up", 17},       {"right", 18},     {"down", 19},      {"sign", 20},      {"knob-down", 22},
    {"knob-up", 23},  {"soft1", 32},     {"soft2", 33},     {"soft3", 34},     {"soft4", 35},
    {"trigger", 36},  {"std", 128},      {"arb", 129},      {"seq", 130},      {"mod", 131},
    {"pulse", 132},   {"runmode", 133},  {"store", 134},    {"utility", 135},  {"markers", 136},
    {"outputs", 137}, {"pattern", 138},
}};

// The characters that are keys themselves: digits, the decimal point, the unit keys and
// the manual trigger.
inline constexpr std::string_view kPanelKeyCharacters = "0123456789.MkmX$";

// The code of a key given as a name (letter case ignored), as one of the characters
// above (that character's code), or as a code of two or more digits, decimal or 0x
// hexadecimal, up to 255. Nothing for anything else.
std::optional<std::uint8_t> parsePanelKey(std::string_view text);

// Writes key codes into the simulated keypad's FIFO under the instrument root, without
// blocking. False with the reason ("no instrument reads the keypad" when nobody has the
// FIFO open) when they could not all be written.
bool sendPanelKeys(std::span<const std::uint8_t> codes, std::string* error);

}  // namespace platform
