// Pixel art of the list box's arrows.
#include "gui/shell/ListBoxArrows.h"

#include "gui/shell/BitmapArt.h"

namespace listbox {
namespace {

constexpr auto kUpDown = bitmap_art::bits<kArrowWidth, kUpDownHeight>(R"(
....#....
...###...
..#####..
.#######.
.........
.........
.........
.#######.
..#####..
...###...
....#....
)");

constexpr auto kLeft = bitmap_art::bits<kArrowWidth, kSideArrowHeight>(R"(
......#..
.....##..
....###..
...####..
..#####..
...####..
....###..
.....##..
......#..
)");

constexpr auto kRight = bitmap_art::bits<kArrowWidth, kSideArrowHeight>(R"(
..#......
..##.....
..###....
..####...
..#####..
..####...
..###....
..##.....
..#......
)");

}  // namespace

void drawArrow(Arrow arrow, int x, int y, GUI_COLOR colour, GUI_COLOR background) {
  // Palette index 0 is the background and 1 is the arrow, so each set bit of the image draws in
  // `colour`.
  const GUI_COLOR colours[2] = {background, colour};
  const GUI_PALETTE palette{2, false, colours};
  // Any value other than UpDown or Left draws the right arrow.
  const std::uint8_t* data = arrow == Arrow::UpDown ? kUpDown.data() : arrow == Arrow::Left ? kLeft.data() : kRight.data();
  const std::uint16_t height = arrow == Arrow::UpDown ? kUpDownHeight : kSideArrowHeight;
  // Rows are 1 bit per pixel, so a 9-pixel row takes (9 + 7) / 8 = 2 bytes.
  const GUI_BITMAP image{kArrowWidth, height, (kArrowWidth + 7) / 8, 1, data, &palette};
  GUI_DrawBitmap(&image, x, y);
}

}  // namespace listbox
