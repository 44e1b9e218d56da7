// The kit on the simulated frame buffer through the frame-buffer driver, as the GUI
// control object sets it up: the LCD hardware list filled with the driver's functions,
// the kit started, the palette applied. The picture "/sim/lcd.png" is compared with the
// golden pictures (looked at when they were made; ARB_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/FrameDraw.h"
#include "gui/shell/LcdHalApi.h"
#include "gui/shell/Static.h"
#include "gui/shell/panel/fbdev.h"
#include "gui/shell/tests/entry_panel.h"
#include "gui/shell/tests/test_card.h"
#include "gui/shell/tests/test_panel.h"
#include "platform/clock.h"
#include "platform/frame_buffer.h"
#include "platform/instrument_paths.h"
#include "platform/lcd_format.h"
#include "platform/png_reader.h"
#include "platform/sim_frame_buffer.h"

namespace {

// Each test drives a simulated frame buffer through the fbdev functions; a pixel is one byte
// holding a palette index, and the buffer starts as index 0 rather than the memory display's 9.
class LcdPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // fbdev_init must return 0; the list is filled before GUI_Init so that the kit's display calls
    // during start-up reach the driver, and the palette is applied once the kit has started.
    ASSERT_EQ(fbdev_init(), 0u);
    *LCD_L0_GetAPIList() = {&fbdev_set_color_to_lookup_table, &fbdev_set_pixel, &fbdev_get_pixel, &fbdev_fill_rect,
                            &fbdev_draw_mode, &fbdev_draw_block, &fbdev_draw_bit_line_8bpp, &fbdev_draw_wfm};
    GUI_Init();
    fbdev_apply_lookup_table();
  }
  void TearDown() override {
    // Emptying the list after closing leaves no entry pointing into the closed driver for whatever
    // draws next.
    fbdev_close();
    *LCD_L0_GetAPIList() = {};
  }
  std::uint8_t at(int x, int y) const { return fb.frame()[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)]; }

  // Closes the driver (which writes the picture) and compares it with the golden one.
  void matchGolden(const std::string& name) {
    // The picture is written only when the driver closes, so matchGolden must follow all drawing;
    // TearDown then closes the driver again.
    fbdev_close();
    const std::string written = platform::instrumentPath(platform::SimFrameBuffer::kPicturePath);
    const std::string golden = std::string(ARB_GUI_GOLDEN_DIR) + "/" + name;
    // Only the exact value "1" copies the new picture over the golden one, before the comparison,
    // so that run passes and later runs check against it.
    if (const char* update = std::getenv("ARB_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
      std::filesystem::copy_file(written, golden, std::filesystem::copy_options::overwrite_existing);
    const auto got = platform::readIndexedPng(written);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->width, 320u);
    ASSERT_EQ(got->height, 240u);
    // got holds a value, so an empty result for the golden file compares unequal and fails the
    // test.
    EXPECT_TRUE(got == platform::readIndexedPng(golden))
        << name << " differs from the golden picture; the picture is " << written;
  }

  // Members are built in declaration order, clock before the scope that takes it and fb before its
  // device scope, and torn down in reverse.
  found3::ScopedRoot root;
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  platform::SimFrameBuffer fb;
  platform::ScopedFrameBufferDevice fbScope{fb};
};

TEST_F(LcdPicture, PinnedColoursAndPaletteEntries) {
  // Neighbouring colours share an index: 0x959595 and 0x999999 both give 129, 0xCCCCCC and
  // 0xD3D3D3 both 132, and 0xFF8020 gives 239, whose palette entry is 0xFF9933.
  const std::pair<GUI_COLOR, int> pinned[] = {
      {0x000000, 0},   {0x0000FF, 5},   {0x00FF00, 30},  {0x00FFFF, 35},  {0x007DFC, 17},
      {0x262626, 122}, {0x4080FF, 59},  {0x4AB539, 61},  {0x808080, 128}, {0x959595, 129},
      {0x999999, 129}, {0xCCCCCC, 132}, {0xD3D3D3, 132}, {0xCE6500, 196}, {0xE1FFFF, 219},
      {0xFF0000, 220}, {0xFF00FF, 225}, {0xFF8020, 239}, {0xFFFFFF, 135},
  };
  int x = 0;
  for (const auto& [colour, index] : pinned) {
    GUI_SetColor(colour);
    GUI_DrawPixel(x, 0);
    EXPECT_EQ(at(x++, 0), index) << std::hex << colour;
  }
  // The palette the kit loaded, as the display holds it (3 bits per component).
  const auto map = fb.colourMap();
  const std::pair<int, GUI_COLOR> entries[] = {{239, 0xFF9933}, {196, 0xCC6600}, {132, 0xCCCCCC}, {30, 0x00FF00}, {110, 0}};
  for (const auto& [index, colour] : entries) {
    EXPECT_EQ(LCD_Index2Color_8666(index), colour);
    EXPECT_EQ(map[static_cast<std::size_t>(index)], platform::lcd::cmapEntry(colour)) << index;
  }
}

TEST_F(LcdPicture, TitledFrame) {
  GUI_DrawFrame("AB", 50, 50, 100, 40, 0xCE6500, 0xD3D3D3);
  for (int x = 52; x <= 54; ++x) EXPECT_EQ(at(x, 56), 196) << x;
  for (int x = 70; x <= 148; ++x) EXPECT_EQ(at(x, 56), 196) << x;
  EXPECT_EQ(at(55, 56), 0);
  EXPECT_EQ(at(69, 56), 0);
  for (int x = 52; x <= 148; ++x) EXPECT_EQ(at(x, 96), 196) << x;
  for (int y = 58; y <= 94; ++y) {
    EXPECT_EQ(at(50, y), 196) << y;
    EXPECT_EQ(at(150, y), 196) << y;
  }
  for (const auto& [px, py] : {std::pair{51, 57}, {51, 95}, {149, 57}, {149, 95}}) EXPECT_EQ(at(px, py), 196);
  EXPECT_EQ(at(50, 57), 0);
  for (int y = 50; y <= 62; ++y)
    for (int cx = 57; cx <= 68; ++cx) EXPECT_TRUE(at(cx, y) == 196 || at(cx, y) == 132) << cx << "," << y;
  EXPECT_EQ(at(56, 50), 0);
  EXPECT_EQ(at(69, 50), 0);
}

TEST_F(LcdPicture, NullTitlesAndCornerPieces) {
  EXPECT_EQ(GUI_DrawFrame(nullptr, 10, 10, 50, 30, 0xCE6500, 0xD3D3D3), 0);
  for (std::uint8_t p : fb.frame()) ASSERT_EQ(p, 0);
  GUI_DrawFrameEx(nullptr, 10, 10, 50, 30, 0xCE6500, 0xD3D3D3, 1);
  int drawn = 0;
  for (std::uint8_t p : fb.frame()) drawn += p == 196;
  // Sides run y 12..38, 27 pixels each; top and bottom each keep two four-pixel pieces, x 12..15
  // and 55..58, and four diagonal pixels close the corners.
  EXPECT_EQ(drawn, 4 * 4 + 2 * 27 + 4);  // the corner pieces of top and bottom, the sides, four corner pixels
  EXPECT_EQ(at(15, 10), 196);
  EXPECT_EQ(at(16, 10), 0);
  EXPECT_EQ(at(55, 40), 196);
  EXPECT_EQ(at(10, 38), 196);
}

TEST_F(LcdPicture, BitmapsOfEachDepth) {
  GUI_SetBkColor(0x00FF00);
  // The cleared square is index 30, so a pixel left at 30 shows where a bitmap drew nothing.
  GUI_ClearRect(0, 0, 20, 20);
  static const GUI_COLOR two[] = {0x000000, 0x0000FF};
  static const GUI_PALETTE transparent{2, true, two};
  static const std::uint8_t bits1[] = {0xA0};
  // 0xA0 gives the pixels 1, 0, 1: 1 takes the palette's 0x0000FF (index 5) and 0 is transparent.
  const GUI_BITMAP b1{3, 1, 1, 1, bits1, &transparent};
  GUI_DrawBitmap(&b1, 0, 0);
  EXPECT_EQ(at(0, 0), 5);
  EXPECT_EQ(at(1, 0), 30);  // the background stays under the 0 pixel
  static const std::uint8_t bits2[] = {0x1B};
  static const std::uint8_t bits4[] = {0x0F, 0x20};
  // Without a palette pixel values are written as indices: 0x1B holds 0, 1, 2, 3 at two bits each,
  // 0x0F 0x20 holds 0, 15, 2 at four bits, and in transparent mode the 0 pixels leave 30.
  const GUI_BITMAP b2{4, 1, 1, 2, bits2, nullptr};
  const GUI_BITMAP b4{3, 1, 2, 4, bits4, nullptr};
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DrawBitmap(&b2, 0, 1);
  GUI_DrawBitmap(&b4, 0, 2);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  EXPECT_EQ(at(0, 1), 30);
  EXPECT_EQ(at(1, 1), 1);
  EXPECT_EQ(at(3, 1), 3);
  EXPECT_EQ(at(0, 2), 30);
  EXPECT_EQ(at(1, 2), 15);
  static const std::uint8_t bits8[] = {0, 7, 200};
  const GUI_BITMAP b8{3, 1, 3, 8, bits8, nullptr};
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DrawBitmap(&b8, 0, 3);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  EXPECT_EQ(at(0, 3), 0);  // 8 bits: every pixel
  EXPECT_EQ(at(2, 3), 200);
}

TEST_F(LcdPicture, FontMetrics) {
  GUI_SetFont(&GUI_Font13B_ASCII);
  EXPECT_EQ(GUI_GetStringWidth(" CH 1 "), 36);
  EXPECT_EQ(GUI_GetFontHeight(), 13);
  GUI_SetFont(&GUI_Font6x9);
  // "COUPLE:" is 7 characters at 6 pixels, 42; the 19-character frequency string is 152, 8 each.
  EXPECT_EQ(GUI_GetStringWidth("COUPLE:"), 42);
  EXPECT_EQ(GUI_GetFontHeight(), 9);
  GUI_SetFont(&GUI_FontFixedsys19B_ASCII);
  EXPECT_EQ(GUI_GetStringWidth("1.000,000,000,00MHz"), 152);
  EXPECT_EQ(GUI_GetFontHeight(), 19);
  // The header's channel box ends on the screen.
  GUI_SetFont(&GUI_Font13B_ASCII);
  GUI_SetColor(0xFFFFFF);
  // At x 283 the 36-pixel string covers 283..318 and fits the 320-pixel width; column 318 at row 5
  // falls in the trailing space and reads 0.
  GUI_DispStringAt(" CH 1 ", 283, 0);
  EXPECT_EQ(at(318, 5), 0);
}

// Windows that fill their client area in their own colour.
std::map<WM_HWIN, GUI_COLOR> fills;
std::vector<WM_HWIN> painted;
void fillsItself(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  painted.push_back(msg->target);
  GUI_SetColor(fills[msg->target]);
  GUI_RECT r;
  WM_GetClientRect(msg->target, &r);
  GUI_FillRect(r.x0, r.y0, r.x1, r.y1);
}
WM_HWIN inactive = 0;
// Paints itself, then shows, paints and hides inactive inside its own paint, the pattern the
// second half of the window test checks.
void showsPaintsAndHides(WM_MESSAGE* msg) {
  fillsItself(msg);
  if (msg->id != WM_PAINT) return;
  WM_ShowWindow(inactive);
  WM_Paint(inactive);
  WM_HideWindow(inactive);
}

TEST_F(LcdPicture, WindowsPaintInPaintersOrderOnTheLcd) {
  fills.clear();
  painted.clear();
  const WM_HWIN a = WM_CreateWindowAsChild(10, 10, 100, 100, 0, WM_CF_SHOW, fillsItself);
  const WM_HWIN b = WM_CreateWindowAsChild(50, 50, 100, 100, 0, WM_CF_SHOW, fillsItself);
  // c is a child of b created without WM_CF_SHOW, so the first GUI_Exec paints only a and b, with
  // b on top at (60, 60).
  const WM_HWIN c = WM_CreateWindowAsChild(60, 60, 20, 20, b, 0, fillsItself);
  fills = {{a, 0x0000FF}, {b, 0x00FF00}, {c, 0xFF0000}};
  GUI_Exec();
  EXPECT_EQ(painted, (std::vector<WM_HWIN>{a, b}));
  EXPECT_EQ(at(20, 20), 5);
  EXPECT_EQ(at(60, 60), 30);
  fbdev_fill_rect(0, 0, 320, 240, 9);
  painted.clear();
  // Invalidating a repaints b too, as b overlaps it, but only inside a: (120, 120) stays 9 while
  // (100, 100) becomes 30.
  WM_InvalidateWindow(a);
  GUI_Exec();
  EXPECT_EQ(painted, (std::vector<WM_HWIN>{a, b}));
  EXPECT_EQ(at(9, 9), 9);      // outside a: untouched
  EXPECT_EQ(at(120, 120), 9);  // b outside a: untouched
  EXPECT_EQ(at(100, 100), 30);
  WM_ShowWindow(c);
  GUI_Exec();
  // Child coordinates are relative to the parent: c at (60, 60) in b at (50, 50) covers 110..129,
  // in index 220 for 0xFF0000.
  EXPECT_EQ(at(115, 115), 220);  // the child at (60, 60) in b

  // The main window's paint shows an inactive screen, paints it and hides it again.
  fills.clear();
  GUI_Init();
  const WM_HWIN main = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, showsPaintsAndHides);
  inactive = WM_CreateWindowAsChild(80, 21, 240, 165, 0, 0, fillsItself);
  fills = {{main, 0x0000FF}, {inactive, 0x00FF00}};
  // The first GUI_Exec paints and returns 1; the second returns 0, so hiding inactive inside the
  // paint leaves nothing to repaint, and its picture stays at (100, 100).
  EXPECT_EQ(GUI_Exec(), 1);
  EXPECT_EQ(GUI_Exec(), 0);
  EXPECT_EQ(at(100, 100), 30);
  EXPECT_EQ(at(10, 100), 5);
}

TEST_F(LcdPicture, BoxedAndRuledLabelsOnTheLcd) {
  const WM_HWIN parent = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, nullptr);
  const WM_HWIN boxed = STATIC_CreateAsChild("Hello", 0, 100, 100, 60, 20, parent, 1, WM_CF_SHOW);
  STATIC_SetMask(boxed, STATIC_MASK_BOX);
  const WM_HWIN ruled = STATIC_CreateAsChild("Ruled", 0, 10, 50, 100, 13, parent, 2, WM_CF_SHOW);
  STATIC_SetMask(ruled, STATIC_MASK_RULE);
  STATIC_SetBkColor(ruled, 1, 0x0000FF);
  GUI_Exec();
  // The box border is two pixels on the top and left and one on the bottom and right, in index 17
  // (0x007DFC).
  for (int x = 100; x <= 159; ++x)
    for (const int y : {100, 101, 119}) EXPECT_EQ(at(x, y), 17) << x << "," << y;
  for (int y = 100; y <= 119; ++y)
    for (const int x : {100, 101, 159}) EXPECT_EQ(at(x, y), 17) << x << "," << y;
  EXPECT_EQ(at(158, 118), 132);  // the cleared inside in background 0 (0xD3D3D3)
  // The text starts at x 10 and is 30 wide, ending at 39; the rule in index 5 starts at 45 on row
  // 56.
  for (int x = 0; x < 100; ++x) EXPECT_EQ(at(10 + x, 56) == 5, x >= 35) << x;  // "Ruled" is 30 wide
}

TEST_F(LcdPicture, TestCardMatchesItsGoldenPicture) {
  guikit::testing::drawTestCard();
  matchGolden("test_card.png");
}

TEST_F(LcdPicture, WidgetPanelMatchesItsGoldenPicture) {
  guikit::testing::drawTestPanel();
  matchGolden("widget_panel.png");
}

TEST_F(LcdPicture, EntryControlsMatchTheirGoldenPicture) {
  guikit::testing::drawEntryPanel();
  matchGolden("entry_controls.png");
}

}  // namespace
