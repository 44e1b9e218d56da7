// The numeric entry field bound to the sample clock of the real executor on the
// simulated instrument: typed values with unit keys, a value the instrument refuses,
// Cancel, edit mode; and a golden picture of fields in each colour state.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/Static.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/testing/GuiHarness.h"
#include "gui/shell/testing/tests/panel_screen.h"
#include "gui/shell/tests/numentry/NumEntryProbe.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/WM.h"

namespace {

using guikit::testing::Received;
using guikit::testing::received;

constexpr int kSampleClock = 1055;

class NumEntryOnTheInstrument : public guikit::testing::PanelScreenTest {
 protected:
  void SetUp() override {
    PanelScreenTest::SetUp();
    DT_SetEnable(1);
    gui.scpi(":FREQ:RAST 1e9");
  }
  void TearDown() override { DT_SetEnable(0); }

  // The field of the screens' sample clock, bound and focused.
  WM_HWIN sampleClockField(std::uint16_t mask, int maxLen = 20) {
    const WM_HWIN h = EDITEX_CreateAsChild(119, 69, 176, 23, screen, 256, WM_CF_SHOW, maxLen);
    EDITEX_SetMask(h, mask);
    EDITEX_SetExternCtrl(h, kSampleClock, HW_SetValue, HW_SCPItostr);
    WM_SetFocus(h);
    gui.step();
    received.clear();
    return h;
  }
  static std::string text(WM_HWIN h) { return numentry_test::fieldText(h); }
  static EDITEX_STATE state(WM_HWIN h) { return numentry_test::fieldState(h); }
};

TEST_F(NumEntryOnTheInstrument, TypedSampleClocksRefusedValuesAndCancel) {
  const WM_HWIN h = sampleClockField(0);
  // The formatter's text is 21 characters: the field of maximum length 20 holds it whole.
  EXPECT_EQ(text(h), "1.000,000,000,00GSa/s");

  press({'1', '2', '0', '0', keys::kUnitMega});
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.20000000000e+09");
  EXPECT_EQ(text(h), "1.200,000,000,00GSa/s");
  // The refresh after the completion puts the cursor back on the leading digit.
  EXPECT_EQ(state(h).cursor, 0);
  EXPECT_EQ(state(h).exponent, 9);
  const std::vector<Received> got = messages();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), (Received{WM_NOTIFY_PARENT, h, WM_NOTIFICATION_VALUE_CHANGED}));

  // 1 MSa/s is below the sample clock's range: the setter refuses it and shows its own
  // notice; the field adds none and shows 1.2 GSa/s again.
  const std::uint64_t before = gui.clock().nowMs();
  press({'1', keys::kUnitMega});
  EXPECT_EQ(gui.clock().nowMs() - before, 2000u);
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.20000000000e+09");
  EXPECT_EQ(text(h), "1.200,000,000,00GSa/s");
  EXPECT_EQ(state(h).refused, 0);
  EXPECT_EQ(state(h).typed, 0);

  press({'8', '0', keys::kUnitMega});
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "8.00000000000e+07");

  // Cancel writes back the value from when the field got the focus.
  press({keys::kCancel});
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.00000000000e+09");
  EXPECT_EQ(text(h), "1.000,000,000,00GSa/s");
}

TEST_F(NumEntryOnTheInstrument, AFieldOfTheFullLengthShowsTheWholeText) {
  const WM_HWIN h = sampleClockField(0, 21);
  EXPECT_EQ(text(h), "1.000,000,000,00GSa/s");
  press({'1', '2', '0', '0', keys::kUnitMega});
  EXPECT_EQ(text(h), "1.200,000,000,00GSa/s");
}

// The formatter's longest texts per unit, each in the narrowest field the screens show
// it in (width, font, border and maximum length as the screens make it): the field holds
// the whole text, unit included, and the text fits the field's inside.
TEST_F(NumEntryOnTheInstrument, TheLongestTextOfEachUnitIsShownWholeInItsField) {
  struct Row {
    const char* field;
    const char* setting;  // the instrument value with the longest text
    std::uint16_t attribute;
    const char* text;
    int width;
    int maxLen;
    bool setupFont;  // GUI_Font13B_ASCII and border 1, else the default font and border 2
  };
  const Row rows[] = {
      {"sample clock editor", ":FREQ:RAST MIN", 1055, "75.000,000,000,0MSa/s", 176, 20, false},
      {"digital outputs' Sclk", ":FREQ:RAST MAX", 1055, "2.300,000,000,00GSa/s", 139, 20, true},
      {"external sample clock", ":FREQ:RAST:EXT:FREQ MAX", 1058, "1.000,000,0GSa/s", 105, 17, true},
      {"frequency editor", ":FREQ MIN", 1054, "10.000,000,000,0kHz", 176, 20, false},
      {"modulation frequency", ":SWE:FREQ:STAR MIN", 1130, "10.000,000,0kHz", 140, 20, false},
      {"FM deviation", ":FM:DEV MAX", 1126, "500.000,000MHz", 140, 20, false},
      {"pattern baud rate", ":PATT:PRED:BAUD MAX", 1251, "500.000,00Mb/s", 140, 20, false},
      {"QAM symbol rate", ":QAM:BAUD MAX", 1175, "250.000MS/s", 140, 20, false},
      {"hop dwell time", ":FHOP:DWEL:TIME MAX", 1156, "10.0000000s", 140, 20, false},
      {"sync position", ":OUTP:SYNC:POS:POIN MAX", 1051, "16000000 Pts", 85, 13, true},
      {"pair offset", ":INST:COUP:OFFS MIN", 1004, "-16000000Pts", 85, 13, true},
      {"offset editor", ":VOLT:OFFS MIN", 1074, "-1.000Vdc", 140, 20, false},
      {"LDC amplitude editor", ":VOLT:AMPL:LDC MAX", 1070, "250.0mVpp", 140, 20, false},
      {"AM depth", ":AM:DEPT MAX", 1125, "200.0%", 140, 20, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    gui.scpi("*RST");
    gui.scpi(r.setting);
    const WM_HWIN h = EDITEX_CreateAsChild(10, 40, r.width, 23, screen, 256, WM_CF_SHOW, r.maxLen);
    if (r.setupFont) {
      EDITEX_SetFont(h, &GUI_Font13B_ASCII);
      EDITEX_SetBorderSize(h, 1);
    }
    EDITEX_SetExternCtrl(h, r.attribute, HW_SetValue, HW_SCPItostr);
    EXPECT_EQ(text(h), r.text);
    GUI_SetFont(r.setupFont ? &GUI_Font13B_ASCII : EDITEX_GetDefaultFont());
    EXPECT_LE(GUI_GetStringWidth(r.text), r.width - 2 * (r.setupFont ? 1 : 2));
    WM_DeleteWindow(h);
    gui.step();
  }
}

TEST_F(NumEntryOnTheInstrument, EditModeFieldSendsItsMessagesAndForwardsNavigation) {
  const WM_HWIN h = sampleClockField(EDITEX_MASK_EDIT_MODE);
  press({'1', '2', '3', '4', keys::kLeft, keys::kUp, keys::kRight, keys::kDown, keys::kUnitMega});
  std::vector<long> keysSeen;
  for (const Received& r : messages())
    if (r.id == WM_KEY) keysSeen.push_back(r.data);
  EXPECT_EQ(keysSeen, (std::vector<long>{'1', '2', '3', '4', keys::kLeft, keys::kUp, keys::kRight, keys::kDown,
                                         keys::kUnitMega}));
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.00000000000e+09");

  press({keys::kEnter});
  std::vector<Received> got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, msgs::kEditBegin);
  EXPECT_EQ(got[0].source, h);
  press({keys::kEnter});
  got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, msgs::kEditDone);
  EXPECT_EQ(got[0].source, h);
}

TEST_F(NumEntryOnTheInstrument, KnobAndArrowStepsOfTheSampleClock) {
  gui.scpi(":FREQ:RAST 1.2e9");
  const WM_HWIN h = sampleClockField(0, 21);
  EXPECT_EQ(state(h).cursor, 0);
  EXPECT_EQ(state(h).exponent, 9);
  struct Step {
    int key;
    const char* rate;
  };
  // Down first is refused (2e8 is below the step of 1e9): nothing is written, nothing
  // shown.
  const std::uint64_t before = gui.clock().nowMs();
  press({keys::kDown});
  EXPECT_EQ(gui.clock().nowMs(), before);
  EXPECT_EQ(text(h), "1.200,000,000,00GSa/s");
  const Step steps[] = {
      {keys::kDown, "1.20000000000e+09"}, {keys::kUp, "2.20000000000e+09"},    {keys::kDown, "1.20000000000e+09"},
      {keys::kRight, "1.20000000000e+09"}, {keys::kDown, "1.10000000000e+09"}, {keys::kKnobUp, "1.20000000000e+09"},
      {keys::kKnobDown, "1.10000000000e+09"},
  };
  for (const Step& s : steps) {
    press({s.key});
    EXPECT_EQ(gui.scpi(":FREQ:RAST?"), s.rate) << s.key;
    if (s.key == keys::kRight) {
      EXPECT_EQ(state(h).cursor, 2);  // over the point to the second digit
      EXPECT_EQ(state(h).exponent, 8);
    }
  }
  EXPECT_EQ(text(h), "1.100,000,000,00GSa/s");
  EXPECT_EQ(state(h).cursor, 2);
}

// A screen of fields bound to the sample clock in each state, with their labels: not
// focused, focused with the cursor on the second digit, the marked look of a whole-value
// field, an edit-mode field open and closed, typing, disabled, and a field whose maximum
// length (8) is shorter than the text it shows whole. Only one window has the
// focus at a time, so each focused field is painted and then removed without repainting
// what it covered.
void panelBackground(WM_MESSAGE* msg) {
  if (msg->id != WM_PAINT) return;
  GUI_SetBkColor(0xD3D3D3);
  GUI_ClearRect(0, 0, 319, 239);
}

TEST(NumEntryPictures, FieldsInEachColourStateMatchTheGoldenPicture) {
  found3::TempTree root;
  GuiHarness gui(root.dir());
  gui.useTables();
  gui.scpi(":FREQ:RAST 1.2e9");
  const WM_HWIN panel = WM_CreateWindowAsChild(0, 0, 320, 240, 0, WM_CF_SHOW, panelBackground);
  struct Row {
    const char* caption;
    std::uint16_t mask;
    bool focused;
    std::initializer_list<int> keys;
    bool disabled;
  };
  const Row rows[] = {
      {"Not focused", 0, false, {}, false},
      {"Focused", 0, true, {keys::kRight}, false},
      {"Whole value", EDITEX_MASK_WHOLE, true, {}, false},
      {"Edit mode", EDITEX_MASK_EDIT_MODE, true, {keys::kEnter, keys::kRight, keys::kRight}, false},
      {"Edit closed", EDITEX_MASK_EDIT_MODE, true, {}, false},
      {"Typing", 0, true, {'1', '2', '.', '5'}, false},
      {"Disabled", 0, false, {}, true},
      {"Max length 8", 0, true, {keys::kRight}, false},
  };
  gui.step();
  int y = 6;
  for (const Row& row : rows) {
    STATIC_CreateAsChild(row.caption, GUI_TA_LEFT | GUI_TA_VCENTER, 4, y + 3, 100, 17, panel, 0, WM_CF_SHOW);
    const bool shortText = std::string(row.caption) == "Max length 8";
    const WM_HWIN h = EDITEX_CreateAsChild(119, y, 176, 23, panel, 256, WM_CF_SHOW, shortText ? 8 : 21);
    EDITEX_SetTextColor(h, 0, 0xFFFFFF);
    EDITEX_SetTextColor(h, 2, 0xFFFFFF);
    EDITEX_SetMask(h, row.mask);
    EDITEX_SetExternCtrl(h, kSampleClock, HW_SetValue, HW_SCPItostr);
    if (row.disabled) WIDGET_Disable(h);
    if (row.focused) {
      WM_SetFocus(h);
      gui.step();
      for (const int k : row.keys) {
        gui.key(k);
        gui.step();
      }
      gui.step();
      WM_DeleteWindowEx(h, 0);
    }
    gui.step();
    y += 29;
  }
  EXPECT_EQ(gui.scpi(":FREQ:RAST?"), "1.20000000000e+09");
  EXPECT_TRUE(gui.matchesGolden(ARB_GUI_GOLDEN_DIR "/numentry_states.png"));
}

}  // namespace
