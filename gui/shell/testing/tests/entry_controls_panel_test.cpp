// The two-field entry and the address entry on the front panel: keys from the simulated
// keypad through the GUI steps of the GUI control object, a screen-sized parent window
// that records what reaches it, the LCD read back as text and pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/EditCombCtrl.h"
#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/testing/GuiHarness.h"
#include "gui/shell/testing/tests/panel_screen.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/WM.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

// The screen: records what reaches it; of message 146 the value it points to.
void panelScreen(WM_MESSAGE* msg) {
  if (msg->id == msgs::kEditDone)
    received.push_back({msg->id, msg->source, *static_cast<const std::uint32_t*>(msg->data.p)});
  else
    guikit::testing::recordingParent(msg);
}

constexpr int N = WM_NOTIFY_PARENT;
constexpr int C = msgs::kEditDone;

class EntryControlsOnThePanel : public guikit::testing::PanelScreenTest {
 protected:
  EntryControlsOnThePanel() : PanelScreenTest(panelScreen) {}

  // The text the LCD shows at a screen position, as the kit last drew it there.
  std::string textAt(int x, int y) {
    std::string found;
    for (const GuiText& t : gui.texts())
      if (t.x == x && t.y == y) found = t.text;
    return found;
  }
};

TEST_F(EntryControlsOnThePanel, SegmentPairStaysWithinOneAndTheMaximum) {
  const WM_HWIN pair = EDITCOMBCTRL_CreateAsChild(10, 10, 80, 17, screen, 601, 0);
  EDITCOMBCTRL_SetMaxValue(pair, 32000, 5);
  EDITCOMBCTRL_SetValue(pair, 0x7D000001);
  WM_SetFocus(pair);
  gui.step();
  messages();
  EXPECT_EQ(textAt(10 + 3, 21 + 10 + 2), "32000");
  press({keys::kUp});  // field 1 at the maximum
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000001u);
  EXPECT_TRUE(messages().empty());
  press({keys::kRight, keys::kDown});  // field 0 at 1
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000001u);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, pair, 5}}));  // the move of the cursor field
  press({'0'});
  EXPECT_EQ(textAt(10 + 41 + 12, 21 + 10 + 2), "0");  // typed, centred in field 0
  press({keys::kEnter});
  EXPECT_EQ(EDITCOMBCTRL_GetValue(pair), 0x7D000000u);
  EXPECT_TRUE(messages().empty());
  // The cursor is back on field 1: its highlight on the LCD.
  EXPECT_EQ(gui.pixel(10 + 3, 21 + 10 + 2), LCD_Color2Index_8666(0xFF0000));

  // A new control with Enter-to-edit starts open: the first Enter commits.
  const WM_HWIN fresh = EDITCOMBCTRL_CreateAsChild(10, 40, 80, 17, screen, 602, 0);
  EDITCOMBCTRL_SetMask(fresh, EDITCOMBCTRL_MASK_ENTER_TO_EDIT);
  WM_SetFocus(fresh);
  press({keys::kEnter});
  EXPECT_EQ(messages(), (std::vector<Received>{{C, fresh, static_cast<long>(0xFFFFFFFF)}}));
}

TEST_F(EntryControlsOnThePanel, LanAddressIsOpenedSteppedCancelledTypedAndCommitted) {
  const WM_HWIN address = IPADDRCTRL_CreateAsChild(10, 10, 106, 17, screen, 603, 0);
  IPADDRCTRL_SetMask(address, IPADDRCTRL_MASK_ENTER_TO_EDIT);
  IPADDRCTRL_SetAddress(address, 0xC0A80001);
  WM_SetFocus(address);
  gui.step();
  messages();
  EXPECT_EQ(gui.pixel(10 + 1, 21 + 10 + 1), LCD_Color2Index_8666(0xFF0000));  // focused and closed
  press({keys::kEnter});  // opens
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(gui.pixel(10 + 1, 21 + 10 + 1), LCD_Color2Index_8666(0xFFFFFF));
  press({keys::kDown});
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC1A80001u);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, address, 5}}));
  EXPECT_EQ(textAt(10 + 3, 21 + 10 + 2), "193");
  press({keys::kCancel});  // restores and stays open
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80001u);
  EXPECT_NE(gui.tree().find("IPADDRCTRL id=603 address=192.168.0.1 cursor=3 edit=1"), std::string::npos);
  press({keys::kCancel});  // closes
  EXPECT_NE(gui.tree().find("IPADDRCTRL id=603 address=192.168.0.1 cursor=3 edit=0"), std::string::npos);
  EXPECT_TRUE(messages().empty());

  press({keys::kEnter, '2', '5', '6', keys::kEnter});  // 256 is above 255
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80001u);
  press({keys::kRight, keys::kRight, keys::kRight});
  EXPECT_EQ(messages(), (std::vector<Received>(3, {N, address, 5})));
  press({'1', '0', '0', keys::kEnter});
  EXPECT_EQ(IPADDRCTRL_GetAddress(address), 0xC0A80064u);
  EXPECT_NE(gui.tree().find("address=192.168.0.100 cursor=3 edit=1"), std::string::npos) << gui.tree();
  EXPECT_TRUE(messages().empty());
  press({keys::kEnter});
  EXPECT_EQ(messages(), (std::vector<Received>{{C, address, static_cast<long>(0xC0A80064)}}));
}

}  // namespace
