// Pixel art of the soft-key menu: the buttons and the knob are computed from their
// shapes, the small marks are written out as text.
#include "gui/shell/MenuImages.h"

#include <array>
#include <cstdint>

#include "gui/shell/BitmapArt.h"

namespace menu_images {
namespace {

// W x H pixels of `Bpp` bits, value shade(x, y), the first pixel of a row in the top bits.
template <int W, int H, int Bpp, class Shade>
constexpr auto packed(Shade shade) {
  constexpr int bytesPerLine = (W * Bpp + 7) / 8;
  std::array<std::uint8_t, bytesPerLine * H> data{};
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int bit = x * Bpp;
      data[static_cast<std::size_t>(y * bytesPerLine + bit / 8)] |=
          static_cast<std::uint8_t>(shade(x, y) << (8 - Bpp - bit % 8));
    }
  return data;
}

// The button: a 74 x 34 face with cut corners (the lower right one a wider bevel), a dark
// outline, a light band along the top and left, a dark band along the bottom and right
// and across the bevel, and a shadow two pixels down and right.
constexpr int kFaceW = 74;
constexpr int kFaceH = 34;

constexpr bool onFace(int x, int y) {
  if (x < 0 || y < 0 || x >= kFaceW || y >= kFaceH) return false;
  const int right = kFaceW - 1 - x, bottom = kFaceH - 1 - y;
  return x + y >= 2 && right + y >= 2 && x + bottom >= 2 && right + bottom >= 5;
}

enum ButtonShade { kClear, kOutline, kLight, kDark, kFace, kShadow };

constexpr int buttonShade(int x, int y) {
  if (!onFace(x, y)) return onFace(x - 2, y - 2) ? kShadow : kClear;
  if (!onFace(x - 1, y) || !onFace(x + 1, y) || !onFace(x, y - 1) || !onFace(x, y + 1)) return kOutline;
  const int right = kFaceW - 1 - x, bottom = kFaceH - 1 - y;
  if (right + bottom < 9) return kDark;  // the bevelled corner
  const bool topLeft = (y <= 2 && y < right) || (x <= 2 && x < bottom);
  if (topLeft) return kLight;
  if (right <= 2 || bottom <= 2) return kDark;
  return kFace;
}

constexpr auto kButtonPixels = packed<kButtonWidth, kButtonHeight, 4>(buttonShade);

constexpr GUI_COLOR kSelectedColours[6] = {0, 0x00306A, 0x8CC8FF, 0x0050B4, 0x007DFC, 0x303030};
constexpr GUI_COLOR kNormalColours[6] = {0, 0x404040, 0xFFFFFF, 0x808080, 0xCCCCCC, 0x303030};
const GUI_PALETTE kSelectedPalette{6, true, kSelectedColours};
const GUI_PALETTE kNormalPalette{6, true, kNormalColours};
const GUI_BITMAP kSelectedButton{kButtonWidth, kButtonHeight, (kButtonWidth * 4 + 7) / 8, 4, kButtonPixels.data(),
                                 &kSelectedPalette};
const GUI_BITMAP kNormalButton{kButtonWidth, kButtonHeight, (kButtonWidth * 4 + 7) / 8, 4, kButtonPixels.data(),
                               &kNormalPalette};

// The knob: a disc with a dark outline, a gray rim with four grip notches and a white
// face in the middle (where the arrows go). It overlaps the foot of button 1 and the
// head of button 2 (kit bitmaps of 8 bits are drawn without transparency), so around
// the disc it repeats those buttons' faces, selected or not: the three variants. The
// disc covers the gap between the buttons completely.
constexpr int kKnobOnButtonX = 29;   // the knob's left column in the button images
constexpr int kKnobOnButton1Y = 28;  // its top row in button 1's image
constexpr int kKnobOnButton2Y = -12;
constexpr int kKnobColours = 6;      // after them the selected and the normal button colours
constexpr int kSelectedFirst = kKnobColours;
constexpr int kNormalFirst = kKnobColours + 6;

enum KnobShade { kKnobOutline = 1, kKnobRim, kKnobNotch, kKnobFace };

constexpr int knobShade(int x, int y, KnobLit lit) {
  const int dx = x - kKnobWidth / 2, dy = y - kKnobHeight / 2;
  const int d = dx * dx + dy * dy;
  if (d <= 73) {
    if (d > 52) return kKnobOutline;
    if (d > 25) return dx == 0 || dy == 0 ? kKnobNotch : kKnobRim;
    return kKnobFace;
  }
  const bool upper = dy < 0;
  const bool selected = upper ? lit == KnobLit::Button1 : lit == KnobLit::Button2;
  const int behind = buttonShade(kKnobOnButtonX + x, (upper ? kKnobOnButton1Y : kKnobOnButton2Y) + y);
  return (selected ? kSelectedFirst : kNormalFirst) + behind;
}

template <KnobLit Lit>
constexpr auto knobPixels() {
  return packed<kKnobWidth, kKnobHeight, 8>([](int x, int y) { return knobShade(x, y, Lit); });
}
constexpr auto kKnob1 = knobPixels<KnobLit::Button1>();
constexpr auto kKnob2 = knobPixels<KnobLit::Button2>();
constexpr auto kKnobNone = knobPixels<KnobLit::Neither>();

constexpr auto knobColours() {
  std::array<GUI_COLOR, kKnobColours + 12> c{0xFFFFFF, 0x202020, 0xA8A8A8, 0x606060, 0xFFFFFF, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) {
    c[static_cast<std::size_t>(kSelectedFirst + i)] = kSelectedColours[i];
    c[static_cast<std::size_t>(kNormalFirst + i)] = kNormalColours[i];
  }
  return c;
}
constexpr auto kKnobPaletteColours = knobColours();
const GUI_PALETTE kKnobPalette{static_cast<int>(kKnobPaletteColours.size()), false, kKnobPaletteColours.data()};
const GUI_BITMAP kKnobImages[3] = {
    {kKnobWidth, kKnobHeight, kKnobWidth, 8, kKnob1.data(), &kKnobPalette},
    {kKnobWidth, kKnobHeight, kKnobWidth, 8, kKnob2.data(), &kKnobPalette},
    {kKnobWidth, kKnobHeight, kKnobWidth, 8, kKnobNone.data(), &kKnobPalette},
};

constexpr auto kDownPixels = bitmap_art::bits<kArrowWidth, kArrowHeight>(R"(
#...#
.#.#.
..#..
.....
#...#
.#.#.
..#..
)");
constexpr auto kUpPixels = bitmap_art::bits<kArrowWidth, kArrowHeight>(R"(
..#..
.#.#.
#...#
.....
..#..
.#.#.
#...#
)");
constexpr auto kUpDownPixels = bitmap_art::bits<kArrowWidth, kArrowHeight>(R"(
..#..
.#.#.
#...#
.....
#...#
.#.#.
..#..
)");
const GUI_COLOR kArrowColours[2] = {0xFFFFFF, 0x000000};
const GUI_PALETTE kArrowPalette{2, false, kArrowColours};
const GUI_BITMAP kArrowImages[3] = {
    {kArrowWidth, kArrowHeight, 1, 1, kDownPixels.data(), &kArrowPalette},
    {kArrowWidth, kArrowHeight, 1, 1, kUpPixels.data(), &kArrowPalette},
    {kArrowWidth, kArrowHeight, 1, 1, kUpDownPixels.data(), &kArrowPalette},
};

constexpr auto kMarkPixels = bitmap_art::bits<kMarkWidth, kMarkHeight>(R"(
#......
###....
####...
######.
#######
######.
####...
###....
#......
)");
GUI_COLOR markColours[2];
const GUI_PALETTE kMarkPalette{2, false, markColours};
const GUI_PALETTE kMarkOverImagePalette{2, true, markColours};
const GUI_BITMAP kMark{kMarkWidth, kMarkHeight, 1, 1, kMarkPixels.data(), &kMarkPalette};
const GUI_BITMAP kMarkOverImage{kMarkWidth, kMarkHeight, 1, 1, kMarkPixels.data(), &kMarkOverImagePalette};

}  // namespace

const GUI_BITMAP& button(bool selected) { return selected ? kSelectedButton : kNormalButton; }

const GUI_BITMAP& knob(KnobLit lit) { return kKnobImages[static_cast<int>(lit)]; }

const GUI_BITMAP& arrows(Arrows which) { return kArrowImages[static_cast<int>(which)]; }

const GUI_BITMAP& subMenuMark(GUI_COLOR background, GUI_COLOR text, bool overImage) {
  markColours[0] = background;
  markColours[1] = text;
  return overImage ? kMarkOverImage : kMark;
}

}  // namespace menu_images
