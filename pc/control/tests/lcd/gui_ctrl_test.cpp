// The PC GUI control: its progress bars on the LCD, the LED masks with their drawn
// marks and the LED rows in the panel, the start screen, and the GUI commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/BootBitmaps.h"
#include "pc/control/LedRows.h"
#include "pc/control/StartScreen.h"
#include "pc/control/tests/RecordingManager.h"
#include "pc/control/tests/lcd/LcdFixture.h"

namespace pc {
namespace {

using testing::BoundKernel;
using testing::kBlackPixel;
using testing::kGreenPixel;
using testing::kRedPixel;
using testing::kWhitePixel;
using testing::LitPixels;
using testing::OnlyRect;

// One run of the boot bar: the positions are applied in order, then the stored position, the last
// lit column and the LCD-change count are checked.
struct BarCase {
  std::string name;
  std::vector<int> positions;  // set one after the other in green
  int lower, upper;
  int position;   // stored at the end
  int lastGreen;  // the last green column of rows 202-218, 29 for none
  int notifications;
};

// The fill widths come out as 130 columns at 50, 85 at 33 and 259 at the upper bound, giving
// columns 30 to 288. The notification counts show one post for the first fill and two for any
// later move down, even to 0. With an empty range (lower equal to upper) the position is forced to
// the bound and nothing turns green.
TEST(PcGuiCtrlTest, TheBootBarFillsItsShareOfTheInnerWidth) {
  const std::vector<BarCase> cases = {
      {"50 fills 130 pixels", {50}, 0, 100, 50, 159, 1},
      {"33 fills 85", {33}, 0, 100, 33, 114, 1},
      {"150 clamps to the upper bound", {150}, 0, 100, 100, 288, 1},
      {"10 after 20 clears, then fills", {20, 10}, 0, 100, 10, 55, 1 + 2},
      {"0 clears only", {50, 0}, 0, 100, 0, 29, 1 + 2},
      {"-5 takes the lower bound", {50, -5}, 0, 100, 0, 29, 1 + 2},
      {"empty range below the bound stays empty", {49}, 50, 50, 50, 29, 1},
      // As the instrument's bars: an empty range never fills.
      {"empty range at the bound stays empty", {50}, 50, 50, 50, 29, 1},
      {"empty range beyond the bound stays empty", {70}, 50, 50, 50, 29, 1},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoundKernel bound;
    IProgressCtrl& bar = *bound.kernel.GuiCtrl().getProgressBarObject();
    bar.setRange(c.lower, c.upper);
    for (const int p : c.positions) bar.setPos(p, 30);
    EXPECT_EQ(bar.getPos(), c.position);
    // A last green column of 29 means nothing was filled, so the whole LCD must stay black.
    if (c.lastGreen < 30)
      EXPECT_EQ(LitPixels(bound.kernel.Lcd().Snapshot()), 0);
    else
      EXPECT_TRUE(OnlyRect(bound.kernel.Lcd().Snapshot(), 30, 202, c.lastGreen, 218, kGreenPixel));
    EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), c.notifications);
  }
}

// `getRect` accepts a null for any coordinate it should not write, as y0 is here.
TEST(PcGuiCtrlTest, TheBarsAreSetUpAtConstruction) {
  BoundKernel bound;
  CGUICtrl& gui = bound.kernel.GuiCtrl();
  std::int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  gui.getProgressBarObject()->getRect(&x0, &y0, &x1, &y1);
  EXPECT_EQ((std::vector<int>{x0, y0, x1, y1}), (std::vector<int>{30, 200, 290, 220}));
  gui.getStoreProgressBarObject()->getRect(&x0, nullptr, &x1, &y1);
  EXPECT_EQ((std::vector<int>{x0, x1, y1}), (std::vector<int>{100, 300, 175}));
  const IProgressCtrl& store = *gui.getStoreProgressBarObject();
  EXPECT_EQ((std::vector<int>{store.getLower(), store.getUpper(), store.getStep(), store.getPos()}),
            (std::vector<int>{0, 100, 1, 0}));
}

// Colour 255 draws white. The top and bottom rows 200 and 220 span 259 pixels, the side columns 28
// and 290 span rows 202 to 218 (17 pixels), and there is one pixel at each corner: 2*259 + 2*17 +
// 4 = 556.
TEST(PcGuiCtrlTest, TheBordersPixelsFillsNotifyAndTheLeftEdgeIsClipped) {
  BoundKernel bound;
  IProgressCtrl& bar = *bound.kernel.GuiCtrl().getProgressBarObject();
  bar.drawBorder(255);
  const LcdFrame frame = bound.kernel.Lcd().Snapshot();
  for (int x = 30; x <= 288; ++x) {
    EXPECT_EQ(frame.At(x, 200), kWhitePixel) << x;
    EXPECT_EQ(frame.At(x, 220), kWhitePixel) << x;
  }
  for (int y = 202; y <= 218; ++y) {
    EXPECT_EQ(frame.At(28, y), kWhitePixel) << y;
    EXPECT_EQ(frame.At(290, y), kWhitePixel) << y;
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{29, 201}, {29, 219}, {289, 201}, {289, 219}})
    EXPECT_EQ(frame.At(x, y), kWhitePixel) << x << "," << y;
  EXPECT_EQ(LitPixels(frame), 2 * 259 + 2 * 17 + 4);
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), 5);  // the background and four edges; the corners are pixels

  // A bar at the left edge: its left edge at x0 - 2 falls off the LCD.
  BoundKernel edge;
  IProgressCtrl& left = *edge.kernel.GuiCtrl().getStoreProgressBarObject();
  left.Init(0, 10, 20, 10, 0, 100, 1, 0);
  left.drawBorder(5);
  const LcdFrame f = edge.kernel.Lcd().Snapshot();
  for (int y = 0; y < kLcdHeight; ++y) EXPECT_EQ(f.At(319, y), kBlackPixel) << y;  // nothing wrapped
  EXPECT_EQ(f.At(0, 10), kRedPixel);
  EXPECT_EQ(f.At(20, 12), kRedPixel);
  EXPECT_EQ(LitPixels(f), 2 * 19 + 7 + 2);  // top, bottom, right edge, right corners
}

// Before any draw, `DrawnModeLeds` and `ResetLeds` give -1. A Set returns true while its mask
// differs from the last drawn mark, so repeating 1 before drawing is still true. `ResetLeds`
// zeroes the mask and forgets the drawn mark.
TEST(PcGuiCtrlTest, LedMasksReportAChangeUntilTheRowIsDrawn) {
  BoundKernel bound;
  CGUICtrl& gui = bound.kernel.GuiCtrl();
  EXPECT_EQ(gui.DrawnModeLeds(), -1);
  EXPECT_EQ(gui.ResetLeds(), -1);
  EXPECT_TRUE(gui.SetModeLeds(1));
  EXPECT_TRUE(gui.SetModeLeds(1));  // not drawn yet
  EXPECT_TRUE(gui.SetChannelLeds(0));
  RgbCanvas panel(1234, 343);
  gui.DrawModeLeds(panel);
  gui.DrawChannelLeds(panel);
  EXPECT_EQ(gui.DrawnModeLeds(), 1);
  EXPECT_EQ(gui.DrawnChannelLeds(), 0);
  EXPECT_FALSE(gui.SetModeLeds(1));
  EXPECT_FALSE(gui.SetChannelLeds(0));
  EXPECT_TRUE(gui.SetModeLeds(2));
  gui.ResetLeds();
  EXPECT_EQ(gui.GetModeLeds(), 0u);
  EXPECT_EQ(gui.DrawnModeLeds(), -1);
  EXPECT_TRUE(gui.SetModeLeds(0));

  // The drawn marks keep 10 and 6 bits.
  gui.SetModeLeds(0xFFFF);
  gui.SetChannelLeds(0xFF);
  gui.DrawModeLeds(panel);
  gui.DrawChannelLeds(panel);
  // 0xFFFF and 0xFF keep only their low 10 and 6 bits in the drawn marks.
  EXPECT_EQ(gui.DrawnModeLeds(), 0x3FF);
  EXPECT_EQ(gui.DrawnChannelLeds(), 0x3F);
}

// Mask 0x201 has bits 0 and 9 set, so mode LEDs 0 and 9 are lit. Each LED is sampled at (7, 6)
// from its top-left corner.
TEST(PcGuiCtrlTest, TheLedRowsLightTheLedsOfTheirMasks) {
  BoundKernel bound;
  CGUICtrl& gui = bound.kernel.GuiCtrl();
  gui.SetModeLeds(0x201);
  gui.SetChannelLeds(0x1);
  const RgbCanvas panel = bound.kernel.PaintPanel();
  const auto lit = [&panel](LedPlace p) { return panel.At(p.left + 7, p.top + 6) == kLedLitColour; };
  for (std::size_t i = 0; i < kModeLeds.size(); ++i) EXPECT_EQ(lit(kModeLeds[i]), i == 0 || i == 9) << i;
  for (std::size_t i = 0; i < kChannelLeds.size(); ++i) EXPECT_EQ(lit(kChannelLeds[i]), i == 0) << i;
  // Standard at (1036, 33): the border, then inside it green; an unlit one gray.
  EXPECT_EQ(panel.At(1036, 33), kLedBorderColour);
  EXPECT_EQ(panel.At(1050, 44), kLedBorderColour);
  EXPECT_EQ(panel.At(1037, 34), kLedLitColour);
  // Just outside the border the panel keeps the underlying picture.
  EXPECT_EQ(panel.At(1051, 44), bound.kernel.PanelPicture().At(1051, 44));
  EXPECT_EQ(panel.At(1037, 74), kLedUnlitColour);
  // The channel-1 LED is the rightmost output LED.
  EXPECT_EQ(kChannelLeds[0].left, 1124);
}

// The LCD is first filled with colour 5 (red). `drawLogo(1, 0)` keeps row 0 and blacks out from
// row 1 down, then draws the pictures, a white line over columns 30 to 288 of row 200, and the
// first bar piece.
TEST(PcGuiCtrlTest, TheStartScreenShowsTheMakersPicturesAndTheFrame) {
  BoundKernel bound;
  bound.kernel.FillRect(0, 0, 320, 240, 5);
  bound.kernel.GuiCtrl().drawLogo(1, 0);
  const LcdFrame frame = bound.kernel.Lcd().Snapshot();
  EXPECT_EQ(frame.At(100, 0), kRedPixel);  // row 0 kept
  EXPECT_EQ(frame.At(0, 1), kBlackPixel);
  for (int x = 30; x <= 288; ++x) EXPECT_EQ(frame.At(x, 200), kWhitePixel) << x;
  EXPECT_EQ(frame.At(289, 200), kBlackPixel);
  EXPECT_TRUE(frame.At(30, 202) == (RgbColour{0, 255, 0}) || frame.At(30, 202) != kBlackPixel);
  // Every pixel of the pictures where they belong, through the kit's palette.
  for (const BootPicturePlace& place : kBootLogoPlaces)
    for (int y = 0; y < place.bitmap->ySize; ++y)
      for (int x = 0; x < place.bitmap->xSize; ++x) {
        // The converted colour holds red in its low byte, then green, then blue.
        const std::uint32_t c = LCD_Index2Color_8666(place.bitmap->data[y * place.bitmap->bytesPerLine + x]);
        ASSERT_EQ(frame.At(place.x + x, place.y + y),
                  (RgbColour{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c >> 16)}));
      }
  // The first piece of the bar in index 28.
  const std::uint32_t piece = LCD_Index2Color_8666(28);
  EXPECT_EQ(frame.At(49, 218), (RgbColour{static_cast<std::uint8_t>(piece), static_cast<std::uint8_t>(piece >> 8),
                                          static_cast<std::uint8_t>(piece >> 16)}));
  EXPECT_EQ(frame.At(50, 218), kBlackPixel);

  // Without the frame: no line, no message.
  bound.kernel.GuiCtrl().drawLogo(2, 0);
  const LcdFrame plain = bound.kernel.Lcd().Snapshot();
  EXPECT_EQ(plain.At(100, 200), kBlackPixel);
  EXPECT_EQ(plain.At(30, 202), kBlackPixel);
}

// Index 0 maps to 0x0000FF, which shows as red, so a GUI_COLOR holds red in its low byte. The 2x2
// bitmap fills the bottom-right corner of the LCD exactly. A null bitmap draws nothing.
TEST(PcGuiCtrlTest, BitmapsWithAPaletteUseItsColours) {
  BoundKernel bound;
  static const std::uint8_t pixels[] = {0, 1, 1, 0};
  static const GUI_COLOR colours[] = {0x0000FF, 0x00FF00};
  static const GUI_PALETTE palette{2, false, colours};
  const GUI_BITMAP bitmap{2, 2, 2, 8, pixels, &palette};
  DrawLcdBitmap(bound.kernel, &bitmap, 318, 238);
  DrawLcdBitmap(bound.kernel, nullptr, 0, 0);
  const LcdFrame frame = bound.kernel.Lcd().Snapshot();
  EXPECT_EQ(frame.At(318, 238), kRedPixel);
  EXPECT_EQ(frame.At(319, 238), kGreenPixel);
  EXPECT_EQ(frame.At(318, 239), kGreenPixel);
  EXPECT_EQ(LitPixels(frame), 4);
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), 0);  // pixels do not notify
}

// A global, because the handler lambda captures nothing and records the last id here.
int g_lastCommand = -1;

// With no handler installed, a command returns -1, and the error and shutdown drawings leave the
// LCD black. An installed handler's return value is passed back to the caller. `Refresh` reaches a
// manager only when one is bound and has GUI control, so only 100 from `Refresh` and 109 from
// `RestoreTitle` are recorded.
TEST(PcGuiCtrlTest, GuiCommandsGoToTheHandlerAndThroughTheManagersGuiControl) {
  BoundKernel bound;
  CGUICtrl& gui = bound.kernel.GuiCtrl();
  EXPECT_EQ(gui.sendGuiCmdMsg(104, 0), -1);
  EXPECT_EQ(gui.poll(), 0);
  gui.drawErrorSymbol();
  gui.drawShutdownMessage();
  EXPECT_EQ(LitPixels(bound.kernel.Lcd().Snapshot()), 0);

  gui.InstallCmdHandler([](std::uint16_t id, std::int32_t) {
    g_lastCommand = id;
    return 6;
  });
  EXPECT_EQ(gui.sendGuiCmdMsg(104, 0), 6);
  EXPECT_EQ(g_lastCommand, 104);
  gui.InstallCmdHandler(nullptr);

  // Refresh and RestoreTitle reach the GUI control of the bound manager, none without.
  pctest::RecordingManager manager;
  gui.Refresh();
  gui.BindManager(&manager);
  manager.withGui = false;
  gui.Refresh();
  manager.withGui = true;
  gui.Refresh();
  gui.RestoreTitle();
  EXPECT_EQ(manager.commands(), (std::vector<std::pair<std::uint16_t, long>>{{100, 0}, {109, 0}}));
  gui.BindManager(nullptr);
}

}  // namespace
}  // namespace pc
