// The soft-key menu on the front panel: keys from the simulated keypad through the GUI
// steps of the GUI control object, a screen's client window that records what reaches
// it, and the LCD picture.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/Menu.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/testing/GuiHarness.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/WM.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

const std::string kMenuGoldenDir = ARB_GUI_GOLDEN_DIR;

const MENU kShapes[] = {{"Sine", 0, nullptr, 0}, {"Square", 0, nullptr, 0}};

// Six items with ids 101 to 106, as a screen's menu: one with a sub-menu, one on two lines.
const MENU kSixItems[] = {
    {"Standard", 101, nullptr, 0}, {"Frequency", 102, nullptr, 0},
    {"Amplitude", 103, nullptr, 0},    {"Offset", 104, nullptr, 0},
    {"Wave\nShape", 105, kShapes, 2},  {"Phase", 106, nullptr, 0},
};

// A choice list, one line each.
const MENU kChoices[] = {{"Sine", 1, nullptr, 0},   {"Square", 2, nullptr, 0}, {"Triangle", 3, nullptr, 0},
                         {"Ramp", 4, nullptr, 0},   {"Sinc", 5, nullptr, 0},   {"Gaussian", 6, nullptr, 0}};

// The screen's client window: a black field that records what reaches it.
void menuScreen(WM_MESSAGE* msg) {
  if (msg->id == WM_PAINT) {
    GUI_SetBkColor(0x000000);
    GUI_ClearRect(0, 0, 319, 185);
    return;
  }
  guikit::testing::recordingParent(msg);
}

void blackDesk(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  GUI_SetBkColor(0x000000);
  GUI_ClearRect(0, 0, 319, 239);
}

class MenuOnThePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    gui.useTables();
    WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, blackDesk);
    screen = WM_CreateWindowAsChild(0, 21, 320, 186, 0, WM_CF_SHOW, menuScreen);
  }
  void TearDown() override { received.clear(); }

  // The menu as a screen makes it: 80 x 168 at 0, 19 of the client, id 370, flags 10,
  // the screens' colours, pinned mode with images and centred text, and the focus.
  WM_HWIN screenMenu(const MENU* items, int count) {
    const WM_HWIN h = MENU_CreateAsChild(0, 19, 80, 168, screen, 370, 10);
    MENU_SetMenu(h, items, count);
    MENU_SetMask(h, 14);
    MENU_SetTextAlign(h, 14);
    MENU_SetBkColor(h, 0, 0xCE6500);
    MENU_SetBkColor(h, 2, 0x007DFC);
    MENU_SetTextColor(h, 1, 0x000000);
    MENU_SetTextColor(h, 2, 0xFFFFFF);
    WM_SetFocus(h);
    gui.step();
    received.clear();
    return h;
  }
  void press(std::initializer_list<int> codes) { gui.press(codes); }
  static std::vector<Received> messages() { return guikit::testing::takeReceived(); }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
  WM_HWIN screen = 0;
};

constexpr int kChosen = msgs::kMenuCommand;

TEST_F(MenuOnThePanel, SixPinnedItemsScrollAndChooseByTheirButtons) {
  const WM_HWIN menu = screenMenu(kSixItems, 6);
  press({keys::kDown, keys::kDown, keys::kDown});
  EXPECT_EQ(MENU_GetStartPos(menu), 2);  // 2 + 4 = 6 stops it
  press({keys::kSoft1, keys::kSoft2, keys::kSoft3, keys::kSoft4});
  EXPECT_EQ(messages(), (std::vector<Received>{{kChosen, menu, 101}, {kChosen, menu, 104}, {kChosen, menu, 105},
                                               {kChosen, menu, 106}}));
  press({keys::kUp, keys::kUp});
  EXPECT_EQ(MENU_GetStartPos(menu), 0);
  press({keys::kSoft2});
  EXPECT_EQ(messages(), (std::vector<Received>{{kChosen, menu, 102}}));
  for (const int start : {0, 1, 2}) {
    MENU_SetStartPos(menu, start);
    press({keys::kSoft1});
    EXPECT_EQ(messages(), (std::vector<Received>{{kChosen, menu, 101}})) << "start " << start;
  }
}

TEST_F(MenuOnThePanel, ShortMenusResetTheStartAndDoNotScroll) {
  const WM_HWIN menu = screenMenu(kSixItems, 6);
  press({keys::kDown, keys::kDown});
  EXPECT_EQ(MENU_GetStartPos(menu), 2);
  MENU_SetMenu(menu, kSixItems, 3);
  EXPECT_EQ(MENU_GetStartPos(menu), 0);
  MENU_SetSel(menu, 2);
  MENU_SetStartPos(menu, 1);
  EXPECT_EQ(MENU_GetSel(menu), -1);
  MENU_SetStartPos(menu, 0);
  MENU_SetSel(menu, 1);
  messages();
  for (const int count : {3, 4}) {
    MENU_SetMenu(menu, kSixItems, count);
    MENU_SetSel(menu, 1);
    messages();
    press({keys::kUp, keys::kDown, keys::kKnobDown, keys::kKnobUp});
    EXPECT_EQ(MENU_GetStartPos(menu), 0) << count;
    EXPECT_EQ(MENU_GetSel(menu), 1) << count;
    EXPECT_TRUE(messages().empty()) << count;
  }
}

TEST_F(MenuOnThePanel, PanelKeysReachTheScreenAndOthersNobody) {
  const WM_HWIN menu = screenMenu(kSixItems, 6);
  press({keys::kCancel, keys::kBack, keys::kLeft, keys::kRight, keys::kStd, keys::kPattern});
  std::vector<Received> want;
  for (const int k : {keys::kCancel, keys::kBack, keys::kLeft, keys::kRight, keys::kStd, keys::kPattern})
    want.push_back({WM_KEY, menu, k});
  EXPECT_EQ(messages(), want);
  press({keys::kPower, keys::kSign});
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(GUI_GetKey(), 0);  // taken by the menu, not left for the kit's key buffer
}

TEST_F(MenuOnThePanel, PinnedImageMenuAndListMatchTheGoldenPicture) {
  // The screen's menu, scrolled by one with "Offset" selected on the third button.
  const WM_HWIN menu = screenMenu(kSixItems, 6);
  press({keys::kDown});
  MENU_SetSel(menu, 3);
  // A list beside it, the selected item with the focus.
  const WM_HWIN list = MENU_CreateAsChild(100, 19, 110, 90, screen, 371, WM_CF_SHOW);
  MENU_SetMenu(list, kChoices, 6);
  MENU_SetMask(list, MENU_MASK_ENTER);
  MENU_SetBkColor(list, 0, 0x000000);
  MENU_SetTextColor(list, 0, 0xFFFFFF);
  MENU_SetBkColor(list, 2, 0x007DFC);
  MENU_SetTextColor(list, 2, 0xFFFFFF);
  MENU_SetSel(list, 2);
  WM_SetFocus(list);
  // Buttons drawn without images, left-aligned, four items, the third selected.
  const WM_HWIN plain = MENU_CreateAsChild(230, 19, 80, 168, screen, 372, WM_CF_SHOW);
  MENU_SetMenu(plain, kSixItems + 2, 4);
  MENU_SetMask(plain, MENU_MASK_SOFTKEYS);
  MENU_SetBkColor(plain, 0, 0xCE6500);
  MENU_SetBkColor(plain, 2, 0x007DFC);
  MENU_SetSel(plain, 2);
  gui.step();
  EXPECT_EQ(MENU_GetStartPos(menu), 1);
  EXPECT_TRUE(gui.matchesGolden(kMenuGoldenDir + "/menu_panel.png"));
}

}  // namespace
