// Bitmaps: the palette becomes a table of colour indexes at every call (owners rewrite
// their palettes while the program runs), and the visible part of the rows goes to
// the display driver.
#include <algorithm>
#include <array>

#include "platform/guikit/LCD_Driver.h"
#include "platform/guikit/kit_state.h"

namespace guikit::detail {

// Nothing is drawn for null data, a zero or negative size, or a depth other than 1, 2, 4 or 8 bits
// per pixel.
void drawPackedClipped(int x, int y, int xsize, int ysize, int bitsPerPixel, int bytesPerLine,
                       const std::uint8_t* data, const std::uint8_t* trans) {
  if (data == nullptr || xsize <= 0 || ysize <= 0) return;
  if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8) return;
  const Box visible = intersect({x, y, x + xsize - 1, y + ysize - 1}, state().clip);
  if (visible.empty()) return;
  // Worked example: a bitmap at (10, 20) whose clip starts at (13, 21) skips 1 row and 3 pixels.
  // At 1 bit per pixel firstBit is 3, so start moves one row and 0 bytes, and the driver skips 3
  // pixels of the first byte. At 4 bits firstBit is 12, so start moves 1 byte and the driver skips
  // (12 % 8) / 4 = 1 pixel.
  const int skipRows = visible.y0 - y;
  const int skipPixels = visible.x0 - x;
  const int firstBit = skipPixels * bitsPerPixel;
  // The row offset is multiplied in long rather than int.
  const std::uint8_t* start = data + static_cast<long>(skipRows) * bytesPerLine + firstBit / 8;
  LCD_L0_DrawBitmap(visible.x0, visible.y0, visible.x1 - visible.x0 + 1, visible.y1 - visible.y0 + 1,
                    bitsPerPixel, bytesPerLine, start, (firstBit % 8) / bitsPerPixel, trans);
}

}  // namespace guikit::detail

void GUI_DrawBitmap(const GUI_BITMAP* bitmap, int x, int y) {
  if (bitmap == nullptr || bitmap->data == nullptr) return;
  auto& s = guikit::detail::state();
  // One slot for every 8-bit pixel value. Slots past the palette's count stay 0.
  std::array<std::uint8_t, 256> trans{};
  // Without a palette the table stays null and the driver gets the pixel values unchanged.
  const std::uint8_t* table = nullptr;
  bool transparent = false;
  if (const GUI_PALETTE* palette = bitmap->palette; palette != nullptr && palette->colours != nullptr) {
    // Clamping keeps the loop inside the 256 slots for any palette count, including a negative
    // one.
    const int count = std::clamp(palette->count, 0, 256);
    for (int i = 0; i < count; ++i) trans[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(LCD_Color2Index_8666(palette->colours[i]));
    table = trans.data();
    transparent = palette->hasTransparency;
  }
  // The caller's mode is saved so that a transparent palette adds the transparency bit only for
  // this one draw. A caller already in transparent mode stays in it.
  const int mode = s.drawMode;
  if (transparent) s.drawMode |= GUI_DRAWMODE_TRANS;
  guikit::detail::drawPackedClipped(x + s.originX, y + s.originY, bitmap->xSize, bitmap->ySize,
                                    bitmap->bitsPerPixel, bitmap->bytesPerLine, bitmap->data, table);
  s.drawMode = mode;
}
