/*
 * Paints the start screen through an ILcdCtrl: a black fill, then each picture listed in
 * kBootLogoPlaces. With the frame it adds a white line, the message picture and a first coloured
 * block. Pictures are copied one pixel at a time through SetPixel as raw colours.
 */
#include "pc/control/StartScreen.h"

#include "gui/shell/BootBitmaps.h"
#include "platform/guikit/GUI.h"

namespace pc {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kFirstPieceColour = 28;

}  // namespace

void DrawLcdBitmap(ILcdCtrl& lcd, const GUI_BITMAP* bitmap, int x, int y) {
  if (bitmap == nullptr || bitmap->data == nullptr || bitmap->bitsPerPixel != 8) return;
  const GUI_PALETTE* palette = bitmap->palette;
  for (int r = 0; r < bitmap->ySize; ++r) {
    const std::uint8_t* row = bitmap->data + static_cast<std::size_t>(r) * bitmap->bytesPerLine;
    for (int c = 0; c < bitmap->xSize; ++c) {
      const std::uint8_t value = row[c];
      // A byte that has an entry in the bitmap's palette uses that colour. A byte past the
      // palette's count, or a bitmap without a palette, falls back to the LCD's index colour.
      const std::uint32_t colour = palette != nullptr && palette->colours != nullptr && value < palette->count
                                       ? palette->colours[value]
                                       : lcd.IndexToColor(value);
      const int px = x + c, py = y + r;
      // Positions outside the 16-bit coordinate range are skipped, so the casts below never wrap
      // them.
      if (px < 0 || py < 0 || px > 0xFFFF || py > 0xFFFF) continue;
      lcd.SetPixel(static_cast<std::uint16_t>(px), static_cast<std::uint16_t>(py), colour, true);
    }
  }
}

void PaintStartScreen(ILcdCtrl& lcd, bool withFrame) {
  lcd.FillRect(0, 1, 320, 239, kBlack);
  for (const BootPicturePlace& place : kBootLogoPlaces) DrawLcdBitmap(lcd, place.bitmap, place.x, place.y);
  if (!withFrame) return;
  lcd.FillRect(30, 200, 259, 1, kWhite);
  DrawLcdBitmap(lcd, &bmsumsg, kBootMessageX, kBootMessageY);
  lcd.FillRect(30, 202, 20, 17, kFirstPieceColour);
}

}  // namespace pc
