// Primitives, bitmaps and text of the kit on a display in memory.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/guikit/GUI.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace {

using guikit::testing::MemoryLcd;
using Pixel = std::pair<int, int>;

// Each test starts from a fresh GUI_Init and a memory display filled with index 9, so drawn() sees
// only what the test painted.
class KitDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_Init();
    lcd.clear(9);
  }
  // Turning the log off and draining it keeps entries from leaking into the next test.
  void TearDown() override {
    guikit::setTextLog(false);
    guikit::takeTextLog();
  }

  // The pixels that differ from the background 9.
  std::set<Pixel> drawn() const {
    std::set<Pixel> s;
    // The whole 320 x 240 display is compared with the background.
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (lcd.at(x, y) != 9) s.insert({x, y});
    return s;
  }
  static std::set<Pixel> box(int x0, int y0, int x1, int y1) {
    std::set<Pixel> s;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) s.insert({x, y});
    return s;
  }

  MemoryLcd lcd;
};

TEST_F(KitDraw, InitSetsTheDefaultsAndTheWholeLookupTable) {
  // LCD_InitLUT writes each of the 256 entries once.
  EXPECT_EQ(lcd.lutWrites, 256);
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(lcd.lut[i], LCD_Index2Color_8666(i));
  EXPECT_EQ(GUI_GetColor(), 0xFFFFFFu);
  EXPECT_EQ(GUI_GetBkColor(), 0u);
  EXPECT_EQ(GUI_GetFont(), &GUI_Font13B_ASCII);
  EXPECT_EQ(GUI_GetTextAlign(), 0);
  EXPECT_EQ(GUI_GetDrawMode(), GUI_DRAWMODE_NORMAL);
  EXPECT_EQ(GUI_DecChar, '.');
  GUI_SetColor(0x0000FF);
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  // A second GUI_Init must bring every setter's effect back to the defaults.
  GUI_Init();
  EXPECT_EQ(GUI_GetColor(), 0xFFFFFFu);
  EXPECT_EQ(GUI_GetFont(), &GUI_Font13B_ASCII);
  EXPECT_EQ(GUI_GetDrawMode(), GUI_DRAWMODE_NORMAL);
}

TEST_F(KitDraw, SettersAnswerThePreviousValue) {
  EXPECT_EQ(GUI_SetColor(0x00FF00), 0xFFFFFFu);
  EXPECT_EQ(GUI_SetColor(0x0000FF), 0x00FF00u);
  EXPECT_EQ(GUI_SetBkColor(0xFF0000), 0u);
  EXPECT_EQ(GUI_SetFont(&GUI_Font6x9), &GUI_Font13B_ASCII);
  EXPECT_EQ(GUI_SetTextAlign(14), 0);
  EXPECT_EQ(GUI_SetDrawMode(2), 0);
  // The colour-index pair asserted here, and the background pair on the next line, are the ones
  // pinned in the colour tests.
  EXPECT_EQ(LCD_GetColorIndex(), 5u);
  EXPECT_EQ(LCD_GetBkColorIndex(), 220u);
}

TEST_F(KitDraw, LinesAndRectanglesCoverTheirInclusiveSpans) {
  GUI_SetColor(0x0000FF);
  GUI_DrawHLine(10, 20, 22);
  // toScreen swaps reversed ends, so 7..5 covers rows 5 to 7.
  GUI_DrawVLine(5, 7, 5);  // the ends in either order
  GUI_FillRect(100, 100, 101, 102);
  GUI_DrawPixel(0, 0);
  std::set<Pixel> want = box(20, 10, 22, 10);
  want.merge(box(5, 5, 5, 7));
  want.merge(box(100, 100, 101, 102));
  want.insert({0, 0});
  EXPECT_EQ(drawn(), want);
  EXPECT_EQ(lcd.at(21, 10), 5);
}

TEST_F(KitDraw, OutlinesClearRectsAndInversion) {
  GUI_SetColor(0x00FF00);
  // The 5 x 4 outline leaves the 3 x 2 interior at the background. DrawRect draws full top and
  // bottom rows and shortened sides, so no pixel is drawn twice.
  GUI_DrawRect(10, 10, 14, 13);
  std::set<Pixel> want = box(10, 10, 14, 13);
  for (const Pixel& p : box(11, 11, 13, 12)) want.erase(p);
  EXPECT_EQ(drawn(), want);

  GUI_SetBkColor(0x0000FF);
  // ClearRect paints with the background index and then restores the colour index and the mode.
  GUI_ClearRect(30, 30, 31, 31);
  EXPECT_EQ(lcd.at(30, 30), 5);
  EXPECT_EQ(GUI_GetColor(), 0x00FF00u);  // the clear keeps the colour

  GUI_InvertRect(10, 10, 11, 10);  // every pixel inverted: 30 -> 225, 9 untouched elsewhere
  EXPECT_EQ(lcd.at(10, 10), 255 - 30);
  EXPECT_EQ(lcd.at(11, 10), 255 - 30);
  // (12, 10) lies outside the inverted span and keeps the outline's index.
  EXPECT_EQ(lcd.at(12, 10), 30);
}

TEST_F(KitDraw, XorLinesAndRectanglesInvertPixelByPixel) {
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  GUI_FillRect(0, 0, 3, 1);
  GUI_DrawHLine(5, 0, 2);
  // The sides stop one row short of the top and bottom, so each corner is inverted only once and
  // keeps its inverted value.
  GUI_DrawRect(10, 10, 13, 13);  // corners inverted once
  EXPECT_EQ(lcd.at(0, 0), 255 - 9);
  EXPECT_EQ(lcd.at(3, 1), 255 - 9);
  EXPECT_EQ(lcd.at(2, 5), 255 - 9);
  EXPECT_EQ(lcd.at(10, 10), 255 - 9);
  EXPECT_EQ(lcd.at(13, 13), 255 - 9);
  EXPECT_EQ(lcd.at(11, 11), 9);
  GUI_FillRect(0, 0, 3, 1);  // twice: back as it was
  EXPECT_EQ(lcd.at(0, 0), 9);
  // XOR goes through the driver's per-pixel inversion, never its fill.
  EXPECT_TRUE(lcd.drawModes.empty());  // the driver's fill is never used for XOR
}

TEST_F(KitDraw, FocusRectangleDotsEveryOtherPixelFromTheCorner) {
  GUI_SetColor(0x0000FF);
  // Worked trace: the top row gets x 0, 2, 4. The bottom row y = 3 starts at 0 + (3 & 1) = 1,
  // giving 1 and 3. The left side starts at y 2, giving only (0, 2) below y 3. The right side
  // starts at 0 + 1 + (5 & 1) = 2, giving (4, 2).
  GUI_DrawFocusRect(0, 0, 4, 3);
  // (x + y) even on the outline of (0,0)-(4,3).
  std::set<Pixel> want{{0, 0}, {2, 0}, {4, 0}, {1, 3}, {3, 3}, {0, 2}, {4, 2}};
  EXPECT_EQ(drawn(), want);
}

TEST_F(KitDraw, EverythingIsClippedToTheScreenAndTheClipRectangle) {
  GUI_SetColor(0x0000FF);
  // The first fill is cut to 0..2 x 0..1 and the second to the bottom-right 2 x 2 corner. The row
  // at y -1 and the pixel at x 320 lie wholly off the screen.
  GUI_FillRect(-10, -10, 2, 1);
  GUI_FillRect(318, 238, 400, 400);
  GUI_DrawHLine(-1, 0, 319);
  GUI_DrawPixel(320, 0);
  std::set<Pixel> want = box(0, 0, 2, 1);
  want.merge(box(318, 238, 319, 239));
  EXPECT_EQ(drawn(), want);

  lcd.clear(9);
  const GUI_RECT clip{50, 50, 59, 54};
  GUI_SetClipRect(&clip);
  GUI_FillRect(0, 0, 319, 239);
  GUI_SetFont(&GUI_Font13B_ASCII);
  GUI_DispStringAt("WWWWWWWW", 40, 45);
  GUI_DrawFocusRect(40, 40, 80, 80);
  // The full-screen fill already covers the clip box, so this checks that the text and the focus
  // rectangle add nothing outside it.
  EXPECT_EQ(drawn(), box(50, 50, 59, 54));
  GUI_SetClipRect(nullptr);
  GUI_DrawPixel(0, 0);
  EXPECT_EQ(lcd.at(0, 0), 5);
}

TEST_F(KitDraw, BitmapsOfEveryDepthInTheirModes) {
  // 1 bit, transparent palette: the background stays under the 0 pixels.
  static const GUI_COLOR two[] = {0x000000, 0x0000FF};
  static const GUI_PALETTE transparent{2, true, two};
  static const std::uint8_t bits1[] = {0xA0};  // 1 0 1
  const GUI_BITMAP b1{3, 1, 1, 1, bits1, &transparent};
  GUI_DrawBitmap(&b1, 0, 0);
  EXPECT_EQ(lcd.at(0, 0), 5);
  EXPECT_EQ(lcd.at(1, 0), 9);
  EXPECT_EQ(lcd.at(2, 0), 5);
  // GUI_DrawBitmap restores the draw mode after raising transparency for the palette.
  EXPECT_EQ(GUI_GetDrawMode(), GUI_DRAWMODE_NORMAL);  // restored
  const GUI_PALETTE opaque{2, false, two};
  const GUI_BITMAP b1o{3, 1, 1, 1, bits1, &opaque};
  GUI_DrawBitmap(&b1o, 0, 1);
  // With the opaque palette, the 0 pixel is drawn with black's index.
  EXPECT_EQ(lcd.at(1, 1), 0);

  // 2 and 4 bits: value 0 skipped in transparent mode, drawn otherwise.
  static const GUI_COLOR four[] = {0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF};
  static const std::uint8_t bits2[] = {0x1B};  // 0 1 2 3
  const GUI_BITMAP b2{4, 1, 1, 2, bits2, nullptr};
  const GUI_PALETTE p4{4, false, four};
  const GUI_BITMAP b2p{4, 1, 1, 2, bits2, &p4};
  // Here transparency comes from the mode, not from the palette.
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DrawBitmap(&b2p, 0, 2);
  EXPECT_EQ(lcd.at(0, 2), 9);
  EXPECT_EQ(lcd.at(1, 2), 5);
  EXPECT_EQ(lcd.at(2, 2), 30);
  EXPECT_EQ(lcd.at(3, 2), 135);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_DrawBitmap(&b2, 0, 3);  // no palette: values are indexes
  EXPECT_EQ(lcd.at(0, 3), 0);
  EXPECT_EQ(lcd.at(3, 3), 3);
  static const std::uint8_t bits4[] = {0x0F, 0x20};  // 0 15 2
  const GUI_BITMAP b4{3, 1, 2, 4, bits4, nullptr};
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DrawBitmap(&b4, 0, 4);
  EXPECT_EQ(lcd.at(0, 4), 9);
  EXPECT_EQ(lcd.at(1, 4), 15);
  EXPECT_EQ(lcd.at(2, 4), 2);

  // 8 bits: every pixel, also value 0 and also in transparent mode.
  static const std::uint8_t bits8[] = {0, 7, 200};
  const GUI_BITMAP b8{3, 1, 3, 8, bits8, nullptr};
  GUI_DrawBitmap(&b8, 0, 5);
  EXPECT_EQ(lcd.at(0, 5), 0);
  EXPECT_EQ(lcd.at(1, 5), 7);
  EXPECT_EQ(lcd.at(2, 5), 200);
}

TEST_F(KitDraw, PaletteChangesShowAtTheNextDraw) {
  GUI_COLOR colours[] = {0x000000, 0x0000FF};
  const GUI_PALETTE palette{2, false, colours};
  static const std::uint8_t bits[] = {0x80};
  const GUI_BITMAP b{1, 1, 1, 1, bits, &palette};
  GUI_DrawBitmap(&b, 0, 0);
  // The palette is converted again at every draw, so changing its array shows at once.
  colours[1] = 0x00FFFF;
  GUI_DrawBitmap(&b, 1, 0);
  EXPECT_EQ(lcd.at(0, 0), 5);
  EXPECT_EQ(lcd.at(1, 0), 35);
}

TEST_F(KitDraw, BitmapsClippedOnEverySide) {
  // A 10 x 3 1-bit bitmap of ones, cut by the clip rectangle at odd pixel offsets.
  static const std::uint8_t ones[] = {0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0};
  const GUI_BITMAP b{10, 3, 2, 1, ones, nullptr};
  const GUI_RECT clip{13, 21, 17, 21};
  GUI_SetClipRect(&clip);
  // Worked trace through drawPackedClipped: the clip cuts this 10 x 3 bitmap at (10, 20) to 13..17
  // on row 21. That skips 1 row and 3 pixels, so the data starts 2 bytes in, at the second row,
  // and the driver skips 3 pixels of that byte.
  GUI_DrawBitmap(&b, 10, 20);
  GUI_SetClipRect(nullptr);
  EXPECT_EQ(drawn(), box(13, 21, 17, 21));
  EXPECT_EQ(lcd.at(13, 21), 1);
  lcd.clear(9);
  // At the bottom-right corner only 5 columns and 2 rows remain on the screen.
  GUI_DrawBitmap(&b, 315, 238);
  EXPECT_EQ(drawn(), box(315, 238, 319, 239));
}

TEST_F(KitDraw, TextPaintsItsCellsInNormalModeAndOnlyTheGlyphsInTransparentMode) {
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetColor(0x0000FF);
  GUI_SetBkColor(0x00FF00);
  GUI_DispStringAt("I", 10, 10);
  // One 6 x 9 cell of GUI_Font6x9 at (10, 10); normal mode paints all of it, with the background
  // colour around the glyph.
  std::set<Pixel> cell = box(10, 10, 15, 18);
  EXPECT_EQ(drawn(), cell);
  int red = 0;
  for (const Pixel& p : cell) red += lcd.at(p.first, p.second) == 5;
  EXPECT_GT(red, 3);

  lcd.clear(9);
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DispStringAt("I", 10, 10);
  const std::set<Pixel> glyph = drawn();
  // Transparent mode paints only the glyph, so the count matches the foreground pixels of the cell
  // above.
  EXPECT_EQ(static_cast<int>(glyph.size()), red);
  for (const Pixel& p : glyph) EXPECT_EQ(lcd.at(p.first, p.second), 5);

  GUI_SetDrawMode(GUI_DRAWMODE_XOR);  // XOR inverts the glyph's pixels
  GUI_DispStringAt("I", 10, 10);
  for (const Pixel& p : glyph) EXPECT_EQ(lcd.at(p.first, p.second), 255 - 5);
}

TEST_F(KitDraw, NewLinesStartAtTheFirstX) {
  guikit::setTextLog(true);
  GUI_SetFont(&GUI_Font6x9);
  GUI_DispStringAt("ab\ncde", 7, 3);
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "ab");
  EXPECT_EQ(log[1].text, "cde");
  EXPECT_EQ(log[1].x, 7);
  // The second line starts again at x 7, one font height (9) below the first.
  EXPECT_EQ(log[1].y, 12);
  EXPECT_EQ(drawn(), [&] {
    auto s = box(7, 3, 18, 11);
    s.merge(box(7, 12, 24, 20));
    return s;
  }());
}

// Alignment in a rectangle (60, 40)-(159, 99): where the first line's first cell lands,
// for one line of 3 characters and for three lines "abc", "a", "abcde".
struct AlignCase {
  int align;
  bool threeLines;
  int x;
  int y;
};

TEST_F(KitDraw, AlignmentInARectangle) {
  // Worked numbers for an 18-pixel, 9-pixel-high line in 60..159 x 40..99: 142 = 159 - 18 + 1, 101
  // = 60 + (100 - 18) / 2, 65 = 40 + (60 - 9) / 2 and 91 = 99 - 9 + 1. Three lines stand 27 high,
  // giving 56 = 40 + (60 - 27) / 2 and 73 = 99 - 27 + 1.
  const AlignCase cases[] = {
      {0, false, 60, 40},   {1, false, 142, 40},  {2, false, 101, 40},
      {12, false, 60, 65},  {13, false, 142, 65}, {14, false, 101, 65},
      {4, false, 60, 91},   {0, true, 60, 40},    {1, true, 142, 40},
      {2, true, 101, 40},   {12, true, 60, 56},   {14, true, 101, 56},
      {4, true, 60, 73},
  };
  const GUI_RECT rect{60, 40, 159, 99};
  guikit::setTextLog(true);
  GUI_SetFont(&GUI_Font6x9);
  for (const AlignCase& c : cases) {
    guikit::takeTextLog();
    GUI_DispStringInRect(c.threeLines ? "abc\na\nabcde" : "abc", &rect, c.align);
    const auto log = guikit::takeTextLog();
    ASSERT_EQ(log.size(), c.threeLines ? 3u : 1u) << c.align;
    EXPECT_EQ(log[0].x, c.x) << c.align << " " << c.threeLines;
    EXPECT_EQ(log[0].y, c.y) << c.align << " " << c.threeLines;
    if (c.threeLines) {
      EXPECT_EQ(log[2].y, c.y + 18);
      // Each line is placed on its own: "abcde" is 30 pixels, so 130 = 159 - 30 + 1 and 95 = 60 +
      // (100 - 30) / 2.
      const int want2 = (c.align & 3) == 1 ? 130 : (c.align & 3) == 2 ? 95 : 60;
      EXPECT_EQ(log[2].x, want2) << c.align;
    }
  }
}

TEST_F(KitDraw, AlignmentAtAPoint) {
  guikit::setTextLog(true);
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetTextAlign(GUI_TA_RIGHT);
  GUI_DispStringAt("abc", 100, 10);  // ends at x 100
  GUI_SetTextAlign(GUI_TA_HCENTER | GUI_TA_VCENTER);
  GUI_DispStringAt("abcd", 100, 50);
  GUI_SetTextAlign(GUI_TA_BOTTOM);
  GUI_DispStringAt("a", 10, 100);
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 3u);
  // Worked numbers: 83 = 100 - 18 + 1, so the last column falls on x 100. 88 = 100 - 24 / 2 and 46
  // = 50 - 9 / 2 in integer division. 92 = 100 - 9 + 1.
  EXPECT_EQ(log[0].x, 83);
  EXPECT_EQ(log[1].x, 88);
  EXPECT_EQ(log[1].y, 46);
  EXPECT_EQ(log[2].y, 92);
  EXPECT_NE(lcd.at(100, 10), 9);   // the last cell's last column is painted
  EXPECT_EQ(lcd.at(101, 10), 9);
}

TEST_F(KitDraw, WithoutARectangleTextIsPlacedInTheWholeScreen) {
  guikit::setTextLog(true);
  GUI_SetFont(&GUI_Font6x9);
  GUI_DispStringInRect("abc", nullptr, GUI_TA_RIGHT | GUI_TA_BOTTOM);
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 1u);
  // The screen 0..319 x 0..239 acts as the rectangle: 302 = 319 - 18 + 1 and 231 = 239 - 9 + 1.
  EXPECT_EQ(log[0].x, 302);
  EXPECT_EQ(log[0].y, 231);
}

TEST_F(KitDraw, TextInARectangleIsClippedToItAndToTheScreen) {
  GUI_SetFont(&GUI_Font13B_ASCII);
  const GUI_RECT rect{10, 10, 29, 15};
  GUI_DispStringInRect("WWWWWWWWWW\nWWWWW", &rect, GUI_TA_HCENTER | GUI_TA_VCENTER);
  for (const Pixel& p : drawn()) {
    EXPECT_GE(p.first, 10);
    EXPECT_LE(p.first, 29);
    EXPECT_GE(p.second, 10);
    EXPECT_LE(p.second, 15);
  }
  // The text is larger than the rectangle, so the cells in normal mode cover all of it.
  EXPECT_EQ(drawn(), box(10, 10, 29, 15));  // normal mode paints every cell pixel
  lcd.clear(9);
  GUI_DispStringAt("WWW", 315, 235);
  GUI_DispStringAt("WWW", -10, -5);
  // Strings that run off the screen still draw their visible parts, in the bottom-right and
  // top-left corners.
  for (const Pixel& p : drawn()) EXPECT_TRUE((p.first >= 315 && p.second >= 235) || (p.first <= 7 && p.second <= 7));
  EXPECT_NE(lcd.at(319, 239), 9);
  EXPECT_NE(lcd.at(0, 0), 9);
}

TEST_F(KitDraw, TheTextLogRecordsEachLineAfterAlignment) {
  GUI_SetFont(&GUI_Font6x9);
  GUI_SetColor(0xCE6500);
  GUI_SetBkColor(0xD3D3D3);
  GUI_DispStringAt("off", 0, 0);  // not recorded while off
  guikit::setTextLog(true);
  const GUI_RECT rect{0, 0, 59, 29};
  GUI_DispStringInRect("AB\nCDEF", &rect, GUI_TA_RIGHT | GUI_TA_BOTTOM);
  // A line that is wholly off the screen is neither drawn nor logged.
  GUI_DispStringAt("x", 400, 0);  // wholly off the screen: nothing drawn, nothing recorded
  const auto log = guikit::takeTextLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "AB");
  // Worked numbers in 0..59 x 0..29: the lines stand 18 high, so the first line's y is 30 - 18 =
  // 12. "AB" is 12 pixels wide, giving x 48, and "CDEF" is 24 wide, giving x 36 at y 21.
  EXPECT_EQ(log[0].x, 48);
  EXPECT_EQ(log[0].y, 12);
  EXPECT_EQ(log[1].text, "CDEF");
  EXPECT_EQ(log[1].x, 36);
  EXPECT_EQ(log[1].y, 21);
  EXPECT_EQ(log[1].font, "GUI_Font6x9");
  EXPECT_EQ(log[1].colour, 0xCE6500u);
  EXPECT_EQ(log[1].bkColour, 0xD3D3D3u);
  // takeTextLog hands over the entries and empties the log.
  EXPECT_TRUE(guikit::takeTextLog().empty());
}

}  // namespace
