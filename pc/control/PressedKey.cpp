/*
 * Paints the held key in the pressed colour over the panel picture: a rectangle key is filled,
 * then its label and glyph are redrawn on top, while an arrow key recolours only its own zone's
 * pixels in the arrow map.
 */
#include "pc/control/PressedKey.h"

#include "pc/control/ArrowMap.h"
#include "pc/control/PanelPicture.h"

namespace pc {

void DrawPressedKey(RgbCanvas& canvas, const CLayout& layout) {
  const int index = layout.KeyIndex();
  if (!layout.Pressed() || index < 0 || index >= static_cast<int>(kPanelKeyCount) || !layout.HasKeyRects()) return;
  const auto i = static_cast<std::size_t>(index);
  if (i < kFirstArrowIndex) {
    canvas.FillRect(layout.TableRect(i), kPressedColour);
    if (i < kRectangleKeyCount) DrawKeyLabel(canvas, i);
    DrawKeyGlyph(canvas, i);
    return;
  }
  // Arrow keys come after the rectangle keys, so the offset past kFirstArrowIndex, shifted by
  // kArrowUp, is the zone value stored in the map.
  const auto zone = static_cast<std::uint8_t>(i - kFirstArrowIndex + kArrowUp);
  for (int row = 0; row < kArrowMapSize; ++row)
    for (int column = 0; column < kArrowMapSize; ++column)
      if (kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)] == zone)
        canvas.Set(kArrowMapLeft + column, kArrowMapTop + row, kPressedColour);
  DrawKeyGlyph(canvas, i);
}

}  // namespace pc
