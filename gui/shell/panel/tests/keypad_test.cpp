// The panel input and LED driver against a recorded simulated controller: opening, the
// locked-panel rule, reading keys, the values behind the controller and the system state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/instrument/tests/GuiMessageLog.h"
#include "gui/shell/panel/tests/PanelFixture.h"

namespace {

class KeypadTest : public PanelFixture {
 protected:
  void SetUp() override {
    gb_pGUICtrl = &gui;
    dev_LockRemoteIntf(false);
  }
  void TearDown() override {
    PanelFixture::TearDown();
    dev_LockRemoteIntf(false);
    gb_pGUICtrl = nullptr;
  }
  GuiMessageLog gui;
};

TEST_F(KeypadTest, InitOpensAndSetsTheStartValues) {
  ASSERT_EQ(keypad_init(), 0);
  keypad_set_LED_state(0x1F);
  EXPECT_EQ(keypad_init(), 0);  // a second init closes, reopens and turns the LEDs off again
  EXPECT_EQ(panel.opens, 2);
  EXPECT_EQ(panel.closes, 1);
  const std::vector<RecordingPanel::Call> start = {{20, 0}, {31, ::getpid()}, {32, 150}, {22, 80}};
  std::vector<RecordingPanel::Call> expected = start;
  expected.push_back({20, 0x1F});
  expected.insert(expected.end(), start.begin(), start.end());
  EXPECT_EQ(panel.calls, expected);
  const platform::PanelRecord r = panel.sim.record();
  EXPECT_EQ(r.leds, 0);
  EXPECT_EQ(r.backlight, 80);
  EXPECT_EQ(r.shutdownTimer, 150);
  EXPECT_EQ(r.pid, ::getpid());
  EXPECT_EQ(keypad_close(), 0);
  EXPECT_EQ(panel.sim.openDescriptors(), 0);
}

TEST_F(KeypadTest, AFailedOpenLeavesEveryCallFailing) {
  panel.sim.failRequest(platform::SimPanel::kOpen);
  EXPECT_EQ(keypad_init(), 1);
  EXPECT_TRUE(panel.calls.empty());  // the start values fail without asking
  std::uint8_t key = 0;
  EXPECT_EQ(keypad_poll(), 0);
  EXPECT_EQ(keypad_read(&key), -1);
  EXPECT_EQ(keypad_get_LED_state(), -1);
  EXPECT_EQ(keypad_set_LED_state(1), -1);
  EXPECT_EQ(keypad_get_LCD_brightness(), -1);
  EXPECT_EQ(keypad_adjust_LCD_brightness(50), -1);
  EXPECT_EQ(knob_get_dir_mode(), 255);
  EXPECT_EQ(knob_set_dir_mode(1), -1);
  EXPECT_EQ(inctrl_get_inctrl_shutdown_timer_expires(), -1);
  EXPECT_EQ(inctrl_set_inctrl_shutdown_timer_expires(3), -1);
  EXPECT_TRUE(panel.calls.empty());
}

TEST_F(KeypadTest, ValuesGoToTheControllerAndComeBack) {
  ASSERT_EQ(keypad_init(), 0);
  EXPECT_EQ(keypad_set_LED_state(0x205), 0);
  EXPECT_EQ(keypad_get_LED_state(), 0x205);
  EXPECT_EQ(keypad_adjust_LCD_brightness(33), 0);
  EXPECT_EQ(keypad_get_LCD_brightness(), 33);
  EXPECT_EQ(inctrl_set_inctrl_shutdown_timer_expires(600), 0);
  EXPECT_EQ(inctrl_get_inctrl_shutdown_timer_expires(), 600);
  EXPECT_EQ(knob_set_dir_mode(1), 0);
  EXPECT_EQ(knob_get_dir_mode(), 1);
  panel.calls.clear();
  EXPECT_EQ(knob_set_dir_mode(2), -1);
  EXPECT_EQ(knob_set_dir_mode(-1), -1);
  EXPECT_TRUE(panel.calls.empty());
  // A failing controller.
  panel.sim.failRequest(21);
  EXPECT_EQ(keypad_get_LED_state(), -1);
  panel.sim.failRequest(11);
  EXPECT_EQ(knob_get_dir_mode(), 255);
}

TEST_F(KeypadTest, KeysAreReadOneAtATime) {
  ASSERT_EQ(keypad_init(), 0);
  std::uint8_t key = 0;
  EXPECT_EQ(keypad_poll(), 0);
  EXPECT_EQ(keypad_read(&key), -1);
  panel.sim.injectKey(13);
  panel.sim.injectKey(128);
  EXPECT_EQ(keypad_poll(), 1);
  EXPECT_EQ(keypad_poll(), 1);  // polling does not take the key
  EXPECT_EQ(keypad_read(nullptr), -1);
  EXPECT_EQ(keypad_read(&key), 1);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(keypad_read(&key), 1);
  EXPECT_EQ(key, 128);
  EXPECT_EQ(keypad_read(&key), -1);
  panel.sim.injectKey(5);
  panel.sim.failRequest(2);
  EXPECT_EQ(keypad_read(&key), -1);
  EXPECT_TRUE(gui.messages.empty());
}

TEST_F(KeypadTest, ALockedPanelDropsKeysAndHonoursLocal) {
  ASSERT_EQ(keypad_init(), 0);
  dev_LockRemoteIntf(true);
  std::uint8_t key = 0;
  // Any other key is lost.
  panel.sim.injectKey(49);
  EXPECT_EQ(keypad_poll(), 0);
  EXPECT_TRUE(gui.messages.empty());
  EXPECT_EQ(keypad_read(&key), -1);
  // LOCAL asks for the panel back once; the key itself does not reach the GUI.
  panel.sim.injectKey(8);
  EXPECT_EQ(keypad_poll(), 0);
  EXPECT_EQ(gui.ids(), (std::vector<std::uint16_t>{103}));
  EXPECT_EQ(keypad_read(&key), -1);
  EXPECT_EQ(keypad_poll(), 0);
  EXPECT_EQ(gui.messages.size(), 1u);
  // Unlocked: the key is there for the kit.
  dev_LockRemoteIntf(false);
  panel.sim.injectKey(8);
  EXPECT_EQ(keypad_poll(), 1);
  EXPECT_EQ(keypad_read(&key), 1);
  EXPECT_EQ(key, 8);
  EXPECT_EQ(gui.messages.size(), 1u);
}

TEST_F(KeypadTest, TheSystemStateOpensTheDeviceWhenClosed) {
  EXPECT_EQ(inctrl_set_system_state(2), 0);
  EXPECT_EQ(panel.opens, 1);
  EXPECT_EQ(panel.closes, 1);
  EXPECT_EQ(panel.calls, (std::vector<RecordingPanel::Call>{{30, 2}}));
  // Refused states keep the controller's reason.
  EXPECT_EQ(inctrl_set_system_state(3), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(panel.sim.openDescriptors(), 0);
  // With the device open, its descriptor serves.
  ASSERT_EQ(keypad_init(), 0);
  const int opens = panel.opens;
  EXPECT_EQ(inctrl_set_system_state(1), 0);
  EXPECT_EQ(panel.opens, opens);
  EXPECT_EQ(panel.sim.record().systemStates, (std::vector<int>{2, 1}));
  keypad_close();
  // Without a controller at all.
  panel.sim.failRequest(platform::SimPanel::kOpen);
  EXPECT_EQ(inctrl_set_system_state(1), -1);
}

}  // namespace
