// The run-mode screen driven by keys: the layouts of each run mode, trigger source,
// board revision and slave state; the focus grid; "Abort"; the gated slope correction;
// the keys that change nothing.
#include <string>
#include <vector>

#include "gui/screens/ScreenTables.h"
#include "gui/screens/tests/runmode/runmode_probe.h"
#include "gui/shell/MainWindowState.h"

namespace runmode_test {
namespace {

using namespace runmode;

INSTANTIATE_TEST_SUITE_P(Both, RunModeScreen, screen_rig::kBothBackends, screen_rig::backendName);
class RunModeFake : public RunModeScreen {};
INSTANTIATE_TEST_SUITE_P(Fake, RunModeFake, ::testing::Values(Backend::kFake), screen_rig::backendName);

std::string sourceName(std::uint16_t source) { return gb_plbTrigSource[source]; }

// Every run mode x trigger source x board revision x slave: the widgets in order, their
// ids and attributes, and which are enabled.
TEST(RunModeLayouts, LayoutFollowsSourceRevisionAndSlave) {
  for (const std::uint16_t rev : {0, 2}) {
    for (const std::uint16_t source : {kSourceExternal, kSourceBus, kSourceTimer, kSourceEvent}) {
      for (const bool slave : {false, true}) {
        SCOPED_TRACE("rev " + std::to_string(rev) + " source " + sourceName(source) + (slave ? " slave" : ""));
        found3::TempTree dir;
        ScreenRig r(dir.dir(), Backend::kFake);
        r.fw().seedFrom(*dev_GetFwApi(), screenAttributes(), {});
        r.fw().hwRevision = rev;
        r.fw().set(kAttSource, screen_rig::u16(source));
        r.fw().set(kAttHighPassState, screen_rig::u8(1));
        r.fw().set(kAttRunMode, screen_rig::u8(1));  // opens on the triggered layout
        if (slave) r.fw().setShared(1007, screen_rig::u16(1));
        r.start();
        r.keys({133});
        r.runUntilIdle();
        const auto f = fieldsOf(r);
        ASSERT_EQ(f.size(), 13u);
        const Layout want = triggeredLayout(source, rev);
        int numbers = 0, lists = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
          const bool isNumber = want[i].kind == FieldKind::kNumber;
          EXPECT_EQ(f[i].type, isNumber ? "EDITEX" : "LISTBOXEX") << i;
          EXPECT_EQ(f[i].id, isNumber ? 256 + numbers++ : 272 + lists++) << i;
          EXPECT_EQ(f[i].x0, want[i].x) << i;
          EXPECT_EQ(f[i].y0, want[i].y) << i;
        }
        const bool impedance = rev != 0 && source == kSourceExternal;
        EXPECT_EQ(f[4].type, impedance ? "LISTBOXEX" : "EDITEX");
        EXPECT_EQ(f[0].text, source == kSourceTimer ? "TIMER|DELAY" : "NORM|OVER");
        if (slave) {
          for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(enabled(f[i]), i == 1 || i == 3 || i == 5) << i;
          EXPECT_EQ(focusedField(r), 1);
          continue;
        }
        EXPECT_EQ(enabled(f[4]), source == kSourceTimer || impedance) << "timer field only with INT";
        EXPECT_TRUE(enabled(f[8])) << "its state reads ON";
        EXPECT_FALSE(enabled(f[10]));
        EXPECT_FALSE(enabled(f[12]));
        EXPECT_EQ(f[6].field("sel"), source);
        // The numeric fields edit the attributes of the rewritten table.
        const auto attrs = triggeredAttrs(source, rev);
        EXPECT_EQ(attrs[1], source == kSourceTimer ? kAttTimerDelay : kAttDelay);
        EXPECT_EQ(attrs[2], impedance ? kAttCount : kAttTimerTime);
        EXPECT_FALSE(r.fw().gets(source == kSourceTimer ? kAttTimerMode : kAttTrigMode).empty());
        EXPECT_EQ(r.fw().gets(kAttImpedance).empty(), !impedance);
      }
    }
  }
}

// The triggered grid, every from/key pair of the table, on a layout where every field is
// enabled (source INT, the three smart-trigger states ON).
TEST_P(RunModeFake, TriggeredFocusGrid) {
  seed(kAttSource, kSourceTimer);
  for (std::uint16_t id : {kAttHighPassState, kAttLowPassState, kAttHoldoffState}) rig.fw().set(id, screen_rig::u8(1));
  open();
  rig.keys({33});
  rig.runUntilIdle();
  struct Step {
    int from, key, to;
  };
  // Up and Down forget the remembered left field: Left from the right column then goes to
  // its row's left field.
  const std::vector<Step> steps = {
      {0, 17, 0},  {0, 19, 1},  {1, 17, 0},   {1, 19, 2},   {2, 17, 1},   {2, 19, 3},   {3, 17, 2},
      {3, 19, 4},  {4, 17, 3},  {4, 19, 5},   {5, 17, 4},   {5, 19, 5},   {6, 17, 6},   {7, 17, 6},
      {7, 19, 9},  {8, 19, 10}, {9, 17, 7},   {9, 19, 11},  {10, 17, 8},  {10, 19, 12}, {11, 17, 9},
      {11, 19, 11}, {12, 17, 10}, {12, 19, 12}, {0, 18, 6},  {6, 16, 0},   {1, 18, 7},  {7, 18, 8},
      {8, 16, 7},  {3, 18, 9},  {9, 18, 10},  {10, 16, 9},  {5, 18, 11},  {11, 18, 12}, {12, 16, 11},
  };
  for (const Step& st : steps) {
    focusField(rig, st.from);
    rig.keys({st.key});
    EXPECT_EQ(focusedField(rig), st.to) << "from " << st.from << " key " << st.key;
  }
  // Right remembers the left field; Left from the right column goes back to it.
  focusField(rig, 2);
  rig.keys({18});
  EXPECT_EQ(focusedField(rig), 7);
  rig.keys({16});
  EXPECT_EQ(focusedField(rig), 2);
  // Without a remembered field Left goes to the row's own left field.
  focusField(rig, 11);
  rig.keys({17, 19, 16});  // 9, 11: Up and Down forgot it
  EXPECT_EQ(focusedField(rig), 5);
  // The first-row field: 8 after an Up from 8, else 7.
  focusField(rig, 8);
  rig.keys({17, 19});
  EXPECT_EQ(focusedField(rig), 8);
  focusField(rig, 7);
  rig.keys({17, 19});
  EXPECT_EQ(focusedField(rig), 7);
  // The knob walks every field and wraps.
  focusField(rig, 12);
  rig.keys({23});
  EXPECT_EQ(focusedField(rig), 0);
  rig.keys({22});
  EXPECT_EQ(focusedField(rig), 12);
}

// Disabled targets: the widths (states OFF), field 0 disabled on a slave.
TEST_P(RunModeFake, GridPassesOverDisabledFields) {
  seed(kAttSource, kSourceBus);  // the timer field disabled on revision 0
  open();
  rig.keys({33});
  rig.runUntilIdle();
  focusField(rig, 7);
  rig.keys({18});
  EXPECT_EQ(focusedField(rig), 7) << "Right to a disabled width does nothing";
  focusField(rig, 3);
  rig.keys({19});
  EXPECT_EQ(focusedField(rig), 5) << "Down over the disabled timer field";
  focusField(rig, 5);
  rig.keys({23});
  EXPECT_EQ(focusedField(rig), 6) << "the knob skips nothing enabled";
  focusField(rig, 11);
  rig.keys({22, 22});
  EXPECT_EQ(focusedField(rig), 7) << "the knob back over the disabled widths";
}

TEST_P(RunModeFake, SlaveLockBlocksSidewaysAndDownSkips) {
  rig.fw().set(kAttRunMode, screen_rig::u8(1));
  rig.fw().setShared(1007, screen_rig::u16(1));
  open();
  ASSERT_EQ(fieldsOf(rig).size(), 13u);
  EXPECT_EQ(focusedField(rig), 1);
  rig.keys({18});
  EXPECT_EQ(focusedField(rig), 1) << "Right does nothing under the slave lock";
  rig.keys({19});
  EXPECT_EQ(focusedField(rig), 3);
  rig.keys({16});
  EXPECT_EQ(focusedField(rig), 3);
  rig.keys({19});
  EXPECT_EQ(focusedField(rig), 5);
  rig.clearCalls();
  rig.keys({32});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.fw().sets(kAttRunMode).empty()) << "the slave box, no run-mode change";
  EXPECT_TRUE(rig.widgetOfType("MESSAGEBOX"));
}

// "Abort" only for a continuous, armed channel; the enable list adds and removes it at once.
TEST_P(RunModeScreen, AbortOnlyForAnArmedContinuousChannel) {
  open();
  ASSERT_EQ(menuOf(rig)->field("count"), 3);
  rig.keys({35});
  EXPECT_TRUE(rig.fw().sets(1016).empty());
  EXPECT_EQ(focusedField(rig), 0);
  rig.keys({13, 23});  // "Armed"
  rig.runUntilIdle();
  EXPECT_EQ(menuOf(rig)->field("count"), 4);
  ASSERT_FALSE(rig.fw().sets(kAttEnable).empty());
  EXPECT_EQ(rig.fw().sets(kAttEnable).back().number(), 1);
  rig.keys({13, 35});
  ASSERT_EQ(rig.fw().sets(1016).size(), 1u);
  rig.keys({13, 22, 13});  // "Self"
  rig.runUntilIdle();
  EXPECT_EQ(menuOf(rig)->field("count"), 3);
  rig.keys({35});
  EXPECT_EQ(rig.fw().sets(1016).size(), 1u);
  // Abort never shows for a triggered channel, whatever the enable mode.
  rig.keys({13, 23, 13, 33});
  rig.runUntilIdle();
  EXPECT_EQ(menuOf(rig)->field("count"), 3);
  rig.keys({35});
  EXPECT_EQ(rig.fw().sets(1016).size(), 1u);
}

// EITHer is corrected to POSitive with the box; the answer builds the gated layout again.
TEST_P(RunModeScreen, EitherSlopeBecomesPositiveInTheGatedMode) {
  if (rig.fake())
    seed(kAttSlope, 2);
  else
    rig.scpi(":TRIG:SLOP EITH");
  open();
  rig.keys({34});
  rig.runUntilIdle();
  const auto box = rig.widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->focus);
  EXPECT_EQ(box->x0, 100);
  EXPECT_EQ(box->y0, 69);
  ASSERT_FALSE(rig.fw().sets(kAttSlope).empty());
  EXPECT_EQ(rig.fw().sets(kAttSlope).back().number(), 0);
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":TRIG:SLOP?"), "POS");
  }
  EXPECT_EQ(fieldsOf(rig).at(1).field("sel"), 0);
  rig.clearCalls();
  rig.keys({13});
  rig.runUntilIdle();
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_FALSE(rig.fw().gets(kAttSlope).empty()) << "the layout built again";
  EXPECT_EQ(fieldsOf(rig).size(), 2u);
  EXPECT_EQ(focusedField(rig), 0);
}

// A sequence that does not advance by itself: the enable list disabled, focus on the level.
TEST_P(RunModeFake, EnableListDisabledForASteppedSequence) {
  open();
  rig.fw().set(1060, 1, screen_rig::u16(2));
  rig.fw().set(1095, 1, screen_rig::u16(1));
  rig.keys({33, 32});
  rig.runUntilIdle();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_FALSE(enabled(f[0]));
  EXPECT_EQ(focusedField(rig), 1);
}

// The soft key of the selected run mode, RUN MODE, cancel, home and Enter change nothing.
TEST_P(RunModeScreen, KeysThatChangeNothing) {
  open();
  const std::string before = rig.tree();
  rig.keys({32, 133, 8, 15});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  EXPECT_EQ(rig.tree(), before);
}

// A channel key shows the new channel's run mode in place; the screen stays.
TEST_P(RunModeScreen, ChannelKeyShowsThatChannelsRunMode) {
  open();
  rig.keys({33});
  rig.runUntilIdle();
  ASSERT_EQ(fieldsOf(rig).size(), 13u);
  rig.keys({'3'});
  rig.runUntilIdle();
  ASSERT_FALSE(rig.fw().sets(1002).empty());
  EXPECT_EQ(rig.fw().sets(1002).back().number(), 3);
  EXPECT_EQ(fieldsOf(rig).size(), 4u) << "channel 3 runs continuously";
  EXPECT_EQ(menuOf(rig)->field("sel"), 0);
  rig.keys({'1'});
  rig.runUntilIdle();
  EXPECT_EQ(fieldsOf(rig).size(), 13u);
}

// A trigger-source commit builds the layout again with the focus on the source list.
TEST_P(RunModeScreen, SourceCommitRebuildsTheTriggeredLayout) {
  open();
  rig.keys({33, 18, 13, 23, 23, 13});  // EXT -> BUS -> INT
  rig.runUntilIdle();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 13u);
  EXPECT_EQ(focusedField(rig), 6);
  EXPECT_EQ(f[0].text, "TIMER|DELAY");
  EXPECT_EQ(f[4].type, "EDITEX");
  EXPECT_TRUE(enabled(f[4]));
  if (!rig.fake()) {
    EXPECT_EQ(rig.scpi(":TRIG:SOUR:ADV?"), "TIM");
    EXPECT_EQ(rig.scpi(":INIT:CONT?"), "OFF");
  }
}

}  // namespace
}  // namespace runmode_test

namespace runmode_test {
namespace {

// Leaving by a setup key deletes the screen and leaves the mode LEDs as they are; the
// reload after remote use goes back to the mode screen.
TEST_P(RunModeScreen, LeavingKeepsTheLedsAndReloadReturnsToTheModeScreen) {
  open();
  const auto menu = rig.widget(370, kFrame);
  ASSERT_TRUE(menu);
  WM_MESSAGE reload{205, static_cast<WM_HWIN>(menu->parent), 0, {0}};
  WM__SendMessage(static_cast<WM_HWIN>(menu->parent), &reload);
  rig.runUntilIdle();
  EXPECT_TRUE(fieldsOf(rig).empty());
  bool funcGenShown = false;
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == "FuncGen window") funcGenShown = w.visible;
  EXPECT_TRUE(funcGenShown);
  rig.keys({133});
  rig.runUntilIdle();
  ASSERT_EQ(fieldsOf(rig).size(), 4u);
  EXPECT_EQ(dev_GetLEDsState(), 32);
  // The next screen opens nothing here, so the LEDs show what leaving left.
  _SetScreenOpener([](int, WM_HWIN, int) -> WM_HWIN { return 0; });
  rig.keys({134});
  rig.runUntilIdle();
  _SetScreenOpener(nullptr);
  EXPECT_TRUE(fieldsOf(rig).empty());
  EXPECT_EQ(dev_GetLEDsState(), 32) << "the LEDs are left as they are";
}

}  // namespace
}  // namespace runmode_test
