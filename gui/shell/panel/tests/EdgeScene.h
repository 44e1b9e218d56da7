#pragma once
// A picture of the frame-buffer driver's edge cases, drawn through the fbdev_ functions:
// the unit tests read it back from the simulated frame buffer, the end-to-end test from
// the LCD picture of a program that draws it.
#include <array>
#include <cstdint>

#include "gui/shell/panel/fbdev.h"
#include "platform/lcd_format.h"

namespace edge_scene {

constexpr std::uint8_t kPaletteIndex = 7;
constexpr std::uint32_t kPaletteColour = 0x123456;  // shows as (73, 36, 0)

// A step from row 10 to row 14 at column 100: rows 10-12 of column 100, 13-14 of 101.
constexpr std::uint16_t kStepColumn = 100;
constexpr std::uint8_t kStepIndex = 5;
// A flat thick trace on row 0 at columns 200-201: row 0 only.
constexpr std::uint16_t kFlatColumn = 200;
constexpr std::uint8_t kFlatIndex = 30;
// A 50 x 50 fill at (310, 230): cut to (310..319, 230..239).
constexpr std::uint16_t kFillX = 310, kFillY = 230;
constexpr std::uint8_t kFillIndex = 9;

// The kit's palette, as the GUI loads it at start, with entry 7 changed; then the cases.
inline void draw() {
  std::array<std::uint32_t, platform::lcd::kPaletteSize> palette{};
  for (int i = 0; i < platform::lcd::kPaletteSize; ++i) palette[i] = platform::lcd::paletteColour(static_cast<std::uint8_t>(i));
  fbdev_set_lookup_table(palette.data(), static_cast<std::uint32_t>(palette.size()));
  fbdev_set_color_to_lookup_table(kPaletteIndex, kPaletteColour);
  fbdev_apply_lookup_table();
  const std::uint16_t step[] = {10, 14};
  fbdev_draw_wfm(kStepColumn, step, 2, 0, kStepIndex);
  const std::uint16_t flat[] = {0, 0};
  fbdev_draw_wfm(kFlatColumn, flat, 2, 1, kFlatIndex);
  fbdev_fill_rect(kFillX, kFillY, 50, 50, kFillIndex);
}

}  // namespace edge_scene
