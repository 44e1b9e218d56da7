// The marker screen: its layout per board revision, the marker selection it moves to read
// and write each column (and where it leaves it, also when the instrument refuses a step),
// the focus rules, the channel-pair and digital soft keys, and its pictures.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/screens/MrkCnf.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/screens/tests/rig/SetupFieldsProbe.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"

namespace {

using namespace markers;
using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "Marker Config Dialog";
constexpr int kLeft = 16, kUp = 17, kRight = 18, kDown = 19, kKnobBack = 22, kKnob = 23;

const std::vector<std::uint16_t> kIds = {1076, 1077, 1078, 1079, 1080, 1082, 1083, 1084, 1278, 1060};

std::vector<Widget> fieldsOf(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
int focusedField(const ScreenRig& rig) { return screen_rig::focusedSetupField(rig, kFrame); }
bool screenOpen(const ScreenRig& rig) {
  for (const Widget& w : rig.widgets())
    if (w.type == "FRAMEWIN" && w.text == kFrame) return true;
  return false;
}

// The marker selection the screen last wrote (0 when it wrote none).
int lastSelection(ScreenRig& rig) {
  const auto sets = rig.fw().sets(kAttSelect);
  return sets.empty() ? 0 : static_cast<int>(sets.back().number());
}

// A fake instrument of the given board revision whose marker settings follow 1076: each
// marker keeps its own delay and state.
class MarkerFake : public ::testing::Test {
 protected:
  void prepare(std::uint16_t revision, bool digital = false) {
    rig.fw().seedFrom(*dev_GetFwApi(), kIds, {});
    rig.fw().hwRevision = revision;
    rig.fw().set(1278, screen_rig::u8(digital ? 1 : 0));
    rig.fw().set(kAttSelect, screen_rig::u16(1));
    rig.fw().onSet(kAttSelect, [this](screen_rig::FakeFirmware& fw, const AttCall& c) {
      const int m = static_cast<int>(c.number()) == 2 ? 1 : 0;
      fw.set(kAttDelay, screen_rig::f64(delay[m]));
      fw.set(kAttState, screen_rig::u8(state[m]));
    });
    rig.fw().onSet(kAttState, [this](screen_rig::FakeFirmware& fw, const AttCall& c) {
      state[fw.number(kAttSelect) == 2 ? 1 : 0] = static_cast<std::uint8_t>(c.number());
    });
  }
  void open(std::initializer_list<int> before = {}) {
    rig.start();
    for (const int k : before) rig.keys({k});
    rig.keys({136});
    rig.runUntilIdle();
  }
  void focus(int i) {
    WM_SetFocus(static_cast<WM_HWIN>(fieldsOf(rig).at(static_cast<std::size_t>(i)).handle));
    rig.runUntilIdle();
  }

  double delay[2] = {1e-6, 2e-6};
  std::uint8_t state[2] = {1, 0};
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

// Every board revision: the widgets, their ids and places, the attribute each numeric
// field edits, and the marker selection moving to marker 2 just before the first
// marker-2 numeric field reads its value.
TEST(MarkerScreen, LayoutPerBoardRevision) {
  struct Case {
    std::uint16_t revision;
    int count, firstMarker2, firstMarker2Id;
  };
  for (const Case c : {Case{0, 9, 5, 259}, Case{1, 11, 6, 260}, Case{2, 13, 7, 261}, Case{3, 13, 7, 261}}) {
    SCOPED_TRACE("revision " + std::to_string(c.revision));
    found3::TempTree dir;
    ScreenRig r(dir.dir(), Backend::kFake);
    r.fw().seedFrom(*dev_GetFwApi(), kIds, {});
    r.fw().hwRevision = c.revision;
    r.start();
    r.clearCalls();
    r.keys({136});
    r.runUntilIdle();
    const MarkerLayout& l = markerLayout(boardIndexOf(c.revision));
    EXPECT_EQ(l.count, c.count);
    EXPECT_EQ(l.firstMarker2, c.firstMarker2);
    EXPECT_EQ(l.firstMarker2Id, c.firstMarker2Id);
    const auto f = fieldsOf(r);
    ASSERT_EQ(static_cast<int>(f.size()), c.count);
    for (int i = 0; i < c.count; ++i) {
      const MarkerField& want = l.fields[static_cast<std::size_t>(i)];
      EXPECT_EQ(f[static_cast<std::size_t>(i)].type, want.kind == screens::FieldKind::kNumber ? "EDITEX" : "LISTBOXEX") << i;
      EXPECT_EQ(f[static_cast<std::size_t>(i)].id, want.id) << i;
      EXPECT_EQ(f[static_cast<std::size_t>(i)].x0, want.x) << i;
      EXPECT_EQ(f[static_cast<std::size_t>(i)].y0, want.y) << i;
      EXPECT_EQ(f[static_cast<std::size_t>(i)].x1 - f[static_cast<std::size_t>(i)].x0 + 1, want.w) << i;
      if (want.kind == screens::FieldKind::kNumber) {
        EXPECT_EQ(want.attr, kMarkerAttrs[boardIndexOf(c.revision)][static_cast<std::size_t>(want.id - 256)]);
      }
    }
    // Right column marker 1, left column marker 2.
    EXPECT_EQ(f[1].x0, 267);
    EXPECT_EQ(f[static_cast<std::size_t>(c.firstMarker2)].x0, 169);
    // The numeric reads before the write of 1076 = 2 are marker 1's (ids 256..M-3).
    int numericReads = 0;
    int readsBeforeMarker2 = -1;
    bool first = true;
    for (const AttCall& call : r.calls()) {
      if (call.kind == AttCall::kSet && call.id == kAttSelect && call.number() == 2 && first) {
        readsBeforeMarker2 = numericReads;
        first = false;
      }
      if (call.kind == AttCall::kGet &&
          (call.id == kAttDelay || call.id == kAttPosition || call.id == kAttWidth || call.id == kAttHigh ||
           call.id == kAttLow))
        ++numericReads;
    }
    EXPECT_EQ(readsBeforeMarker2, c.firstMarker2Id - 256);
    EXPECT_EQ(r.fw().sets(kAttSelect).front().number(), 1) << "1076 = 1 is the first write";
    EXPECT_EQ(lastSelection(r), 1);
  }
}

// Opening: marker 1's values on the right, marker 2's on the left, 1076 back on 1.
TEST_F(MarkerFake, OpeningShowsEachMarkerInItsColumn) {
  prepare(2);
  open();
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), 13u);
  EXPECT_EQ(f[1].field("sel"), 1) << "marker 1 ON";
  EXPECT_EQ(f[7].field("sel"), 0) << "marker 2 OFF";
  EXPECT_NE(f[2].text, f[8].text) << "the delays of the two markers";
  EXPECT_EQ(rig.fw().number(kAttSelect), 1);
  EXPECT_EQ(lastSelection(rig), 1);
  EXPECT_EQ(focusedField(rig), 0);
  EXPECT_EQ(*HMARK2STAT, static_cast<WM_HWIN>(f[7].handle));
}

// A refused step in the middle of a marker sequence still ends on the marker promised.
TEST_F(MarkerFake, RefusedStepsLeaveTheSelectionOnMarkerOne) {
  prepare(0);
  // The marker-2 state read fails (each write of 1076 = 2 scripts one refused read).
  rig.fw().onSet(kAttSelect, [](screen_rig::FakeFirmware& fw, const AttCall& c) {
    if (c.number() == 2) fw.failGet(kAttState, 105, 1);
  });
  open();
  EXPECT_EQ(lastSelection(rig), 1);
  EXPECT_EQ(rig.fw().number(kAttSelect), 1);
}

// The write of 1076 = 2 during binding refused: the next writes still end on 1.
TEST(MarkerScreen, RefusedBindingSelectionEndsOnMarkerOne) {
  found3::TempTree dir;
  ScreenRig r(dir.dir(), Backend::kFake);
  r.fw().seedFrom(*dev_GetFwApi(), kIds, {});
  r.start();
  r.fw().refuseSet(kAttSelect, 105, 2);  // the first 1076 = 1 and the binding's 1076 = 2
  r.keys({136});
  r.runUntilIdle();
  EXPECT_TRUE(screenOpen(r));
  EXPECT_EQ(lastSelection(r), 1);
  EXPECT_EQ(r.fw().number(kAttSelect), 1);
}

// The focus rules: Left/Right between the columns (with the selection following), Right
// from the last marker-1 field to the source, Down past a disabled field on the first
// revision but not later, Up to the source, the knob writing the column's marker.
TEST(MarkerScreen, FocusNavigation) {
  for (const std::uint16_t revision : {0, 2}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    found3::TempTree dir;
    ScreenRig r(dir.dir(), Backend::kFake);
    r.fw().seedFrom(*dev_GetFwApi(), kIds, {});
    r.fw().hwRevision = revision;
    r.start();
    r.keys({136});
    r.runUntilIdle();
    const MarkerLayout& l = markerLayout(boardIndexOf(revision));
    const int m = l.firstMarker2;
    auto at = [&](int i) { return static_cast<WM_HWIN>(fieldsOf(r).at(static_cast<std::size_t>(i)).handle); };
    r.keys({kDown});
    EXPECT_EQ(focusedField(r), 1) << "Down from the source to marker 1's state";
    r.keys({kLeft});
    EXPECT_EQ(focusedField(r), m);
    EXPECT_EQ(lastSelection(r), 2);
    r.keys({kRight});
    EXPECT_EQ(focusedField(r), 1);
    EXPECT_EQ(lastSelection(r), 1);
    r.keys({kUp});
    EXPECT_EQ(focusedField(r), 0);
    // Right from the last marker-1 field: the source list.
    WM_SetFocus(at(m - 1));
    r.runUntilIdle();
    r.keys({kRight});
    EXPECT_EQ(focusedField(r), 0);
    // A disabled position field below the delay.
    WIDGET_Disable(at(3));
    WM_SetFocus(at(2));
    r.runUntilIdle();
    r.keys({kDown});
    EXPECT_EQ(focusedField(r), revision == 0 ? 4 : 2);
    WIDGET_Enable(at(3));
    // The knob from the source backwards reaches the last marker-2 field: 1076 = 2.
    WM_SetFocus(at(0));
    r.runUntilIdle();
    r.keys({kKnobBack});
    EXPECT_EQ(focusedField(r), l.count - 1);
    EXPECT_EQ(lastSelection(r), 2);
    r.keys({kKnob});
    EXPECT_EQ(focusedField(r), 0);
    EXPECT_EQ(lastSelection(r), 1);
    r.keys({kKnob});
    EXPECT_EQ(focusedField(r), 1);
    EXPECT_EQ(lastSelection(r), 1);
  }
}

// The source RMT disables position and width of both markers; the knob passes over them;
// INT enables them again.
TEST_F(MarkerFake, RemoteSourceDisablesPositionAndWidth) {
  prepare(1);
  rig.fw().set(kAttSource, screen_rig::u8(1));
  open();
  auto f = fieldsOf(rig);
  EXPECT_EQ(f[0].field("sel"), 1) << "RMT";
  for (const int i : {3, 4, 8, 9}) EXPECT_FALSE(screen_rig::fieldEnabled(f[static_cast<std::size_t>(i)])) << i;
  for (const int i : {1, 2, 5, 6, 7, 10}) EXPECT_TRUE(screen_rig::fieldEnabled(f[static_cast<std::size_t>(i)])) << i;
  for (int step = 0; step < 12; ++step) {
    rig.keys({kKnob});
    const int at = focusedField(rig);
    EXPECT_TRUE(at != 3 && at != 4 && at != 8 && at != 9) << at;
  }
  // INT through the source list.
  focus(0);
  rig.keys({13, kKnobBack, 13});
  rig.runUntilIdle();
  EXPECT_FALSE(rig.fw().sets(kAttSource).empty());
  EXPECT_EQ(rig.fw().number(kAttSource), 0);
  f = fieldsOf(rig);
  for (const int i : {3, 4, 8, 9}) EXPECT_TRUE(screen_rig::fieldEnabled(f[static_cast<std::size_t>(i)])) << i;
}

// A state list writes 1082 for the marker of its column.
TEST_F(MarkerFake, StateListWritesItsMarker) {
  prepare(0);
  open();
  rig.keys({kDown, kLeft, 13, kKnob, 13});
  rig.runUntilIdle();
  EXPECT_EQ(state[1], 1) << "marker 2 switched ON";
  EXPECT_EQ(state[0], 1);
}

// The channel-pair soft keys: the selected pair only re-selects, the other selects
// channel 1 or 3 and reads every field again.
TEST_F(MarkerFake, ChannelPairKeys) {
  prepare(0);
  open();
  rig.clearCalls();
  rig.keys({32});
  EXPECT_TRUE(rig.fw().sets(1002).empty());
  EXPECT_TRUE(rig.fw().gets(kAttDelay).empty());
  rig.keys({33});
  ASSERT_EQ(rig.fw().sets(1002).size(), 1u);
  EXPECT_EQ(rig.fw().sets(1002).front().number(), 3);
  EXPECT_EQ(rig.fw().gets(kAttDelay).size(), 2u);
  EXPECT_EQ(rig.fw().gets(kAttPosition).size(), 2u);
  EXPECT_EQ(rig.fw().gets(kAttState).size(), 2u);
  EXPECT_EQ(lastSelection(rig), 1);
  EXPECT_EQ(focusedField(rig), 0);
  EXPECT_EQ(rig.widget(370, kFrame)->field("sel"), 1);
  rig.keys({32});
  EXPECT_EQ(rig.fw().sets(1002).back().number(), 1);
}

// The digital soft keys only with the digital board; they leave for screens 9 and 8.
TEST(MarkerScreen, DigitalKeysOnlyWithTheDigitalBoard) {
  for (const bool digital : {false, true}) {
    for (const int key : {34, 35}) {
      SCOPED_TRACE(std::to_string(key) + (digital ? " digital" : ""));
      found3::TempTree dir;
      ScreenRig r(dir.dir(), Backend::kFake);
      r.fw().seedFrom(*dev_GetFwApi(), kIds, {});
      r.fw().set(1278, screen_rig::u8(digital ? 1 : 0));
      r.start();
      r.keys({136});
      r.runUntilIdle();
      const auto menu = r.widget(370, kFrame);
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->field("count"), digital ? 4 : 2);
      r.keys({key});
      r.runUntilIdle();
      EXPECT_EQ(screenOpen(r), !digital);
    }
  }
}

// The pictures of the three board kinds, and of the first with the user's marker source
// (position and width of both markers greyed).
struct Picture {
  const char* name;
  std::uint16_t revision;
  std::uint8_t source;
};
void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }
class MarkerGolden : public ::testing::TestWithParam<Picture> {};
INSTANTIATE_TEST_SUITE_P(Revisions, MarkerGolden,
                         ::testing::Values(Picture{"markers_rev0", 0, 0}, Picture{"markers_rev1", 1, 0},
                                           Picture{"markers_rev2", 2, 0}, Picture{"markers_rev0_rmt", 0, 1}),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(MarkerGolden, ScreenMatchesItsPicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  rig.fw().seedFrom(*dev_GetFwApi(), kIds, {});
  rig.fw().hwRevision = GetParam().revision;
  rig.fw().set(kAttSource, screen_rig::u8(GetParam().source));
  rig.start();
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({136});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + GetParam().name + ".png"));
}

}  // namespace
