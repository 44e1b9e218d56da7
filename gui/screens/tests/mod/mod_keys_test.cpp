// The modulation screen's keys on the rig: reaching it from the standard screen, the
// menu choices with an editor open, the lists that write at once and those that wait for
// Enter, the PSK and QAM type lists' range check, what a shape change rebuilds and the
// channel keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/screens/tests/mod/mod_probe.h"
#include "gui/shell/AttBridge.h"
#include "gui/shell/Header.h"
#include "gui/shell/Menu.h"
#include "gui/shell/Static.h"
#include "gui/shell/WavePreview.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"

namespace mod_test {
namespace {

// Soft key N acts on the N-th entry of the current menu: in the FM menu (1119, 1127, 1120, …)
// kSoft2 opens 1127 and kSoft3 opens 1120, and in the AM menu (1119, 1123, 1125, …) kSoft3 opens
// 1125.
constexpr int kSoft1 = 32, kSoft2 = 33, kSoft3 = 34, kSoft4 = 35;
// One knob step moves a list one entry on: OFF to AM to FM to SWE on the type list, and SIN to TRI
// to SQU on the shape lists.
constexpr int kKnobUp = 23;
constexpr int kEnter = 13;
constexpr int kCancel = 8;

// Collects the values written to one attribute id, in call order, from the rig's recorded writes.
// It is empty when there were none, and only writes since the last clearCalls count.
std::vector<long> writesOf(const ScreenRig& rig, std::uint16_t id) {
  std::vector<long> out;
  for (const AttCall& c : writes(rig))
    if (c.id == id) out.push_back(static_cast<long>(c.number()));
  return out;
}

// Takes a snapshot of the panel's label handles in order. An equal snapshot later means the STATIC
// labels were kept; a different one means the panel was rebuilt.
std::vector<int> labelHandles() {
  std::vector<int> out;
  for (const modcnf::ModLabel& l : modcnf::m_ModCnf.labels) out.push_back(l.handle);
  return out;
}

TEST(ModKeys, FromTheStandardScreenToAmWithItsDepthTypedIn) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.startWithHeader();
  // The same sequence is used to leave the standard screen for the modulation screen; the ASSERT
  // stops the test if no modulation client came up.
  rig.keys({kCancel, 131, 16, kEnter});  // MOD, its question answered OK
  rig.runUntilIdle();
  ASSERT_TRUE(clientOf(rig));
  EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "MOD");
  rig.keys({kSoft1, kKnobUp, kEnter});  // "Modulation\nType": OFF -> AM
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":MOD:TYPE?"), "AM");
  EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kAm);
  rig.keys({kSoft3});  // "Modulation\nDepth"
  rig.type("40");
  // After both Enters no editor may stay open (checked at the end), and the instrument must hold
  // 40.
  rig.keys({kEnter, kEnter});
  rig.runUntilIdle();
  const std::vector<GuiText> shown = rig.shownTexts();
  // Finds the shown text placed exactly at that pixel, or end() when there is none, so each lookup
  // is asserted before it is dereferenced.
  const auto at = [&](int x, int y) {
    return std::find_if(shown.begin(), shown.end(), [&](const GuiText& t) { return t.x == x && t.y == y; });
  };
  ASSERT_NE(at(195, 133), shown.end());
  EXPECT_EQ(at(195, 133)->text, "DEPTH:");
  EXPECT_EQ(at(195, 133)->colour, kGreen);
  ASSERT_NE(at(233, 133), shown.end());
  // A prefix check, so the value may carry decimals or a unit after the 40.
  EXPECT_EQ(at(233, 133)->text.rfind("40", 0), 0u) << at(233, 133)->text;
  EXPECT_EQ(at(233, 133)->font, "GUI_Font6x9");
  EXPECT_EQ(std::stod(rig.scpi(":AM:DEPT?")), 40.0);
  EXPECT_EQ(modcnf::m_ModCnf.core.editor, 0);
}

TEST(ModKeys, ChoosingAnotherEntryWhileTheTypeListShowsANewTypeChangesTheTypeAndOpensNothing) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE OFF"});
  rig.keys({kSoft1, kKnobUp, kKnobUp});  // the list shows FM
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":MOD:TYPE?"), "OFF");  // nothing written while the list moves
  // Pressing another soft key while the type list shows FM commits FM but opens nothing. Focus
  // goes back to the rebuilt MENU, whose second entry is now the FM shape 1127.
  rig.keys({kSoft2});
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":MOD:TYPE?"), "FM");
  EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kFm);
  EXPECT_EQ(modcnf::m_ModCnf.core.editor, 0);
  const auto focus = rig.focused();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->type, "MENU");
  EXPECT_EQ(menuIds().at(1), 1127);
}

TEST(ModKeys, TheFmShapeListClosedByAnotherEntryKeepsThatEntrySelectedAndOpensIt) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE FM", ":FM:FUNC:SHAP SIN"});
  rig.keys({kSoft2});  // "Modulation\nShape"
  rig.runUntilIdle();
  ASSERT_EQ(modcnf::m_ModCnf.core.editorAttr, 1127);
  const std::vector<int> before = labelHandles();
  rig.keys({kKnobUp});  // Triangle, written at once
  EXPECT_EQ(rig.scpi(":FM:FUNC:SHAP?"), "TRI");
  // In the FM menu the third entry is 1120, so MENU_GetSel reports the zero-based index 2.
  rig.keys({kSoft3});  // "CW\nFrequency"
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.core.editorAttr, 1120);
  EXPECT_EQ(MENU_GetSel(modcnf::m_ModCnf.core.menu), 2);
  // New handles show that the FM shape change rebuilt every label rather than updating them in
  // place.
  EXPECT_NE(labelHandles(), before);  // the FM shape rebuilt the panel
  const auto shape = std::find_if(modcnf::m_ModCnf.labels.begin(), modcnf::m_ModCnf.labels.end(),
                                  [](const modcnf::ModLabel& l) { return l.attr == 1127; });
  ASSERT_NE(shape, modcnf::m_ModCnf.labels.end());
  EXPECT_STREQ(STATIC_GetText(shape->handle), "TRI");
  // The entry already being edited: nothing happens.
  const WM_HWIN editor = modcnf::m_ModCnf.core.editor;
  rig.keys({kSoft3});
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.core.editor, editor);
}

TEST(ModKeys, TheAmShapeReloadsThePreviewAndItsLabelOnly) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE AM", ":AM:FUNC:SHAP SIN"});
  const std::vector<int> before = labelHandles();
  // Keeps the main trace as it was before the shape changes, for comparison with the trace after
  // Enter.
  const WFMPT carrier = WFM_GetState().traces[kWfmTraceMain];
  rig.keys({kSoft2});
  for (const char* shape : {"TRI", "SQU"}) {  // written at each step
    rig.keys({kKnobUp});
    EXPECT_EQ(rig.scpi(":AM:FUNC:SHAP?"), shape);
  }
  rig.keys({kEnter});
  rig.runUntilIdle();
  // Unlike the FM shape, the AM shape keeps every label handle. Only the shape label's text and
  // the preview trace change.
  EXPECT_EQ(labelHandles(), before);
  const auto shape = std::find_if(modcnf::m_ModCnf.labels.begin(), modcnf::m_ModCnf.labels.end(),
                                  [](const modcnf::ModLabel& l) { return l.attr == 1123; });
  ASSERT_NE(shape, modcnf::m_ModCnf.labels.end());
  EXPECT_STREQ(STATIC_GetText(shape->handle), "SQU");
  const WFMPT& now = WFM_GetState().traces[kWfmTraceMain];
  // The preview was reloaded: its main trace samples no longer match those kept at the start.
  EXPECT_FALSE(std::equal(now.y, now.y + now.count, carrier.y));
}

TEST(ModKeys, TheCarrierShapeListWritesEveryStepAndTheTypeListOnlyOnEnter) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE OFF", ":MOD:CARR:FUNC SIN"});
  rig.keys({kSoft3});                         // "Carrier\nShape"
  for (const char* shape : {"TRI", "SQU"}) {  // written at each step
    rig.keys({kKnobUp});
    EXPECT_EQ(rig.scpi(":MOD:CARR:FUNC?"), shape);
  }
  rig.keys({kEnter});
  rig.runUntilIdle();
  rig.clearCalls();
  rig.keys({kSoft1, kKnobUp, kKnobUp, kKnobUp});
  // Three knob steps from OFF show SWE, yet 1119 is not written while the list moves. Enter then
  // writes it exactly once.
  EXPECT_TRUE(writesOf(rig, 1119).empty());
  rig.keys({kEnter});
  rig.runUntilIdle();
  EXPECT_EQ(writesOf(rig, 1119).size(), 1u);
  EXPECT_EQ(rig.scpi(":MOD:TYPE?"), "SWE");
}

TEST(ModKeys, PskAndQamTypesOutOfRangeAreRefusedBeforeAnyWrite) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE PSK"});
  struct Case {
    std::uint16_t id;
    std::uint16_t value;
    int row;
  };
  // Row -1: whatever the instrument answers to a value in range.
  for (const Case c : {Case{1165, 8, 123}, Case{1173, 4, 123}, Case{1165, 2, -1}, Case{1173, 1, -1}}) {
    // Tags each case by id and value, e.g. 1165*100+8 = 116508.
    SCOPED_TRACE(c.id * 100 + c.value);
    rig.clearCalls();
    // The value goes in as a U16-tagged attribute, straight through ModCnf_SetVal rather than
    // through the keys.
    S_GenAtt value{};
    value.SetTag(kGenAttU16);
    value.SetValue(c.value);
    // Out-of-range values (8 for 1165, 4 for 1173) must return row 123 and write nothing. In-range
    // values (2 and 1) are written once, whatever row comes back.
    const int row = ModCnf_SetVal(c.id, &value);
    if (c.row >= 0) {
      EXPECT_EQ(row, c.row);
    }
    EXPECT_EQ(writesOf(rig, c.id).size(), c.row < 0 ? 1u : 0u);
  }
  // The accepted write of 2 to 1165 left the PSK type on QPSK.
  EXPECT_EQ(rig.scpi(":PSK:TYPE?"), "QPSK");
}

TEST(ModKeys, AChoiceBeforeThePaintAfterATypeChangeIsDropped) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE OFF"});
  rig.keys({kSoft1, kKnobUp});
  rig.runUntilIdle();
  // Enter and the next soft key in one turn: the soft key arrives before the new type's
  // first paint.
  rig.key(kEnter);
  rig.key(kSoft3);
  rig.step();
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kAm);
  EXPECT_EQ(modcnf::m_ModCnf.core.editor, 0);
  // The dropped choice leaves no editor open and no menu entry selected (-1).
  EXPECT_EQ(MENU_GetSel(modcnf::m_ModCnf.core.menu), -1);
  // Once painted, the same key opens its editor.
  rig.keys({kSoft3});
  rig.runUntilIdle();
  // The AM menu's third entry is 1125.
  EXPECT_EQ(modcnf::m_ModCnf.core.editorAttr, 1125);
}

TEST(ModKeys, TheCarrierStateSwitchesTheCwLabelBetweenOffAndTheFrequency) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE BPSK", ":PSK:CARR:STAT OFF"});
  // With the carrier off, the CW slot is bound to 1171 and shows OFF.
  const int cw = _ModCnf_FindLabel(1171);
  ASSERT_GE(cw, 0);
  EXPECT_STREQ(STATIC_GetText(modcnf::m_ModCnf.labels[static_cast<std::size_t>(cw)].handle), "OFF");
  rig.keys({kSoft4, kKnobUp, kEnter});  // "CW\nControl": CW ON
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":PSK:CARR:STAT?"), "ON");
  const int freq = _ModCnf_FindLabel(1120);
  // Switching CW on rebinds that same label slot to 1120, which then shows a frequency in Hz; 1120
  // also joins the menu.
  ASSERT_EQ(freq, cw);
  const std::string text = STATIC_GetText(modcnf::m_ModCnf.labels[static_cast<std::size_t>(freq)].handle);
  EXPECT_NE(text.find("Hz"), std::string::npos) << text;
  EXPECT_NE(std::find(menuIds().begin(), menuIds().end(), 1120), menuIds().end());
}

// Channels 3 and 4 share their function mode and modulation, apart from 1 and 2.
TEST(ModKeys, ChannelKeyToAModulationChannelAdoptsItsTypeAndToAFixedChannelLeaves) {
  for (const bool modulated : {true, false}) {
    SCOPED_TRACE(modulated);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    // Uncoupled, so channel 3 can hold its own mode and type.
    rig.scpi(":INST:COUP:STAT OFF");
    // Channel 3 is put into FM modulation and the selection returns to channel 1 before the screen
    // starts.
    if (modulated) rig.scpi(":INST:SEL 3;:FUNC:MODE MOD;:MOD:TYPE FM;:INST:SEL 1");
    startModulation(rig, {":MOD:TYPE AM"});
    ASSERT_EQ(modcnf::m_ModCnf.type, modcnf::kAm);
    // The channel key '3' switches channels. The screen that stays visible depends on whether
    // channel 3 is in modulation mode.
    rig.keys({'3'});
    rig.runUntilIdle();
    EXPECT_EQ(rig.scpi(":INST:SEL?"), "3");
    bool standard = false, shown = false;
    // Only visibility counts here: both frames may exist, but only one may be shown.
    for (const Widget& w : rig.widgets()) {
      if (w.type == "FRAMEWIN" && w.text == "FuncGen window") standard = w.visible;
      if (w.type == "FRAMEWIN" && w.text == kFrame) shown = w.visible;
    }
    EXPECT_EQ(shown, modulated);
    EXPECT_EQ(standard, !modulated);
    // Only the low five LED bits are compared: 8 with the modulation screen, 1 with the standard
    // screen.
    EXPECT_EQ(dev_GetHwApi()->get_LED_state() & 0x1F, modulated ? 8 : 1);
    if (!modulated) continue;
    EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kFm);
    EXPECT_EQ(menuIds().at(1), 1127);
    EXPECT_EQ(modcnf::m_ModCnf.core.channel, 3);
    EXPECT_EQ(modcnf::m_ModCnf.core.active, 1);
  }
}

}  // namespace
}  // namespace mod_test

namespace mod_test {
namespace {

// Text of the label bound to attr, or "(none)" when no label has it, so a missing label still
// fails the prefix checks below with a readable message.
std::string labelText(std::uint32_t attr) {
  const int i = _ModCnf_FindLabel(attr);
  return i < 0 ? std::string("(none)")
               : std::string(STATIC_GetText(modcnf::m_ModCnf.labels[static_cast<std::size_t>(i)].handle));
}

// After remote use (205) and when shown again (152) the screen follows the instrument: a
// new type rebuilds it, the same type refreshes its labels.
TEST(ModLifeCycle, ReloadAndActivationFollowTheInstrument) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE AM"});
  // The editor left open here must be closed by the reload, with focus back on the MENU.
  rig.keys({kSoft3});  // an editor open across the reload
  rig.scpi(":MOD:TYPE FM;:FM:DEV 2e6");
  // Message 205 after a remote type change rebuilds the screen for FM. A deviation of 2e6 then
  // shows with the prefix "2.000".
  sendToScreen(rig, 205);
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kFm);
  EXPECT_EQ(menuIds().at(1), 1127);
  EXPECT_EQ(modcnf::m_ModCnf.core.editor, 0);
  EXPECT_EQ(rig.focused()->type, "MENU");
  EXPECT_EQ(labelText(1126).rfind("2.000", 0), 0u) << labelText(1126);

  rig.scpi(":FM:DEV 3e6");
  // Message 152 with the type unchanged refreshes the labels only: 3e6 now reads "3.000".
  sendToScreen(rig, 152);
  rig.runUntilIdle();
  EXPECT_EQ(labelText(1126).rfind("3.000", 0), 0u) << labelText(1126);
  rig.scpi(":MOD:TYPE SWE");
  // Message 152 after a type change rebuilds the menu: SWE puts 1134 second.
  sendToScreen(rig, 152);
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.type, modcnf::kSweep);
  EXPECT_EQ(menuIds().at(1), 1134);
  EXPECT_EQ(rig.focused()->type, "MENU");
}

}  // namespace
}  // namespace mod_test
