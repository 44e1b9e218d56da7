// The setup-screen form of the shared protocol, on a small setup screen of the tests'
// own (the run-mode screen's row of the screen table) opened over the standard-waveform
// screen: mode keys, setup keys, its own key and the reload after remote use.
#include <gtest/gtest.h>

#include <array>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/ScreenCore.h"
#include "gui/screens/ScreenKeys.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ScreenEntries.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/panel/DevHwApi.h"

namespace {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;

void cbTestSetup(WM_MESSAGE* msg);

screens::ScreenCore testSetup;
std::array<MENU, 2> testItems = {{{"First", 1047, nullptr, 0}, {"Second", 1053, nullptr, 0}}};
const screens::ScreenDesc kTestSetup = {screen_id::kRunMode, cbTestSetup, {80, 19, 320, 178}, nullptr, nullptr,
                                        nullptr,             nullptr};

void cbTestSetup(WM_MESSAGE* msg) {
  switch (msg->id) {
    case WM_KEY:
      if (!screens::handleKey(testSetup, kTestSetup, msg)) WM_DefaultProc(msg);
      return;
    case msgs::kMsgBoxAnswer:
      screens::answerBox(testSetup, kTestSetup, msg);
      return;
    case msgs::kReactivate:
      screens::reloadSetupScreen(testSetup);
      return;
    default:
      WM_DefaultProc(msg);
  }
}

WM_HWIN openTestSetup(WM_HWIN parent) {
  testSetup = {};
  screens::createWindows(testSetup, kTestSetup, parent, WM_CF_SHOW, testItems.data(), 2);
  WM_SetFocus(testSetup.menu);
  screens::setScreenLeds(kTestSetup);
  return testSetup.client;
}

// The main window's screen switch opens the tests' screen for the RUN MODE key and the
// screens' own entry points for every other id.
WM_HWIN openScreen(int id, WM_HWIN parent, int repaint) {
  switch (id) {
    case screen_id::kRunMode:
      return openTestSetup(parent);
    case screen_id::kStandard:
      return FuncGen_InitDialog(parent, repaint);
    case screen_id::kArbitrary:
      return ArbGen_InitDialog(parent, repaint);
    case screen_id::kStoreRecall:
      return SaveRecall_InitDialog(parent);
    default:
      return 0;
  }
}

std::optional<screen_rig::Widget> frame(const ScreenRig& rig, const std::string& title) {
  for (const auto& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == title) return w;
  return std::nullopt;
}

class SetupProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    _SetScreenOpener(openScreen);
    rig.start();
    rig.keys({133});  // the standard screen hides for the tests' screen
    const auto funcGen = frame(rig, "FuncGen window");
    ASSERT_TRUE(funcGen);
    ASSERT_FALSE(funcGen->visible);
    ASSERT_NE(testSetup.client, 0);
    rig.runUntilIdle();
    ASSERT_TRUE(frame(rig, "Output Config Dialog"));
    EXPECT_EQ(dev_GetLEDsState(), 32);
    rig.clearCalls();
  }

  void TearDown() override { _SetScreenOpener(nullptr); }

  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

TEST_F(SetupProtocol, OwnKeyIsIgnored) {
  rig.keys({133});
  ASSERT_TRUE(frame(rig, "Output Config Dialog"));
  EXPECT_TRUE(frame(rig, "Output Config Dialog")->visible);
}

// A mode key: LEDs off, status bar 16, the screen deleted, the mode key to the main
// window (which replaces the hidden mode screen).
TEST_F(SetupProtocol, ModeKeyDeletesTheScreenAndOpensTheMode) {
  rig.keys({129});
  rig.runUntilIdle();
  EXPECT_FALSE(frame(rig, "Output Config Dialog"));
  EXPECT_FALSE(frame(rig, "FuncGen window")) << "207 closed the standard screen for the arbitrary one";
  EXPECT_EQ(dev_GetLEDsState() & 0x3F, 2) << "only the arbitrary screen's LED";
  EXPECT_EQ(testSetup.client, 0);
}

// A setup key: deleted, the other setup screen asked for.
TEST_F(SetupProtocol, SetupKeyDeletesTheScreen) {
  rig.keys({134});
  rig.runUntilIdle();
  EXPECT_FALSE(frame(rig, "Output Config Dialog"));
  EXPECT_TRUE(frame(rig, "FuncGen window")) << "the mode screen stays hidden under the next setup screen";
  EXPECT_EQ(dev_GetLEDsState() & 0x3F, 0);
}

// The reload after remote use: back to the screen of the current function mode.
TEST_F(SetupProtocol, ReloadGoesBackToTheModeScreen) {
  WM_MESSAGE msg{msgs::kReactivate, testSetup.client, 0, {0}};
  WM__SendMessage(testSetup.client, &msg);
  rig.runUntilIdle();
  EXPECT_FALSE(frame(rig, "Output Config Dialog"));
  const auto funcGen = frame(rig, "FuncGen window");
  ASSERT_TRUE(funcGen);
  EXPECT_TRUE(funcGen->visible) << "207 with FUNC opened the standard screen anew and activated it";
  EXPECT_EQ(dev_GetLEDsState() & 0x1F, 1);
  EXPECT_GE(static_cast<int>(rig.fw().gets(1060).size()), 1);
}

}  // namespace
