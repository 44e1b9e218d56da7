// The instrument's hardware-callback table and the device-API wrappers reach the panel
// drivers.
#include <gtest/gtest.h>

#include "gui/shell/panel/DevHwApi.h"
#include "gui/shell/panel/tests/PanelFixture.h"

namespace {

// Each named slot of the table from dev_GetHwApi() must hold the matching frame-buffer or keypad
// driver function, so the kit's drawing and the backlight and LED calls reach the panel drivers
// this test fixture simulates.
TEST_F(PanelFixture, TheHardwareTableHoldsTheDriversInSlotOrder) {
  const HwCB* hw = dev_GetHwApi();
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->draw_mode, &fbdev_draw_mode);
  EXPECT_EQ(hw->set_color_to_lookup_table, &fbdev_set_color_to_lookup_table);
  EXPECT_EQ(hw->set_pixel, &fbdev_set_pixel);
  EXPECT_EQ(hw->get_pixel, &fbdev_get_pixel);
  EXPECT_EQ(hw->fill_rect, &fbdev_fill_rect);
  EXPECT_EQ(hw->draw_block, &fbdev_draw_block);
  EXPECT_EQ(hw->draw_wfm, &fbdev_draw_wfm);
  EXPECT_EQ(hw->get_LCD_brightness, &keypad_get_LCD_brightness);
  EXPECT_EQ(hw->adjust_LCD_brightness, &keypad_adjust_LCD_brightness);
  EXPECT_EQ(hw->get_LED_state, &keypad_get_LED_state);
  EXPECT_EQ(hw->set_LED_state, &keypad_set_LED_state);
}

TEST_F(PanelFixture, TheBacklightAndLedWrappersUseThePanelDriver) {
  // Before keypad_init() the panel device is closed, so getter and setter both answer -1; once it
  // is open, a value set through a dev_ wrapper comes back from its getter and the LED bits 0x81
  // appear in the simulated controller's record.
  EXPECT_EQ(dev_GetLcdBrightness(), -1);  // closed
  EXPECT_EQ(dev_SetLEDsState(3), -1);
  ASSERT_EQ(keypad_init(), 0);
  EXPECT_EQ(dev_SetLcdBrightness(55), 0);
  EXPECT_EQ(dev_GetLcdBrightness(), 55);
  EXPECT_EQ(dev_SetLEDsState(0x81), 0);
  EXPECT_EQ(dev_GetLEDsState(), 0x81);
  EXPECT_EQ(panel.sim.record().leds, 0x81);
}

}  // namespace
