// The palette and the colour-to-index rule.
#include <gtest/gtest.h>

#include "platform/guikit/LCD.h"

namespace {

struct Pinned {
  GUI_COLOR colour;
  unsigned index;
};

TEST(KitColours, EveryColourLiteralOfThePanelMapsToItsIndex) {
  const Pinned cases[] = {
      {0x000000, 0},   {0x0000FF, 5},   {0x00FF00, 30},  {0x00FFFF, 35},  {0x007DFC, 17},
      {0x262626, 122}, {0x4080FF, 59},  {0x4AB539, 61},  {0x808080, 128}, {0x959595, 129},
      {0x999999, 129}, {0xCCCCCC, 132}, {0xD3D3D3, 132}, {0xCE6500, 196}, {0xE1FFFF, 219},
      {0xFF0000, 220}, {0xFF00FF, 225}, {0xFF8020, 239}, {0xFFFFFF, 135},
  };
  for (const Pinned& c : cases) EXPECT_EQ(LCD_Color2Index_8666(c.colour), c.index) << std::hex << c.colour;
}

TEST(KitColours, PaletteEntriesOfTheShellsIndexes) {
  EXPECT_EQ(LCD_Index2Color_8666(239), 0xFF9933u);
  EXPECT_EQ(LCD_Index2Color_8666(196), 0xCC6600u);
  EXPECT_EQ(LCD_Index2Color_8666(132), 0xCCCCCCu);
  EXPECT_EQ(LCD_Index2Color_8666(30), 0x00FF00u);
  EXPECT_EQ(LCD_Index2Color_8666(110), 0x000000u);
  EXPECT_EQ(LCD_Index2Color_8666(255), 0xFFFFFFu);
  EXPECT_EQ(LCD_Index2Color_8666(5), 0x0000FFu);
}

TEST(KitColours, EveryIndexComesBackAsItselfOrTheLowestIndexOfItsColour) {
  for (unsigned i = 0; i < 256; ++i) {
    const GUI_COLOR c = LCD_Index2Color_8666(i);
    unsigned lowest = 0;
    while (LCD_Index2Color_8666(lowest) != c) ++lowest;
    EXPECT_EQ(LCD_Color2Index_8666(c), lowest) << i;
  }
}

TEST(KitColours, TiesGoToTheLowerIndex) {
  // White is both cube entry 255 and the top of the gray ramp (135); light gray 0xCCCCCC
  // both ramp entry 132 and cube entry 212; black fillers share black with index 0.
  EXPECT_EQ(LCD_Index2Color_8666(255), LCD_Index2Color_8666(135));
  EXPECT_EQ(LCD_Color2Index_8666(0xFFFFFF), 135u);
  EXPECT_EQ(LCD_Index2Color_8666(212), 0xCCCCCCu);
  EXPECT_EQ(LCD_Color2Index_8666(0xCCCCCC), 132u);
  EXPECT_EQ(LCD_Color2Index_8666(LCD_Index2Color_8666(147)), 0u);
  // Only the low 24 bits are a colour.
  EXPECT_EQ(LCD_Color2Index_8666(0xFF0000FF), 5u);
}

}  // namespace
