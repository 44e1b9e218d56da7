#pragma once
// The LED rows the control paints over the panel picture: the ten mode LEDs (bits of the
// GUI's LED mask) and the four output LEDs (bit i: channel i + 1). Each LED is a 15 x 12
// box with a 1-pixel border, green inside when lit, gray when not.
#include <array>
#include <cstdint>

#include "pc/control/RgbCanvas.h"

namespace pc {

struct LedPlace {
  int left;
  int top;
};

inline constexpr int kLedWidth = 15;
inline constexpr int kLedHeight = 12;
inline constexpr RgbColour kLedLitColour{48, 224, 48};
inline constexpr RgbColour kLedUnlitColour{64, 64, 64};
inline constexpr RgbColour kLedBorderColour{32, 32, 32};

// Standard, Arbitrary, Sequence, Modulation, Pulse; Run Mode, Sto/Rec, Utility, Marker,
// Output.
inline constexpr std::array<LedPlace, 10> kModeLeds{{{1036, 33},
                                                     {1036, 73},
                                                     {1036, 113},
                                                     {1036, 153},
                                                     {1036, 193},
                                                     {1104, 33},
                                                     {1104, 73},
                                                     {1104, 113},
                                                     {1104, 153},
                                                     {1104, 193}}};
// Channels 1 to 4, from the right.
inline constexpr std::array<LedPlace, 4> kChannelLeds{{{1124, 256}, {997, 256}, {872, 256}, {745, 256}}};

// Each LED of the row lit or unlit by its bit of the mask.
template <std::size_t N>
void DrawLedRow(RgbCanvas& canvas, const std::array<LedPlace, N>& row, std::uint32_t mask) {
  for (std::size_t i = 0; i < N; ++i) {
    const KeyRect box{row[i].left, row[i].top, row[i].left + kLedWidth - 1, row[i].top + kLedHeight - 1};
    canvas.FillRect(box, (mask >> i & 1) != 0 ? kLedLitColour : kLedUnlitColour);
    canvas.FrameRect(box, kLedBorderColour);
  }
}

}  // namespace pc
