// The view kernel: its notifications per LCD operation, the PC's hardware table, the
// kit drawing through the PC's LCD hardware list, binding and the published kernel.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gui/screens/SysDlg.h"
#include "gui/shell/LcdHalApi.h"
#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/PanelPicture.h"
#include "pc/control/tests/lcd/LcdFixture.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/TextLog.h"
#include "platform/guikit/WM.h"

namespace pc {
namespace {

using testing::BoundKernel;
using testing::kBlackPixel;
using testing::kRedPixel;
using testing::LitPixels;
using testing::OnlyRect;

struct NotifyCase {
  std::string name;
  void (*draw)(ILcdCtrl&);
  int notifications;
};

TEST(RemCtrlKernelTest, EachDrawingOperationNotifiesOnceOrNotAtAll) {
  static const std::array<std::uint8_t, 4> bytes{1, 2, 3, 4};
  static const std::array<std::uint16_t, 6> trace{10, 50, 12, 200, 7, 7};
  static const std::array<std::uint8_t, 256> table{};
  const std::vector<NotifyCase> cases = {
      {"pixel", [](ILcdCtrl& l) { l.SetPixel(1, 1, 5, false); }, 0},
      {"raw pixel", [](ILcdCtrl& l) { l.SetPixel(1, 1, 0xFF, true); }, 0},
      {"pixel read", [](ILcdCtrl& l) { l.GetPixel(1, 1); }, 0},
      {"whole-screen fill", [](ILcdCtrl& l) { l.FillRect(0, 0, 320, 240, 0); }, 1},
      {"fill starting outside", [](ILcdCtrl& l) { l.FillRect(400, 0, 1, 1, 5); }, 1},
      {"block", [](ILcdCtrl& l) { l.DrawBlock(0, 0, bytes.data(), 2, 2); }, 1},
      {"bit line", [](ILcdCtrl& l) { l.DrawBitLine(0, 0, bytes.data(), 4, table.data()); }, 1},
      {"trace of five steps", [](ILcdCtrl& l) { l.DrawWfm(0, trace.data(), 6, 1, 5); }, 1},
      {"reset of the start progress", [](ILcdCtrl& l) { l.ResetStartProgress(); }, 1},
      {"start progress step", [](ILcdCtrl& l) { l.StepStartProgress(); }, 1},
      {"clearing", [](ILcdCtrl& l) { l.ClearLcd(); }, 1},
      {"start screen with frame: three fills and the screen", [](ILcdCtrl& l) { l.DrawStartScreen(true); }, 4},
      {"start screen plain: one fill and the screen", [](ILcdCtrl& l) { l.DrawStartScreen(false); }, 2},
      {"draw mode, lookup table, brightness",
       [](ILcdCtrl& l) {
         l.SetDrawMode(1);
         l.SetLutEntry(1, 2);
         l.SetBrightness(3);
       },
       0},
  };
  for (const NotifyCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoundKernel bound;
    c.draw(bound.kernel);
    EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), c.notifications);
    EXPECT_EQ(bound.target.PostedInAll(), c.notifications);  // code 1 only
  }
}

TEST(RemCtrlKernelTest, WithoutATargetNotificationsAnswerFalseAndDrawingStillLands) {
  CRemCtrlKernel kernel;
  EXPECT_FALSE(kernel.IsInitialised());
  EXPECT_FALSE(kernel.PostNotify(1, 0));
  EXPECT_FALSE(kernel.SendNotify(1, 0));
  kernel.FillRect(0, 0, 320, 240, 5);
  EXPECT_TRUE(OnlyRect(kernel.Lcd().Snapshot(), 0, 0, 319, 239, kRedPixel));

  // Bound, then unbound: the frame keeps its picture.
  NotifyCounter target;
  PanelDispParams params;
  kernel.Init(&target, &params);
  EXPECT_TRUE(kernel.IsInitialised());
  EXPECT_TRUE(kernel.PostNotify(5, 1));
  EXPECT_TRUE(kernel.SendNotify(5, 1));
  EXPECT_EQ(target.Posted(5), 1);
  EXPECT_EQ(target.Sent(5), 1);
  kernel.Unbind();
  EXPECT_FALSE(kernel.IsInitialised());
  EXPECT_FALSE(kernel.PostNotify(1, 0));
  kernel.FillRect(0, 0, 1, 1, 0);
  EXPECT_EQ(target.Posted(kNotifyLcdChanged), 0);
  EXPECT_EQ(kernel.Lcd().Snapshot().At(1, 0), kRedPixel);
}

TEST(RemCtrlKernelTest, BindingDrawsThePanelPictureAndBuildsTheKeyRectangles) {
  BoundKernel bound;
  EXPECT_EQ(bound.kernel.PanelPicture().Width(), DrawPanelPicture().Width());
  EXPECT_TRUE(bound.kernel.Layout().HasKeyRects());
  EXPECT_EQ(bound.kernel.Layout().Width(), 855);
  EXPECT_EQ(bound.kernel.Layout().LcdRect(), (KeyRect{186, 57, 506, 297}));
  EXPECT_EQ(CRemCtrlKernel::Published(), &bound.kernel);

  struct OtherPicture final : IDispParams {
    std::uint32_t GetPictureId() override { return 240; }
    std::int32_t GetWidth() override { return 855; }
    std::int32_t GetHeight() override { return 345; }
  } other;
  CRemCtrlKernel kernel;
  kernel.Init(&bound.target, &other);
  EXPECT_EQ(kernel.PanelPicture().Width(), 0);  // no such picture: the panel stays empty
}

TEST(RemCtrlKernelTest, TheProgramsKernelIsPublishedOnItsFirstUse) {
  CRemCtrlKernel& kernel = CRemCtrlKernel::GetInstance();
  EXPECT_EQ(&kernel, &CRemCtrlKernel::GetInstance());
  EXPECT_EQ(CRemCtrlKernel::Published(), &kernel);
  {
    BoundKernel bound;  // a kernel bound later is the one the driver entries reach
    EXPECT_EQ(CRemCtrlKernel::Published(), &bound.kernel);
  }
  EXPECT_EQ(CRemCtrlKernel::Published(), nullptr);
}

TEST(RemCtrlKernelTest, TheHardwareTableDrawsIntoTheLcdAndKeepsTheModeLeds) {
  BoundKernel bound;
  const HwCB& hw = *bound.kernel.HwCallbacks();
  hw.fill_rect(10, 10, 5, 5, 5);
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), 1);
  hw.set_pixel(0, 0, 30);
  EXPECT_EQ(hw.get_pixel(0, 0), 30);
  EXPECT_EQ(hw.get_pixel(12, 12), 5);
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), 1);
  const std::array<std::uint8_t, 2> block{255, 255};
  hw.draw_block(0, 1, block.data(), 2, 1);
  const std::array<std::uint16_t, 3> trace{100, 101, 102};
  hw.draw_wfm(100, trace.data(), 3, 0, 255);
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged), 3);
  hw.draw_mode(1);
  EXPECT_EQ(hw.set_color_to_lookup_table(0, 0xFFFFFF), 0);
  EXPECT_EQ(hw.get_pixel(0, 0), 30);

  // The LCD starts at full brightness, 255: the panel's backlight level 0 (brightest),
  // which the utility screen shows as 100 %. A level set comes back as it was set.
  EXPECT_EQ(bound.kernel.GetBrightness(), 255);
  EXPECT_EQ(hw.get_LCD_brightness(), 0);
  EXPECT_EQ(sysdlg::percentOfLevel(hw.get_LCD_brightness()), 100);
  EXPECT_EQ(hw.adjust_LCD_brightness(sysdlg::levelOfPercent(69)), 0);
  EXPECT_EQ(sysdlg::percentOfLevel(hw.get_LCD_brightness()), 69);
  EXPECT_EQ(hw.adjust_LCD_brightness(12), 0);
  EXPECT_EQ(hw.get_LCD_brightness(), 12);
  EXPECT_EQ(bound.kernel.GetBrightness(), 243);
  EXPECT_EQ(hw.adjust_LCD_brightness(300), 0);  // beyond the darkest level
  EXPECT_EQ(hw.get_LCD_brightness(), 255);

  // The mode LEDs: code 3 posted only for a change.
  EXPECT_EQ(hw.set_LED_state(0x201), 0);
  EXPECT_EQ(hw.get_LED_state(), 0x201);
  EXPECT_EQ(bound.target.Posted(kNotifyModeLeds), 1);
  RgbCanvas panel = bound.kernel.PaintPanel();  // the row drawn
  EXPECT_EQ(hw.set_LED_state(0x201), 0);
  EXPECT_EQ(bound.target.Posted(kNotifyModeLeds), 1);
  hw.set_LED_state(0x1);
  EXPECT_EQ(bound.target.Posted(kNotifyModeLeds), 2);
  EXPECT_EQ(bound.kernel.GuiCtrl().GetModeLeds(), 1u);
}

TEST(RemCtrlKernelTest, WithoutAPublishedKernelTheEntriesDoNothing) {
  const HwCB hw = CRemCtrlKernel().HwCallbacks()[0];
  ASSERT_EQ(CRemCtrlKernel::Published(), nullptr);
  hw.fill_rect(0, 0, 320, 240, 5);
  EXPECT_EQ(hw.get_pixel(0, 0), 0);
  EXPECT_EQ(hw.get_LCD_brightness(), -1);
  EXPECT_EQ(hw.set_LED_state(1), 0);
  EXPECT_EQ(hw.get_LED_state(), 0);
}

// The kit draws only through the LCD hardware list: with the PC's list installed a
// window's fill and text land in the PC's frame, one notification per fill, block and
// bit line, and the text sits where the kit's record of it says, glyph for glyph.
TEST(RemCtrlKernelTest, TheKitDrawsAWindowIntoThePcFrame) {
  BoundKernel bound;
  ASSERT_EQ(gb_cLCDHalAPIList.fill_rect != nullptr, true);
  GUI_Init();
  const long before = bound.target.Posted(kNotifyLcdChanged);
  guikit::setTextLog(true);
  guikit::takeTextLog();
  static int paints = 0;
  paints = 0;
  const WM_HWIN window = WM_CreateWindowAsChild(40, 30, 200, 60, 0, WM_CF_SHOW, [](WM_MESSAGE* msg) {
    if (msg->id != WM_PAINT) return;
    ++paints;
    GUI_SetBkColor(0xFF0000);  // blue
    GUI_SetColor(0xFF0000);
    GUI_FillRect(0, 0, 199, 59);
    GUI_SetColor(0xFFFFFF);
    GUI_SetFont(&GUI_Font13B_ASCII);
    GUI_DispStringAt("CH 1 Sine", 10, 20);
  });
  ASSERT_NE(window, 0);
  GUI_Exec();
  ASSERT_EQ(paints, 1);
  const auto log = guikit::takeTextLog();
  guikit::setTextLog(false);
  ASSERT_EQ(log.size(), 1u);
  const guikit::TextLogEntry& text = log[0];
  EXPECT_EQ(text.text, "CH 1 Sine");
  EXPECT_EQ(text.x, 50);
  EXPECT_EQ(text.y, 50);

  // The text as the kit's record describes it, drawn on its own, against the frame.
  const LcdFrame frame = bound.kernel.Lcd().Snapshot();
  const RgbColour blue{0, 0, 255}, white{255, 255, 255};
  const int width = RgbCanvas::TextWidth(text.text, GUI_Font13B_ASCII);
  RgbCanvas expected(width, GUI_Font13B_ASCII.height, blue);
  expected.DrawText(0, 0, text.text, GUI_Font13B_ASCII, white);
  int whitePixels = 0;
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(frame.At(text.x + x, text.y + y), expected.At(x, y)) << x << "," << y;
      whitePixels += expected.At(x, y) == white ? 1 : 0;
    }
  EXPECT_GT(whitePixels, 30);
  // The window's rectangle is blue apart from the text, everything else black.
  for (int y = 0; y < kLcdHeight; ++y)
    for (int x = 0; x < kLcdWidth; ++x) {
      const bool inWindow = x >= 40 && x < 240 && y >= 30 && y < 90;
      const bool inText = x >= text.x && x < text.x + width && y >= text.y && y < text.y + expected.Height();
      if (!inText) {
        ASSERT_EQ(frame.At(x, y), inWindow ? blue : kBlackPixel) << x << "," << y;
      }
    }
  // One notification per notifying primitive: the fill and the text's pixel rows (one
  // bit line each).
  EXPECT_EQ(bound.target.Posted(kNotifyLcdChanged) - before, 1 + GUI_Font13B_ASCII.height);
  WM_DeleteWindow(window);
  gb_cLCDHalAPIList = {};
}

}  // namespace
}  // namespace pc
