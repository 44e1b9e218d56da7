// The output configuration screen driven by keys: the page-0 writes through the selected
// channel, the SYNC page, the X-Channel, I&Q and X-Instr. pages' enabling, the soft keys,
// and the golden pictures of the five pages.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/screens/tests/rig/SetupFieldsProbe.h"
#include "gui/shell/WidgetFrame.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"

namespace outputs_test {
namespace {

using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "Output Config Dialog";

std::vector<Widget> fieldsOf(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
bool enabled(const Widget& w) { return screen_rig::fieldEnabled(w); }
int focusedField(const ScreenRig& rig) { return screen_rig::focusedSetupField(rig, kFrame); }
const std::vector<std::uint16_t>& screenAttributes() {
  static const std::vector<std::uint16_t> ids = {1003, 1004, 1005, 1008, 1009, 1015, 1024, 1045, 1049, 1050,
                                                 1051, 1052, 1053, 1061, 1066, 1068, 1074, 2000};
  return ids;
}

class OutputsScreen : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (rig.fake()) rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  }
  void open() {
    rig.start();
    rig.keys({137});
    rig.runUntilIdle();
    rig.clearCalls();
  }
  found3::TempTree root;
  ScreenRig rig{root.dir(), GetParam()};
};
INSTANTIATE_TEST_SUITE_P(Both, OutputsScreen, screen_rig::kBothBackends, screen_rig::backendName);

// A page-0 list writes through its channel and selects the channel shown before again.
TEST_P(OutputsScreen, StateListWritesItsChannelAndRestoresTheSelection) {
  if (rig.fake())
    rig.fw().setShared(1002, screen_rig::u16(2));
  else
    rig.scpi(":INST:SEL 2");
  open();
  ASSERT_EQ(fieldsOf(rig).size(), 8u);
  EXPECT_EQ(focusedField(rig), 0);
  rig.keys({13, 23, 13});
  rig.runUntilIdle();
  const auto writes = rig.fw().setsOfAll();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[0].id, 1002);
  EXPECT_EQ(writes[0].number(), 1);
  EXPECT_EQ(writes[1].id, 1045);
  EXPECT_EQ(writes[1].number(), 1);
  EXPECT_EQ(writes[2].id, 1002);
  EXPECT_EQ(writes[2].number(), 2);
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":INST:SEL?"), "2");
    EXPECT_EQ(rig.scpi(":INST:SEL 1;:OUTP?"), "ON");
    EXPECT_EQ(rig.scpi(":INST:SEL 2;:OUTP?"), "OFF");
  }
}

// A refused write still ends on the channel shown before.
TEST(OutputsScreenFake, RefusedWriteRestoresTheSelection) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  rig.start();
  rig.keys({137});
  rig.runUntilIdle();
  rig.fw().refuseSet(1045, 17);
  rig.clearCalls();
  rig.keys({19, 13, 23, 13});  // CH2's state list
  rig.runUntilIdle();
  const auto sel = rig.fw().sets(1002);
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0].number(), 2);
  EXPECT_EQ(sel[1].number(), 1);
}

TEST_P(OutputsScreen, SyncSourceListWritesOneOrThree) {
  open();
  rig.keys({33});
  rig.runUntilIdle();
  ASSERT_EQ(fieldsOf(rig).size(), 4u);
  rig.keys({19, 13, 23, 13});
  rig.runUntilIdle();
  ASSERT_FALSE(rig.fw().sets(1052).empty());
  EXPECT_EQ(rig.fw().sets(1052).back().number(), 3);
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":OUTP:SYNC:SOUR?"), "3");
  }
}

// Uncoupled pairs: Offset and Skew disabled, the focus on "CH1 -> CH2:", Up and the knob
// stay on the enabled fields.
TEST_P(OutputsScreen, XChannelPageUncoupled) {
  open();
  rig.keys({34});
  rig.runUntilIdle();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FALSE(enabled(f[0]));
  EXPECT_FALSE(enabled(f[1]));
  EXPECT_EQ(focusedField(rig), 2);
  rig.keys({17});
  EXPECT_EQ(focusedField(rig), 2);
  rig.keys({23, 23});
  EXPECT_EQ(focusedField(rig), 2);
}

// The MENU's own choice (141) of an item, as its soft key or knob sends it.
void chooseFromMenu(ScreenRig& rig, int item) {
  const auto menu = rig.widget(370, kFrame);
  ASSERT_TRUE(menu);
  WM_MESSAGE msg{141, static_cast<WM_HWIN>(menu->parent), static_cast<WM_HWIN>(menu->handle), {0}};
  msg.data.v = item;
  WM__SendMessage(static_cast<WM_HWIN>(menu->parent), &msg);
  rig.runUntilIdle();
}

// Three roles, row = value; a slave disables State, Offset and Skew; Master with the
// triggered run mode only Offset and Skew; the list changed to Master enables them again.
TEST_P(OutputsScreen, XInstrumentPageFollowsTheRole) {
  if (rig.fake()) rig.fw().set(2000, screen_rig::u8(1));
  open();
  chooseFromMenu(rig, 4);
  auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].text, "Master|Slave|Mslave");
  if (rig.fake()) {
    EXPECT_TRUE(enabled(f[3]));
    EXPECT_FALSE(enabled(f[1]));
    EXPECT_FALSE(enabled(f[2]));
  }
  rig.keys({13, 23});  // Slave
  rig.runUntilIdle();
  f = fieldsOf(rig);
  EXPECT_FALSE(enabled(f[3]));
  EXPECT_FALSE(enabled(f[1]));
  EXPECT_FALSE(enabled(f[2]));
  rig.keys({22, 13});  // Master again
  rig.runUntilIdle();
  f = fieldsOf(rig);
  EXPECT_TRUE(enabled(f[3]));
  EXPECT_EQ(enabled(f[1]), !rig.fake()) << "the triggered run mode keeps Offset and Skew off";
}

// The key of the selected page while a field has the focus, OUTPUTS, cancel and Enter
// change nothing.
TEST_P(OutputsScreen, KeysThatChangeNothing) {
  open();
  const std::string before = rig.tree();
  rig.keys({32, 137, 8});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  EXPECT_EQ(rig.tree(), before);
}

// A coupling change of the channel selected before refreshes the status bar, another
// channel's does not; a channel whose coupling is fixed (DC shape) has its list disabled
// and Down passes over it.
TEST(OutputsScreenFake, CouplingListsFollowTheirChannels) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  rig.fw().set(1061, 2, screen_rig::u16(8));  // channel 2: standard waveform DC
  rig.fw().set(1060, 2, screen_rig::u16(0));
  rig.start();
  rig.keys({137});
  rig.runUntilIdle();
  auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 8u);
  EXPECT_TRUE(enabled(f[2]));
  EXPECT_FALSE(enabled(f[3])) << "CH2 with the DC shape";
  rig.keys({19, 19});  // 0 -> 1 -> 2
  EXPECT_EQ(focusedField(rig), 2);
  rig.keys({19});
  EXPECT_EQ(focusedField(rig), 2) << "nothing enabled below";
  rig.keys({16});
  EXPECT_EQ(focusedField(rig), 6) << "Left to CH3's coupling";
  rig.keys({18});
  EXPECT_EQ(focusedField(rig), 2);
  // CH1 is the selected channel: its coupling write refreshes the status bar.
  rig.clearCalls();
  rig.keys({13, 23, 13});
  rig.runUntilIdle();
  const auto writes = rig.fw().setsOfAll();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1].id, 1047);
  EXPECT_EQ(writes[1].number(), 1);
  EXPECT_EQ(writes[2].number(), 1) << "1002 back as it was";
}

// The I&Q amplitude field edits 1068 for HV; channel 3 shows "CH3->CH4:" and binds
// channel 4's skew.
TEST(OutputsScreenFake, IqPageFollowsTheChannelAndCoupling) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
  rig.fw().set(1047, 3, screen_rig::u16(1));
  rig.start();
  rig.keys({137, '3', 35});
  rig.runUntilIdle();
  EXPECT_FALSE(rig.fw().gets(1068).empty());
  bool ch4Skew = false;
  for (const auto& c : rig.fw().gets(1003)) ch4Skew = ch4Skew || c.channel == 4;
  EXPECT_TRUE(ch4Skew);
  const auto label = rig.findText("CH3->CH4:");
  EXPECT_TRUE(label);
  EXPECT_EQ(rig.fw().sets(1002).back().number(), 3);
}

// A skew edit selects the field's channel (145) for the edit and the cached channel again
// as soon as the edit ends, whichever way: its commit (146), a cancel, a cancel that first
// wrote the old value back (on the field's channel, the edit still open) and a second
// one, or home.
TEST_P(OutputsScreen, SkewEditSelectsItsChannelForTheEdit) {
  const auto channelFourSkew = [&] {
    rig.scpi(":INST:SEL 4");
    const std::string skew = rig.scpi(":INST:SKEW?");
    rig.scpi(":INST:SEL 1");
    return skew;
  };
  const std::string skewBefore = channelFourSkew();
  open();
  rig.keys({34, 19});  // X-Channel: CH1 -> CH2 (focused), then CH3 -> CH4
  rig.runUntilIdle();
  EXPECT_EQ(focusedField(rig), 3);
  rig.clearCalls();
  const auto selected = [&] { return rig.fw().sets(1002).back().number(); };
  rig.keys({13});
  ASSERT_FALSE(rig.fw().sets(1002).empty());
  EXPECT_EQ(selected(), 4);
  rig.keys({13});
  EXPECT_EQ(selected(), 1);
  rig.keys({13, 8});  // begun, cancelled
  EXPECT_EQ(selected(), 1);
  rig.clearCalls();
  rig.keys({13, 23, 8});  // begun, a knob step, cancelled: the old skew goes back
  const auto skews = rig.fw().sets(1003);
  ASSERT_EQ(skews.size(), 2u);
  if (rig.fake()) {
    EXPECT_EQ(skews[0].channel, 4);
    EXPECT_EQ(skews[1].channel, 4);
  }
  EXPECT_EQ(selected(), 4) << "the edit is still open";
  rig.keys({8});
  EXPECT_EQ(selected(), 1);
  if (!rig.fake()) {
    EXPECT_EQ(channelFourSkew(), skewBefore);
  }
  rig.keys({17});
  EXPECT_EQ(focusedField(rig), 2);
  rig.keys({13, 15});  // begun, home
  EXPECT_EQ(selected(), 1);
}

// The SYNC page: a source above 2 shows "CH3+CH4"; the type list shows 1049 while the run
// mode is continuous and 1050 otherwise, and writes the same one.
TEST(OutputsScreenFake, SyncPageReadsSourceAndTypeByTheRunMode) {
  for (const bool continuous : {true, false}) {
    SCOPED_TRACE(continuous ? "continuous" : "triggered");
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kFake);
    rig.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
    rig.fw().set(1052, screen_rig::u16(3));
    rig.fw().set(1024, screen_rig::u8(continuous ? 1 : 0));
    rig.fw().set(1049, screen_rig::u16(1));
    rig.fw().set(1050, screen_rig::u16(0));
    rig.start();
    rig.keys({137, 33});
    rig.runUntilIdle();
    const auto f = fieldsOf(rig);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[1].field("sel"), 1);
    EXPECT_EQ(f[2].field("sel"), continuous ? 1 : 0);
    rig.clearCalls();
    rig.keys({19, 19, 13, continuous ? 22 : 23, 13});
    rig.runUntilIdle();
    EXPECT_EQ(rig.fw().sets(continuous ? 1049 : 1050).size(), 1u);
    EXPECT_TRUE(rig.fw().sets(continuous ? 1050 : 1049).empty());
  }
}

struct Picture {
  const char* name;
  std::initializer_list<int> keys;
  int menuItem;  // -1: none
};
class OutputsGolden : public ::testing::TestWithParam<Picture> {};
const Picture kPictures[] = {
    {"outputs_main", {}, -1},
    {"outputs_sync", {33}, -1},
    {"outputs_xchannel", {34}, -1},
    {"outputs_iq", {35}, -1},
    {"outputs_xinstr", {}, 4},
};
INSTANTIATE_TEST_SUITE_P(Pages, OutputsGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(OutputsGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.start();
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({137});
  for (const int key : GetParam().keys) rig.keys({key});
  if (GetParam().menuItem >= 0) chooseFromMenu(rig, GetParam().menuItem);
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
}  // namespace outputs_test
