// The standard-waveform screen driven by keys: menu choices and their editors, the shape
// list, the frequency text, the channel and mode keys, the questions, and the reload
// after remote use. Paths that write run on the fake table and on the instrument.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/screens/tests/funcgen/funcgen_probe.h"
#include "gui/shell/AttValToStr.h"
#include "gui/shell/NumFormat.h"

namespace funcgen_test {
namespace {

INSTANTIATE_TEST_SUITE_P(Both, FuncGenScreen, screen_rig::kBothBackends, screen_rig::backendName);

int shapeNow(ScreenRig& rig) {
  if (rig.fake()) return static_cast<int>(rig.fw().number(kShape));
  static const std::vector<std::string> names = {"SIN", "TRI", "SQU", "RAMP", "SINC", "GAUS", "EXP", "NOIS", "DC"};
  const std::string answer = rig.scpi(":FUNC:SHAP?");
  const auto it = std::find(names.begin(), names.end(), answer);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// A choice that arrives before the first paint only clears the menu's selection; the
// open editor's own item changes nothing; another item replaces the editor, created
// hidden and shown by the next paint.
TEST_P(FuncGenScreen, MenuChoicesAndTheOneOpenEditor) {
  rig.startup();
  rig.key(33);
  rig.step();
  rig.runUntilIdle();
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  ASSERT_TRUE(rig.widget(kMenuId));
  EXPECT_EQ(rig.widget(kMenuId)->field("sel"), -1);

  rig.keys({33});
  const auto frequency = screenWidget(rig, kEditorId);
  ASSERT_TRUE(frequency);
  EXPECT_TRUE(frequency->visible);
  EXPECT_TRUE(frequency->focus);
  EXPECT_EQ(frequency->x0, 119);
  EXPECT_EQ(frequency->y0, 69);
  EXPECT_EQ(frequency->x1 - frequency->x0 + 1, 176);

  // The menu has the focus back only through the editor: choose its item again there.
  rig.clearCalls();
  WM_SetFocus(static_cast<WM_HWIN>(rig.widget(kMenuId)->handle));
  rig.keys({33});
  ASSERT_TRUE(screenWidget(rig, kEditorId));
  EXPECT_EQ(screenWidget(rig, kEditorId)->handle, frequency->handle);
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kFrequency), 0);

  // Soft key 3 from the editor: the amplitude's editor, hidden until the next paint.
  WM_SetFocus(static_cast<WM_HWIN>(frequency->handle));
  WM_OnKey(34, 1);
  const auto amplitude = screenWidget(rig, kEditorId);
  ASSERT_TRUE(amplitude);
  EXPECT_NE(amplitude->handle, frequency->handle);
  EXPECT_FALSE(amplitude->visible);
  EXPECT_EQ(amplitude->x0, 144);
  EXPECT_EQ(amplitude->x1 - amplitude->x0 + 1, 140);
  rig.runUntilIdle();
  ASSERT_TRUE(screenWidget(rig, kEditorId));
  EXPECT_TRUE(screenWidget(rig, kEditorId)->visible);
  EXPECT_TRUE(screenWidget(rig, kEditorId)->focus);
}

// Each knob step in the shape list writes the shape at once, through the list's order
// (row 7 is DC, value 8); Enter closes the list and the screen follows the shape.
TEST_P(FuncGenScreen, ShapeListWritesEveryStepInListOrder) {
  rig.start();
  rig.keys({32});
  const auto list = screenWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->field("sel"), 0);
  EXPECT_EQ(list->x0, 167);
  EXPECT_EQ(list->y0, 33);
  rig.clearCalls();
  rig.keys({23, 23, 23, 23, 23, 23, 23, 23});
  std::vector<double> written;
  for (const AttCall& c : rig.fw().sets(kShape)) {
    EXPECT_EQ(c.tag(), kGenAttU16);
    written.push_back(c.number());
  }
  EXPECT_EQ(written, (std::vector<double>{1, 2, 3, 4, 5, 6, 8, 7}));
  EXPECT_EQ(shapeNow(rig), 7);
  rig.keys({22});
  EXPECT_EQ(rig.fw().lastSet(kShape)->number(), 8);
  EXPECT_EQ(shapeNow(rig), 8);

  rig.keys({13});
  EXPECT_FALSE(screenWidget(rig, kListId));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
  EXPECT_EQ(rig.widget(kMenuId)->field("count"), 2);
  EXPECT_EQ(labels(rig, kLabelGreen), (std::vector<Label>{{"DC LEVEL:", 87, 152}}));
}

// Sine -> Triangle -> Square and Enter: the duty cycle's label, no phase; with the
// output coupling LDC the same label 12 pixels lower.
TEST_P(FuncGenScreen, TwoKnobStepsMakeASquareWithItsDutyCycle) {
  if (rig.fake())
    rig.fw().set(kOutputCoupling, screen_rig::u16(2));
  else
    rig.scpi(":OUTP:COUP LDC");
  rig.start();
  rig.keys({32, 23, 23, 13});
  EXPECT_EQ(shapeNow(rig), 2);
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":FUNC:SHAP?"), "SQU");
  }
  const std::vector<Label> green = labels(rig, kLabelGreen);
  EXPECT_NE(std::find(green.begin(), green.end(), Label{"DCYCLE:", 227, 47}), green.end());
  EXPECT_TRUE(std::none_of(green.begin(), green.end(), [](const Label& l) { return l.text == "PHASE:"; }));
}

// A refused write: the list shows the shape the instrument kept.
TEST(FuncGenScreenFake, RefusedShapeWriteReselectsTheInstrumentsShape) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().set(kShape, screen_rig::u16(2));
  rig.start();
  rig.keys({32});
  ASSERT_TRUE(screenWidget(rig, kListId));
  EXPECT_EQ(screenWidget(rig, kListId)->field("sel"), 2);
  rig.fw().refuseSet(kShape, 17, 1);
  rig.keys({23});
  ASSERT_EQ(rig.fw().sets(kShape).size(), 1u);
  EXPECT_EQ(rig.fw().sets(kShape)[0].row, 17);
  EXPECT_EQ(screenWidget(rig, kListId)->field("sel"), 2);
  rig.keys({23});
  EXPECT_EQ(screenWidget(rig, kListId)->field("sel"), 3);
  EXPECT_EQ(rig.fw().number(kShape), 3);
}

// Another item chosen while the list shows a new shape: the menu is rebuilt for that
// shape and nothing opens.
TEST_P(FuncGenScreen, ChoiceWhileTheListShowsANewShapeOpensNothing) {
  rig.start();
  rig.keys({32, 23});
  ASSERT_TRUE(screenWidget(rig, kListId));
  rig.clearCalls();
  WM_OnKey(33, 1);  // the list passes soft keys on: the screen hands it to the menu
  rig.runUntilIdle();
  EXPECT_FALSE(screenWidget(rig, kListId));
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
  EXPECT_EQ(rig.widget(kMenuId)->field("sel"), -1);
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, 1086), 1) << "the triangle's phase field was made";
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kFrequency) >= 1, true);
}

std::string fullFrequencyText() {
  char text[kNumTextSize] = {};
  HW_SCPItostr(kFrequency, nullptr, 0, text);
  return text;
}

// The frequency field shows two digits fewer than the full text (which is wider than the
// field), after a refresh and when the field is made anew alike.
TEST_P(FuncGenScreen, FrequencyTextTwoDigitsFewerWhenMadeAndAfterARefresh) {
  rig.start();
  const std::string full = fullFrequencyText();
  std::string reduced = full;
  HW_ReductionSpanOfNumber(reduced.data(), 2);
  reduced.resize(std::strlen(reduced.c_str()));
  ASSERT_NE(full, reduced);
  ASSERT_TRUE(rig.widget(529));
  EXPECT_EQ(screenWidget(rig, 529)->text, reduced) << "opening refreshes the frequency";

  sendToScreen(rig, 205);  // reload: everything made anew, no refresh
  rig.runUntilIdle();
  EXPECT_EQ(screenWidget(rig, 529)->text, reduced);

  rig.keys({33, 13});  // the editor opened and closed by Enter refreshes it
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  EXPECT_EQ(screenWidget(rig, 529)->text, reduced);
}

// Typing a frequency: the value reaches the instrument; Enter closes the editor.
TEST_P(FuncGenScreen, TypedFrequencyIsWrittenAndShown) {
  rig.start();
  rig.keys({8, 33});
  rig.type("250000");
  rig.keys({13, 13});
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  if (rig.fake()) {
    EXPECT_EQ(rig.fw().number(kFrequency), 250000.0);
  } else {
    EXPECT_EQ(std::stod(rig.scpi(":FREQ?")), 250000.0);
  }
  rig.shownTexts();
  const auto shown = rig.textAt(119, 152);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text.rfind("250", 0), 0u) << shown->text;
  EXPECT_EQ(shown->colour, 0xFFFFFFu);
  EXPECT_EQ(shown->font, "GUI_Font6x9");
}

// One soft key that ends a frequency edit refreshes the status bar once, with 18.
TEST_P(FuncGenScreen, SoftKeyEndingAFrequencyEditRefreshesTheStatusBarOnce) {
  rig.start();
  rig.keys({33});
  ASSERT_TRUE(screenWidget(rig, kEditorId));
  rig.clearCalls();
  rig.keys({34});
  // 18: the SYNC fields (bit 1) and the trigger group rebuilt (16), once.
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kSyncSource), 1) << "one refresh of the SYNC fields";
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kRunMode), 0) << "no refresh of the base mode";
  EXPECT_EQ(lastTriggerBits(rig), 16);
  ASSERT_TRUE(screenWidget(rig, kEditorId));
  EXPECT_EQ(screenWidget(rig, kEditorId)->x0, 144) << "the amplitude's editor";
}

// The keys of the screen's own mode and channel change nothing.
TEST_P(FuncGenScreen, OwnModeKeyAndOwnChannelKeyDoNothing) {
  rig.start();
  rig.clearCalls();
  const std::string before = rig.tree();
  rig.keys({128, '1'});
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  EXPECT_EQ(rig.tree(), before);
}

// Another channel in another function mode, coupling off: the screen leaves for that
// mode (status bar 17, then the mode key 129 to the main window, which replaces it).
TEST_P(FuncGenScreen, ChannelOfAnotherModeLeavesForItsScreen) {
  // Channel 3 belongs to the other part of the instrument, which keeps its own mode.
  if (rig.fake()) {
    rig.fw().set(kFunctionMode, 3, screen_rig::u16(1));
  } else {
    rig.scpi(":INST:SEL 3");
    rig.scpi(":FUNC:MODE USER");
    rig.scpi(":INST:SEL 1");
  }
  rig.start();
  ASSERT_TRUE(frameOf(rig, "FuncGen window"));
  rig.clearCalls();
  rig.keys({'3'});
  rig.runUntilIdle();
  ASSERT_TRUE(rig.fw().lastSet(kChannel));
  EXPECT_EQ(rig.fw().lastSet(kChannel)->number(), 3);
  EXPECT_EQ(rig.fw().lastSet(kChannel)->tag(), kGenAttU16);
  EXPECT_FALSE(frameOf(rig, "FuncGen window")) << "the main window opened the arbitrary mode's screen";
  // 17: the base-mode fields (bit 0) and the trigger group rebuilt (16).
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kRunMode), 1);
  EXPECT_EQ(lastTriggerBits(rig), 16);
  EXPECT_EQ(dev_GetLEDsState() & 1, 0);
}

// With the channels coupled the screen stays and shows the new channel.
TEST(FuncGenScreenFake, CoupledChannelKeyKeepsTheScreenAndRebuilds) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().set(kFunctionMode, 2, screen_rig::u16(1));
  rig.fw().setShared(kCoupleState, screen_rig::u8(1));
  rig.fw().set(kShape, 2, screen_rig::u16(3));
  rig.start();
  rig.clearCalls();
  rig.keys({'2'});
  ASSERT_TRUE(frameOf(rig, "FuncGen window"));
  EXPECT_TRUE(frameOf(rig, "FuncGen window")->visible);
  EXPECT_EQ(rig.fw().channel(), 2);
  EXPECT_EQ(rig.widget(kMenuId)->field("count"), 7) << "the ramp of channel 2";
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kRunMode), 1);
  EXPECT_EQ(lastTriggerBits(rig), 16);
}

// MOD asks first; Cancel changes nothing.
TEST_P(FuncGenScreen, ModulationQuestionCancelledChangesNothing) {
  rig.start();
  rig.clearCalls();
  rig.keys({131});
  const auto box = rig.focused();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->type, "MESSAGEBOX");
  EXPECT_EQ(box->x0, 112);
  EXPECT_EQ(box->y0, 57);
  rig.keys({13});
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
  EXPECT_TRUE(frameOf(rig, "FuncGen window")->visible);
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
}

// OK on a coupled slave: the mode key goes on and ends in the slave notice, which has
// the focus; the screen stays.
TEST(FuncGenScreenFake, ModulationOkOnASlaveEndsInTheSlaveNotice) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().setShared(kXInstrumentMode, screen_rig::u16(1));
  rig.start();
  rig.keys({131, 16, 13});
  const auto focus = rig.focused();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->type, "MESSAGEBOX");
  EXPECT_EQ(focus->x0, 92) << "the slave notice";
  EXPECT_TRUE(frameOf(rig, "FuncGen window")->visible);
  EXPECT_EQ(rig.fw().number(kFunctionMode), 0);
  rig.keys({13});
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
}

// The reload after remote use closes an open editor and an open box and reads the shape
// again.
TEST_P(FuncGenScreen, ReloadClosesEditorAndBoxAndRereadsTheShape) {
  rig.start();
  rig.keys({33});
  ASSERT_TRUE(screenWidget(rig, kEditorId));
  rig.clearCalls();
  sendToScreen(rig, 205);
  rig.runUntilIdle();
  EXPECT_FALSE(screenWidget(rig, kEditorId));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
  EXPECT_GE(count(rig.calls(), AttCall::kGet, kShape), 1);

  rig.keys({131});
  ASSERT_TRUE(rig.widgetOfType("MESSAGEBOX"));
  if (rig.fake())
    rig.fw().set(kShape, screen_rig::u16(3));
  else
    rig.scpi(":FUNC:SHAP RAMP");
  sendToScreen(rig, 205);
  rig.runUntilIdle();
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
  EXPECT_EQ(rig.widget(kMenuId)->field("count"), 7) << "the ramp's menu";
}

// Leaving by a setup key hides the screen and drops its shape from the title; the setup
// screen's id goes to the main window.
TEST_P(FuncGenScreen, SetupKeyHidesTheScreen) {
  rig.start();
  rig.keys({133});
  rig.runUntilIdle();
  ASSERT_TRUE(frameOf(rig, "FuncGen window"));
  EXPECT_FALSE(frameOf(rig, "FuncGen window")->visible);
  EXPECT_FALSE(rig.widget(kMenuId) && rig.widget(kMenuId)->focus);
}

// OK on an instrument that may change modes: the mode key goes on to the main window,
// which replaces the screen by the modulation mode's.
TEST(FuncGenScreenFake, ModulationOkLeavesForTheModulationMode) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  rig.keys({131, 16, 13});
  rig.runUntilIdle();
  EXPECT_FALSE(frameOf(rig, "FuncGen window"));
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(dev_GetLEDsState() & 1, 0);
}

// The horizontal unit is read again when the screen is activated, not on the reload.
TEST(FuncGenScreenFake, ActivationRereadsTheUnitTheReloadDoesNot) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  rig.fw().setShared(kHUnit, screen_rig::u8(2));
  sendToScreen(rig, 205);
  rig.runUntilIdle();
  std::vector<Label> green = labels(rig, kLabelGreen);
  EXPECT_NE(std::find(green.begin(), green.end(), Label{"FREQ:", 87, 152}), green.end());
  sendToScreen(rig, 152);
  rig.runUntilIdle();
  green = labels(rig, kLabelGreen);
  EXPECT_NE(std::find(green.begin(), green.end(), Label{"PER:", 87, 152}), green.end());
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, 4003) >= 1, true);
}

// Back from a setup screen (152): the fields show what the instrument holds now.
TEST(FuncGenScreenFake, ActivationAfterASetupScreenReadsTheFieldsAgain) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.start();
  rig.keys({133});
  ASSERT_FALSE(frameOf(rig, "FuncGen window")->visible);
  rig.fw().set(1066, screen_rig::f32(1.5f));
  sendToScreen(rig, 152);
  rig.runUntilIdle();
  EXPECT_TRUE(frameOf(rig, "FuncGen window")->visible);
  ASSERT_TRUE(screenWidget(rig, 530));
  EXPECT_EQ(screenWidget(rig, 530)->text, "1.500Vpp");
  EXPECT_TRUE(rig.widget(kMenuId, "FuncGen window")->focus);
}

}  // namespace
}  // namespace funcgen_test
