// The display's fixed palette (platform/lcd_format.h) as a table, and the conversions
// between colours and its indexes.
#include <array>

#include "platform/guikit/LCD.h"
#include "platform/guikit/LCD_Driver.h"
#include "platform/lcd_format.h"

namespace {

// Built at compile time, one entry per index, from platform::lcd::paletteColour.
constexpr std::array<GUI_COLOR, 256> kPalette = [] {
  std::array<GUI_COLOR, 256> p{};
  for (unsigned i = 0; i < 256; ++i) p[i] = platform::lcd::paletteColour(static_cast<std::uint8_t>(i));
  return p;
}();

}  // namespace

GUI_COLOR LCD_Index2Color_8666(unsigned index) { return kPalette[index & 0xFF]; }

// Takes the palette entry nearest by squared RGB distance, with red in the low byte and blue in
// bits 16 to 23. Bits above 24 are ignored. The strict < keeps the lowest index when several
// entries are equally near, so a colour held twice maps to its first index. An exact match ends
// the scan early.
unsigned LCD_Color2Index_8666(GUI_COLOR colour) {
  const int r = static_cast<int>(colour & 0xFF);
  const int g = static_cast<int>(colour >> 8 & 0xFF);
  const int b = static_cast<int>(colour >> 16 & 0xFF);
  unsigned best = 0;
  long bestDistance = -1;
  for (unsigned i = 0; i < 256; ++i) {
    const GUI_COLOR p = kPalette[i];
    const long dr = r - static_cast<int>(p & 0xFF);
    const long dg = g - static_cast<int>(p >> 8 & 0xFF);
    const long db = b - static_cast<int>(p >> 16 & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

// Writes all 256 entries of the driver's lookup table, in index order.
void LCD_InitLUT() {
  for (unsigned i = 0; i < 256; ++i) LCD_L0_SetLUTEntry(static_cast<std::uint8_t>(i), LCD_Index2Color_8666(i));
}
