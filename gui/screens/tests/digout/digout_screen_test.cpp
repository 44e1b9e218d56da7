// The digital outputs screen: the control view's enabling and focus rules by the level
// and delay modes, the lists, the active-port list, the way out by cancel, the pods
// missing, and the channel keys.
#include "gui/screens/tests/digout/digout_probe.h"

#include <set>

#include "firmware/waveunits/DigPodTableRecord.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/panel/DevHwApi.h"

namespace digout_test {
namespace {

// The controls' enabled flags and where each focus move lands, for each mode pair.
struct Move {
  int key, from, to;
};
struct ModeCase {
  const char* level;
  const char* delay;
  std::set<int> disabled;
  std::vector<Move> moves;
};

TEST(DigoutControls, EnablingAndFocusFollowTheModes) {
  const std::vector<ModeCase> cases = {
      {"COMM", "COMM", {},
       {{kDown, 3, 4}, {kDown, 4, 5}, {kDown, 5, 6}, {kDown, 6, 6}, {kDown, 0, 1}, {kDown, 2, 2},
        {kUp, 6, 5}, {kUp, 4, 3}, {kUp, 3, 3}, {kUp, 1, 0}, {kUp, 0, 0},
        {kRight, 0, 3}, {kRight, 1, 4}, {kRight, 2, 6}, {kRight, 3, 3},
        {kLeft, 3, 0}, {kLeft, 4, 1}, {kLeft, 5, 1}, {kLeft, 6, 2}, {kLeft, 0, 0},
        {kKnob, 6, 0}, {kKnob, 2, 3}, {kKnobBack, 0, 6}}},
      {"SEP", "COMM", {4, 5},
       {{kDown, 3, 6}, {kUp, 6, 3}, {kRight, 1, 3}, {kRight, 2, 6}, {kKnob, 3, 6}, {kKnobBack, 6, 3},
        {kKnobBack, 0, 6}}},
      {"COMM", "SEP", {6},
       {{kDown, 3, 4}, {kDown, 5, 5}, {kRight, 2, 5}, {kKnob, 5, 0}, {kKnobBack, 0, 5}}},
      {"SEP", "SEP", {4, 5, 6},
       {{kDown, 3, 3}, {kRight, 1, 3}, {kRight, 2, 3}, {kUp, 3, 3}, {kKnobBack, 0, 3}, {kKnob, 3, 0}}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string("levels ") + c.level + ", delay " + c.delay);
    const std::string level = std::string(":DIG:VOLT:MOD ") + c.level;
    const std::string delay = std::string(":DIG:DEL:MOD ") + c.delay;
    InstrumentScreen s({level.c_str(), delay.c_str()});
    const auto f = controls(*s);
    ASSERT_EQ(f.size(), 7u);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(screen_rig::fieldEnabled(f[static_cast<std::size_t>(i)]), c.disabled.count(i) == 0) << i;
    EXPECT_EQ(focusedControl(*s), 0);
    for (const Move& m : c.moves) {
      WM_SetFocus(static_cast<WM_HWIN>(controls(*s).at(static_cast<std::size_t>(m.from)).handle));
      s->runUntilIdle();
      s->keys({m.key});
      s->runUntilIdle();
      EXPECT_EQ(focusedControl(*s), m.to) << "key " << m.key << " from " << m.from;
    }
  }
}

// Each control at its place with its id and attribute; the lists show the instrument's
// choices.
TEST(DigoutControls, LayoutAndValues) {
  InstrumentScreen s({":DIG:STAT ON", ":DIG:VOLT:MOD SEP", ":DIG:DEL:MOD COMM"});
  const auto f = controls(*s);
  ASSERT_EQ(f.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    const digout::Control& want = digout::kControls[i];
    EXPECT_EQ(f[i].type, want.kind == screens::FieldKind::kNumber ? "EDITEX" : "LISTBOXEX") << i;
    EXPECT_EQ(f[i].id, want.id) << i;
    EXPECT_EQ(f[i].x0, want.x) << i;
    EXPECT_EQ(f[i].y0, want.y) << i;
    EXPECT_EQ(f[i].x1 - f[i].x0 + 1, want.w) << i;
    EXPECT_EQ(f[i].y1 - f[i].y0 + 1, 15) << i;
  }
  EXPECT_EQ(f[0].field("sel"), 1);
  EXPECT_EQ(f[1].field("sel"), 1);
  EXPECT_EQ(f[2].field("sel"), 0);
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Digital Pattern"}));
}

// The state list: Enter, a knob step and Enter write 1199 and nothing else; the level
// mode list re-applies the enabling rule at once.
TEST(DigoutControls, ListsWriteTheirSetting) {
  InstrumentScreen s({":DIG:STAT OFF", ":DIG:VOLT:MOD COMM", ":DIG:DEL:MOD COMM"}, true);
  s->clearCalls();
  s->keys({13, 23, 13});
  s->runUntilIdle();
  EXPECT_EQ(s->scpi(":DIG:STAT?"), "ON");
  for (const AttCall& c : s->fw().setsOfAll()) EXPECT_EQ(c.id, digout::kAttState);
  s->shownTexts();
  const auto shown = s->findText("ON");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->font, "GUI_Font13B_ASCII");
  EXPECT_GE(shown->x, 100);
  EXPECT_LE(shown->x, 141);
  EXPECT_GE(shown->y, 42);
  EXPECT_LE(shown->y, 56);

  WM_SetFocus(static_cast<WM_HWIN>(controls(*s).at(1).handle));
  s->keys({13, 23, 13});
  s->runUntilIdle();
  EXPECT_EQ(s->scpi(":DIG:VOLT:MOD?"), "SEP");
  const auto f = controls(*s);
  EXPECT_FALSE(screen_rig::fieldEnabled(f[4]));
  EXPECT_FALSE(screen_rig::fieldEnabled(f[5]));
  EXPECT_TRUE(screen_rig::fieldEnabled(f[6]));
}

// "Active Port": each step of the list writes 1197 at once; Enter closes it and builds
// the controls again, the focus on the state list.
TEST(DigoutControls, ActivePortListWritesAtOnce) {
  InstrumentScreen s({":DIG:PORT 1"});
  s->keys({34});
  s->runUntilIdle();
  const auto list = screenWidget(*s, 272);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->type, "LISTBOXEX");
  EXPECT_EQ(list->x0, 146);
  EXPECT_EQ(list->y0, 68);
  EXPECT_TRUE(list->focus);
  s->keys({23});
  s->runUntilIdle();
  EXPECT_EQ(s->scpi(":DIG:PORT?"), "2");
  EXPECT_EQ(active_port, 1);
  s->keys({13});
  s->runUntilIdle();
  EXPECT_EQ(controls(*s).size(), 7u);
  EXPECT_EQ(focusedControl(*s), 0);
  s->keys({33});
  s->runUntilIdle();
  EXPECT_EQ(LISTCTRL_GetItemCount(table(*s)), 14);
  EXPECT_EQ(modelText(digout::kIdEditBit), "17") << "port 2's first bit";
}

// Cancel leaves the bit editor and the table in one step, then the screen for the marker
// screen (201 with 16, 141 with 6); the LED of the screen while it is open.
TEST(DigoutKeys, CancelLeavesEditorAndTableThenTheScreen) {
  InstrumentScreen s;
  EXPECT_EQ(dev_GetLEDsState(), 256u);
  s->keys({33, 33});
  s->runUntilIdle();
  ASSERT_NE(table(*s), 0);
  ASSERT_TRUE(screenWidget(*s, 256));
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Digital Pattern", "Table"}));
  s->keys({8});
  s->runUntilIdle();
  EXPECT_EQ(table(*s), 0);
  EXPECT_EQ(controls(*s).size(), 7u);
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Digital Pattern"}));
  EXPECT_TRUE(frameOpen(*s, kFrame));
  // A list keeps cancel for itself (it restores its choice); home and cancel from a
  // number field reach the screen.
  for (const int key : {15, 8}) {
    SCOPED_TRACE(key);
    if (key == 8) {
      s->keys({136, 34});
      s->runUntilIdle();
      WM_SetFocus(static_cast<WM_HWIN>(controls(*s).at(3).handle));
    }
    s->clearCalls();
    s->keys({key});
    s->runUntilIdle();
    EXPECT_FALSE(frameOpen(*s, kFrame));
    EXPECT_TRUE(frameOpen(*s, kMarkerFrame));
  }
}

// Channel keys 1 and 2 select the channel and build the view again; 3, 4, MARKERS and
// PATTERN change nothing; a mode key leaves.
TEST(DigoutKeys, ChannelAndPanelKeys) {
  InstrumentScreen s;
  s->keys({'2'});
  s->runUntilIdle();
  EXPECT_EQ(s->scpi(":INST:SEL?"), "2");
  EXPECT_EQ(act_chan, 2);
  EXPECT_TRUE(frameOpen(*s, kFrame));
  for (const int key : {int{'3'}, int{'4'}, 136, 138}) {
    s->keys({key});
    s->runUntilIdle();
    EXPECT_TRUE(frameOpen(*s, kFrame)) << key;
  }
  EXPECT_EQ(s->scpi(":INST:SEL?"), "2");
  s->keys({129});
  s->runUntilIdle();
  EXPECT_FALSE(frameOpen(*s, kFrame));
  EXPECT_EQ(s->scpi(":FUNC:MODE?"), "USER");
}

// No pod connected: only the sample clock can be set, and it has the focus; the table and
// the port list say "data not applicable" and open nothing.
TEST(DigoutNoPod, OnlyTheSampleClock) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), {1055, 1060, 1278}, {});
  rig.fw().set(1278, screen_rig::u8(1));
  rig.fw().set(1197, screen_rig::u16(0));
  rig.fw().set(1198, screen_rig::u8(0));
  for (const std::uint16_t id : {1199, 1207, 1210}) rig.fw().set(id, screen_rig::u16(0));
  for (const std::uint16_t id : {1206, 1208, 1209}) rig.fw().set(id, screen_rig::f64(0));
  rig.start();
  rig.keys({136});
  rig.runUntilIdle();
  rig.keys({34});
  rig.runUntilIdle();
  const auto f = controls(rig);
  ASSERT_EQ(f.size(), 7u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(screen_rig::fieldEnabled(f[static_cast<std::size_t>(i)]), i == 3) << i;
  EXPECT_EQ(focusedControl(rig), 3);
  for (const int key : {kDown, kUp, kLeft, kKnob, kKnobBack}) {
    rig.keys({key});
    rig.runUntilIdle();
    EXPECT_EQ(focusedControl(rig), 3) << key;
  }
  rig.fw().shownRows.clear();
  rig.keys({33, 34});
  rig.runUntilIdle();
  EXPECT_EQ(table(rig), 0);
  EXPECT_FALSE(screenWidget(rig, 272) && screenWidget(rig, 272)->type == "LISTBOXEX" &&
               screenWidget(rig, 272)->y0 == 68);
  EXPECT_EQ(rig.fw().shownRows, (std::vector<std::uint16_t>{121, 121}));
}

// The draft row and the instrument's pod record have one layout.
TEST(DigoutLayout, RowIsThePodRecord) {
  static_assert(digout::DigPodRow::kEnable == dig_pod_record::kStateOffset);
  static_assert(digout::DigPodRow::kDelay == dig_pod_record::kDelayOffset);
  static_assert(digout::DigPodRow::kLow == dig_pod_record::kLowOffset);
  static_assert(digout::DigPodRow::kHigh == dig_pod_record::kHighOffset);
  static_assert(digout::DigPodRow::kSize == dig_pod_record::kSize);
  EXPECT_EQ(DraftTblRowSz[digout::kTableType], digout::DigPodRow::kSize);
  EXPECT_EQ(DraftTblMaxLen[digout::kTableType], 30u);
}

}  // namespace
}  // namespace digout_test
