// The three fonts' metrics.
#include <gtest/gtest.h>

#include "platform/guikit/GUI.h"
#include "platform/guikit/tests/memory_lcd.h"

namespace {

// One expectation row: a font, the name its record must carry, a sample string, and that string's
// expected pixel width and the font's height.
struct Metric {
  const GUI_FONT* font;
  const char* name;
  const char* text;
  int width;
  int height;
};

TEST(KitFonts, WidthsAndHeightsTheScreensRelyOn) {
  // The memory display is declared first, so its constructor has pointed the hardware list at it
  // before GUI_Init runs.
  guikit::testing::MemoryLcd lcd;
  GUI_Init();
  const Metric cases[] = {
      {&GUI_Font13B_ASCII, "GUI_Font13B_ASCII", " CH 1 ", 36, 13},
      {&GUI_Font6x9, "GUI_Font6x9", "COUPLE:", 42, 9},
      {&GUI_FontFixedsys19B_ASCII, "GUI_FontFixedsys19B_ASCII", "1.000,000,000,00MHz", 152, 19},
      {&GUI_FontFixedsys19B_ASCII, "GUI_FontFixedsys19B_ASCII", "2.500,000,000,00GSa/s", 168, 19},
  };
  for (const Metric& m : cases) {
    GUI_SetFont(m.font);
    // Each width is the character count times the cell width: " CH 1 " is 6 × 6 = 36, "COUPLE:" 7
    // × 6 = 42, "1.000,000,000,00MHz" 19 × 8 = 152 and "2.500,000,000,00GSa/s" 21 × 8 = 168.
    EXPECT_EQ(GUI_GetStringWidth(m.text), m.width) << m.text;
    EXPECT_EQ(GUI_GetFontHeight(), m.height) << m.name;
    // In every font the line distance equals the font height, so lines stack without a gap.
    EXPECT_EQ(GUI_GetLineDistance(), m.height) << m.name;
    EXPECT_STREQ(m.font->name, m.name);
  }
}

TEST(KitFonts, EveryPrintableCharacterHasAGlyphAndTheRestNone) {
  guikit::testing::MemoryLcd lcd;
  GUI_Init();
  for (const GUI_FONT* font : {&GUI_Font6x9, &GUI_Font13B_ASCII, &GUI_FontFixedsys19B_ASCII}) {
    GUI_SetFont(font);
    // The fonts are fixed-pitch: the big font has an 8-pixel cell, the other two a 6-pixel cell.
    const int cell = font == &GUI_FontFixedsys19B_ASCII ? 8 : 6;
    for (int c = 32; c <= 126; ++c) EXPECT_EQ(GUI_GetCharWidth(c), cell) << c;
    // Control characters, DEL and the range 128..159 have no glyph and so no width.
    for (const int c : {0, 9, 10, 31, 127, 128, 159}) EXPECT_EQ(GUI_GetCharWidth(c), 0) << c;
    // The panel font also holds Latin-1 (its degree sign 0xB0); the _ASCII fonts do not.
    const int latin1 = font == &GUI_Font6x9 ? cell : 0;
    for (const int c : {160, 0xB0, 200, 255}) EXPECT_EQ(GUI_GetCharWidth(c), latin1) << font->name << " " << c;
    bool inked = false;  // 'W' has pixels in every font
    // The glyph table starts at code 32, so 'W' (87) is entry 55.
    const GUI_CHARINFO& w = font->chars['W' - 32];
    // A glyph holds height × bytesPerLine bytes of rows, and any non-zero byte means ink.
    for (int i = 0; i < font->height * w.bytesPerLine; ++i) inked |= w.rows[i] != 0;
    EXPECT_TRUE(inked) << font->name;
  }
  GUI_SetFont(&GUI_Font6x9);
  // The lines are "ab", "abcd" and "x", so the width is that of "abcd": 4 × 6 = 24.
  EXPECT_EQ(GUI_GetStringWidth("ab\nabcd\nx"), 24);  // the widest line
  // The tab and DEL are skipped, leaving 'a' and 'b': 2 × 6 = 12.
  EXPECT_EQ(GUI_GetStringWidth("a\tb\x7f"), 12);      // skipped characters take no room
  EXPECT_EQ(GUI_GetStringWidth(""), 0);
  // A null string gives 0, the same as an empty one.
  EXPECT_EQ(GUI_GetStringWidth(nullptr), 0);
}

TEST(KitFonts, TheBigFontLeavesTwoRowsAboveItsGlyphsAndOneBelow) {
  const GUI_FONT& f = GUI_FontFixedsys19B_ASCII;
  // Row `row` is tested across every byte of all 95 printable glyphs, codes 32..126.
  auto rowInked = [&](int row) {
    for (int c = 0; c < 95; ++c)
      for (int b = 0; b < f.chars[c].bytesPerLine; ++b)
        if (f.chars[c].rows[row * f.chars[c].bytesPerLine + b]) return true;
    return false;
  };
  // Rows 0, 1 and 18, the last of the 19, are blank in every glyph, while row 2 has ink in at
  // least one.
  EXPECT_FALSE(rowInked(0));
  EXPECT_FALSE(rowInked(1));
  EXPECT_FALSE(rowInked(18));
  EXPECT_TRUE(rowInked(2));
}

}  // namespace
