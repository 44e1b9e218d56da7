// The list box on the front panel: the output coupling field bound to the instrument
// through the attribute bridge, keys from the simulated keypad through the GUI steps, a
// screen-sized parent window that records what reaches it; and the picture of the list
// box's forms on the LCD.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gui/shell/AttBridge.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListBox.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/testing/tests/panel_screen.h"
#include "platform/guikit/WM.h"

namespace listbox_panel {

using guikit::testing::Received;
using guikit::testing::received;

constexpr unsigned short kOutputCoupling = 1047;
const char* const kCoupling[] = {"DC", "HV", "LDC", "LHV", nullptr};

constexpr int F = WM_KEY;
constexpr int N = WM_NOTIFY_PARENT;
constexpr int O = msgs::kEditBegin;
constexpr int C = msgs::kEditDone;
constexpr int S = msgs::kListSelChange;

using ListBoxOnThePanel = guikit::testing::PanelScreenTest;

TEST_F(ListBoxOnThePanel, OutputCouplingIsOpenedSteppedCancelledAndCommitted) {
  ASSERT_EQ(gui.scpi(":OUTP:COUP DC"), "");
  const WM_HWIN field = LISTBOXEX_CreateAsChild(kCoupling, 10, 10, 80, 17, screen, 610, WM_CF_SHOW);
  LISTBOXEX_SetMask(field, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN);  // 48
  LISTBOXEX_SetExternCtrl(field, kOutputCoupling, HW_SetValue, HW_GetValue);
  WM_SetFocus(field);
  gui.step();
  messages();
  EXPECT_EQ(LISTBOXEX_GetSel(field), 0);

  press({keys::kEnter});
  EXPECT_EQ(messages(), (std::vector<Received>{{O, field, 0}}));
  press({keys::kUp});  // the choice field swaps Up and Down: the next item
  EXPECT_EQ(messages(), (std::vector<Received>{{N, field, 4}, {S, field, 1}}));
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "HV");
  press({keys::kUp});
  EXPECT_EQ(messages(), (std::vector<Received>{{N, field, 4}, {S, field, 2}}));
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "LDC");

  press({keys::kCancel});  // back to the value from before the steps, still open
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "DC");
  EXPECT_EQ(messages(), (std::vector<Received>{{N, field, 4}, {S, field, 0}}));
  EXPECT_NE(gui.tree().find("LISTBOXEX id=610 sel=0 saved=0 open=1"), std::string::npos) << gui.tree();
  press({keys::kCancel});  // closes, nothing goes to the screen
  EXPECT_TRUE(messages().empty());
  EXPECT_NE(gui.tree().find("LISTBOXEX id=610 sel=0 saved=0 open=0"), std::string::npos) << gui.tree();

  press({keys::kEnter, keys::kDown, keys::kDown, keys::kDown});  // opens; Down is the previous item
  EXPECT_EQ(messages(), (std::vector<Received>{{O, field, 0}}));
  press({keys::kKnobUp, keys::kKnobUp, keys::kKnobUp});
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "LHV");
  messages();
  press({keys::kEnter});
  EXPECT_EQ(messages(), (std::vector<Received>{{C, field, 3}}));
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "LHV");
  press({keys::kLeft});  // closed: to the screen
  EXPECT_EQ(messages(), (std::vector<Received>{{F, field, keys::kLeft}}));
}

TEST_F(ListBoxOnThePanel, AFieldWithoutSetterStepsItsDisplayAndRereadsTheInstrument) {
  ASSERT_EQ(gui.scpi(":OUTP:COUP DC"), "");
  const WM_HWIN field = LISTBOXEX_CreateAsChild(kCoupling, 10, 40, 80, 17, screen, 611, WM_CF_SHOW);
  LISTBOXEX_SetMask(field, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN);
  LISTBOXEX_SetExternCtrl(field, kOutputCoupling, nullptr, HW_GetValue);
  WM_SetFocus(field);
  gui.step();
  messages();
  press({keys::kEnter, keys::kUp, keys::kUp});
  EXPECT_EQ(LISTBOXEX_GetSel(field), 2);
  EXPECT_EQ(messages(), (std::vector<Received>{{O, field, 0}, {N, field, 4}, {S, field, 1}, {N, field, 4}, {S, field, 2}}));
  EXPECT_EQ(gui.scpi(":OUTP:COUP?"), "DC");

  ASSERT_EQ(gui.scpi(":OUTP:COUP LHV"), "");
  WM_MESSAGE changed{msgs::kAttrChanged, field, 0, {kOutputCoupling}};
  WM__SendMessage(field, &changed);
  gui.step();
  EXPECT_EQ(LISTBOXEX_GetSel(field), 3);
  EXPECT_NE(gui.tree().find("LISTBOXEX id=611 sel=3 saved=3"), std::string::npos) << gui.tree();
}

// The forms side by side, focused on the left and disabled on the right: the plain list
// with separators and a scroll bar, the choice field closed and open, the spin field,
// the strip (four cells of the widest text + 4 inside the border) and the one-line text. Each focused widget is painted and then removed
// without repainting what it covered, so that its picture stays on the screen while the
// focus moves on.
void panelBackground(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  GUI_SetBkColor(0xD3D3D3);
  GUI_ClearRect(0, 0, 319, 239);
}

TEST_F(ListBoxOnThePanel, TheFormsMatchTheirGoldenPicture) {
  static const char* const kShapes[] = {"Sine", "Square", "Triangle", "Ramp", "Pulse", "Noise", "DC", nullptr};
  static const char* const kChannels[] = {"CH1", "CH2", "CH3", "CH4", nullptr};
  static const unsigned short kMarks[] = {1, 3};
  const WM_HWIN panel = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, panelBackground);

  struct Row {
    const char* caption;
    int y;
    int width;
    int height;
    const char* const* items;
    unsigned short mask;
    int sel;
    std::initializer_list<int> keys;  // pressed on the focused one
  };
  const Row rows[] = {
      {"List", 6, 120, 60, kShapes, LISTBOXEX_MASK_INSIDE_BORDER | LISTBOXEX_MASK_SEPARATORS, 5, {}},
      {"Choice", 74, 120, 17, kCoupling, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN, 1, {}},
      {"Open", 99, 120, 17, kCoupling, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN, 2, {keys::kEnter}},
      {"Spin", 124, 120, 17, kCoupling, LISTBOXEX_MASK_SPIN, 3, {}},
      {"Strip", 149, 90, 17, kChannels, LISTBOXEX_MASK_STRIP, 2, {}},
      {"One line", 174, 120, 17, kCoupling, LISTBOXEX_MASK_ONE_LINE, 0, {}},
  };
  gui.step();
  for (const Row& row : rows) {
    STATIC_CreateAsChild(row.caption, GUI_TA_LEFT | GUI_TA_VCENTER, 4, row.y, 56, 17, panel, 0, WM_CF_SHOW);
    const WM_HWIN focused = LISTBOXEX_CreateAsChild(row.items, 64, row.y, row.width, row.height, panel, 1, WM_CF_SHOW);
    const WM_HWIN disabled = LISTBOXEX_CreateAsChild(row.items, 194, row.y, row.width, row.height, panel, 2, WM_CF_SHOW);
    for (const WM_HWIN h : {focused, disabled}) {
      LISTBOXEX_SetMask(h, row.mask);
      LISTBOXEX_SetSeparatorMarkers(h, kMarks, 2);
      if (row.height > 17) SCROLLBAR_CreateAttached(h, 0);
      LISTBOXEX_SetSel(h, row.sel);
    }
    WIDGET_Disable(disabled);
    WM_SetFocus(focused);
    for (const int k : row.keys) press({k});
    gui.step();
    WM_DeleteWindowEx(focused, 0);
    gui.step();
  }
  // The open field once more without the focus: it is drawn closed.
  const WM_HWIN unfocused = LISTBOXEX_CreateAsChild(kCoupling, 64, 199, 120, 17, panel, 3, WM_CF_SHOW);
  LISTBOXEX_SetMask(unfocused, LISTBOXEX_MASK_CHOICE | LISTBOXEX_MASK_ENTER_TO_OPEN);
  LISTBOXEX_SetSel(unfocused, 3);
  STATIC_CreateAsChild("Unfocused", GUI_TA_LEFT | GUI_TA_VCENTER, 4, 199, 60, 17, panel, 0, WM_CF_SHOW);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(std::string(ARB_GUI_GOLDEN_DIR) + "/listbox_forms.png"));
}

}  // namespace listbox_panel
