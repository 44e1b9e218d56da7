// The composer table's model on the instrument: the rules of each cell, where an inserted
// row goes and what it holds, and what deleting leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/screens/PatternRows.h"
#include "gui/screens/tests/pattern/pattern_probe.h"

namespace pattern_test {
namespace {

using namespace pulsegen;

// ---- Cell values ----

// One cell written on a table of three fresh rows, and one cell read back afterwards
// (check id 0: the linear table's total time).
struct CellCase {
  const char* name;
  bool linear;
  std::uint32_t row;
  std::uint16_t id;
  // The value written, as a double, whatever the cell.
  double value;
  // The code the write must return: 0 where the value is taken, otherwise the code the model gives
  // for that refusal.
  int result;
  // The row read back. It is not used when checkId is 0.
  std::uint32_t checkRow;
  // 0 reads the linear table's total instead of a cell.
  std::uint16_t checkId;
  double expected;
};

// Fresh rows: linear 0.5 -> 1.5, 1.5 -> 1.5, 1.5 -> 1.5, 2e-4 s each; fast 1.5 V, 2e-4 s,
// pattern durations 2e-4, 4e-4, 6e-4 s.
const CellCase kCells[] = {
    {"InitialLevelOfRowOne", true, 1, kIdInitialLevel, 0.7, 0, 1, kIdInitialLevel, 0.7},
    {"InitialLevelOfRowTwoRefused", true, 2, kIdInitialLevel, 0.7, 115, 2, kIdInitialLevel, 1.5},
    {"InitialLevelBelowRange", true, 1, kIdInitialLevel, -2.1, 1, 1, kIdInitialLevel, 0.5},
    {"InitialLevelAboveRange", true, 1, kIdInitialLevel, 2.1, 1, 1, kIdInitialLevel, 0.5},
    {"InitialLevelZero", true, 1, kIdInitialLevel, 0.0, 0, 1, kIdInitialLevel, 0.0},
    {"FinalLevelMovesTheNextInitial", true, 1, kIdFinalLevel, -1.25, 0, 2, kIdInitialLevel, -1.25},
    {"FinalLevelOfTheLastRow", true, 3, kIdFinalLevel, 2.0, 0, 3, kIdFinalLevel, 2.0},
    {"FinalLevelOutsideRange", true, 2, kIdFinalLevel, 2.1, 1, 2, kIdFinalLevel, 1.5},
    {"TransitionTimeMovesTheTotal", true, 2, kIdTransitionTime, 5e-4, 0, 0, 0, 9e-4},
    {"TransitionTimeTooLong", true, 2, kIdTransitionTime, 1.1, 115, 0, 0, 6e-4},
    {"TransitionTimeTooShort", true, 2, kIdTransitionTime, 5e-10, 115, 2, kIdTransitionTime, 2e-4},
    {"FastLevelOutsideRange", false, 1, kIdFastLevel, 2.1, 115, 1, kIdFastLevel, 1.5},
    {"FastLevelZero", false, 1, kIdFastLevel, 0.0, 0, 1, kIdFastLevel, 0.0},
    {"SegmentDurationMovesLaterSums", false, 2, kIdSegmentDuration, 1e-3, 0, 3, kIdPatternDuration, 1.4e-3},
    {"SegmentDurationTooLong", false, 2, kIdSegmentDuration, 1.5, 115, 2, kIdSegmentDuration, 2e-4},
    {"PatternDurationBelowThePrevious", false, 2, kIdPatternDuration, 1e-4, 115, 2, kIdPatternDuration, 4e-4},
    {"PatternDurationEqualToThePrevious", false, 2, kIdPatternDuration, 2e-4, 0, 2, kIdSegmentDuration, 0.0},
    {"PatternDurationMovesLaterSums", false, 2, kIdPatternDuration, 1e-3, 0, 3, kIdPatternDuration, 1.2e-3},
    {"PatternDurationOfRowOne", false, 1, kIdPatternDuration, 5e-4, 0, 1, kIdSegmentDuration, 5e-4},
    {"PatternDurationTooFarAbove", false, 2, kIdPatternDuration, 2e-4 + 1.00002, 115, 2, kIdPatternDuration, 4e-4},
    {"LinearIdOnTheFastTable", false, 1, kIdInitialLevel, 1.0, 115, 1, kIdFastLevel, 1.5},
    {"RowBeyondTheTable", false, 4, kIdEditStep, 0, 115, 0, 0, 0},
};

class ComposerCells : public ::testing::TestWithParam<CellCase> {};
// Each instance takes the case's name, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(Rules, ComposerCells, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// Each case starts from three fresh rows and checks one cell or the total after a single write.
// For example, TransitionTimeMovesTheTotal sets row 2 to 5e-4 s, so the total becomes 2e-4 + 5e-4
// + 2e-4 = 9e-4 s. PatternDurationMovesLaterSums sets row 2's running sum to 1e-3, so row 3's sum
// becomes 1e-3 + 2e-4 = 1.2e-3.
TEST_P(ComposerCells, ValueIsTakenOrRefused) {
  const CellCase& c = GetParam();
  ComposerRig r(c.linear ? "LIN" : "FAST");
  // Without the table widget on screen, the model calls below would run against no table.
  ASSERT_TRUE(screenWidget(r.rig, kTableId));
  // Three rows give the cases a previous row (row 1), a middle row and a last row to test against.
  freshRows(3);
  ASSERT_EQ(rowCount(), 3u);
  // There is no value to write for this case. Both selecting the row past the table and selecting
  // row 0 must return the case's result.
  if (c.id == kIdEditStep) {
    EXPECT_EQ(selectRow(c.row), c.result);
    EXPECT_EQ(selectRow(0), c.result);
    return;
  }
  EXPECT_EQ(setCell(c.row, c.id, c.value), c.result);
  // A refused write must leave the checked cell or total at its fresh value.
  const double got = c.checkId == 0 ? total() : cell(c.checkRow, c.checkId);
  EXPECT_NEAR(got, c.expected, 1e-7) << (c.checkId == 0 ? "total" : "cell");
}

// ---- Inserting ----

struct InsertCase {
  const char* name;
  std::uint32_t rows;     // fresh rows first, levels 0.1, 0.2, ... (fast table)
  std::uint32_t current;  // 0: none
  // The place passed to insertRow, relative to the current row. The cases use 0, 1 and 2, and the
  // expected levels show where each lands.
  unsigned short position;
  // The fast levels in row order after the insert. A fresh row shows up as 1.5.
  std::vector<double> levels;  // afterwards
};

const InsertCase kInserts[] = {
    {"AboveRowOneGoesSecond", 3, 1, 0, {0.1, 1.5, 0.2, 0.3}},
    {"AboveRowThreeBecomesRowThree", 3, 3, 0, {0.1, 0.2, 1.5, 0.3}},
    {"BelowRowOne", 3, 1, 1, {0.1, 1.5, 0.2, 0.3}},
    {"BelowTheLastRow", 3, 3, 1, {0.1, 0.2, 0.3, 1.5}},
    {"AtTheEnd", 3, 2, 2, {0.1, 0.2, 0.3, 1.5}},
    {"WithNoCurrentRow", 2, 0, 0, {0.1, 1.5, 0.2}},
    {"IntoAnEmptyTable", 0, 0, 0, {1.5}},
};

class ComposerInsert : public ::testing::TestWithParam<InsertCase> {};
INSTANTIATE_TEST_SUITE_P(Places, ComposerInsert, ::testing::ValuesIn(kInserts),
                         [](const ::testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

TEST_P(ComposerInsert, FastRowLandsInPlaceWithRunningSums) {
  const InsertCase& c = GetParam();
  ComposerRig r("FAST");
  freshRows(c.rows);
  // Distinct levels 0.1, 0.2, 0.3 make it clear where the fresh row went.
  for (std::uint32_t row = 1; row <= c.rows; ++row) ASSERT_EQ(setCell(row, kIdFastLevel, 0.1 * row), 0);
  // The current row is set on the draft directly, so no selection call runs before the insert.
  m_Pulse.draft.current = c.current;
  ASSERT_EQ(insertRow(c.position), 0);
  ASSERT_EQ(rowCount(), c.levels.size());
  // Every row, old or new, keeps 2e-4 s, so row k's pattern duration must be k × 2e-4. An insert
  // that left the sums stale would fail here.
  double sum = 0;
  for (std::uint32_t row = 1; row <= rowCount(); ++row) {
    EXPECT_NEAR(cell(row, kIdFastLevel), c.levels[row - 1], 1e-6) << row;
    EXPECT_NEAR(cell(row, kIdSegmentDuration), 2e-4, 1e-12) << row;
    sum += 2e-4;
    EXPECT_NEAR(cell(row, kIdPatternDuration), sum, 1e-12) << row;
  }
}

TEST(ComposerInsertLinear, NewRowsRampBetweenTheirNeighbours) {
  ComposerRig r("LIN");
  freshRows(0);
  EXPECT_DOUBLE_EQ(total(), 0.0);
  // Into an empty table: one default ramp from 0.5 to 1.5 over 2e-4 s.
  ASSERT_EQ(insertRow(2), 0);
  EXPECT_FLOAT_EQ(cell(1, kIdInitialLevel), 0.5f);
  EXPECT_FLOAT_EQ(cell(1, kIdFinalLevel), 1.5f);
  EXPECT_DOUBLE_EQ(cell(1, kIdTransitionTime), 2e-4);
  ASSERT_EQ(insertRow(2), 0);
  // Setting row 1's final level also moves row 2's initial level to -0.75.
  ASSERT_EQ(setCell(1, kIdFinalLevel, -0.75), 0);
  ASSERT_EQ(setCell(2, kIdFinalLevel, 1.25), 0);
  // Between rows 1 and 2: from row 1's final level to row 2's initial level.
  m_Pulse.draft.current = 1;
  // The new second row runs from -0.75 to -0.75, because both of its neighbours' edges are -0.75.
  ASSERT_EQ(insertRow(1), 0);
  ASSERT_EQ(rowCount(), 3u);
  EXPECT_FLOAT_EQ(cell(2, kIdInitialLevel), -0.75f);
  EXPECT_FLOAT_EQ(cell(2, kIdFinalLevel), -0.75f);
  EXPECT_DOUBLE_EQ(cell(2, kIdTransitionTime), 2e-4);
  // The old row 2, now third, keeps its own final level.
  EXPECT_FLOAT_EQ(cell(3, kIdFinalLevel), 1.25f);
  // Three rows of 2e-4 s each make 6e-4 s.
  EXPECT_NEAR(total(), 6e-4, 1e-15);
}

// At 1000 rows both places are refused with the same code.
TEST(ComposerInsertFull, FullTableRefusesAndKeepsItsRows) {
  ComposerRig r("FAST");
  freshRows(1000);
  ASSERT_EQ(rowCount(), 1000u);
  ASSERT_EQ(setCell(1000, kIdFastLevel, -1.0), 0);
  m_Pulse.draft.current = 1000;
  EXPECT_EQ(insertRow(2), 115);
  EXPECT_EQ(insertRow(0), 115);
  EXPECT_EQ(rowCount(), 1000u);
  EXPECT_FLOAT_EQ(cell(1000, kIdFastLevel), -1.0f);
  // The last row's running sum is 1000 × 2e-4 = 0.2 s, unchanged by the refused inserts.
  EXPECT_NEAR(cell(1000, kIdPatternDuration), 1000 * 2e-4, 1e-9);
}

// ---- Deleting ----

TEST(ComposerDelete, LinearRowsCloseTheGapAndTheTotal) {
  ComposerRig r("LIN");
  freshRows(3);
  ASSERT_EQ(setCell(1, kIdFinalLevel, 0.25), 0);
  ASSERT_EQ(setCell(2, kIdFinalLevel, -0.5), 0);
  // Row 2 now lasts 1e-3 s, so deleting it must take that time out of the total.
  ASSERT_EQ(setCell(2, kIdTransitionTime, 1e-3), 0);
  // The middle row: the row now second starts where row 1 ends.
  selectRow(2);
  ASSERT_EQ(deleteRow(2), 0);
  ASSERT_EQ(rowCount(), 2u);
  // The old row 3 now starts at row 1's final level, 0.25.
  EXPECT_FLOAT_EQ(cell(2, kIdInitialLevel), 0.25f);
  // 2e-4 + 2e-4 = 4e-4 s, with the 1e-3 s row gone.
  EXPECT_NEAR(total(), 4e-4, 1e-15);
  // The last row: nothing beyond the table is written.
  std::uint8_t* stale = m_Pulse.draft.rows + 2 * pattern_rows::LinearRow::kSize;
  // A marker value is written into the slot just past the two-row table.
  pattern_rows::LinearRow(m_Pulse.draft.rows, 2).setInitial(7.0f);
  selectRow(2);
  ASSERT_EQ(deleteRow(2), 0);
  EXPECT_EQ(rowCount(), 1u);
  // The marker is still there after deleting the last row, so that delete wrote nothing past the
  // table.
  EXPECT_FLOAT_EQ(pattern_rows::load<float>(stale), 7.0f);
  EXPECT_NEAR(total(), 2e-4, 1e-15);
  // The call with -2 leaves the table empty and the total at zero.
  EXPECT_EQ(deleteRow(-2), 0);
  EXPECT_EQ(rowCount(), 0u);
  EXPECT_DOUBLE_EQ(total(), 0.0);
}

TEST(ComposerDelete, FastSumsFollowTheRemovedRow) {
  ComposerRig r("FAST");
  freshRows(3);
  ASSERT_EQ(setCell(1, kIdSegmentDuration, 1e-3), 0);
  selectRow(1);
  // Deleting row 1, which lasted 1e-3 s, must drop its time from every later running sum. The
  // remaining sums become 2e-4 and 4e-4.
  ASSERT_EQ(deleteRow(1), 0);
  ASSERT_EQ(rowCount(), 2u);
  EXPECT_NEAR(cell(1, kIdPatternDuration), 2e-4, 1e-15);
  EXPECT_NEAR(cell(2, kIdPatternDuration), 4e-4, 1e-15);
}

}  // namespace
}  // namespace pattern_test
