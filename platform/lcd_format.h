#pragma once
// The front panel's LCD as the program sees it: 320 x 240 pixels of one byte each, an
// index into a 256-entry palette. The GUI kit runs that palette in its fixed 8-bit mode
// (a 6 x 6 x 6 colour cube around a 16-step gray ramp); colours are written 0xBBGGRR.
// The display controller takes the top 3 bits of each component, kept in bits 13-15 of
// the frame-buffer colour map's 16-bit entries.
#include <cstdint>

namespace platform::lcd {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;
inline constexpr int kFrameBytes = kWidth * kHeight;
inline constexpr int kPaletteSize = 256;

// The colour (0xBBGGRR) of a palette index in the kit's fixed 8-bit mode.
constexpr std::uint32_t paletteColour(std::uint8_t index) {
  const unsigned i = index;
  if (i >= 120 && i <= 135) {
    const std::uint32_t v = (i - 120) * 17;
    return v | (v << 8) | (v << 16);
  }
  if ((i >= 108 && i <= 119) || (i >= 136 && i <= 147)) return 0;
  const unsigned c = i <= 107 ? i : i - 40;
  const std::uint32_t red = (c % 6) * 51;
  const std::uint32_t green = ((c / 6) % 6) * 51;
  const std::uint32_t blue = (c / 36) * 51;
  return red | (green << 8) | (blue << 16);
}

// One entry of the frame buffer's colour map.
struct CmapEntry {
  std::uint16_t red = 0;
  std::uint16_t green = 0;
  std::uint16_t blue = 0;
  friend constexpr bool operator==(const CmapEntry&, const CmapEntry&) = default;
};

// A 0xBBGGRR colour as the colour map holds it: each component's top 3 bits in bits
// 13-15 of its entry.
constexpr CmapEntry cmapEntry(std::uint32_t colour) {
  return {static_cast<std::uint16_t>((colour & 0xE0u) << 8), static_cast<std::uint16_t>(colour & 0xE000u),
          static_cast<std::uint16_t>((colour & 0xE00000u) >> 8)};
}

// What the display shows of a colour-map component: its 3 significant bits (13-15)
// spread over 0..255 (0, 36, 73, 109, 146, 182, 219, 255).
constexpr std::uint8_t displayLevel(std::uint16_t component) {
  return static_cast<std::uint8_t>(((component >> 13) * 255u + 3u) / 7u);
}

static_assert(displayLevel(0x2000) == 36 && displayLevel(0x4000) == 73 && displayLevel(0xE000) == 255);
static_assert(paletteColour(255) == 0xFFFFFF && paletteColour(5) == 0x0000FF && paletteColour(30) == 0x00FF00);

}  // namespace platform::lcd
