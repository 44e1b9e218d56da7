// The kit's display-driver entry points over the LCD hardware list.
#include <array>
#include <cstdint>

#include "gui/shell/LcdHalApi.h"
#include "platform/guikit/GUI.h"

LCDHalAPIList gb_cLCDHalAPIList{};

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;

// Maps each value to itself, used by LCD_L0_DrawBitmap as the translation table when the caller
// gives none, so that pixel values reach the driver unchanged.
constexpr std::array<u8, 256> kIdentity = [] {
  std::array<u8, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<u8>(i);
  return t;
}();

// Every entry point reaches the hardware through this one table, and each hook is checked for null
// before it is called: an unset hook makes drawing do nothing and makes a pixel read give 0.
const LCDHalAPIList& hal() { return gb_cLCDHalAPIList; }

void setPixel(int x, int y, unsigned index) {
  if (hal().set_pixel) hal().set_pixel(static_cast<u16>(x), static_cast<u16>(y), static_cast<u8>(index));
}

// The kit passes inclusive corners and the driver wants an origin and a size, so x0 = 10 and x1 =
// 14 become a width of 5. XOR mode is switched on around the fill only, and draw_mode(0) runs
// afterwards in every case, so the driver is always left in normal mode.
void fill(int x0, int y0, int x1, int y1) {
  const bool xorMode = GUI_GetDrawMode() & GUI_DRAWMODE_XOR;
  if (xorMode && hal().draw_mode) hal().draw_mode(1);
  if (hal().fill_rect)
    hal().fill_rect(static_cast<u16>(x0), static_cast<u16>(y0), static_cast<u16>(x1 - x0 + 1),
                    static_cast<u16>(y1 - y0 + 1), static_cast<u8>(LCD_GetColorIndex()));
  if (hal().draw_mode) hal().draw_mode(0);
}

// The value of pixel i of a row of packed pixels.
unsigned pixelAt(const u8* row, int i, int bitsPerPixel) {
  // Pixels are packed from the most significant bit. For 2 bits per pixel and i = 5: bit 10, byte
  // 1, shift 8 - 2 - 2 = 4, mask 3.
  const int bit = i * bitsPerPixel;
  const int shift = 8 - bitsPerPixel - bit % 8;
  return (row[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1);
}

void drawPackedLine(int x, int y, int xsize, int bitsPerPixel, const u8* row, int diff, const u8* trans) {
  const int mode = GUI_GetDrawMode();
  const bool transparent = mode & GUI_DRAWMODE_TRANS;
  // A 1-bit row in XOR mode inverts only the pixels whose bit is set. Zero bits leave the screen
  // as it is.
  if (bitsPerPixel == 1 && !transparent && (mode & GUI_DRAWMODE_XOR)) {
    for (int i = 0; i < xsize; ++i)
      if (pixelAt(row, diff + i, 1)) LCD_L0_XorPixel(x + i, y);
    return;
  }
  // In transparent mode, value 0 is skipped and each other value is translated through `trans` and
  // set alone.
  if (transparent) {
    for (int i = 0; i < xsize; ++i)
      if (const unsigned v = pixelAt(row, diff + i, bitsPerPixel); v != 0) setPixel(x + i, y, trans[v]);
    return;
  }
  // Every pixel: the values go to the driver as one line through the table.
  std::array<u8, 1024> values;
  // The row goes out in chunks of at most 1024 values, each placed at x + done. For example, xsize
  // 2500 gives chunks of 1024, 1024 and 452.
  for (int done = 0; done < xsize;) {
    const int n = xsize - done < static_cast<int>(values.size()) ? xsize - done : static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = static_cast<u8>(pixelAt(row, diff + done + i, bitsPerPixel));
    if (hal().draw_bit_line_8bpp)
      hal().draw_bit_line_8bpp(static_cast<u16>(x + done), static_cast<u16>(y), values.data(), static_cast<u16>(n), trans);
    done += n;
  }
}

}  // namespace

LCDHalAPIList* LCD_L0_GetAPIList() { return &gb_cLCDHalAPIList; }

// Only the low 8 bits of the index are kept, so 0x1A3 becomes 0xA3.
void LCD_L0_SetPixelIndex(int x, int y, int index) { setPixel(x, y, static_cast<unsigned>(index) & 0xFF); }

unsigned LCD_L0_GetPixelIndex(int x, int y) {
  return hal().get_pixel ? hal().get_pixel(static_cast<u16>(x), static_cast<u16>(y)) : 0;
}

// Inverts all 8 bits of the index read back from the driver, so 0x0F becomes 0xF0.
void LCD_L0_XorPixel(int x, int y) { setPixel(x, y, ~LCD_L0_GetPixelIndex(x, y) & 0xFF); }

void LCD_L0_DrawPixel(int x, int y) {
  if (GUI_GetDrawMode() & GUI_DRAWMODE_XOR)
    LCD_L0_XorPixel(x, y);
  else
    setPixel(x, y, LCD_GetColorIndex());
}

void LCD_L0_DrawHLine(int x0, int y, int x1) { fill(x0, y, x1, y); }
void LCD_L0_DrawVLine(int x, int y0, int y1) { fill(x, y0, x, y1); }
void LCD_L0_FillRect(int x0, int y0, int x1, int y1) { fill(x0, y0, x1, y1); }

void LCD_L0_DrawBitmap(int x0, int y0, int xsize, int ysize, int bitsPerPixel, int bytesPerLine,
                       const std::uint8_t* data, int diff, const std::uint8_t* trans) {
  if (data == nullptr) return;
  if (trans == nullptr) trans = kIdentity.data();
  // `data` steps by bytesPerLine per row. `diff` is the pixel offset into each row for every
  // depth.
  for (int r = 0; r < ysize; ++r, data += bytesPerLine) {
    switch (bitsPerPixel) {
      case 1:
      case 2:
      case 4:
        drawPackedLine(x0, y0 + r, xsize, bitsPerPixel, data, diff, trans);
        break;
      case 8:
        if (hal().draw_bit_line_8bpp)
          hal().draw_bit_line_8bpp(static_cast<u16>(x0), static_cast<u16>(y0 + r), data + diff,
                                   static_cast<u16>(xsize), trans);
        break;
      // The depth is the same for every row, so any other depth returns on the first row and draws
      // nothing.
      default:
        return;
    }
  }
}

void LCD_L0_SetLUTEntry(std::uint8_t index, std::uint32_t colour) {
  if (hal().set_color_to_lookup_table) hal().set_color_to_lookup_table(index, colour);
}

// The init, check and power calls do nothing and always report 0.
int LCD_L0_Init() { return 0; }
int LCD_L0_CheckInit() { return 0; }
void LCD_L0_ReInit() {}
void LCD_L0_On() {}
void LCD_L0_Off() {}
