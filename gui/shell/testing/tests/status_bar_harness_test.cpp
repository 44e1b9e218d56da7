// The status bar and the message box on the real executor of the simulated instrument:
// the bar of a triggered instrument as text and pixels, golden pictures of the bar in
// each layout of its trigger group and of the factory-defaults question.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/Header.h"
#include "gui/shell/MenuItem.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/StatusBar.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/WM.h"

namespace status_harness {

const std::string kPictures = ARB_GUI_GOLDEN_DIR;

// Clear runs before the tag and value are set, so the record carries nothing besides a 16-bit
// choice; the result is written through HW_SetValue, as for attribute 2000 below.
S_GenAtt choice(std::uint16_t index) {
  S_GenAtt a;
  a.Clear();
  a.SetTag(kGenAttU16);
  a.SetValue(index);
  return a;
}

// The bar's own callback answers SB_MSG_GET_LAST_MASK by filling m.data.v; the message names the
// bar as both source and target.
long lastMask(WM_HWIN bar) {
  WM_MESSAGE m{SB_MSG_GET_LAST_MASK, bar, bar, {0}};
  WM__SendMessage(bar, &m);
  return m.data.v;
}

// True only when a single text matches on all five fields at once, with the 6x9 font fixed; a
// right string at the wrong place or colour does not count.
bool hasText(const std::vector<GuiText>& texts, const std::string& text, int x, int y, std::uint32_t colour) {
  return std::any_of(texts.begin(), texts.end(), [&](const GuiText& t) {
    return t.text == text && t.x == x && t.y == y && t.font == "GUI_Font6x9" && t.colour == colour;
  });
}

TEST(StatusBarOnTheInstrument, ATriggeredInstrument) {
  found3::TempTree root;
  GuiHarness gui(root.dir());
  gui.useTables();
  // Attribute 2000 set to 1 puts the instrument into its triggered mode; the source is then read
  // back from 1039, so the expected title follows whatever source the executor reports.
  S_GenAtt triggered = choice(1);
  ASSERT_EQ(HW_SetValue(2000, &triggered), 0);
  S_GenAtt source;
  source.Clear();
  ASSERT_EQ(HW_GetValue(1039, &source), 0);
  const std::string title =
      std::string("TRIGGERED [") + GetTriggerSource(source.Value<std::uint16_t>()) + "]";

  // Cleared before the bar is created, so the texts checked below come only from the bar's first
  // paint in the next step.
  gui.clearTexts();
  const WM_HWIN bar = SB_InitDialog(0);
  ASSERT_NE(bar, 0);
  gui.step();
  const std::vector<GuiText>& texts = gui.texts();
  EXPECT_TRUE(hasText(texts, "TRIG", 37, 223, 0xCE6500));
  EXPECT_TRUE(hasText(texts, "COUPLE:", 10, 210, 0x000000));
  EXPECT_TRUE(hasText(texts, "LEVEL:", 192, 210, 0x000000));
  EXPECT_TRUE(hasText(texts, "SLOPE:", 192, 223, 0x000000));
  const auto titleText =
      std::find_if(texts.begin(), texts.end(), [&](const GuiText& t) { return t.text == title; });
  ASSERT_NE(titleText, texts.end()) << title;
  EXPECT_EQ(titleText->colour, 0xFFFFFFu);
  // The 6x9 font is 6 pixels a character: a 20-character title starting at 185 ends at 185 + 119 =
  // 304, inside the limit of 316.
  EXPECT_GE(titleText->x, 185);
  EXPECT_LE(titleText->x + 6 * static_cast<int>(title.size()) - 1, 316);
  EXPECT_EQ(lastMask(bar), 16);
  EXPECT_EQ(gui.pixel(10, 195), 196);
  EXPECT_EQ(gui.pixel(10, 203), 196);
  EXPECT_EQ(gui.pixel(40, 220), 132);
  EXPECT_EQ(gui.pixel(1, 200), 239);
}

// The screen above the bar: the header of a mode screen and a light gray client area.
void paintScreen(WM_MESSAGE* m) {
  // The gray fill runs first and DT_Draw after it, so the header is painted over the client area
  // and not hidden by it.
  if (m->id == WM_PAINT) {
    GUI_SetColor(0xD3D3D3);
    GUI_FillRect(0, 21, 319, 186);
    DT_Draw(1);
  } else {
    WM_DefaultProc(m);
  }
}

class StatusBarPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The header is enabled and given its level before the screen exists, so the screen's first
    // paint already shows it; TearDown undoes both so the next test starts without them.
    gui.useTables();
    DT_SetEnable(1);
    DT_AddMenuLevel(&level);
    screen = WM_CreateWindowAsChild(0, 0, 320, 187, WM_GetDesktopWindow(), WM_CF_SHOW, paintScreen);
  }
  void TearDown() override {
    DT_SetEnable(0);
    DT_RemoveAll();
  }
  void runMode(std::uint16_t mode) {
    S_GenAtt value = choice(mode);
    ASSERT_EQ(HW_SetValue(2000, &value), 0);
  }

  found3::TempTree root;
  GuiHarness gui{root.dir()};
  // Kept as a member, so the address handed to DT_AddMenuLevel stays valid until TearDown removes
  // it.
  MENU level{"Run Mode", 133, nullptr, 0};
  WM_HWIN screen = 0;
};

TEST_F(StatusBarPictures, EachLayoutOfTheTriggerGroup) {
  runMode(1);
  gui.scpi(":TRIG:SOUR:ADV BUS");
  gui.scpi(":TRIG:LEV 1.25");
  gui.scpi(":TRIG:SLOP NEG");
  const WM_HWIN bar = SB_InitDialog(0);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/status_bar_triggered.png"));

  runMode(0);
  gui.scpi(":ARM:LEV -0.4");
  gui.scpi(":ARM:SLOP NEG");
  // The same message is sent again for each layout with only data.v changed, and each send is
  // followed by a GUI step so the bar repaints before its picture is compared.
  WM_MESSAGE refresh{144, bar, bar, {1}};
  WM__SendMessage(bar, &refresh);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/status_bar_event_input.png"));

  refresh.data.v = 8;
  WM__SendMessage(bar, &refresh);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/status_bar_hidden.png"));

  gui.scpi(":INST:COUP:STAT ON;:INST:COUP:OFFS 24;:INST:COUP:SKEW 5e-10");
  // An empty error queue shows all three coupling settings were accepted, so a rejected command
  // fails here rather than as a picture mismatch.
  ASSERT_EQ(gui.scpi(":SYST:ERR?"), "0, No error");
  refresh.data.v = 16;
  WM__SendMessage(bar, &refresh);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/status_bar_inter_channels.png"));
}

TEST_F(StatusBarPictures, TheFactoryDefaultsQuestion) {
  runMode(0);
  SB_InitDialog(0);
  static const MBDATA question = {"Sets all instrument\nparameters to factory\ndefaults?", 0x052E0024};
  const WM_HWIN box = MESSAGEBOX_CreateAsChild(&question, 112, 57, 180, 64, screen, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(box, 2, 0x7DFC);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/factory_defaults_question.png"));
}

// The warnings of the screens: the error sign with Cancel and OK, the warning sign with OK.
TEST_F(StatusBarPictures, TheErrorAndWarningSigns) {
  runMode(2);
  SB_InitDialog(0);
  static const MBDATA pulse = {"Creating Pulse shall\ndelete segments data", 0x4A530011};
  static const MBDATA modulation = {"Create modulation shall\ndelete segments data", 0x4A540030};
  // The first box spans rows 30 to 93 and the second starts at row 108, so both are whole in one
  // picture.
  const WM_HWIN first = MESSAGEBOX_CreateAsChild(&pulse, 10, 30, 180, 64, screen, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(first, 2, 0x7DFC);
  const WM_HWIN second = MESSAGEBOX_CreateAsChild(&modulation, 120, 108, 180, 64, screen, WM_CF_SHOW);
  MESSAGEBOX_SetBkColor(second, 2, 0x7DFC);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/message_box_signs.png"));
}

}  // namespace status_harness
