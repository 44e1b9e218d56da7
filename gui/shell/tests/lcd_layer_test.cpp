// The display-driver entry points over the LCD hardware list.
#include <gtest/gtest.h>

#include <vector>

#include "gui/shell/LcdHalApi.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace {

using guikit::testing::MemoryLcd;

// Every test runs on a memory display cleared to index 9 after GUI_Init, with its record of draw
// modes emptied.
class LcdLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_Init();
    lcd.clear(9);
    lcd.drawModes.clear();
  }
  // Row y from x 0 to n - 1.
  std::vector<int> row(int y, int n) const {
    std::vector<int> r;
    for (int x = 0; x < n; ++x) r.push_back(lcd.at(x, y));
    return r;
  }
  MemoryLcd lcd;
};

TEST_F(LcdLayer, TheListIsTheGlobalAndItsEntriesAreInOrder) {
  // The kit reads the hardware list through this global, which here holds the memory display's
  // functions.
  EXPECT_EQ(LCD_L0_GetAPIList(), &gb_cLCDHalAPIList);
  EXPECT_EQ(gb_cLCDHalAPIList.set_color_to_lookup_table, &MemoryLcd::setLut);
  EXPECT_EQ(gb_cLCDHalAPIList.draw_bit_line_8bpp, &MemoryLcd::drawLine8);
  LCD_L0_SetLUTEntry(7, 0x123456);
  EXPECT_EQ(lcd.lut[7], 0x123456u);
  EXPECT_EQ(LCD_L0_Init(), 0);
  EXPECT_EQ(LCD_L0_CheckInit(), 0);
}

TEST_F(LcdLayer, PixelsLinesAndFills) {
  LCD_L0_SetPixelIndex(1, 1, 0x1F3);  // the index is taken modulo 256
  EXPECT_EQ(LCD_L0_GetPixelIndex(1, 1), 0xF3u);
  LCD_L0_XorPixel(1, 1);
  // XOR flips all eight bits: 0xF3 becomes 0x0C, and index 5 becomes 250 in XOR draw mode.
  EXPECT_EQ(LCD_L0_GetPixelIndex(1, 1), 0x0Cu);
  GUI_SetColor(0x0000FF);
  LCD_L0_DrawPixel(2, 2);
  EXPECT_EQ(lcd.at(2, 2), 5);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  LCD_L0_DrawPixel(2, 2);
  EXPECT_EQ(lcd.at(2, 2), 250);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);

  // Line ends are inclusive, so 5 to 5 is one pixel and 3 to 4 two; FillRect includes both
  // corners.
  LCD_L0_DrawHLine(5, 7, 5);  // one pixel
  EXPECT_EQ(lcd.at(5, 7), 5);
  EXPECT_EQ(lcd.at(4, 7), 9);
  EXPECT_EQ(lcd.at(6, 7), 9);
  LCD_L0_DrawVLine(10, 3, 4);
  EXPECT_EQ(lcd.at(10, 3), 5);
  EXPECT_EQ(lcd.at(10, 4), 5);
  EXPECT_EQ(lcd.at(10, 5), 9);
  LCD_L0_FillRect(20, 20, 22, 21);
  EXPECT_EQ(lcd.at(22, 21), 5);
  EXPECT_EQ(lcd.at(23, 21), 9);
}

TEST_F(LcdLayer, FillsSetDrawModeOneOnlyInXorModeAndZeroAfterEveryFill) {
  LCD_L0_FillRect(0, 0, 1, 1);
  EXPECT_EQ(lcd.drawModes, std::vector<int>{0});
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  LCD_L0_FillRect(0, 0, 1, 1);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  EXPECT_EQ(lcd.drawModes, (std::vector<int>{0, 1, 0}));
}

TEST_F(LcdLayer, NullEntriesDoNothing) {
  // With every entry null each call below does nothing and GetPixelIndex reads 0; the 256 table
  // writes counted all come from GUI_Init in SetUp, before the list was emptied.
  gb_cLCDHalAPIList = {};
  LCD_L0_SetPixelIndex(0, 0, 1);
  LCD_L0_XorPixel(0, 0);
  LCD_L0_FillRect(0, 0, 5, 5);
  static const std::uint8_t data[] = {0xFF, 1, 2};
  LCD_L0_DrawBitmap(0, 0, 3, 1, 8, 3, data, 0, nullptr);
  LCD_L0_DrawBitmap(0, 0, 8, 1, 1, 1, data, 0, nullptr);
  LCD_L0_SetLUTEntry(0, 0);
  EXPECT_EQ(LCD_L0_GetPixelIndex(0, 0), 0u);
  EXPECT_EQ(lcd.at(0, 0), 9);
  EXPECT_EQ(lcd.lutWrites, 256);
}

// One row of a bitmap of each depth, drawn at (0, 0) in each draw mode, with the
// first pixel `diff` pixels into the first byte, a translation table or none.
struct BitmapCase {
  const char* name;
  int bpp;
  int mode;
  int diff;
  bool table;
  std::vector<std::uint8_t> data;
  int xsize;
  std::vector<int> want;  // the first xsize + 1 pixels of the row (background 9, XOR of 9 is 246)
};

TEST_F(LcdLayer, BitmapRowsByDepthModeOffsetAndTable) {
  // Table: value v -> 100 + v.
  std::vector<std::uint8_t> trans(256);
  for (int i = 0; i < 256; ++i) trans[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(100 + i);
  const int N = GUI_DRAWMODE_NORMAL, T = GUI_DRAWMODE_TRANS, X = GUI_DRAWMODE_XOR, XT = X | T;
  // One-bit rows XOR the background, 9 to 246, in XOR mode alone but take the table value when
  // transparency is also set; 2- and 4-bit rows write their values in XOR mode and skip 0 only
  // with transparency; 8-bit rows draw every value; 3 bits draws nothing.
  const BitmapCase cases[] = {
      {"1 normal", 1, N, 0, true, {0xA0}, 4, {101, 100, 101, 100, 9}},
      {"1 normal identity", 1, N, 0, false, {0xA0}, 3, {1, 0, 1, 9}},
      {"1 trans", 1, T, 0, true, {0xA0}, 4, {101, 9, 101, 9, 9}},
      {"1 xor", 1, X, 0, true, {0xA0}, 4, {246, 9, 246, 9, 9}},
      {"1 xor+trans", 1, XT, 0, true, {0xA0}, 4, {101, 9, 101, 9, 9}},
      {"1 diff 3", 1, N, 3, true, {0x10, 0x80}, 6, {101, 100, 100, 100, 100, 101, 9}},
      {"2 normal", 2, N, 0, true, {0x1B}, 4, {100, 101, 102, 103, 9}},
      {"2 trans", 2, T, 0, true, {0x1B}, 4, {9, 101, 102, 103, 9}},
      {"2 xor", 2, X, 0, false, {0x1B}, 4, {0, 1, 2, 3, 9}},
      {"2 xor+trans", 2, XT, 0, false, {0x1B}, 4, {9, 1, 2, 3, 9}},
      {"2 diff 1", 2, N, 1, false, {0x1B, 0x40}, 4, {1, 2, 3, 1, 9}},
      {"4 normal", 4, N, 0, true, {0x0F, 0x20}, 3, {100, 115, 102, 9}},
      {"4 trans", 4, T, 0, false, {0x0F, 0x20}, 3, {9, 15, 2, 9}},
      {"4 xor", 4, X, 0, false, {0x0F, 0x20}, 3, {0, 15, 2, 9}},
      {"4 diff 1", 4, XT, 1, false, {0x0F, 0x20}, 2, {15, 2, 9}},
      {"8 normal", 8, N, 0, true, {0, 1, 2}, 3, {100, 101, 102, 9}},
      {"8 trans", 8, T, 0, false, {0, 1, 2}, 3, {0, 1, 2, 9}},
      {"8 xor", 8, X, 0, false, {0, 1, 2}, 3, {0, 1, 2, 9}},
      {"8 diff 1", 8, XT, 1, false, {0, 1, 2}, 2, {1, 2, 9}},
      {"3 bits: nothing", 3, N, 0, false, {0xFF}, 2, {9, 9, 9}},
  };
  // Tracing "1 diff 3": 0x10 0x80 is 0001 0000 1000 0000, and from bit 3 the six pixels are 1, 0,
  // 0, 0, 0, 1, giving 101, 100, 100, 100, 100, 101.
  for (const BitmapCase& c : cases) {
    lcd.clear(9);
    GUI_SetDrawMode(c.mode);
    // Arguments: position, xsize, one row, bits per pixel, bytes per line, data, offset of the
    // first pixel, table.
    LCD_L0_DrawBitmap(0, 0, c.xsize, 1, c.bpp, static_cast<int>(c.data.size()), c.data.data(), c.diff,
                      c.table ? trans.data() : nullptr);
    // Reading xsize + 1 pixels checks that nothing is drawn past the row's end.
    EXPECT_EQ(row(0, c.xsize + 1), c.want) << c.name;
  }
  // Puts draw mode back to normal, since each case left its own.
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
}

TEST_F(LcdLayer, RowsAdvanceByBytesPerLine) {
  // Two rows of 3 one-bit pixels, each row padded to 3 bytes.
  static const std::uint8_t data[] = {0xE0, 0xFF, 0xFF, 0x40, 0xFF, 0xFF};
  // With 3 bytes per line row 0 is 0xE0, pixels 1, 1, 1, and row 1 starts three bytes on at 0x40,
  // pixels 0, 1, 0; (10, 12) stays 9 as ysize is 2.
  LCD_L0_DrawBitmap(10, 10, 3, 2, 1, 3, data, 0, nullptr);
  EXPECT_EQ(lcd.at(10, 10), 1);
  EXPECT_EQ(lcd.at(12, 10), 1);
  EXPECT_EQ(lcd.at(13, 10), 9);
  EXPECT_EQ(lcd.at(10, 11), 0);
  EXPECT_EQ(lcd.at(11, 11), 1);
  EXPECT_EQ(lcd.at(12, 11), 0);
  EXPECT_EQ(lcd.at(10, 12), 9);
}

}  // namespace
