// The sequence screen driven by keys: its two menu levels, the Config menu by sequence
// type, advance mode and coupling role, the sequence-type and advance-mode lists, the
// reset, the common sequence, and the channel and mode keys. Paths that write run on the
// fake table and on the instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/screens/tests/seq/seq_probe.h"

namespace seq_test {
namespace {

using screen_rig::u16;
using screen_rig::u8;
using Texts = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(Both, SeqScreen, screen_rig::kBothBackends, screen_rig::backendName);

// The e2e keys in process: LOCAL, SEQ, four steps down the menu, "Config", "Advance
// Mode", one knob step (Auto -> Once), Enter.
TEST_P(SeqScreen, AdvanceModeOnceChosenOnTheConfigLevel) {
  rig.start();
  rig.keys({8, 130});
  rig.runUntilIdle();
  ASSERT_TRUE(frameOf(rig, kFrame));
  EXPECT_TRUE(frameOf(rig, kFrame)->visible);
  EXPECT_EQ(rig.fw().lastSet(kFuncMode)->number(), 2);
  rig.keys({19, 19, 19, 19, 35});
  EXPECT_EQ(titlePath(), (Texts{"Sequenced #1", "Config"}));
  rig.keys({33});
  const auto list = seqWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->x0, 167);
  EXPECT_EQ(list->y0, 59);
  EXPECT_EQ(list->field("sel"), 0);
  rig.keys({23});
  ASSERT_TRUE(rig.fw().lastSet(kSeqAdvance));
  if (rig.fake()) {
    EXPECT_EQ(rig.fw().lastSet(kSeqAdvance)->number(), 1);
    EXPECT_EQ(rig.fw().lastSet(kSeqAdvance)->tag(), kGenAttU16);
  }
  rig.keys({13});
  EXPECT_FALSE(seqWidget(rig, kListId));
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "SEQ");
    EXPECT_EQ(rig.scpi(":SEQ:ADV?"), "ONCE");
  }
  const auto adv = rig.textAt(87, 168);
  ASSERT_TRUE(adv);
  EXPECT_EQ(adv->text, "ADV MOD:");
  EXPECT_EQ(adv->colour, kGreen);
  const auto once = rig.textAt(139, 168);
  ASSERT_TRUE(once);
  EXPECT_EQ(once->text, "ONCE");
  EXPECT_EQ(once->font, "GUI_Font6x9");
  // Normal with ONCE: Once Count in the Config menu, no Jump Event.
  EXPECT_EQ(menuTexts(rig), (Texts{"Sequence\n Type", "Advance\nMode", "Once\n Count", "Select\n Source",
                                   "Select\n Timing", "Sync\nLock"}));
}

// Advanced sequences: no selection source or timing, the title "ASequenced ", and Once
// goes to the advanced sequencer's advance mode.
TEST_P(SeqScreen, AdvancedSequencesAdvanceOnce) {
  setMode(rig, 3);
  rig.start();
  ASSERT_TRUE(frameOf(rig, kFrame));
  EXPECT_EQ(titlePath().front(), "ASequenced ");
  rig.keys({19, 19, 19, 19, 35});
  EXPECT_EQ(menuTexts(rig), (Texts{"Sequence\n Type", "Advance\nMode", "Jump\n Event", "Sync\nLock"}));
  rig.keys({33, 23, 13});
  ASSERT_TRUE(rig.fw().lastSet(kAdvAdvance));
  if (rig.fake()) {
    EXPECT_EQ(rig.fw().lastSet(kAdvAdvance)->number(), 1);
  }
  EXPECT_FALSE(rig.fw().lastSet(kSeqAdvance));
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "ASEQ");
    EXPECT_EQ(rig.scpi(":ASEQ:ADV?"), "ONCE");
  }
  EXPECT_EQ(rig.textAt(139, 168)->text, "ONCE");
}

// Config menu by type x advance mode x role.
struct MaskCase {
  const char* name;
  int mode;     // 2 normal, 3 advanced
  int advance;  // 0 AUTO, 1 ONCE, 2 STEP
  int role;     // 0 none, 1 coupled slave, 2 coupled master
  Texts items;
};

const Texts kNormalOnce = {"Sequence\n Type", "Advance\nMode", "Once\n Count", "Select\n Source", "Select\n Timing",
                           "Sync\nLock"};
const Texts kNormalAuto = {"Sequence\n Type", "Advance\nMode", "Select\n Source", "Select\n Timing", "Jump\n Event",
                           "Sync\nLock"};
const Texts kAdvOnce = {"Sequence\n Type", "Advance\nMode", "Once\n Count", "Sync\nLock"};
const Texts kAdvAuto = {"Sequence\n Type", "Advance\nMode", "Jump\n Event", "Sync\nLock"};

const MaskCase kMaskCases[] = {
    {"NormalAuto", 2, 0, 0, kNormalAuto},
    {"NormalOnce", 2, 1, 0, kNormalOnce},
    {"NormalStep", 2, 2, 0, kNormalAuto},
    {"NormalAutoSlave", 2, 0, 1, {"Sequence\n Type", "Sync\nLock"}},
    {"NormalOnceSlave", 2, 1, 1, {"Sequence\n Type", "Once\n Count", "Sync\nLock"}},
    {"NormalStepSlave", 2, 2, 1, {"Sequence\n Type", "Sync\nLock"}},
    {"NormalAutoMaster", 2, 0, 2,
     {"Sequence\n Type", "Select\n Source", "Select\n Timing", "Jump\n Event", "Sync\nLock"}},
    {"NormalOnceMaster", 2, 1, 2,
     {"Sequence\n Type", "Once\n Count", "Select\n Source", "Select\n Timing", "Sync\nLock"}},
    {"NormalStepMaster", 2, 2, 2,
     {"Sequence\n Type", "Select\n Source", "Select\n Timing", "Jump\n Event", "Sync\nLock"}},
    {"AdvancedAuto", 3, 0, 0, kAdvAuto},
    {"AdvancedOnce", 3, 1, 0, kAdvOnce},
    {"AdvancedStep", 3, 2, 0, kAdvAuto},
    {"AdvancedAutoSlave", 3, 0, 1, {"Sequence\n Type", "Sync\nLock"}},
    {"AdvancedOnceSlave", 3, 1, 1, {"Sequence\n Type", "Once\n Count", "Sync\nLock"}},
    {"AdvancedStepSlave", 3, 2, 1, {"Sequence\n Type", "Sync\nLock"}},
    {"AdvancedAutoMaster", 3, 0, 2, {"Sequence\n Type", "Jump\n Event", "Sync\nLock"}},
    {"AdvancedOnceMaster", 3, 1, 2, {"Sequence\n Type", "Once\n Count", "Sync\nLock"}},
    {"AdvancedStepMaster", 3, 2, 2, {"Sequence\n Type", "Jump\n Event", "Sync\nLock"}},
};

class SeqConfigMask : public ::testing::TestWithParam<MaskCase> {};
INSTANTIATE_TEST_SUITE_P(TypeAdvanceRole, SeqConfigMask, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST_P(SeqConfigMask, ConfigMenuFollowsTypeAdvanceModeAndRole) {
  const MaskCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seedSequence(rig);
  rig.fw().set(kFuncMode, u16(static_cast<std::uint16_t>(c.mode)));
  rig.fw().set(c.mode == 3 ? kAdvAdvance : kSeqAdvance, u16(static_cast<std::uint16_t>(c.advance)));
  rig.fw().set(kRunMode, u16(0));
  if (c.role == 1) rig.fw().setShared(kXMode, u16(1));
  if (c.role == 2) {
    rig.fw().setShared(kXMode, u16(0));
    rig.fw().set(kXState, u8(1));
  }
  rig.start();
  rig.keys({19, 19, 19, 19, 35});
  EXPECT_EQ(menuTexts(rig), c.items);
}

// A master only in continuous run mode; "Common Sequence" only with the channels coupled
// (below).
TEST(SeqScreenFake, AMasterInTriggeredModeKeepsAdvanceMode) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seedSequence(rig);
  rig.fw().set(kFuncMode, u16(2));
  rig.fw().set(kRunMode, u16(1));
  rig.fw().setShared(kXMode, u16(0));
  rig.fw().set(kXState, u8(1));
  rig.start();
  EXPECT_EQ(menuTexts(rig), (Texts{"Active\nSequence", "View\nTable", "Sample\nClock", "Amplitude", "Offset",
                                   "Reset\nSequence", "Config"}));
  rig.keys({19, 19, 19, 19, 35});
  EXPECT_EQ(menuTexts(rig), kNormalAuto);
}

TEST(SeqScreenFake, CoupledChannelsOfferTheCommonSequence) {
  found3::TempTree root;
  ScreenRig coupled(root.dir(), Backend::kFake);
  seedSequence(coupled);
  coupled.fw().set(kFuncMode, u16(2));
  coupled.fw().setShared(kCoupleState, u8(1));
  coupled.start();
  EXPECT_EQ(menuTexts(coupled), (Texts{"Active\nSequence", "Common\nSequence", "View\nTable", "Sample\nClock",
                                       "Amplitude", "Offset", "Reset\nSequence", "Config"}));
}

// "Advanced" in the list writes 1060 = 3 at once; Enter rebuilds menu, fields and title.
// Cancel in Config returns to the main level; there, with no editor, it does nothing.
TEST_P(SeqScreen, SequenceTypeListSwitchesToAdvancedAndCancelClimbsBack) {
  setMode(rig, 2);
  rig.start();
  rig.keys({19, 19, 19, 19, 35, 32});
  const auto list = seqWidget(rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->x0, 175);
  EXPECT_EQ(list->field("sel"), 0);
  rig.clearCalls();
  rig.keys({23});
  ASSERT_TRUE(rig.fw().lastSet(kFuncMode));
  EXPECT_EQ(rig.fw().lastSet(kFuncMode)->number(), 3);
  EXPECT_EQ(rig.fw().lastSet(kFuncMode)->tag(), kGenAttU16);
  EXPECT_EQ(titlePath().front(), "Sequenced #1") << "the title waits for Enter";
  rig.keys({13});
  EXPECT_FALSE(seqWidget(rig, kListId));
  EXPECT_EQ(titlePath(), (Texts{"ASequenced ", "Config"}));
  EXPECT_EQ(menuTexts(rig), kAdvAuto);
  EXPECT_EQ(count(rig.calls(), AttCall::kGet, kAdvAdvance) > 0, true) << "the advance-mode field reads 1111";

  rig.keys({8});
  EXPECT_EQ(titlePath(), (Texts{"ASequenced "}));
  EXPECT_EQ(rig.widget(kMenuId)->field("count"), 7);
  rig.clearCalls();
  rig.keys({8});
  EXPECT_EQ(titlePath(), (Texts{"ASequenced "}));
  EXPECT_EQ(rig.widget(kMenuId)->field("count"), 7);
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
}

// "Reset Sequence" writes the reset of the active type without a value and opens nothing.
TEST(SeqScreenBoth, ResetSequenceWritesTheResetOfTheActiveType) {
  for (const Backend backend : {Backend::kFake, Backend::kInstrument})
    for (const int mode : {2, 3}) {
      SCOPED_TRACE(mode);
      SCOPED_TRACE(backend == Backend::kFake ? "fake" : "instrument");
      found3::TempTree tree;
      ScreenRig rig(tree.dir(), backend);
      seedSequence(rig);
      setMode(rig, mode);
      rig.start();
      rig.clearCalls();
      rig.keys({19, 19, 35});
      const std::uint16_t reset = mode == 3 ? kAdvReset : kSeqReset;
      const auto sets = rig.fw().setsOfAll();
      ASSERT_EQ(sets.size(), 1u);
      EXPECT_EQ(sets[0].id, reset);
      EXPECT_EQ(sets[0].count, 0);
      EXPECT_EQ(sets[0].row, 0);
      EXPECT_FALSE(seqWidget(rig, kEditorId));
      EXPECT_FALSE(seqWidget(rig, kListId));
    }
}

// The common sequence: both numbers written in one call, channels 1+2 first, then the
// title read again.
TEST(SeqScreenFake, CommonSequenceWritesThePairHighHalfFirstAndRenewsTheTitle) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seedSequence(rig);
  rig.fw().set(kFuncMode, u16(2));
  rig.fw().setShared(kCoupleState, u8(1));
  rig.fw().setMany(kCommonSeq, {u16(2), u16(5)});
  rig.start();
  rig.keys({33});
  const auto pair = seqWidget(rig, kPairId);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->x0, 166);
  EXPECT_EQ(pair->y0, 84);
  ASSERT_TRUE(rig.findText("CH(1+2) CH(3+4)"));
  rig.fw().set(kSeqSelect, u16(4));
  rig.clearCalls();
  // Enter opens the pair for editing, the second Enter commits it.
  rig.keys({13, 13});
  const auto sets = rig.fw().sets(kCommonSeq);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].count, 2);
  EXPECT_EQ(sets[0].number(), 2) << "channels 1+2 first";
  EXPECT_FALSE(seqWidget(rig, kPairId));
  const std::vector<GuiText> shown = rig.shownTexts();
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const GuiText& t) { return t.text == "CH(1+2) CH(3+4)"; }));
  EXPECT_EQ(titlePath().front(), "Sequenced #4");
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
}

// Channel keys: to a channel in the arbitrary mode (coupling off) the screen leaves with
// 201 (17) and 207 (ARB) and leaves the LEDs; SEQ and pattern do nothing.
TEST_P(SeqScreen, ChannelOfAnotherModeLeavesTheLedsAsTheyAre) {
  if (rig.fake()) {
    rig.fw().set(kFuncMode, 1, u16(2));
    rig.fw().set(kFuncMode, 3, u16(1));
  } else {
    rig.scpi(":INST:SEL 3");
    rig.scpi(":FUNC:MODE USER");
    rig.scpi(":INST:SEL 1");
    rig.scpi(":FUNC:MODE SEQ");
  }
  rig.start();
  ASSERT_TRUE(frameOf(rig, kFrame));
  EXPECT_EQ(dev_GetLEDsState() & 0x1F, 4);
  rig.clearCalls();
  rig.keys({130, 138});
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  EXPECT_TRUE(frameOf(rig, kFrame)->visible);
  rig.keys({'3'});
  rig.runUntilIdle();
  EXPECT_EQ(rig.fw().lastSet(kChannel)->number(), 3);
  EXPECT_FALSE(frameOf(rig, kFrame)) << "the main window opened the arbitrary mode's screen";
  EXPECT_EQ(funcgen_test::lastTriggerBits(rig), 16);
}

// With the channels coupled the screen stays and shows the new channel's values.
TEST(SeqScreenFake, CoupledChannelKeyStaysAndShowsTheNewChannel) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seedSequence(rig);
  rig.fw().set(kFuncMode, u16(2));
  rig.fw().set(kFuncMode, 2, u16(3));
  rig.fw().set(kSeqAdvance, 2, u16(2));
  rig.fw().set(kAdvAdvance, 2, u16(2));
  rig.fw().setShared(kCoupleState, u8(1));
  rig.start();
  EXPECT_EQ(rig.textAt(139, 168)->text, "AUTO");
  const int leds = dev_GetLEDsState();
  rig.keys({'2'});
  ASSERT_TRUE(frameOf(rig, kFrame));
  EXPECT_TRUE(frameOf(rig, kFrame)->visible);
  EXPECT_EQ(rig.fw().channel(), 2);
  EXPECT_EQ(titlePath(), (Texts{"ASequenced "}));
  rig.runUntilIdle();
  EXPECT_EQ(rig.textAt(139, 168)->text, "STEP");
  EXPECT_EQ(dev_GetLEDsState(), leds);
  EXPECT_EQ(funcgen_test::lastTriggerBits(rig), 16);
}

// With output coupling LDC: "POWER:" and no offset label.
TEST(SeqScreenFake, LdcCouplingShowsPowerAndNoOffsetLabel) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  seedSequence(rig);
  rig.fw().set(kFuncMode, u16(2));
  rig.fw().set(kCoupling, u16(2));
  rig.start();
  const std::vector<Label> green = labels(rig, kGreen);
  EXPECT_EQ(green, (std::vector<Label>{{"SCLK:", 87, 152}, {"POWER:", 226, 152}, {"ADV MOD:", 87, 168}}));
}

}  // namespace
}  // namespace seq_test
