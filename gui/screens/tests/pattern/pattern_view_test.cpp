// The pulse screen's pattern views on the instrument: the composer table built on the
// panel and applied, the predefined view with its labels and level picture, the table's
// menu and boxes, and the view machine (opening, activation, reload, cancel, channel keys).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/instrument/DevApi.h"
#include "gui/screens/PatternPictures.h"
#include "gui/screens/PatternPredef.h"
#include "gui/screens/tests/pattern/pattern_probe.h"
#include "gui/shell/WavePreview.h"

namespace pattern_test {
namespace {

using namespace pulsegen;

// Key codes as rig.keys() takes them. Only the names here tie them to panel keys. kSoft1 to kSoft4
// are the four consecutive soft-key codes, so code 33 in the pulse tests is the second soft key.
constexpr int kCancel = 8;
constexpr int kEnter = 13;
constexpr int kLeft = 16;
constexpr int kDown = 19;
constexpr int kKnobUp = 23;
constexpr int kSoft1 = 32;
constexpr int kSoft4 = 35;
constexpr int kDig = 132;
constexpr int kPatternKey = 138;

// Copies the preview state the screen drew, then loads the reference picture with options 0x1010
// at the same place. It compares the trace buffers byte for byte and checks the drawn options
// separately, because memcmp covers only the traces. Loading replaces what the preview holds, so a
// second comparison in one test needs a redraw in between.
bool samePicture(const pattern_pictures::LevelPicture& picture) {
  const WFMSTATE shown = WFM_GetState();
  WFM_LoadWave(picture.samples.data(), static_cast<std::int32_t>(picture.points), 0x1010, 115, 27);
  const bool same = std::memcmp(&shown.traces, &WFM_GetState().traces, sizeof shown.traces) == 0;
  return same && shown.options == 0x1010;
}

// The panel's composer build, in process: three appended rows applied to the fast table.
TEST(PatternComposer, AppendedRowsAreApplied) {
  // The instrument's row count is read before any key is pressed, so every later count is checked
  // as n plus the three appended rows.
  ComposerRig r("FAST");
  const std::string before = r.rig.scpi(":TABL:LINE:READ 4,0?");
  const int n = std::stoi(before);
  const auto table = screenWidget(r.rig, kTableId);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->x0, 87);
  EXPECT_EQ(table->y0, 26);
  // The fast table is 152 pixels high. The linear table in TransitionTypeReopensTheOtherTable is
  // 139 high, making room for the total label below it.
  EXPECT_EQ(table->y1 - table->y0 + 1, 152);
  const auto segm = r.rig.textAt(87, 26, 12);
  ASSERT_TRUE(segm);
  EXPECT_EQ(segm->text, "Segm");
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Pulse\nComposer"}));
  EXPECT_EQ(itemCount(r.rig), n);
  // Three presses of the last soft key append three rows. After the closing kSoft1, the instrument
  // reports n + 3 lines, which the readbacks below check.
  r.rig.keys({kSoft4, kSoft4, kSoft4, kSoft1});
  r.rig.runUntilIdle();
  EXPECT_EQ(itemCount(r.rig), n + 3);
  for (int row = 1; row <= n + 3; ++row)
    EXPECT_NEAR(cell(static_cast<std::uint32_t>(row), kIdPatternDuration), row * 2e-4, 1e-12) << row;
  EXPECT_EQ(r.rig.scpi(":PATT:MODE?"), "COMP");
  EXPECT_EQ(r.rig.scpi(":TABL:LINE:READ 4,0?"), std::to_string(n + 3));
  for (int line = n + 1; line <= n + 3; ++line)
    EXPECT_EQ(r.rig.scpi(":TABL:LINE:READ 4," + std::to_string(line) + "?"), "1.5,0.0002") << line;
}

// From the pulse view of a fresh instrument: "Pulse Composer" runs the pattern function.
TEST(PatternComposer, PulseComposerEntryFromAFreshInstrument) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.start();
  // The same three keys openPulse uses in the pulse tests: the pulse key, then OK to its question.
  rig.keys({kDig, kLeft, kEnter});
  rig.runUntilIdle();
  // Four steps down: "Pulse Composer" on the last soft key (the top one keeps "Period").
  rig.keys({kDown, kDown, kDown, kDown, kSoft4});
  rig.runUntilIdle();
  ASSERT_TRUE(screenWidget(rig, kTableId));
  EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "PATT");
  EXPECT_EQ(rig.scpi(":PATT:MODE?"), "COMP");
  const auto segm = rig.textAt(87, 26, 12);
  ASSERT_TRUE(segm);
  EXPECT_EQ(segm->text, "Segm");
  // A fresh instrument composes linear steps: the total under the table.
  EXPECT_TRUE(rig.findText("Pattern Duration:"));
}

TEST(PatternComposer, TransitionTypeReopensTheOtherTable) {
  ComposerRig r("FAST");
  // The fast table has no total label. It appears only once the linear table is built below.
  ASSERT_FALSE(screenWidget(r.rig, kTotalId));
  pick(r.rig, kAttTransitionType);
  const auto list = screenWidget(r.rig, kListId);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->x0, 173);
  // One knob step already writes LIN to the instrument while the list is open. Enter then closes
  // the list, and the table is rebuilt for the linear type.
  r.rig.keys({kKnobUp});
  EXPECT_EQ(r.rig.scpi(":PATT:COMP:TRAN:TYPE?"), "LIN");  // written at the step
  r.rig.keys({kEnter});
  r.rig.runUntilIdle();
  const auto table = screenWidget(r.rig, kTableId);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->y1 - table->y0 + 1, 139);
  EXPECT_EQ(m_Pulse.draft.type, kTableLinear);
  const auto totalLabel = screenWidget(r.rig, kTotalId);
  ASSERT_TRUE(totalLabel);
  EXPECT_EQ(totalLabel->x0, 199);
  EXPECT_EQ(totalLabel->y0, 171);
  EXPECT_TRUE(r.rig.findText("Pattern Duration:"));
  // The instrument's default linear table has two rows of 2e-4 each, so the total is 4e-4.
  EXPECT_NEAR(total(), 2 * 2e-4, 1e-15);  // the instrument's two linear rows
  EXPECT_EQ(r.rig.scpi(":FUNC:MODE?"), "PATT");
}

TEST(PatternComposer, ResolutionOfferedOnlyForUserResolution) {
  {
    ComposerRig r("FAST");
    EXPECT_FALSE(offers(r.rig, kAttResolution));
    // Changing the resolution type through its list rebuilds the menu with the Resolution entry.
    // The second rig shows the entry is also there when USER is set before the screen starts.
    pick(r.rig, kAttResolutionType);
    r.rig.keys({kKnobUp, kEnter});
    r.rig.runUntilIdle();
    EXPECT_EQ(r.rig.scpi(":PATT:COMP:RES:TYPE?"), "USER");
    EXPECT_TRUE(offers(r.rig, kAttResolution));
  }
  ComposerRig r("FAST", ":PATT:COMP:RES:TYPE USER");
  EXPECT_TRUE(offers(r.rig, kAttResolution));
}

// The boxes: Delete Table on five rows leaves one fresh row; a single row cannot be
// deleted; Edit Step on an empty table.
TEST(PatternComposer, DeleteBoxesKeepAtLeastOneRow) {
  ComposerRig r("FAST");
  // freshRows changes only the model. The table widget's count is set by hand below so the list
  // shows the same five rows.
  freshRows(5);
  // Row 2 gets a level other than 1.5. The row left after Delete Table must therefore be a new
  // fresh row, not a survivor.
  ASSERT_EQ(setCell(2, kIdFastLevel, -1.0), 0);
  const auto table = screenWidget(r.rig, kTableId);
  ASSERT_TRUE(table);
  LISTCTRL_SetItemCount(static_cast<short>(table->handle), 5);
  pick(r.rig, kIdDeleteTable);
  ASSERT_TRUE(boxShown(r.rig));
  // kLeft moves to the box's other button before Enter. The box then closes, and exactly one fresh
  // row remains.
  r.rig.keys({kLeft, kEnter});
  r.rig.runUntilIdle();
  EXPECT_FALSE(boxShown(r.rig));
  ASSERT_EQ(rowCount(), 1u);
  EXPECT_EQ(itemCount(r.rig), 1);
  EXPECT_FLOAT_EQ(cell(1, kIdFastLevel), 1.5f);
  EXPECT_DOUBLE_EQ(cell(1, kIdPatternDuration), 2e-4);
  // With one row left, Delete Line only shows the size message, and dismissing it keeps the row.
  pick(r.rig, kIdDeleteLine);
  ASSERT_TRUE(boxShown(r.rig));
  EXPECT_TRUE(r.rig.findText("Pulse table size >= 1"));
  r.rig.keys({kEnter});
  r.rig.runUntilIdle();
  EXPECT_EQ(rowCount(), 1u);
  // freshRows(0) leaves the draft with no rows. Edit Step then answers with a box and opens no
  // editor.
  freshRows(0);
  pick(r.rig, kIdEditStep);
  EXPECT_TRUE(boxShown(r.rig));
  EXPECT_FALSE(screenWidget(r.rig, kEditorId));
}

// Edit Step and Insert Step end in the table: the row chosen, the new row selected.
TEST(PatternComposer, StepEditorAndPositionListEndInTheTable) {
  ComposerRig r("FAST");
  freshRows(3);
  const auto table = screenWidget(r.rig, kTableId);
  ASSERT_TRUE(table);
  const auto h = static_cast<short>(table->handle);
  LISTCTRL_SetItemCount(h, 3);
  pick(r.rig, kIdEditStep);
  const auto editor = screenWidget(r.rig, kEditorId);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->x1 - editor->x0 + 1, 110);
  // Typing 2 in the step editor moves the table's selection to item 2 and returns focus to the
  // table.
  r.rig.type("2");
  r.rig.keys({kEnter, kEnter});
  r.rig.runUntilIdle();
  EXPECT_FALSE(screenWidget(r.rig, kEditorId));
  EXPECT_EQ(LISTCTRL_GetSelectedItem(h), 2);
  EXPECT_EQ(r.rig.focused()->id, kTableId);
  pick(r.rig, kIdInsertStep);
  const auto list = screenWidget(r.rig, kListId);
  ASSERT_TRUE(list);
  // Enter alone therefore inserts below the selected row. Both the draft's current row and the
  // selection move one further, to 3.
  EXPECT_EQ(list->field("sel"), 1);  // " Below"
  r.rig.keys({kEnter});
  r.rig.runUntilIdle();
  EXPECT_EQ(rowCount(), 4u);
  EXPECT_EQ(itemCount(r.rig), 4);
  EXPECT_EQ(m_Pulse.draft.current, 3u);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(h), 3);
  // Four rows of 2e-4 each put the last running sum at 8e-4, wherever the new row was inserted.
  EXPECT_NEAR(cell(4, kIdPatternDuration), 8e-4, 1e-15);
}

// A pattern duration typed into the table: the later sums follow on the screen.
TEST(PatternComposer, CellEditInTheTableMovesTheLaterSums) {
  ComposerRig r("FAST");
  freshRows(3);
  const auto table = screenWidget(r.rig, kTableId);
  ASSERT_TRUE(table);
  const auto h = static_cast<short>(table->handle);
  LISTCTRL_SetItemCount(h, 3);
  // Selects a cell of the table and gives it focus, so the following Enter opens the cell's
  // editor.
  LISTCTRL_SelISel(h, 2, 3);
  WM_SetFocus(static_cast<WM_HWIN>(table->handle));
  r.rig.keys({kEnter});
  r.rig.type("0.001");
  r.rig.keys({kEnter, kEnter});
  r.rig.runUntilIdle();
  // Typing 0.001 as row 2's pattern duration leaves row 1 at 2e-4, so row 2's segment becomes
  // 8e-4. Row 3's sum then becomes 1e-3 + 2e-4 = 1.2e-3.
  EXPECT_NEAR(cell(2, kIdSegmentDuration), 8e-4, 1e-15);
  EXPECT_NEAR(cell(3, kIdPatternDuration), 1.2e-3, 1e-15);
  EXPECT_EQ(m_Pulse.draft.reselect, 0);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(h), 2);
  bool shown = false;
  // The text is matched by prefix, because the digits after 1.200 and the unit depend on
  // formatting.
  for (const GuiText& t : r.rig.shownTexts()) shown = shown || t.text.rfind("1.200", 0) == 0;
  EXPECT_TRUE(shown) << "row 3's pattern duration is not shown as 1.200...";
}

// A table the instrument could not give: an empty table, and Apply writes nothing.
TEST(PatternComposerFake, UnreadableTableIsNotWrittenBack) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  // The fake takes its answers from the device API except the two listed ids, which are then set
  // by hand with the other values. With these answers the table opens with no items.
  rig.fw().seedFrom(*dev_GetFwApi(), {kAttTransitionType, kAttResolutionType}, {});
  rig.fw().set(1060, screen_rig::u16(6));
  rig.fw().set(1249, screen_rig::u8(0));
  rig.fw().set(kAttTransitionType, screen_rig::u16(0));
  rig.fw().tableRow = 116;
  rig.start();
  ASSERT_TRUE(screenWidget(rig, kTableId));
  EXPECT_EQ(itemCount(rig), 0);
  // Writes made while opening are dropped, so only Apply and the soft key can add entries.
  rig.fw().tableWrites.clear();
  pick(rig, kIdApply);
  rig.keys({kSoft4});  // "Append Line" is refused too
  EXPECT_TRUE(rig.fw().tableWrites.empty());
  EXPECT_EQ(itemCount(rig), 0);
}

// ---- The predefined view ----

TEST(PatternPredefined, PatternKeyOpensItAndLevelsChangeThePicture) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  // Composed mode is set beforehand, yet the pattern key leaves the instrument in predefined mode.
  // PulseFake's DigIgnoredPatternKeyWritesPredefinedFirst sees the same write first.
  rig.scpi(":PATT:MODE COMP");
  rig.start();
  rig.keys({kPatternKey});
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "PATT");
  EXPECT_EQ(rig.scpi(":PATT:MODE?"), "PRED");
  const auto type = rig.findText("TYPE:");
  ASSERT_TRUE(type);
  EXPECT_EQ(type->x, 222);
  EXPECT_EQ(type->colour, kGreen);
  const auto name = rig.textAt(253, 123);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text, "PRBS7");
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Pattern"}));
  // samePicture loads the reference into the preview. The check after the level change relies on
  // that change having redrawn the preview.
  EXPECT_TRUE(samePicture(wfmprbs2level));
  pick(rig, kAttPatternLevels);
  rig.type("4");
  rig.keys({kEnter, kEnter});
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":PATT:PRED:LEV?"), "4");
  EXPECT_TRUE(samePicture(wfmprbs4level));
  const auto levels = rig.textAt(265, 141);
  ASSERT_TRUE(levels);
  EXPECT_EQ(levels->text.rfind("4", 0), 0u) << levels->text;
}

TEST(PatternPredefined, LoopOnlyWithTheTriggeredRunMode) {
  // The Loop entry and its LOOP: label appear only with continuous initiation off. That adds one
  // entry (8 against 7), and PRBS type stays first either way.
  for (const bool triggered : {false, true}) {
    SCOPED_TRACE(triggered);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    rig.scpi(":FUNC:MODE PATT;:PATT:MODE PRED");
    if (triggered) rig.scpi(":INIT:CONT OFF");
    rig.start();
    EXPECT_EQ(offers(rig, kAttLoops), triggered);
    EXPECT_EQ(rig.findText("LOOP:").has_value(), triggered);
    const std::vector<std::uint16_t> menu = menuIds(rig);
    EXPECT_EQ(menu.size(), triggered ? 8u : 7u);
    EXPECT_EQ(menu.front(), kAttPrbsType);
  }
}

// ---- The view machine ----

TEST(PatternViews, CancelReturnsToThePulseFunction) {
  for (const char* mode : {"COMP", "PRED"}) {
    SCOPED_TRACE(mode);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    rig.scpi(std::string(":FUNC:MODE PATT;:PATT:MODE ") + mode);
    rig.start();
    // Only composed mode has a table. In predefined mode, the single Cancel below leaves the
    // pattern function.
    EXPECT_EQ(screenWidget(rig, kTableId).has_value(), std::string(mode) == "COMP");
    if (screenWidget(rig, kTableId)) {
      // The table with the focus gives it to the MENU first.
      rig.keys({kSoft4});
      // kSoft4 leaves the focus in the table, so the first Cancel only hands focus to the menu and
      // keeps the table.
      ASSERT_EQ(rig.focused()->id, kTableId);
      rig.keys({kCancel});
      EXPECT_EQ(rig.focused()->id, kMenuId);
      EXPECT_TRUE(screenWidget(rig, kTableId));
    }
    rig.keys({kCancel});
    rig.runUntilIdle();
    EXPECT_FALSE(screenWidget(rig, kTableId));
    EXPECT_EQ(rig.scpi(":FUNC:MODE?"), "PULS");
    // Back in the pulse view, whose menu ends in 4100, 9001, 4101 in the pulse tests, with its
    // PER: label and title.
    EXPECT_TRUE(offers(rig, 4100));
    EXPECT_TRUE(rig.findText("PER:"));
    EXPECT_EQ(titlePath(), (std::vector<std::string>{"Pulse"}));
  }
}

TEST(PatternViews, ActivationAndReloadEnterTheViewOfThePatternMode) {
  ComposerRig r("FAST");
  ASSERT_TRUE(screenWidget(r.rig, kTableId));
  // After each SCPI change of pattern mode, one message to the client (152, then 205) brings up
  // the view of the mode now set. That is the PRBS entry for predefined, and the table with Apply
  // for composed.
  r.rig.scpi(":PATT:MODE PRED");
  send(r.rig, 152);
  EXPECT_FALSE(screenWidget(r.rig, kTableId));
  EXPECT_TRUE(offers(r.rig, kAttPrbsType));
  r.rig.scpi(":PATT:MODE COMP");
  send(r.rig, 205);
  EXPECT_TRUE(screenWidget(r.rig, kTableId));
  EXPECT_TRUE(offers(r.rig, kIdApply));
}

TEST(PatternViews, ChannelKeyReentersTheViewOfThatChannel) {
  // Channel 3 is put in predefined pattern mode and channel 1 is selected again. The screen
  // therefore starts on channel 1's composer table.
  ComposerRig r("FAST", ":INST:SEL 3;:FUNC:MODE PATT;:PATT:MODE PRED;:INST:SEL 1");
  ASSERT_TRUE(screenWidget(r.rig, kTableId));
  // The channel key switches to channel 3 and shows that channel's predefined view.
  r.rig.keys({'3'});
  r.rig.runUntilIdle();
  EXPECT_EQ(r.rig.scpi(":INST:SEL?"), "3");
  EXPECT_FALSE(screenWidget(r.rig, kTableId));
  EXPECT_TRUE(offers(r.rig, kAttPrbsType));
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Pattern"}));
}

}  // namespace
}  // namespace pattern_test
