// The sequence screen's table view: steps built in the draft and applied, the model's
// ranges, insertion and deletion, the instrument's refusal of a short table, and the
// draft read again at every opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/wavemem/DWL_SEQ_TBL_INF.h"
#include "gui/screens/SeqTable.h"
#include "gui/screens/tests/seq/seq_probe.h"
#include "gui/shell/ListCtrl.h"

namespace seq_test {
namespace {

using screen_rig::u16;

constexpr std::uint16_t kSelStep = 2056;
constexpr std::uint16_t kSegNum = 2057;
constexpr std::uint16_t kRepeat = 2058;
constexpr std::uint16_t kJumpBit = 2059;

// A step as the model answers it.
struct Step {
  std::uint32_t number, repeat, jump;
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << '{' << s.number << ',' << s.repeat << ',' << s.jump << '}';
}

std::uint32_t modelValue(std::uint16_t id) {
  S_GenAtt v{};
  SeqCnf_TblGetVal(id, &v);
  return static_cast<std::uint32_t>(screen_rig::numberOf(v));
}

int setModel(std::uint16_t id, std::uint32_t value) {
  S_GenAtt v = screen_rig::u32(value);
  return SeqCnf_TblSetVal(id, &v);
}

// Every step of the draft, read through the model; the current row is restored.
std::vector<Step> draftSteps(std::uint32_t count) {
  const std::uint32_t current = modelValue(kSelStep);
  std::vector<Step> out;
  for (std::uint32_t row = 1; row <= count; ++row) {
    setModel(kSelStep, row);
    out.push_back({modelValue(kSegNum), modelValue(kRepeat), modelValue(kJumpBit)});
  }
  if (current != 0) setModel(kSelStep, current);
  return out;
}

// A fake sequence table of the given steps (segment, repeat, jump).
void fakeTable(ScreenRig& rig, int type, const std::vector<Step>& steps) {
  screen_rig::FakeFirmware::Table t;
  t.itemSize = DWL_SEQ_TBL_INF::kSize;
  for (const Step& s : steps) {
    const DWL_SEQ_TBL_INF r = DWL_SEQ_TBL_INF::make(s.repeat, static_cast<std::uint16_t>(s.number),
                                                    static_cast<std::uint8_t>(s.jump));
    t.bytes.insert(t.bytes.end(), r.bytes, r.bytes + DWL_SEQ_TBL_INF::kSize);
  }
  rig.fw().tables[static_cast<std::uint16_t>(type)] = t;
}

int itemCount(const ScreenRig& rig) {
  const auto table = seqWidget(rig, kTableId);
  return table ? LISTCTRL_GetItemCount(static_cast<short>(table->handle)) : -1;
}

bool boxShown(const ScreenRig& rig) { return rig.widgetOfType("MESSAGEBOX").has_value(); }

// A fake rig in a sequence mode, started, with the table view open.
struct FakeView {
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
  explicit FakeView(int mode, const std::vector<Step>& steps = {}) {
    seedSequence(rig);
    rig.fw().set(kFuncMode, u16(static_cast<std::uint16_t>(mode)));
    if (!steps.empty()) fakeTable(rig, mode, steps);
    rig.start();
    rig.keys({33});
  }
};

// The e2e keys in process on the instrument: three steps of segment 1 built on the
// panel, the third repeated 7 times, applied; then the golden picture of the view.
TEST(SeqTableInstrument, ThreeStepsBuiltOnThePanelAreApplied) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.startWithHeader();
  // A session defines segment 1; LOCAL after it, then SEQ and "View Table".
  rig.scpi(":TRAC:DEF 1,1024");
  rig.runUntilIdle();
  rig.keys({8, 130});
  rig.runUntilIdle();
  rig.keys({33});
  ASSERT_TRUE(seqWidget(rig, kTableId));
  EXPECT_EQ(itemCount(rig), 0);
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Sequenced #1", "Table"}));
  rig.keys({34});
  EXPECT_EQ(itemCount(rig), 1);
  rig.keys({34, 13, 34, 13});
  EXPECT_EQ(itemCount(rig), 3);
  EXPECT_EQ(modelValue(kSelStep), 3u);
  rig.keys({18, 13});
  rig.type("7");
  rig.keys({13, 13, 32});
  rig.runUntilIdle();
  EXPECT_FALSE(boxShown(rig));
  EXPECT_EQ(rig.scpi(":SEQ:LENG?"), "3");
  EXPECT_EQ(rig.scpi(":SEQ:DEF 0?"), "0,1,1,0");
  EXPECT_EQ(rig.scpi(":SEQ:DEF 1?"), "1,1,1,0");
  EXPECT_EQ(rig.scpi(":SEQ:DEF 2?"), "2,1,7,0");
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/seq_table_three_steps.png"));
}

// Apply with 0 to 3 rows: the instrument refuses 1 and 2 rows (row 72), the length box
// follows, the draft stays; 0 rows empty the instrument's sequence; 3 are taken.
TEST(SeqTableInstrument, ApplyRefusesShortTablesWithTheLengthBox) {
  for (const int rows : {0, 1, 2, 3}) {
    SCOPED_TRACE(rows);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    rig.scpi(":TRAC:DEF 1,1024");
    rig.scpi(":FUNC:MODE SEQ");
    rig.start();
    rig.keys({33});
    if (rows > 0) rig.keys({34});
    for (int i = 1; i < rows; ++i) rig.keys({34, 13});
    ASSERT_EQ(itemCount(rig), rows);
    const std::string before = rig.scpi(":SEQ:LENG?");
    rig.fw().shownRows.clear();
    rig.keys({32});
    rig.runUntilIdle();
    const bool refused = rows == 1 || rows == 2;
    EXPECT_EQ(boxShown(rig), refused);
    const auto& shown = rig.fw().shownRows;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 72), refused ? 1 : 0);
    EXPECT_EQ(itemCount(rig), rows) << "the draft stays";
    EXPECT_EQ(rig.scpi(":SEQ:LENG?"), refused ? before : std::to_string(rows));
    if (refused) {
      const auto box = rig.widgetOfType("MESSAGEBOX");
      EXPECT_EQ(box->x0, 117);
      EXPECT_EQ(box->y0, 53);
      rig.keys({13});
      EXPECT_FALSE(boxShown(rig));
      EXPECT_TRUE(rig.widget(kMenuId)->focus);
    }
  }
}

// An advanced table of two steps: the instrument refuses it with row 123.
TEST(SeqTableInstrument, ShortAdvancedTableIsRefusedWithItsOwnRow) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.scpi(":TRAC:DEF 1,1024");
  rig.scpi(":FUNC:MODE ASEQ");
  rig.start();
  rig.keys({33, 34, 34, 13});
  ASSERT_EQ(itemCount(rig), 2);
  rig.fw().shownRows.clear();
  rig.keys({32});
  rig.runUntilIdle();
  EXPECT_TRUE(boxShown(rig));
  const auto& shown = rig.fw().shownRows;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 123), 1);
}

// The model's ranges by table type: every refusal shows 123 and changes nothing.
struct RangeCase {
  int type;
  std::uint16_t id;
  std::uint32_t value;
  bool accepted;
};
const RangeCase kRanges[] = {
    {2, kSegNum, 0, false},      {2, kSegNum, 1, true},         {2, kSegNum, 32000, true},
    {2, kSegNum, 32001, false},  {3, kSegNum, 1000, true},      {3, kSegNum, 1001, false},
    {2, kRepeat, 16000000, true}, {2, kRepeat, 16000001, false}, {3, kRepeat, 1000000, true},
    {3, kRepeat, 1000001, false}, {2, kJumpBit, 1, true},        {2, kJumpBit, 2, false},
    {2, kSelStep, 2, false},     {2, 2060, 1, false},
};

TEST(SeqTableFake, CellValuesOutsideTheTypesRangesAreRefusedWith123) {
  for (const int type : {2, 3}) {
    FakeView view(type, {{5, 9, 0}});
    ScreenRig& rig = view.rig;
    ASSERT_EQ(modelValue(kSelStep), 1u);
    for (const RangeCase& c : kRanges) {
      if (c.type != type) continue;
      SCOPED_TRACE(testing::Message() << "type " << type << " id " << c.id << " value " << c.value);
      const Step before = draftSteps(1).front();
      rig.fw().shownRows.clear();
      EXPECT_EQ(setModel(c.id, c.value), c.accepted ? 0 : 115);
      EXPECT_EQ(rig.fw().shownRows, c.accepted ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{123});
      if (c.accepted)
        EXPECT_EQ(modelValue(c.id), c.value);
      else
        EXPECT_EQ(draftSteps(1).front(), before);
    }
  }
}

// Row 1 of an empty table is refused without a message; without a sequence mode every
// write of the model shows 117 and changes nothing.
TEST(SeqTableFake, SilentRefusalOnAnEmptyTableAndNothingWithoutASequenceMode) {
  FakeView view(2);
  ScreenRig& rig = view.rig;
  EXPECT_EQ(modelValue(kSelStep), 0u);
  rig.fw().shownRows.clear();
  EXPECT_EQ(setModel(kSelStep, 1), 115);
  EXPECT_TRUE(rig.fw().shownRows.empty());
  EXPECT_EQ(setModel(kSelStep, 2), 115);
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{123});

  {
    ScreenRig& r = rig;
    r.keys({8});  // the view closed
    r.fw().set(kFuncMode, 1, u16(1));  // the mode changed behind the screen
    r.keys({33});
    ASSERT_TRUE(seqWidget(r, kTableId));
    r.fw().shownRows.clear();
    EXPECT_EQ(setModel(kSegNum, 5), 115);
    SeqCnf_InsertItem(0, 0, 2);
    SeqCnf_DeleteItem(-2);
    EXPECT_EQ(r.fw().shownRows, (std::vector<std::uint16_t>{117, 117, 117}));
    EXPECT_EQ(itemCount(r), 0);
  }
}

// Insertion over three steps with the current row 1, 2, 3: Above keeps the new step at
// the current position, Below puts it after and makes it current, At End appends.
TEST(SeqTableFake, InsertAboveBelowAndAtTheEnd) {
  const std::vector<Step> three = {{1, 10, 0}, {2, 20, 1}, {3, 30, 0}};
  const Step fresh{1, 1, 0};
  for (const std::uint32_t current : {1u, 2u, 3u})
    for (const unsigned short mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "current " << current << " mode " << mode);
      FakeView view(2, three);
      ASSERT_EQ(setModel(kSelStep, current), 0);
      SeqCnf_InsertItem(0, 0, mode);
      std::vector<Step> expected = three;
      const std::uint32_t at = mode == 0 ? current : mode == 1 ? current + 1 : 4;
      expected.insert(expected.begin() + (at - 1), fresh);
      EXPECT_EQ(modelValue(kSelStep), at);
      EXPECT_EQ(draftSteps(4), expected);
    }
}

// The 49,153rd step is refused with 123 and the draft stays as it was.
TEST(SeqTableFake, InsertBeyondTheDraftsRowsIsRefused) {
  FakeView view(2, std::vector<Step>(49152, Step{2, 3, 0}));
  ScreenRig& rig = view.rig;
  ASSERT_EQ(itemCount(rig), 49152);
  rig.fw().shownRows.clear();
  ASSERT_EQ(setModel(kSelStep, 49152), 0);
  SeqCnf_InsertItem(0, 0, 2);
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{123});
  EXPECT_EQ(modelValue(kSelStep), 49152u);
  EXPECT_EQ(modelValue(kRepeat), 3u);
}

// "Insert Step", " At End", Enter through the view: on a full draft the step is refused
// (123) and the view keeps the draft's row count, its last row the draft's; with one row
// left the fresh step is the new last row of both.
TEST(SeqTableFake, InsertThroughTheViewKeepsTheViewsCountTheDrafts) {
  struct Case {
    std::uint32_t rows;
    std::vector<std::uint16_t> shown;
    Step last;
  };
  for (const Case& c : {Case{49152, {123}, Step{2, 3, 0}}, Case{49151, {}, Step{1, 1, 0}}}) {
    SCOPED_TRACE(c.rows);
    FakeView view(2, std::vector<Step>(c.rows, Step{2, 3, 0}));
    ScreenRig& rig = view.rig;
    ASSERT_EQ(itemCount(rig), static_cast<int>(c.rows));
    rig.fw().shownRows.clear();
    rig.keys({34, 23, 13});  // Insert Step, " At End", Enter
    EXPECT_EQ(rig.fw().shownRows, c.shown);
    EXPECT_EQ(itemCount(rig), 49152);
    ASSERT_EQ(setModel(kSelStep, 49152), 0);
    EXPECT_EQ((Step{modelValue(kSegNum), modelValue(kRepeat), modelValue(kJumpBit)}), c.last);
    rig.fw().shownRows.clear();
    EXPECT_NE(setModel(kSelStep, 49153), 0) << "the draft holds no row beyond the view's";
  }
}

// Deleting: the only step empties the table; the last of three leaves the new last row
// current; "Delete Table" on an empty table only says so.
TEST(SeqTableFake, DeleteTheOnlyStepTheLastOfThreeAndAnEmptyTable) {
  {
    FakeView view(2, {{4, 4, 0}});
    SeqCnf_DeleteItem(-1);
    EXPECT_EQ(modelValue(kSelStep), 0u);
    view.rig.fw().shownRows.clear();
    EXPECT_EQ(setModel(kSelStep, 1), 115) << "empty";
  }
  {
    FakeView view(2, {{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
    ScreenRig& rig = view.rig;
    const auto table = seqWidget(rig, kTableId);
    ASSERT_TRUE(table);
    LISTCTRL_SelItem(static_cast<short>(table->handle), 3);
    ASSERT_EQ(modelValue(kSelStep), 3u);
    rig.keys({35});
    ASSERT_TRUE(boxShown(rig));
    EXPECT_EQ(rig.widgetOfType("MESSAGEBOX")->x0, 102);
    // Yes is the second button, one step left.
    rig.keys({16, 13});
    EXPECT_FALSE(boxShown(rig));
    EXPECT_EQ(itemCount(rig), 2);
    EXPECT_EQ(modelValue(kSelStep), 2u);
    EXPECT_EQ(draftSteps(2), (std::vector<Step>{{1, 10, 0}, {2, 20, 0}}));
  }
  {
    FakeView view(2);
    ScreenRig& rig = view.rig;
    rig.keys({19, 35});
    const auto box = rig.widgetOfType("MESSAGEBOX");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->x0, 117);
    rig.keys({13});
    EXPECT_FALSE(boxShown(rig));
    EXPECT_EQ(itemCount(rig), 0);
  }
}

// "Load DEMO Table" reads the instrument's table again; so does the next opening after
// cancel: edits not applied are gone.
TEST(SeqTableFake, UnappliedEditsAreDroppedByReloadAndByReopening) {
  FakeView view(2, {{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
  ScreenRig& rig = view.rig;
  ASSERT_EQ(setModel(kRepeat, 99), 0);
  SeqCnf_InsertItem(0, 0, 2);
  ASSERT_EQ(itemCount(rig) >= 3, true);
  rig.keys({19, 19, 35});  // Load DEMO Table
  EXPECT_EQ(itemCount(rig), 3);
  EXPECT_EQ(draftSteps(3), (std::vector<Step>{{1, 10, 0}, {2, 20, 0}, {3, 30, 0}}));

  ASSERT_EQ(setModel(kSelStep, 2), 0);
  ASSERT_EQ(setModel(kRepeat, 77), 0);
  rig.keys({8});
  EXPECT_FALSE(seqWidget(rig, kTableId));
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Sequenced #1"}));
  rig.keys({33});
  EXPECT_EQ(draftSteps(3), (std::vector<Step>{{1, 10, 0}, {2, 20, 0}, {3, 30, 0}}));
  EXPECT_TRUE(rig.fw().tableWrites.empty());
}

// The end of remote use (205) with the view open: the draft is read anew, the title keeps
// one level "Table"; an open editor is gone.
TEST(SeqTableFake, ReloadReadsTheDraftAgainUnderOneTableLevel) {
  FakeView view(2, {{1, 10, 0}, {2, 20, 0}, {3, 30, 0}});
  ScreenRig& rig = view.rig;
  ASSERT_EQ(setModel(kRepeat, 99), 0);
  rig.keys({33});  // Edit Step
  ASSERT_TRUE(seqWidget(rig, kEditorId));
  sendToSeq(rig, 205);
  rig.runUntilIdle();
  EXPECT_FALSE(seqWidget(rig, kEditorId));
  ASSERT_TRUE(seqWidget(rig, kTableId));
  EXPECT_EQ(titlePath(), (std::vector<std::string>{"Sequenced #1", "Table"}));
  EXPECT_EQ(draftSteps(3), (std::vector<Step>{{1, 10, 0}, {2, 20, 0}, {3, 30, 0}}));
  EXPECT_TRUE(rig.widget(kMenuId)->focus);
}

}  // namespace
}  // namespace seq_test
