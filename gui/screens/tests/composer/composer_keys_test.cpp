// The wave composer's fields and keys: the ids that stand for the shape's cycles and duty
// cycle, the shape parameters of each shape, the display value, the focus ring, the soft
// keys with the arbitrary-waveform screen's column, and leaving the composer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/screens/WaveComposer.h"
#include "gui/screens/tests/composer/composer_probe.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/WidgetFrame.h"

namespace composer_test {
namespace {

constexpr int kClientX = 85, kClientY = 23;  // the composer's client on the screen
constexpr int kMenu = 370;

TEST(ComposerMapAttrId, CyclesAndDutyCycleStandForTheShapesAttribute) {
  struct Case {
    std::uint16_t shape, cycles, duty;
  };
  for (const Case c : {Case{0, 1183, 9038}, Case{1, 1185, 1186}, Case{2, 1187, 1188}, Case{3, 1189, 9038},
                       Case{4, 1191, 9038}, Case{5, 1193, 9038}, Case{6, 9037, 9038}}) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(wcMapAttrId(kWcCycles, c.shape), c.cycles);
    EXPECT_EQ(wcMapAttrId(kWcDutyCycle, c.shape), c.duty);
    EXPECT_EQ(wcMapAttrId(1184, c.shape), 1184);
  }
}

// A composer over the fake with the shape and the attributes its fields read.
class ComposerOnTheFake : public ::testing::Test {
 protected:
  void SetUp() override { useComposer(rig); }
  void open(std::uint16_t shape) {
    rig.fw().set(kShape, u16(shape));
    rig.fw().set(kSampleClock, screen_rig::f64(1e9));
    if (!rig.fw().value(kPoints) || rig.fw().number(kPoints) != 0) rig.fw().set(kPoints, u32(1024));
    openComposer(rig);
    ASSERT_TRUE(composerOpen(rig));
  }
  std::string displayText() const {
    const auto v = composerWidget(rig, kDisplayValue);
    return v ? v->text : "<none>";
  }
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

// One field per record of the shape's mask, with its label left of it; only the
// exponential's exponent takes a sign.
TEST(ComposerParameters, EachShapeShowsItsRecords) {
  struct Field {
    std::string label;
    std::uint16_t attr;
    int x, y, w;
  };
  struct Case {
    std::uint16_t shape;
    std::vector<Field> fields;
    int display;  // the display list's row
  };
  const Field cycles{"Cycles:", 0, 62, 76, 78};
  const std::vector<Case> cases = {
      {0, {cycles, {"Start Phase:", 1184, 92, 94, 30}}, 1},
      {1, {cycles, {"Duty Cycle:", 1186, 86, 94, 34}}, 1},
      {2, {cycles, {"Duty Cycle:", 1188, 86, 94, 34}}, 1},
      {3, {cycles, {"'0' Crossing:", 1190, 90, 94, 28}}, 0},
      {4, {cycles, {"Exponent:", 1192, 79, 94, 36}}, 0},
      {5, {cycles, {"Exponent:", 1194, 79, 94, 56}}, 0},
      {6, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kFake);
    useComposer(rig);
    rig.fw().set(kShape, u16(c.shape));
    openComposer(rig);
    const std::vector<GuiText> shown = rig.shownTexts();
    for (std::size_t i = 0; i < 2; ++i) {
      const auto field = composerWidget(rig, kParam1 + static_cast<int>(i));
      if (i >= c.fields.size()) {
        EXPECT_FALSE(field) << i;
        continue;
      }
      const Field& f = c.fields[i];
      ASSERT_TRUE(field) << i;
      EXPECT_EQ(field->x0, kClientX + f.x);
      EXPECT_EQ(field->y0, kClientY + f.y);
      EXPECT_EQ(field->x1 - field->x0 + 1, f.w);
      EDITEX_STATE state{};
      ASSERT_TRUE(EDITEX__GetState(static_cast<short>(field->handle), &state));
      EXPECT_EQ((state.options & EDITEX_MASK_SIGN) != 0, f.attr == 1194) << f.label;
      // The label ends left of its field, at x 18 when there is room.
      bool drawn = false;
      for (const GuiText& t : shown)
        if (t.text == f.label && t.y == kClientY + f.y) {
          drawn = true;
          EXPECT_LT(t.x + static_cast<int>(f.label.size()) * 6, field->x0);
          EXPECT_LE(t.x, kClientX + 18);
        }
      EXPECT_TRUE(drawn) << f.label;
      // The field shows the attribute the record stands for with this shape.
      if (f.attr != 0 && rig.fw().value(f.attr)) {
        rig.clearCalls();
        WM_MESSAGE msg{144, static_cast<WM_HWIN>(field->handle), 0, {0}};
        WM__SendMessage(static_cast<WM_HWIN>(field->handle), &msg);
        EXPECT_FALSE(rig.fw().gets(f.attr).empty()) << f.attr;
      }
    }
    const auto list = composerWidget(rig, kDisplayList);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->field("sel"), c.display);
    EXPECT_EQ(c.shape != 6, rig.findText("Wave Properties").has_value());
  }
}

TEST_F(ComposerOnTheFake, SineShowsTheFrequencyOfItsCycles) {
  rig.fw().set(kSineCycles, u32(2));
  open(0);
  EXPECT_EQ(displayText(), " 1.953,125,00MHz");  // 1e9 / (1024 / 2)
}

TEST_F(ComposerOnTheFake, NoiseShowsThePeriodOfAllPointsWhateverTheCycles) {
  rig.fw().set(kSineCycles, u32(8));
  open(6);
  EXPECT_EQ(displayText(), " 1.024us");  // 1 / (1e9 / 1024)
  const auto list = composerWidget(rig, kDisplayList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->field("sel"), 2);
  EXPECT_EQ(WIDGET_IsObjActive(static_cast<short>(list->handle)), 0);
}

TEST_F(ComposerOnTheFake, NoPointsShowZeroAsFrequencyAndPeriod) {
  rig.fw().set(kPoints, u32(0));
  open(0);
  const std::string frequency = displayText();
  EXPECT_EQ(frequency.rfind(" 0", 0), 0u) << frequency;
  EXPECT_NE(frequency.find("Hz"), std::string::npos) << frequency;
  // The display list on Period.
  rig.keys({kDown, kDown, kEnter, 23, kEnter});
  const std::string period = displayText();
  EXPECT_EQ(period.rfind(" 0", 0), 0u) << period;
  EXPECT_EQ(period.substr(period.size() - 1), "s") << period;
  EXPECT_EQ(period.find("Hz"), std::string::npos) << period;
}

// The display value follows a commit of the points and of the cycles.
TEST_F(ComposerOnTheFake, CommitsOfPointsAndCyclesRecomputeTheDisplay) {
  rig.fw().set(kSineCycles, u32(1));
  open(0);
  EXPECT_EQ(displayText(), " 976.562,500kHz");
  rig.keys({kDown, kEnter});  // points
  rig.type("2048");
  rig.keys({kEnter});
  EXPECT_EQ(rig.fw().number(kPoints), 2048);
  EXPECT_EQ(displayText(), " 488.281,250kHz");
  rig.keys({kDown, kDown, kEnter});  // cycles
  rig.type("4");
  rig.keys({kEnter});
  EXPECT_EQ(rig.fw().number(kSineCycles), 4);
  EXPECT_EQ(displayText(), " 1.953,125,00MHz");
}

TEST_F(ComposerOnTheFake, TheFocusRingWrapsOverTheFields) {
  open(0);
  std::vector<int> down, up;
  for (int i = 0; i < 7; ++i) {
    rig.keys({kDown});
    down.push_back(focusedId(rig));
  }
  for (int i = 0; i < 7; ++i) {
    rig.keys({kUp});
    up.push_back(focusedId(rig));
  }
  EXPECT_EQ(down, (std::vector<int>{kPointsField, kDisplayList, kParam1, kParam2, kLowField, kHighField, kShapeList}));
  EXPECT_EQ(up, (std::vector<int>{kHighField, kLowField, kParam2, kParam1, kDisplayList, kPointsField, kShapeList}));
}

// Random Noise: from the points straight on to the fields after the parameters and back;
// the display list and the parameter places are never focused.
TEST_F(ComposerOnTheFake, NoiseStepsFromThePointsPastTheParameters) {
  open(6);
  rig.keys({kDown});
  EXPECT_EQ(focusedId(rig), kPointsField);
  rig.keys({kDown});
  EXPECT_EQ(focusedId(rig), kLowField);
  rig.keys({kUp});
  EXPECT_EQ(focusedId(rig), kPointsField);
  for (int i = 0; i < 10; ++i) {
    rig.keys({23});
    EXPECT_NE(focusedId(rig), kDisplayList);
    EXPECT_NE(focusedId(rig), kParam1);
    EXPECT_NE(focusedId(rig), kParam2);
  }
}

// A refused shape keeps the shape and its parameters; an accepted one rebuilds them.
TEST_F(ComposerOnTheFake, ShapeCommitRebuildsOnlyWhenTheInstrumentTakesIt) {
  open(0);
  rig.fw().refuseSet(kShape, 17, 1);
  rig.keys({kEnter, 23, kEnter});  // Square, refused
  EXPECT_EQ(composerWidget(rig, kShapeList)->field("sel"), 0);
  std::vector<GuiText> shown = rig.shownTexts();
  auto has = [&](const char* text) {
    for (const GuiText& t : shown)
      if (t.text == text) return true;
    return false;
  };
  EXPECT_TRUE(has("Start Phase:"));
  rig.keys({kEnter, 23, kEnter});  // Square, taken
  EXPECT_EQ(rig.fw().number(kShape), 1);
  shown = rig.shownTexts();
  EXPECT_TRUE(has("Duty Cycle:"));
  EXPECT_FALSE(has("Start Phase:"));
}

// The column of the arbitrary-waveform screen: four commands without a mark, two with
// the command in progress marked; the soft keys switch between the segment editor and
// the download list, and update and delete wait while either is open.
TEST_F(ComposerOnTheFake, SoftKeysSwitchEditorsAndMarkTheColumn) {
  open(0);
  rig.fw().set(kMethod, u16(5));
  auto column = [&] {
    const auto menu = rig.widget(kMenu);
    return menu ? std::make_pair(menu->field("count"), menu->field("sel")) : std::make_pair(-1, -1);
  };
  EXPECT_EQ(column(), std::make_pair(4, -1));

  rig.keys({kSoft1});
  auto editor = composerWidget(rig, 256);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x0, kClientX + 63);
  EXPECT_EQ(editor->y0, kClientY + 61);
  EXPECT_TRUE(editor->focus);
  EXPECT_EQ(column(), std::make_pair(2, 0));
  rig.clearCalls();
  rig.keys({kSoft2, kSoft3});
  EXPECT_TRUE(rig.fw().sets(kUpdate).empty());
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));

  rig.clearCalls();
  rig.keys({kSoft4});  // the segment editor closes with its refresh, the list opens
  EXPECT_FALSE(rig.fw().gets(kPoints).empty());
  EXPECT_FALSE(rig.fw().gets(kSegment).empty());  // the screen renewed its title
  ASSERT_TRUE(rig.fw().lastSet(kMethod));
  EXPECT_EQ(rig.fw().lastSet(kMethod)->number(), 1);  // 5 read, corrected to Duplicate
  const auto methods = composerWidget(rig, 272);
  ASSERT_TRUE(methods);
  EXPECT_EQ(methods->text, "Single|Duplicate|Zero|Combined");
  EXPECT_EQ(methods->field("sel"), 1);
  EXPECT_TRUE(methods->focus);
  EXPECT_EQ(column(), std::make_pair(4, -1));
  rig.clearCalls();
  rig.keys({kSoft2, kSoft3});
  EXPECT_TRUE(rig.fw().sets(kUpdate).empty());
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));

  rig.keys({kDown, kSoft1});  // the list writes its choice and the segment editor opens
  EXPECT_EQ(rig.fw().lastSet(kMethod)->number(), 2);
  EXPECT_EQ(composerWidget(rig, 256)->x0, kClientX + 63);
  EXPECT_EQ(column(), std::make_pair(2, 0));
}

// Enter and cancel close the soft key's editor; the focus goes back to the shape list.
TEST_F(ComposerOnTheFake, EnterWritesTheMethodAndCancelKeepsIt) {
  open(0);
  rig.fw().set(kMethod, u16(0));
  rig.keys({kSoft4, kDown});
  rig.clearCalls();
  rig.keys({kCancel});
  EXPECT_TRUE(rig.fw().sets(kMethod).empty());
  EXPECT_EQ(focusedId(rig), kShapeList);
  EXPECT_TRUE(composerOpen(rig));
  rig.keys({kSoft4, kDown, kDown, kEnter});
  ASSERT_TRUE(rig.fw().lastSet(kMethod));
  EXPECT_EQ(rig.fw().lastSet(kMethod)->number(), 2);
  EXPECT_EQ(focusedId(rig), kShapeList);
  EXPECT_EQ(composerWidget(rig, 272)->text.rfind("Sine|", 0), 0u);  // the list has gone: 272 is the shape list
}

TEST_F(ComposerOnTheFake, DeleteSegmentsAsksFirst) {
  open(0);
  rig.keys({kSoft3});
  auto box = rig.widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, kClientX + 17);
  EXPECT_EQ(box->y0, kClientY + 57);
  rig.keys({kEnter});  // No
  EXPECT_TRUE(rig.fw().sets(kDeleteAll).empty());
  EXPECT_EQ(focusedId(rig), kShapeList);
  rig.keys({kSoft3, 16, kEnter});  // Yes
  EXPECT_EQ(rig.fw().sets(kDeleteAll).size(), 1u);
  EXPECT_EQ(focusedId(rig), kShapeList);
}

// Cancel without an editor (and home) leave the composer: the normal column and title,
// from a number field and from the two lists. An open list takes a Cancel back to its
// saved choice and a second one closes it; only the next Cancel leaves.
TEST(ComposerCancel, LeavesForTheNormalColumnFromEveryField) {
  struct Case {
    const char* name;
    std::vector<int> before;  // keys before the Cancel that leaves; the composer stays
    int focused;
  };
  const Case cases[] = {
      {"shape list", {}, kShapeList},
      {"points", {kDown}, kPointsField},
      {"display list", {kDown, kDown}, kDisplayList},
      {"open shape list", {kEnter, 23, kCancel, kCancel}, kShapeList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kFake);
    useComposer(rig);
    rig.fw().set(kShape, u16(0));
    openComposer(rig);
    ASSERT_TRUE(composerOpen(rig));
    EXPECT_TRUE(rig.findText("Edit Seg#1").has_value());
    for (const int key : c.before) rig.keys({key});
    ASSERT_TRUE(composerOpen(rig));
    EXPECT_EQ(focusedId(rig), c.focused);
    EXPECT_EQ(composerWidget(rig, kShapeList)->field("sel"), 0);
    rig.keys({kCancel});
    EXPECT_FALSE(composerOpen(rig));
    const auto menu = rig.widget(kMenu);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->field("count"), 8);
    EXPECT_TRUE(menu->focus);
    EXPECT_TRUE(rig.findText("Seg #1").has_value());
    EXPECT_TRUE(arbgen_test::screenWidget(rig, 528)->visible);
    EXPECT_TRUE(rig.fw().sets(kShape).empty());
  }
}

TEST_F(ComposerOnTheFake, AChannelKeyForTheSameChannelChangesNothing) {
  open(0);
  rig.clearCalls();
  rig.keys({'1'});
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
  rig.fw().set(kShape, 2, u16(3));
  rig.keys({'2'});
  EXPECT_EQ(rig.fw().channel(), 2);
  EXPECT_TRUE(composerOpen(rig));
  EXPECT_EQ(composerWidget(rig, kShapeList)->field("sel"), 3);
  EXPECT_EQ(focusedId(rig), kShapeList);
  rig.clearCalls();
  rig.keys({'2'});
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
}

TEST_F(ComposerOnTheFake, HomeLeavesForTheNormalColumn) {
  open(0);
  rig.keys({kHome});
  EXPECT_FALSE(composerOpen(rig));
  EXPECT_EQ(rig.widget(kMenu)->field("count"), 8);
  EXPECT_TRUE(rig.widget(kMenu)->focus);
}

// A channel in another mode: the screen leaves for that mode and takes the composer with
// it while the composer still handles the key.
TEST_F(ComposerOnTheFake, AChannelInAnotherModeLeavesWithTheComposer) {
  rig.fw().set(1060, 2, u16(0));
  open(0);
  rig.keys({'2'});
  rig.runUntilIdle();
  EXPECT_FALSE(composerOpen(rig));
  EXPECT_TRUE(funcgen_test::clientOf(rig, "FuncGen window"));
  EXPECT_FALSE(funcgen_test::clientOf(rig, "ArbGen window"));
}

// A mode or setup key: the composer deletes itself and the screen, having forgotten it,
// handles the key (ASan sees any use of the deleted windows).
TEST(ComposerLeaving, ModeAndSetupKeysDeleteTheComposerFirst) {
  for (const int key : {128, 133, 138}) {
    SCOPED_TRACE(key);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    useComposer(rig);
    openComposer(rig);
    ASSERT_TRUE(composerOpen(rig));
    rig.keys({key});
    rig.runUntilIdle();
    EXPECT_FALSE(composerOpen(rig));
    if (key == 133) {
      // The screen waits under the run-mode screen with its normal column.
      EXPECT_TRUE(funcgen_test::clientOf(rig, "Output Config Dialog"));
      const auto menu = rig.widget(kMenu, "ArbGen window");
      ASSERT_TRUE(menu);
      EXPECT_EQ(menu->field("count"), 8);
    }
  }
}

// MOD asks first; OK goes on to the modulation mode with the composer gone.
TEST(ComposerLeaving, ModulationAsksFirst) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  useComposer(rig);
  openComposer(rig);
  rig.keys({131});
  const auto box = rig.widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, kClientX + 112);
  rig.keys({kEnter});  // Cancel
  EXPECT_TRUE(composerOpen(rig));
  EXPECT_EQ(focusedId(rig), kShapeList);
  rig.keys({131, 16, kEnter});  // OK
  rig.runUntilIdle();
  EXPECT_FALSE(composerOpen(rig));
}

// 205 (after remote use) closes the composer and gives the screen its normal column.
TEST_F(ComposerOnTheFake, ReloadClosesTheComposer) {
  open(0);
  arbgen_test::sendToScreen(rig, 205);
  rig.runUntilIdle();
  EXPECT_FALSE(composerOpen(rig));
  EXPECT_EQ(rig.widget(kMenu)->field("count"), 8);
  EXPECT_TRUE(rig.widget(kMenu)->focus);
}

}  // namespace
}  // namespace composer_test
