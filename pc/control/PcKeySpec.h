#pragma once
// Panel input written as text, for the tools: a point "X,Y" and a PC keystroke, modifiers joined by '+' (ctrl, shift,
// alt, caps, numlock; any case) and a key name (A-Z, 0-9, F1-F10, Enter, Esc, Home, LWin,
// RWin, Up, Down, Left, Right, Num0-Num9, NumDecimal, NumAdd, NumSubtract, Period, Minus,
// Plus) or vk:0xNN.
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/control/PcKeys.h"

namespace pc {

struct PcKeySpec {
  std::uint32_t key;
  PcKeyState state;
};

// Nullopt for an unknown modifier or key name.
std::optional<PcKeySpec> ParsePcKey(std::string_view spec);

struct PanelPoint {
  int x;
  int y;
};

// "X,Y" in whole numbers; nullopt for anything else.
std::optional<PanelPoint> ParsePanelPoint(std::string_view text);

}  // namespace pc
