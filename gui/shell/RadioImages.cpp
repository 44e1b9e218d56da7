// Pixel art of the radio group: rings and dots drawn from their distance to the centre.
#include "gui/shell/RadioImages.h"

#include <array>
#include <cstdint>

namespace radio_images {
namespace {

// A square image of `size` pixels at `bpp` bits per pixel; the pixel value comes from
// the squared distance (in quarter pixels) to the centre through `shade`.
template <int Size, int Bpp, class Shade>
constexpr auto round(Shade shade) {
  constexpr int bytesPerLine = (Size * Bpp + 7) / 8;
  std::array<std::uint8_t, bytesPerLine * Size> data{};
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      const int dx = 2 * x - (Size - 1), dy = 2 * y - (Size - 1);
      const int v = shade(dx * dx + dy * dy, x, y);
      const int bit = x * Bpp;
      data[static_cast<std::size_t>(y * bytesPerLine + bit / 8)] |= static_cast<std::uint8_t>(v << (8 - Bpp - bit % 8));
    }
  return data;
}

// 13 x 13: 1 outline, 2 the shaded upper left inner edge, 3 the inside.
constexpr auto kLargeCircle = round<13, 4>([](int d, int x, int y) {
  if (d > 169) return 0;
  if (d > 110) return 1;
  if (d > 70 && x + y < 12) return 2;
  return 3;
});
constexpr auto kLargeDot = round<5, 4>([](int d, int, int) { return d <= 20 ? 1 : 0; });
// 12 x 12: 1 outline, 2 the shaded upper left inner edge, 3 the inside.
constexpr auto kSmallCircle = round<12, 2>([](int d, int x, int y) {
  if (d > 144) return 0;
  if (d > 90) return 1;
  if (d > 56 && x + y < 11) return 2;
  return 3;
});
constexpr auto kSmallDot = round<4, 1>([](int d, int, int) { return d <= 10 ? 1 : 0; });

const GUI_COLOR kLargeEnabled[4] = {0, 0x404040, 0x808080, 0xFFFFFF};
const GUI_COLOR kLargeDisabled[4] = {0, 0x959595, 0xCCCCCC, 0xD3D3D3};
const GUI_COLOR kDotEnabled[2] = {0, 0x000000};
const GUI_COLOR kDotDisabled[2] = {0, 0x959595};
const GUI_PALETTE kLargeEnabledPalette{4, true, kLargeEnabled};
const GUI_PALETTE kLargeDisabledPalette{4, true, kLargeDisabled};
const GUI_PALETTE kDotEnabledPalette{2, true, kDotEnabled};
const GUI_PALETTE kDotDisabledPalette{2, true, kDotDisabled};

const GUI_BITMAP kLargeCircleEnabled{13, 13, 7, 4, kLargeCircle.data(), &kLargeEnabledPalette};
const GUI_BITMAP kLargeCircleDisabled{13, 13, 7, 4, kLargeCircle.data(), &kLargeDisabledPalette};
const GUI_BITMAP kLargeDotEnabled{5, 5, 3, 4, kLargeDot.data(), &kDotEnabledPalette};
const GUI_BITMAP kLargeDotDisabled{5, 5, 3, 4, kLargeDot.data(), &kDotDisabledPalette};
const GUI_BITMAP kSmallDotEnabled{4, 4, 1, 1, kSmallDot.data(), &kDotEnabledPalette};
const GUI_BITMAP kSmallDotDisabled{4, 4, 1, 1, kSmallDot.data(), &kDotDisabledPalette};

// The small circle's palette takes the inside colour at every call.
GUI_COLOR smallColours[4];
const GUI_PALETTE kSmallPalette{4, true, smallColours};
const GUI_BITMAP kSmallCircleImage{12, 12, 3, 2, kSmallCircle.data(), &kSmallPalette};

}  // namespace

Images large(bool enabled) {
  return enabled ? Images{&kLargeCircleEnabled, &kLargeDotEnabled, 13} : Images{&kLargeCircleDisabled, &kLargeDotDisabled, 13};
}

Images small(bool enabled, GUI_COLOR inside) {
  smallColours[1] = enabled ? 0x404040 : 0x959595;
  smallColours[2] = enabled ? 0x808080 : 0xCCCCCC;
  smallColours[3] = inside;
  return {&kSmallCircleImage, enabled ? &kSmallDotEnabled : &kSmallDotDisabled, 12};
}

}  // namespace radio_images
