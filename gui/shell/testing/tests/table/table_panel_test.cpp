// The table on the front panel: the sequence table over a model of the test's own,
// under a screen-sized window that records what reaches it, keys from the simulated
// keypad through the GUI steps; and the picture of the scrolled table with its current
// cell and an open cell editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/shell/KeyCodes.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/WidgetMessages.h"
#include "gui/shell/testing/tests/panel_screen.h"
#include "gui/shell/tests/table/sequence_model.h"

namespace table_panel {

using guikit::testing::Received;
using table_test::tableValue;

constexpr int F = WM_KEY;
constexpr int N = WM_NOTIFY_PARENT;
constexpr int Done = msgs::kEditDone;
constexpr int Moved = msgs::kTableRowMoved;

class TableOnThePanel : public guikit::testing::PanelScreenTest {
 protected:
  // The sequence table, 150 pixels high, over `rows` rows of the model, focused.
  WM_HWIN sequenceTable(int rows, int count) {
    model.fill(rows);
    table = LISTCTRL_CreateAsChild(&header, 8, 6, 240, 150, screen, 700, WM_CF_SHOW);
    if (count >= 0) LISTCTRL_SetItemCount(table, count);
    WM_SetFocus(table);
    gui.step();
    messages();
    model.clearRecords();
    return table;
  }

  table_test::Model model;
  const LCHEADER header = table_test::sequenceHeader();
  WM_HWIN table = 0;
};

TEST_F(TableOnThePanel, RowsFollowTheKeysAndTheCurrentRowAttribute) {
  model.fill(12);
  table = LISTCTRL_CreateAsChild(&header, 8, 6, 240, 150, screen, 700, WM_CF_SHOW);
  EXPECT_EQ(tableValue(table, "visible"), 8);  // (150 - 22) / 15
  EXPECT_EQ(LISTCTRL_GetItemCount(table), -1);
  EXPECT_EQ(LISTCTRL_SetItemCount(table, 12), 1);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 1);
  EXPECT_EQ(model.row, 1u);
  EXPECT_EQ(LISTCTRL_LastVisiableItem(table), 8);
  WM_SetFocus(table);
  gui.step();
  messages();

  press({keys::kDown});
  EXPECT_EQ(messages(), (std::vector<Received>{{N, table, 4}, {Moved, table, 2}}));
  EXPECT_EQ(model.row, 2u);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 2);
  press({keys::kKnobDown});
  EXPECT_EQ(messages(), (std::vector<Received>{{N, table, 4}, {Moved, table, 1}}));
  EXPECT_EQ(model.row, 1u);
  press({keys::kUp});  // row 1 of a table numbered from 1: to the screen
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kUp}}));
  EXPECT_EQ(model.row, 1u);
}

TEST_F(TableOnThePanel, SelectingTheLastRowScrollsAndDeletingFollowsItBackToAnEmptyTable) {
  sequenceTable(12, 12);
  LISTCTRL_SelItem(table, 12);
  EXPECT_EQ(LISTCTRL_LastVisiableItem(table), 12);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 12);
  EXPECT_EQ(model.row, 12u);

  EXPECT_EQ(LISTCTRL_DeleteItem(table, -1), 1);
  EXPECT_EQ(model.deletes, std::vector<int>{12});
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 11);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 11);
  EXPECT_EQ(model.row, 11u);
  EXPECT_EQ(LISTCTRL_LastVisiableItem(table), 11);

  while (LISTCTRL_GetItemCount(table) > 1) LISTCTRL_DeleteItem(table, -1);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 1);
  LISTCTRL_DeleteItem(table, -1);
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 0);
  EXPECT_EQ(tableValue(table, "current"), 1);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), -1);
  EXPECT_TRUE(model.rows.empty());
  gui.step();
  messages();
  press({keys::kUp, keys::kDown});
  EXPECT_EQ(messages(), (std::vector<Received>{{F, table, keys::kUp}, {F, table, keys::kDown}}));
}

TEST_F(TableOnThePanel, AppendingToAFullWindowMakesTheNewItemTheLastVisibleRow) {
  sequenceTable(8, 8);
  LISTCTRL_InsertItem(table, 2);
  EXPECT_EQ(LISTCTRL_GetItemCount(table), 9);
  EXPECT_EQ(LISTCTRL_LastVisiableItem(table), 9);
  EXPECT_EQ(LISTCTRL_GetSelectedItem(table), 9);
  EXPECT_EQ(model.inserts, (std::vector<std::tuple<int, int, int>>{{1, 8, 2}}));
  EXPECT_EQ(model.row, 9u);
}

TEST_F(TableOnThePanel, CellModeMovesTheColumnAndEditsCellsInPlace) {
  sequenceTable(12, 12);
  EXPECT_EQ(tableValue(table, "column"), 1);
  press({keys::kLeft});
  EXPECT_EQ(tableValue(table, "column"), 1);
  press({keys::kRight, keys::kRight, keys::kRight});
  EXPECT_EQ(tableValue(table, "column"), 3);
  press({keys::kLeft, keys::kLeft});
  EXPECT_EQ(tableValue(table, "column"), 1);
  EXPECT_TRUE(messages().empty());

  press({keys::kDown});  // row 2
  messages();
  press({keys::kEnter});
  EXPECT_EQ(table_test::focusType(), "EDITEX");
  EXPECT_EQ(WIDGET_GetObjID(WM_GetFocus()), LISTCTRL_NUMERIC_EDITOR_ID);
  EXPECT_NE(gui.tree().find("EDITEX id=256 \"2\""), std::string::npos) << gui.tree();
  press({'5', keys::kEnter});  // the editor completes the typed number and keeps the Enter
  ASSERT_EQ(model.writes.size(), 1u);
  EXPECT_EQ(model.writes[0].first, table_test::kSegmentAttr);
  EXPECT_EQ(model.writes[0].second.Value<std::uint32_t>(), 5u);
  EXPECT_EQ(model.at(2)->segment, 5u);
  EXPECT_EQ(table_test::focusType(), "EDITEX");
  EXPECT_TRUE(messages().empty());

  model.fetched.clear();
  press({keys::kEnter});  // closes the editor, reloads the row, reports to the screen
  EXPECT_EQ(table_test::focusType(), "LISTCTRL");
  EXPECT_EQ(gui.tree().find("EDITEX"), std::string::npos) << gui.tree();
  EXPECT_EQ(model.fetched, std::vector<int>{2});
  const std::vector<Received> got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, Done);
  EXPECT_EQ(got[0].source, table);
  EXPECT_NE(gui.tree().find("LISTCTRL id=700 count=12 current=2"), std::string::npos);

  press({keys::kRight, keys::kRight, keys::kEnter});
  EXPECT_EQ(table_test::focusType(), "LISTBOXEX");
  const std::string tree = gui.tree();
  EXPECT_NE(tree.find("LISTBOXEX id=272 sel=0 "), std::string::npos) << tree;  // row 2's jump flag
  EXPECT_NE(tree.find("attr=2059 \"0|1\""), std::string::npos) << tree;
}

// The sequence table scrolled to its last rows, the current cell highlighted and the
// numeric editor open over it with a typed digit.
TEST_F(TableOnThePanel, TheScrolledTableWithAnOpenEditorMatchesItsGoldenPicture) {
  sequenceTable(12, 12);
  LISTCTRL_SelItem(table, 11);
  press({keys::kRight, keys::kEnter, '7'});
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(std::string(ARB_GUI_GOLDEN_DIR) + "/table_sequence_editing.png"));
}

}  // namespace table_panel
