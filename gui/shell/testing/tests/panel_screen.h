#pragma once
// The ground of the widget tests on the front panel: the GUI harness started on a
// temporary instrument root, a screen-sized window below the header that records what
// reaches it (through the callback given), and keys pressed through the simulated
// keypad, one GUI step each.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/testing/GuiHarness.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/WM.h"

namespace guikit::testing {

class PanelScreenTest : public ::testing::Test {
 protected:
  explicit PanelScreenTest(WM_CALLBACK screenCallback = recordingParent) : screenCallback_(screenCallback) {}
  void SetUp() override {
    gui.useTables();
    screen = WM_CreateWindowAsChild(0, 21, 320, 166, 0, WM_CF_SHOW, screenCallback_);
    received.clear();
  }

  // Each key through the keypad and one GUI step.
  void press(std::initializer_list<int> codes) { gui.press(codes); }
  // What reached the screen since the last call.
  static std::vector<Received> messages() { return takeReceived(); }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
  WM_HWIN screen = 0;

 private:
  WM_CALLBACK screenCallback_;
};

}  // namespace guikit::testing
