// The system screen: its value rules (brightness, divider), the identity texts, the
// channel selection kept across the reads of the first pair's clock source, the clock
// rules of the Clocks page, the factory reset and the pictures of both pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/SysDlg.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/WidgetFrame.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"

namespace {

using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "System Dialog";

std::vector<Widget> fieldsOf(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
bool enabled(const Widget& w) { return WIDGET_IsObjActive(static_cast<short>(w.handle)) != 0; }

// Attribute ids that every fake-backend fixture in this file copies from the device's firmware
// table before the screen starts; the function-local static builds the list once and hands out the
// same vector each time.
const std::vector<std::uint16_t>& screenAttributes() {
  static const std::vector<std::uint16_t> ids = {1056, 1057, 1058, 1064, 1065, 1272, 1280, 1281, 1286, 1308};
  return ids;
}

// ---- value rules ----------------------------------------------------------------------------

TEST(SystemValues, BrightnessPercentAndLevel) {
  // Level and percent run in opposite directions: level 0 is 100 % and 255 is 0 %, a negative
  // level clamps to 0 %, and 50 % maps to level 127, which maps back to 50 %.
  EXPECT_EQ(sysdlg::percentOfLevel(0), 100);
  EXPECT_EQ(sysdlg::percentOfLevel(255), 0);
  EXPECT_EQ(sysdlg::percentOfLevel(-5), 0);
  EXPECT_EQ(sysdlg::percentOfLevel(127), 50);
  EXPECT_EQ(sysdlg::levelOfPercent(50), 127);
  EXPECT_EQ(sysdlg::levelOfPercent(0), 255);
  EXPECT_EQ(sysdlg::levelOfPercent(100), 0);
}

TEST(SystemValues, DividerIndexes) {
  const long dividers[] = {1, 2, 4, 8, 16};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sysdlg::dividerIndex(dividers[i]), i) << dividers[i];
  // 16 - 65536 is -65520, whose low 16 bits are 16, so it must land on the same index as 16, which
  // is 4.
  EXPECT_EQ(sysdlg::dividerIndex(16 - 65536), 4) << "a 16-bit value read as negative";
}

// Each test of this fixture runs once per backend; only the fake backend is seeded, because
// `rig.fake()` guards the copy from the device table.
class SystemScreen : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (rig.fake()) rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  }
  void open() {
    rig.start();
    rig.keys({135});
    rig.runUntilIdle();
    // Calls made while opening are cleared so that later checks of writes see only what the test
    // itself triggers.
    rig.clearCalls();
  }
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};

TEST_P(SystemScreen, OpensOnTheSystemPageWithTheIdentity) {
  open();
  EXPECT_EQ(dev_GetLEDsState(), 128);
  EXPECT_TRUE(rig.findText("Serial No:"));
  EXPECT_TRUE(rig.findText("S.W. Version:"));
  const auto version = rig.textAt(172, 78, 2);
  ASSERT_TRUE(version);
  // `rfind` with position 0 only checks for a prefix, so any text after "2.25" on the instrument
  // still passes.
  EXPECT_EQ(version->text.rfind("2.25", 0), 0u) << version->text;
  EXPECT_EQ(fieldsOf(rig).size(), 2u);
}

// Brightness 50 typed into its field: level 127, the field then shows 50 %.
TEST_P(SystemScreen, TypedBrightnessSetsThePanelLevel) {
  open();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 2u);
  // Focus is put straight on field 1 by its handle instead of by keys, so the test does not depend
  // on how the page moves focus.
  WM_SetFocus(static_cast<WM_HWIN>(f[1].handle));
  rig.runUntilIdle();
  rig.keys({13});
  rig.type("50");
  rig.keys({13});
  rig.runUntilIdle();
  // 127 is the same level that `levelOfPercent(50)` gives above, so the field and the value rules
  // agree.
  EXPECT_EQ(dev_GetLcdBrightness(), 127);
  const auto shown = rig.textAt(251, 156, 60);
  EXPECT_TRUE(rig.findText("50 %") || rig.findText("50%")) << (shown ? shown->text : std::string("-"));
}

TEST_P(SystemScreen, BrightnessOutsideTheRangeIsRefused) {
  open();
  // A known level is set first, so that an unchanged level after the refused writes shows they had
  // no effect.
  dev_SetLcdBrightness(40);
  S_GenAtt v = screen_rig::tagged(kGenAttS32, 101);
  EXPECT_EQ(Util_SetVal(kAttBrightness, &v), 115);
  // -1 reaches the attribute as its unsigned 32-bit pattern; like 101, it must be refused with
  // 115.
  v = screen_rig::tagged(kGenAttS32, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(Util_SetVal(kAttBrightness, &v), 115);
  EXPECT_EQ(dev_GetLcdBrightness(), 40);
}

// Factory reset: No writes nothing; Yes writes 1326.
TEST_P(SystemScreen, FactoryResetAsksFirst) {
  open();
  rig.keys({35});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.findText("defaults?", true) || rig.findText("Reset all instrument", true));
  rig.keys({13});  // the first button selected: No
  rig.runUntilIdle();
  EXPECT_TRUE(rig.fw().sets(1326).empty());
  // More than one key sequence is tried to reach the second button; the test only requires that
  // one of them ends with a write of 1326.
  rig.keys({35, 16, 13});
  rig.runUntilIdle();
  rig.keys({18, 13});
  rig.runUntilIdle();
  if (rig.fw().sets(1326).empty()) {
    rig.keys({35});
    rig.keys({17, 13});
    rig.runUntilIdle();
  }
  EXPECT_FALSE(rig.fw().sets(1326).empty());
}

INSTANTIATE_TEST_SUITE_P(Both, SystemScreen, screen_rig::kBothBackends, screen_rig::backendName);

// ---- on the fake table only -----------------------------------------------------------------

class SystemFake : public ::testing::Test {
 protected:
  void SetUp() override { rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {}); }
  void openClocks() {
    rig.start();
    rig.keys({135, 34});
    rig.runUntilIdle();
    rig.clearCalls();
  }
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

TEST_F(SystemFake, ModelAndVersionTexts) {
  rig.start();
  char text[60];
  struct Case {
    std::optional<S_GenAtt> lxi;
    const char* suffix;
  };
  const Case cases[] = {{screen_rig::u16(12), " (LXI-1.2)"},
                        {screen_rig::u16(14), " (LXI-1.4)"},
                        {screen_rig::f32(1.5F), " (LXI-1.50)"},
                        {std::nullopt, ""}};
  // Model texts are built from the flash entry 'I' plus a suffix that depends on whether attribute
  // 1308 is present and on its tag: u16 12 gives "1.2", while float 1.5 gives "1.50".
  rig.fw().flash['I'] = "RV5730D";
  for (const Case& c : cases) {
    if (c.lxi)
      rig.fw().set(1308, *c.lxi);
    else
      rig.fw().erase(1308);
    sysdlg::modelText(text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("RV5730D") + c.suffix);
  }
  rig.fw().set(1308, screen_rig::u16(12));
  // 58 characters leave too little room in the 60-byte buffer for the suffix, so the model is
  // shown alone rather than cut short.
  rig.fw().flash['I'] = std::string(58, 'x');
  sysdlg::modelText(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string(58, 'x')) << "the suffix does not fit";

  char version[24];
  rig.fw().erase(1281);
  // 0x00020019 has 2 in the high half and 0x19, that is 25, in the low half, which gives "2.25"; a
  // float gives two decimals, and a missing 1272 falls back to the same "2.25".
  rig.fw().set(1272, screen_rig::u32(0x00020019));
  sysdlg::versionText(version, sizeof version);
  EXPECT_STREQ(version, "2.25");
  rig.fw().set(1272, screen_rig::f32(3.5F));
  sysdlg::versionText(version, sizeof version);
  EXPECT_STREQ(version, "3.50");
  rig.fw().erase(1272);
  sysdlg::versionText(version, sizeof version);
  EXPECT_STREQ(version, "2.25");
  // With 1281 present, its low 32 bits (4123) come before its high 32 bits (4168) after the slash.
  rig.fw().set(1281, screen_rig::tagged(kGenAttU64, (std::uint64_t{4168} << 32) | 4123));
  sysdlg::versionText(version, sizeof version);
  EXPECT_STREQ(version, "2.25 / 4123:4168");

  char date[30];
  // 86400 * 365 seconds is one non-leap year after the start of 1970, which is why the expected
  // text is midnight on 01 Jan 1971.
  rig.fw().set(1280, screen_rig::u32(86400 * 365));
  sysdlg::dateText(date, sizeof date);
  EXPECT_STREQ(date, "01 Jan 1971, 00:00");
}

// The first pair's source is read on channel 1 and the selection written back, a refused
// read or write included.
TEST_F(SystemFake, ChannelSelectionKeptAcrossTheSourceRead) {
  rig.start();
  rig.fw().setShared(1002, screen_rig::u16(3));
  S_GenAtt v;
  Util_GetVal(1056, &v);
  EXPECT_EQ(rig.fw().number(1002), 3);
  rig.fw().failGet(1056, 116);
  Util_GetVal(1056, &v);
  EXPECT_EQ(rig.fw().number(1002), 3);
  // The failing read from before is dropped, so that this third read exercises only the refused
  // write-back of the selection.
  rig.fw().clearScripts();
  rig.fw().refuseSet(1002, 116, 1);  // the write of channel 1 refused
  Util_GetVal(1056, &v);
  EXPECT_EQ(rig.fw().number(1002), 3);
}

// On a coupled slave every Clocks field but Feed is disabled; Down from Feed stays.
TEST_F(SystemFake, SlaveKeepsOnlyTheFeedAndItsFocus) {
  // Every channel gets source 1 and shared 1007 is set to 1, the state that the comment above
  // calls a coupled slave.
  for (std::uint16_t ch = 1; ch <= 4; ++ch) rig.fw().set(1056, ch, screen_rig::u8(1));
  rig.fw().setShared(1007, screen_rig::u16(1));
  openClocks();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_TRUE(enabled(f[0]));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_FALSE(enabled(f[i])) << "field " << i;
  ASSERT_TRUE(f[0].focus);
  rig.keys({19});
  EXPECT_TRUE(fieldsOf(rig)[0].focus) << "Down from Feed leaves the focus where it is";
}

// Feed set to Common on the panel: 1006 written with tag 2, the CH3+CH4 text follows.
TEST_F(SystemFake, FeedChangeWritesAndAppliesTheRules) {
  for (std::uint16_t ch = 1; ch <= 4; ++ch) rig.fw().set(1056, ch, screen_rig::u8(1));
  openClocks();
  EXPECT_EQ(fieldsOf(rig).at(6).text, " INT");
  // Enter opens the Feed list, key 23 moves one entry, and Enter commits it; the commit is what
  // writes 1006.
  rig.keys({13, 23, 13});
  const auto feed = rig.fw().lastSet(1006);
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->tag(), kGenAttU8);
  EXPECT_EQ(feed->number(), 1);
  EXPECT_EQ(fieldsOf(rig).at(6).text, " EXT") << "Common with the source EXT";
}

// One row of the rule table: mode goes to 1060 and source to 1056 on all four channels, feed goes
// to shared 1006, channel goes to shared 1002, ref goes to 1064, and rev is the fake hardware
// revision; `on` holds the expected enabled state of fields 0 to 6.
struct RuleCase {
  int mode;
  int source;
  int feed;
  int channel;
  int ref;
  std::uint16_t rev;
  std::vector<bool> on;  // fields 0 to 6
  const char* pairText;
};

class ClockRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ClockRules, EnabledFieldsFollowTheInstrument) {
  const RuleCase& c = GetParam();
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
  rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  rig.fw().hwRevision = c.rev;
  for (std::uint16_t ch = 1; ch <= 4; ++ch) rig.fw().set(1056, ch, screen_rig::u8(static_cast<std::uint8_t>(c.source)));
  rig.fw().setShared(1006, screen_rig::u8(static_cast<std::uint8_t>(c.feed)));
  rig.fw().set(1064, screen_rig::u16(static_cast<std::uint16_t>(c.ref)));
  rig.start();
  // The channel is selected after start, so the value that opening the screen sees is the case's
  // own channel.
  rig.fw().setShared(1002, screen_rig::u16(static_cast<std::uint16_t>(c.channel)));
  rig.keys({135});
  for (std::uint16_t ch = 1; ch <= 4; ++ch)  // read by the rules only
    rig.fw().set(1060, ch, screen_rig::u16(static_cast<std::uint16_t>(c.mode)));
  rig.keys({34});
  rig.runUntilIdle();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(enabled(f[i]), c.on[i]) << "field " << i;
  EXPECT_TRUE(rig.findText(c.pairText));
  // Building the Clocks page must leave the selected channel as the case set it, even though the
  // rules read other channels.
  EXPECT_EQ(rig.fw().number(1002), c.channel);
}

// Pairs of rows differ in one input: rows 3 and 4 differ only in channel, and 3 disables field 1;
// rows 8 and 9 differ only in rev, and only rev 2 enables field 5; row 10 shows that rev 2 with
// ref 0 and channel 3 leaves field 5 off.
const RuleCase kRules[] = {
    // mode, source, feed, channel, ref, rev: fields 0..6
    {1, 0, 0, 1, 0, 0, {true, false, true, true, false, false, false}, "INT"},
    {1, 1, 0, 1, 0, 0, {true, true, true, true, true, false, false}, "INT"},
    {1, 1, 1, 1, 0, 0, {true, true, true, true, true, false, false}, "EXT"},
    {1, 1, 1, 3, 0, 0, {true, false, true, true, true, false, false}, "EXT"},
    {0, 1, 0, 1, 0, 0, {true, true, false, true, true, false, false}, "INT"},
    {4, 0, 0, 1, 0, 0, {true, false, false, true, false, false, false}, "INT"},
    {5, 0, 0, 1, 0, 0, {true, false, false, true, false, false, false}, "INT"},
    {1, 0, 0, 1, 1, 1, {true, false, true, true, false, false, false}, "INT"},
    {1, 0, 0, 1, 1, 2, {true, false, true, true, false, true, false}, "INT"},
    {1, 0, 0, 3, 0, 2, {true, false, true, true, false, false, false}, "INT"},
};
INSTANTIATE_TEST_SUITE_P(Table, ClockRules, ::testing::ValuesIn(kRules));

// ---- pictures -------------------------------------------------------------------------------

struct Picture {
  const char* name;
  std::uint16_t rev;
  std::initializer_list<int> keys;
};
class SystemGolden : public ::testing::TestWithParam<Picture> {};
const Picture kPictures[] = {
    {"system_page", 0, {}},
    {"system_clocks_rev0", 0, {34}},
    {"system_clocks_rev2", 2, {34}},
};
// The case name serves both as the test name and as the stem of the golden PNG file.
INSTANTIATE_TEST_SUITE_P(Pages, SystemGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(SystemGolden, ScreenMatchesItsPicture) {
  const Picture& p = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  rig.fw().hwRevision = p.rev;
  rig.fw().flash = {{'I', "RV5730D"}, {'S', "0000004711"}, {'C', "TBD"}, {'M', "16M"}};
  rig.fw().hwVersion = "B/1.0";
  // A fixed date, flash content and hardware version keep the texts, and so the picture, the same
  // on every run.
  rig.fw().set(1280, screen_rig::u32(1767225600));
  rig.fw().set(1064, screen_rig::u16(1));
  rig.start();
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  // The desktop is invalidated after the mode command so that the whole screen is repainted before
  // the pages are drawn and compared.
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({135});
  for (const int key : p.keys) rig.keys({key});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + p.name + ".png"));
}

}  // namespace
