// The table under a parent window that records what reaches it, over the sequence model
// of the tests: selection and scrolling, insertion, deletion, cell editors, null
// callbacks and what the drawing shows. Keys come through the kit's focus (WM_OnKey).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/tests/table/sequence_model.h"
#include "gui/shell/tests/widget_fixture.h"
#include "platform/guikit/LCD.h"
#include "platform/guikit/TextLog.h"

namespace {

using guikit::testing::Received;
using table_test::focusType;
using table_test::Model;
using table_test::tableValue;

constexpr int F = WM_KEY;
constexpr int N = WM_NOTIFY_PARENT;
constexpr int Done = msgs::kEditDone;
constexpr int Moved = msgs::kTableRowMoved;

std::uint8_t index(GUI_COLOR colour) { return static_cast<std::uint8_t>(LCD_Color2Index_8666(colour)); }

struct Bar {
  int items, value, page;
  bool operator==(const Bar&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bar& b) {
  return os << "items " << b.items << ", value " << b.value << ", page " << b.page;
}

class TableTest : public guikit::testing::WidgetTest {
 protected:
  // A table of the header, 150 pixels high (8 rows), over `rows` rows of the model with
  // the count `count` (none set when negative), focused.
  WM_HWIN make(const LCHEADER& h, int rows, int count, unsigned short firstItem = 0) {
    header = h;
    model.base = firstItem != 0 ? firstItem : h.Flags & LCHEADER_FLAG_FROM_ONE;
    model.fill(rows);
    table = LISTCTRL_CreateAsChild(&header, 10, 10, 240, 150, parent, 700, WM_CF_SHOW);
    if (firstItem != 0) LISTCTRL_SetFirstVisiableItem(table, firstItem);
    if (count >= 0) LISTCTRL_SetItemCount(table, count);
    WM_SetFocus(table);
    GUI_Exec();
    guikit::testing::takeReceived();
    model.clearRecords();
    return table;
  }
  WM_HWIN sequence(int rows, std::int32_t flags = 0x13) {
    return make(table_test::sequenceHeader(flags), rows, rows);
  }
  Bar bar() const {
    WM_SCROLL_STATE s{};
    SCROLLBAR_GetState(SCROLLBAR_GetAttached(table), &s);
    return {s.NumItems, s.v, s.PageSize};
  }
  int first() const { return tableValue(table, "first"); }
  int current() const { return tableValue(table, "current"); }
  int column() const { return tableValue(table, "column"); }
  static std::vector<Received> messages() { return guikit::testing::takeReceived(); }
  // The texts drawn in the data rows (below the title row), top to bottom.
  std::vector<std::string> drawnCells() {
    guikit::setTextLog(true);
    WM_InvalidateWindow(table);
    GUI_Exec();
    guikit::setTextLog(false);
    std::vector<std::string> out;
    for (const guikit::TextLogEntry& e : guikit::takeTextLog())
      if (e.y > 37 && e.font == "GUI_Font13B_ASCII") out.push_back(e.text);
    return out;
  }

  Model model;
  LCHEADER header{};
  WM_HWIN table = 0;
};

// Selection from a start state by LISTCTRL_SelItem: the current row, the first visible
// row and the scroll bar (items, position, page) after each step.
struct SelectStep {
  int row;
  int current, first;
  Bar bar;
};
struct SelectCase {
  const char* name;
  std::int32_t flags;
  unsigned short firstItem;
  int count;
  std::vector<SelectStep> steps;
};

TEST_F(TableTest, SelectionRules) {
  // clang-format off
  const std::vector<SelectCase> cases = {
      {"items from 1", 0x13, 0, 40, {
          {9, 9, 2, {40, 1, 8}},      // one past the window
          {12, 12, 5, {40, 4, 8}},    // past it by less than a window
          {3, 3, 3, {40, 2, 8}},      // below the first row
          {30, 30, 30, {40, 22, 8}},  // past it by more than a window: to the top
          {38, 38, 31, {40, 30, 8}},  // far, but no window of rows follows: the last visible row
          {0, 1, 1, {40, 0, 8}},      // row 0 is row 1
          {99, 40, 33, {40, 32, 8}},  // beyond the last item: the last item
      }},
      {"items from 0", 0x10, 0, 40, {
          {8, 8, 1, {40, 1, 8}},
          {10, 10, 3, {40, 3, 8}},
          {1, 1, 1, {40, 1, 8}},
          {25, 25, 25, {40, 18, 8}},
          {-4, 0, 0, {40, 0, 8}},     // not below the first item
          {99, 39, 32, {40, 32, 8}},
      }},
      {"start with row 17", 0x33, 0, 40, {
          {18, 18, 17, {40, 10, 8}},  // inside the window
          {16, 16, 16, {40, 10, 8}},  // the bar moves only when the row leaves its page
          {24, 24, 17, {40, 16, 8}},
          {25, 25, 18, {40, 17, 8}},
      }},
      {"first item number 5", 0x13, 5, 20, {
          {3, 5, 5, {20, 0, 8}},      // not below the first item
          {13, 13, 6, {20, 1, 8}},
          {99, 24, 17, {20, 12, 8}},
      }},
  };
  // clang-format on
  for (const SelectCase& c : cases) {
    make(table_test::sequenceHeader(c.flags), c.count, c.count, c.firstItem);
    for (const SelectStep& s : c.steps) {
      const int before = current();
      LISTCTRL_SelItem(table, s.row);
      const std::string at = std::string(c.name) + ", row " + std::to_string(s.row);
      EXPECT_EQ(current(), s.current) << at;
      EXPECT_EQ(LISTCTRL_GetSelectedItem(table), s.current) << at;
      EXPECT_EQ(first(), s.first) << at;
      EXPECT_EQ(LISTCTRL_LastVisiableItem(table), s.first + 7) << at;
      EXPECT_EQ(bar(), s.bar) << at;
      EXPECT_EQ(model.row, static_cast<std::uint32_t>(s.current)) << at;
      // Only a change of the current row notifies.
      const std::vector<Received> want =
          before == s.current ? std::vector<Received>{} : std::vector<Received>{{N, table, 4}};
      EXPECT_EQ(messages(), want) << at;
    }
    WM_DeleteWindow(table);
  }
}

TEST_F(TableTest, ARowLoadAsksTheModelForTheRowNamedInTheCurrentRowAttribute) {
  struct Case {
    std::uint8_t tag;
    std::uint32_t row;  // what the attribute holds after row 300 was written
  };
  // 8 bits, 16 bits, 32 bits by the getter's tag; any other tag keeps the value as read.
  const Case cases[] = {{kGenAttU8, 300 & 0xFF}, {kGenAttS16, 300}, {kGenAttU32, 300}, {kGenAttDouble, 2}};
  for (const Case& c : cases) {
    sequence(400);
    model.rowTag = c.tag;
    model.row = 2;
    LISTCTRL_SelItem(table, 300);
    EXPECT_EQ(model.row, c.row) << int{c.tag};
    WM_DeleteWindow(table);
  }
  model.rowTag = kGenAttU32;
  sequence(12);
  LISTCTRL_SelItem(table, 12);  // the window moves: rows 5 to 12 are loaded, then 12 again
  EXPECT_EQ(model.fetched, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(model.rowWrites.back(), 12u);
  EXPECT_EQ(drawnCells().front(), "5");
}

struct InsertCase {
  const char* name;
  int selected;  // the current row before
  unsigned short position;
  int current, first;
  int insertedAt;  // model index of the new row (segment 99)
};

TEST_F(TableTest, InsertionAtTheTopInTheMiddleAndAtTheLastVisibleRow) {
  // clang-format off
  const InsertCase cases[] = {
      {"at the top, at", 1, 0, 2, 1, 0},
      {"at the top, after", 1, 1, 2, 1, 1},
      {"at the top, at the end", 1, 2, 13, 6, 12},
      {"in the middle, at", 4, 0, 5, 1, 3},
      {"in the middle, after", 4, 1, 5, 1, 4},
      {"in the middle, at the end", 4, 2, 13, 6, 12},
      {"at the last visible row, at", 8, 0, 9, 2, 7},
      {"at the last visible row, after", 8, 1, 9, 2, 8},
      {"at the last visible row, at the end", 8, 2, 13, 6, 12},
  };
  // clang-format on
  for (const InsertCase& c : cases) {
    sequence(12);
    LISTCTRL_SelISel(table, c.selected, 3);
    model.clearRecords();
    LISTCTRL_InsertItem(table, c.position);
    EXPECT_EQ(model.inserts, (std::vector<std::tuple<int, int, int>>{{c.selected, 12, c.position}}))
        << c.name;
    EXPECT_EQ(LISTCTRL_GetItemCount(table), 13) << c.name;
    EXPECT_EQ(current(), c.current) << c.name;
    EXPECT_EQ(first(), c.first) << c.name;
    EXPECT_EQ(column(), 1) << c.name;
    EXPECT_EQ(model.row, static_cast<std::uint32_t>(c.current)) << c.name;
    EXPECT_EQ(bar(), (Bar{13, c.first - 1, 8})) << c.name;
    // The window shows the model's rows as they are now.
    std::vector<std::string> want;
    for (int n = c.first; n < c.first + 8; ++n) {
      const table_test::SeqRow* row = model.at(n);
      want.insert(want.end(), {std::to_string(n), std::to_string(row->segment), std::to_string(row->repeat),
                               std::to_string(row->jump)});
    }
    EXPECT_EQ(drawnCells(), want) << c.name;
    EXPECT_EQ(model.rows[static_cast<std::size_t>(c.insertedAt)].segment, 99u) << c.name;
    WM_DeleteWindow(table);
  }
  // Appending to a window with room loads the new row alone.
  sequence(3);
  model.clearRecords();
  LISTCTRL_InsertItem(table, 2);
  EXPECT_EQ(model.fetched, std::vector<int>{4});
  EXPECT_EQ(current(), 4);
  EXPECT_EQ(drawnCells().size(), 16u);
}

struct DeleteCase {
  const char* name;
  int count;
  std::vector<int> keys;  // Down/Up from row 1 before, or a row for SelItem (> 0)
  int selected;
  int current, first;
  int barValue;
};

TEST_F(TableTest, DeletionOfTheLastAMiddleAndTheOnlyItem) {
  // clang-format off
  const DeleteCase cases[] = {
      {"below the window, last", 5, {}, 5, 4, 1, 0},
      {"below the window, middle", 5, {}, 3, 3, 1, 0},
      {"a window full, last", 8, {}, 8, 7, 1, 0},
      {"a window full, middle", 8, {}, 3, 3, 1, 0},
      {"above the window, last", 12, {}, 12, 11, 4, 3},
      {"above the window, middle at the end", 12, {keys::kUp, keys::kUp}, 12, 9, 4, 3},
      {"above the window, middle at the top", 12, {}, 3, 3, 1, 0},
      {"the only item", 1, {}, 1, 1, 1, 0},
  };
  // clang-format on
  for (const DeleteCase& c : cases) {
    sequence(c.count);
    LISTCTRL_SelItem(table, c.selected);
    for (const int k : c.keys) WM_OnKey(k, 1);
    const int deleted = current();
    model.clearRecords();
    EXPECT_EQ(LISTCTRL_DeleteItem(table, -1), 1) << c.name;
    EXPECT_EQ(model.deletes, std::vector<int>{deleted}) << c.name;
    EXPECT_EQ(LISTCTRL_GetItemCount(table), c.count - 1) << c.name;
    EXPECT_EQ(current(), c.current) << c.name;
    EXPECT_EQ(first(), c.first) << c.name;
    EXPECT_EQ(model.row, static_cast<std::uint32_t>(c.current)) << c.name;
    EXPECT_EQ(bar(), (Bar{c.count - 1, c.barValue, 8})) << c.name;
    // The rows after the last item are empty.
    const int shown = std::min(8, c.count - 1 - (c.first - 1));
    EXPECT_EQ(drawnCells().size(), static_cast<std::size_t>(4 * shown)) << c.name;
    WM_DeleteWindow(table);
  }
  sequence(1);
  LISTCTRL_DeleteItem(table, -1);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), -1);
  // Any item but -1, or an empty table: nothing happens.
  model.clearRecords();
  LISTCTRL_DeleteItem(table, -1);
  sequence(4);
  LISTCTRL_DeleteItem(table, 2);
  EXPECT_TRUE(model.deletes.empty());
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 4);
  EXPECT_EQ(LISTCTRL_DeleteAllItems(table), 1);
  EXPECT_EQ(model.deletes, std::vector<int>{-2});
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 0);
  EXPECT_EQ(bar(), (Bar{0, 0, 0}));
  EXPECT_TRUE(drawnCells().empty());
}

TEST_F(TableTest, KeysMoveTheRowAndGoOnToTheParentAtTheEnds) {
  sequence(10);
  WM_OnKey(keys::kKnobUp, 1);
  EXPECT_EQ(messages(), (std::vector<Received>{{N, table, 4}, {Moved, table, 2}}));
  WM_OnKey(keys::kUp, 1);
  WM_OnKey(keys::kUp, 1);  // row 1 of a table numbered from 1
  EXPECT_EQ(messages(), (std::vector<Received>{{N, table, 4}, {Moved, table, 1}, {F, table, keys::kUp}}));
  LISTCTRL_SelItem(table, 10);
  messages();
  WM_OnKey(keys::kDown, 1);  // the last row
  WM_OnKey(keys::kDown, 0);  // released: nothing
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kDown}}));
  WM_OnKey(keys::kSoft2, 1);
  WM_OnKey(keys::kCancel, 1);  // no editor open
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kSoft2}, {F, table, keys::kCancel}}));
  // Numbered from 0: Up stops at row 0.
  sequence(10, 0x10);
  WM_OnKey(keys::kUp, 1);
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kUp}}));
  // Row mode: Left and Right go to the parent.
  sequence(10, 0x03);
  WM_OnKey(keys::kRight, 1);
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kRight}}));
  EXPECT_EQ(column(), 1);
}

TEST_F(TableTest, RowModeEnterAdvancesThroughTheColumnsAndReturnsTheFocus) {
  sequence(10, 0x03);  // items from 1, first column 1, row mode
  LISTCTRL_SelItem(table, 3);
  messages();
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "EDITEX");
  EXPECT_NE(guikit::dumpWindowTree().find("EDITEX id=256 \"3\""), std::string::npos);
  WM_OnKey(keys::kEnter, 1);  // the editor hands Enter on: the next column
  EXPECT_EQ(column(), 2);
  EXPECT_EQ(focusType(), "EDITEX");
  EXPECT_NE(guikit::dumpWindowTree().find("EDITEX id=256 \"30\""), std::string::npos);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(column(), 3);
  EXPECT_EQ(focusType(), "LISTBOXEX");
  EXPECT_EQ(WIDGET_GetObjID(WM_GetFocus()), LISTCTRL_CHOICE_EDITOR_ID);
  WM_OnKey(keys::kKnobDown, 1);  // the list box writes the jump flag at once
  EXPECT_EQ(model.at(3)->jump, 0u);
  EXPECT_TRUE(messages().empty());
  WM_OnKey(keys::kEnter, 1);  // past the last column: done
  EXPECT_EQ(column(), 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  const std::vector<Received> got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, Done);
  EXPECT_NE(got[0].data, 0);  // the key record
  EXPECT_EQ(guikit::dumpWindowTree().find("EDITEX"), std::string::npos);
}

TEST_F(TableTest, EnterOpensNothingOnAReadOnlyColumnWithMaskBitZeroOrWithoutItems) {
  static const LCCOLUMN kReadOnly[] = {
      {"Step", 37, 6, table_test::kRowAttr, LCCOLUMN_FLAG_NUMERIC, nullptr},
      {"Segment", 56, 10, table_test::kSegmentAttr, LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_READ_ONLY, nullptr},
      {"Note", 56, 10, 0, 0, nullptr},
  };
  LCHEADER h = table_test::sequenceHeader();
  h.pColumns = kReadOnly;
  h.NumColumns = 3;
  make(h, 5, 5);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_TRUE(messages().empty());
  WM_OnKey(keys::kRight, 1);  // a column without an editor: Enter opens nothing
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_TRUE(messages().empty());

  sequence(5);
  LISTCTRL_SetMask(table, LISTCTRL_MASK_NO_EDIT);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_TRUE(messages().empty());

  sequence(0);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
}

TEST_F(TableTest, AnAddressCellIsWrittenAsTagSevenExceptInColumnZero) {
  static const LCCOLUMN kAddresses[] = {
      {"Host", 90, 16, 3000, LCCOLUMN_FLAG_ADDRESS, nullptr},
      {"Gateway", 90, 16, 3001, LCCOLUMN_FLAG_ADDRESS, nullptr},
  };
  LCHEADER h = table_test::sequenceHeader(LCHEADER_FLAG_CELL_MODE);  // from 0, column 0
  h.pColumns = kAddresses;
  h.NumColumns = 2;
  make(h, 3, 3);
  model.address = 0x0A000001;  // 10.0.0.1
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "IPADDRCTRL");
  EXPECT_EQ(WIDGET_GetObjID(WM_GetFocus()), LISTCTRL_ADDRESS_EDITOR_ID);
  EXPECT_EQ(IPADDRCTRL_GetAddress(WM_GetFocus()), 0x0A000001u);
  WM_OnKey(keys::kKnobUp, 1);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_TRUE(model.writes.empty());  // column 0
  EXPECT_EQ(focusType(), "LISTCTRL");
  messages();

  WM_OnKey(keys::kRight, 1);
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "IPADDRCTRL");
  WM_OnKey(keys::kKnobUp, 1);  // 11.0.0.1
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(model.writes.size(), 1u);
  EXPECT_EQ(model.writes[0].first, 3001);
  EXPECT_EQ(model.writes[0].second.Tag(), kGenAttU32);
  EXPECT_EQ(model.writes[0].second.Value<std::uint32_t>(), 0x0B000001u);
  EXPECT_EQ(messages().size(), 1u);  // 146
}

TEST_F(TableTest, CancelAndOtherKeysCloseTheEditor) {
  sequence(5);
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "EDITEX");
  WM_OnKey(keys::kCancel, 1);  // the editor hands it on; the table closes it and keeps the key
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_TRUE(messages().empty());
  WM_OnKey(keys::kCancel, 1);  // nothing open: to the parent
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kCancel}}));

  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "EDITEX");
  WM_OnKey(keys::kSoft3, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kSoft3}}));
  EXPECT_TRUE(model.writes.empty());

  // A choice cell: Left closes it and moves the column.
  WM_OnKey(keys::kRight, 1);
  WM_OnKey(keys::kRight, 1);
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "LISTBOXEX");
  WM_OnKey(keys::kLeft, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_EQ(column(), 2);
  // LISTCTRL_SelItem ends editing and selects the initial column.
  WM_OnKey(keys::kEnter, 1);
  ASSERT_EQ(focusType(), "EDITEX");
  LISTCTRL_SelItem(table, 4);
  EXPECT_EQ(focusType(), "LISTCTRL");
  EXPECT_EQ(column(), 1);
  EXPECT_EQ(current(), 4);
}

TEST_F(TableTest, NullCallbacksAreSkipped) {
  LCHEADER h = table_test::sequenceHeader();
  h.pfInsertItem = nullptr;
  h.pfGetItemData = nullptr;
  h.pfDeleteItem = nullptr;
  make(h, 10, 10);
  LISTCTRL_InsertItem(table, 1);
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 11);
  LISTCTRL_DeleteItem(table, -1);
  LISTCTRL_DeleteAllItems(table);
  EXPECT_TRUE(model.inserts.empty());
  EXPECT_TRUE(model.deletes.empty());
  EXPECT_TRUE(model.fetched.empty());
  EXPECT_FALSE(model.rowWrites.empty());
  EXPECT_EQ(model.rows.size(), 10u);

  // The current-row attribute needs both the getter and the setter.
  for (const bool withGetter : {false, true}) {
    h = table_test::sequenceHeader();
    (withGetter ? h.pfSetVal : h.pfGetVal) = nullptr;
    make(h, 10, 10);
    LISTCTRL_SelItem(table, 9);
    EXPECT_TRUE(model.rowWrites.empty()) << withGetter;
    EXPECT_EQ(current(), 9) << withGetter;
  }
}

TEST_F(TableTest, WithoutARowBufferOrRowsTheTableShowsItsTitlesOnly) {
  static const LCCOLUMN kHuge[] = {
      {"Step", 37, 6, table_test::kRowAttr, LCCOLUMN_FLAG_NUMERIC, nullptr},
      {"Text", 100, 9000, table_test::kSegmentAttr, 0, nullptr},  // 8 rows of 9006 bytes: no buffer
  };
  LCHEADER h = table_test::sequenceHeader();
  h.pColumns = kHuge;
  h.NumColumns = 2;
  make(h, 10, 10);
  EXPECT_TRUE(drawnCells().empty());
  EXPECT_TRUE(model.fetched.empty());
  LISTCTRL_SelItem(table, 9);
  EXPECT_EQ(current(), 9);

  // A window lower than the title row has no rows at all.
  model.fill(5);
  const LCHEADER seq = table_test::sequenceHeader();
  const WM_HWIN low = LISTCTRL_CreateAsChild(&seq, 10, 180, 240, 20, parent, 701, WM_CF_SHOW);
  EXPECT_EQ(tableValue(low, "visible"), 0);
  LISTCTRL_SetItemCount(low, 5);
  LISTCTRL_SelItem(low, 4);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(low), 4);
  WM_SetFocus(low);
  WM_OnKey(keys::kEnter, 1);
  EXPECT_EQ(focusType(), "LISTCTRL");
  guikit::setTextLog(true);
  GUI_Exec();
  guikit::setTextLog(false);
  std::vector<std::string> drawn;
  for (const guikit::TextLogEntry& e : guikit::takeTextLog())
    if (e.y >= 180) drawn.push_back(e.text);
  EXPECT_EQ(drawn,
            (std::vector<std::string>{"Step", "Segment", "Number", "Repeat", "Count", "Jump", "Flag"}));
}

TEST_F(TableTest, TheHighlightFollowsTheFocusAndTheScrollBarTakesItsColours) {
  const GUI_COLOR blue = 0xFF0000;
  // Cell mode with the focus: the current cell of row 1 (slot 0), column 1.
  sequence(10);
  const int cellX = 10 + 1 + 2 + 37 + 2 + 10;  // window, border, gap, column 0, gap, into column 1
  const int rowY = 10 + 1 + 2 + 22 + 2 + 1 + 6;
  EXPECT_EQ(lcd.at(cellX, rowY), index(blue));
  EXPECT_NE(lcd.at(cellX + 56 + 2, rowY), index(blue));
  // Without the focus: no highlight.
  WM_SetFocus(parent);
  GUI_Exec();
  EXPECT_NE(lcd.at(cellX, rowY), index(blue));
  // An empty table draws no highlight, with the focus.
  sequence(0);
  EXPECT_NE(lcd.at(cellX, rowY), index(blue));
  // Row mode: the whole current row.
  sequence(10, 0x03);
  EXPECT_EQ(lcd.at(10 + 1 + 2 + 2, rowY - 4), index(blue));
  EXPECT_EQ(lcd.at(cellX + 56 + 2 + 64, rowY - 5), index(blue));

  // Background slots 4 to 7 go to the scroll bar: slot 5 is its track.
  const WM_HWIN scroll = SCROLLBAR_GetAttached(table);
  GUI_RECT r;
  WM_GetWindowRect(scroll, &r);
  LISTCTRL_SetBkColor(table, 5, 0x00FF00);
  GUI_Exec();
  EXPECT_EQ(lcd.at(r.x0 + 5, r.y1 - 1), index(0x00FF00));
  // A hidden scroll bar is painted with the table; gaining the focus shows it.
  LISTCTRL_SetBkColor(table, 5, 0x0000FF);
  WM_HideWindow(scroll);
  WM_InvalidateWindow(table);
  GUI_Exec();
  EXPECT_EQ(lcd.at(r.x0 + 5, r.y1 - 1), index(0x0000FF));
  EXPECT_EQ(WM_IsVisible(scroll), 0);
  WM_SetFocus(parent);
  WM_SetFocus(table);
  EXPECT_EQ(WM_IsVisible(scroll), 1);
}

TEST_F(TableTest, HandleZeroAndTheIndirectTable) {
  EXPECT_EQ(LISTCTRL_SetItemCount(0, 3), 0);
  EXPECT_EQ(LISTCTRL_GetItemCount(0), 0);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(0), -1);
  EXPECT_EQ(LISTCTRL_DeleteItem(0, -1), 0);
  LISTCTRL_InsertItem(0, 1);
  LISTCTRL_SelItem(0, 1);
  LISTCTRL_SetBkColor(0, 5, 0);
  const GUI_WIDGET_CREATE_INFO_struct info{4, 6, 100, 80, 321, 2, 0};
  const WM_HWIN h = LISTCTRL_CreateIndirect(&info, parent, 10, 10, nullptr);
  ASSERT_NE(h, 0);
  EXPECT_EQ(WIDGET_GetObjID(h), 321);
  EXPECT_EQ(WIDGET_IsObjActive(h), 0);
  EXPECT_EQ(LISTCTRL_SetItemCount(h, 4), 1);
  GUI_Exec();
  const int live = guikit::liveAllocations();
  WM_DeleteWindow(h);  // the table, its row buffer and its scroll bar
  EXPECT_EQ(guikit::liveAllocations(), live - 3);
}

TEST_F(TableTest, TheNumericEditorTakesTheColumnsMasksInTurnAndItsKnobStep) {
  static const char* const kStep[] = {"5", nullptr};
  struct Case {
    const char* name;
    std::int32_t flags;
    std::uint16_t options;  // without the bit EDITEX_SetMask always adds
    int step;
  };
  const Case cases[] = {
      {"plain", LCCOLUMN_FLAG_NUMERIC, EDITEX_MASK_CREATED, 1},
      {"signed", LCCOLUMN_FLAG_SIGNED, EDITEX_MASK_CREATED | EDITEX_MASK_SIGN, 1},
      {"small units after signed", LCCOLUMN_FLAG_SIGNED | LCCOLUMN_FLAG_SMALL_UNITS, EDITEX_MASK_SMALL_UNITS,
       1},
      {"step", LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_STEP, EDITEX_MASK_CREATED, 5},
      {"binary before hex", LCCOLUMN_FLAG_NUMERIC | LCCOLUMN_FLAG_BINARY | LCCOLUMN_FLAG_HEX,
       EDITEX_MASK_BINARY, 1},
      {"hex last", LCCOLUMN_FLAG_SIGNED | LCCOLUMN_FLAG_HEX | LCCOLUMN_FLAG_STEP, EDITEX_MASK_HEX, 5},
  };
  for (const Case& c : cases) {
    const LCCOLUMN columns[] = {{"Value", 80, 12, table_test::kSegmentAttr, c.flags, kStep}};
    LCHEADER h = table_test::sequenceHeader(LCHEADER_FLAG_FROM_ONE | LCHEADER_FLAG_CELL_MODE);
    h.pColumns = columns;
    h.NumColumns = 1;
    make(h, 3, 3);
    WM_OnKey(keys::kEnter, 1);
    EDITEX_STATE state{};
    ASSERT_TRUE(EDITEX__GetState(WM_GetFocus(), &state)) << c.name;
    EXPECT_EQ(state.options, c.options | EDITEX_MASK_PARENT_KEYS) << c.name;
    EXPECT_EQ(state.step, c.step) << c.name;
    WM_DeleteWindow(table);
  }
}

TEST_F(TableTest, InvalidateItemReloadsTheCurrentRowAndTheOneAfterIt) {
  sequence(12);
  LISTCTRL_SelItem(table, 3);
  model.clearRecords();
  model.at(3)->segment = 333;
  LISTCTRL_InvalidateItem(table, 0);
  EXPECT_EQ(model.fetched, std::vector<int>{3});
  model.clearRecords();
  LISTCTRL_InvalidateItem(table, -1);
  EXPECT_EQ(model.fetched, (std::vector<int>{4, 3}));
  EXPECT_EQ(model.row, 3u);
  EXPECT_EQ(drawnCells()[9], "333");
  LISTCTRL_SelItem(table, 8);  // the row after the last visible one is not loaded
  model.clearRecords();
  LISTCTRL_InvalidateItem(table, -1);
  EXPECT_EQ(model.fetched, std::vector<int>{8});
}

}  // namespace
