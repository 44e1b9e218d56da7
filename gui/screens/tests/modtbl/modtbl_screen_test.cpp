// The modulation screen's tables on the instrument, driven by panel keys: rows inserted,
// edited and deleted in the draft and applied, the user symbol tables and their symbol
// size, the demo table, the boxes, the legends, the table menus, closing by the cancel key
// and by a rebuild, and the pictures of three tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/screens/ModTables.h"
#include "gui/screens/tests/modtbl/modtbl_probe.h"
#include "gui/screens/tests/mod/mod_probe.h"
#include "gui/shell/DraftTable.h"
#include "gui/shell/Header.h"
#include "gui/shell/ListCtrl.h"
#include "gui/shell/Menu.h"
#include "gui/shell/Static.h"

namespace modtbl_test {
namespace {

using mod_test::clientOf;
using mod_test::menuIds;
using mod_test::menuTexts;
using mod_test::screenWidget;
using mod_test::startModulation;
using screen_rig::Backend;
using screen_rig::ScreenRig;

constexpr std::uint32_t kLegendGrey = 0xD3D3D3;

const std::vector<std::uint16_t> kDataMenu = {9054, 9051, 9050, 9052, 9056, 9053};
const std::vector<std::uint16_t> kUserMenu = {9054, 9051, 9055};

// The instrument's table of a type replaced by these rows (through the panel's draft).
void writeTable(int type, const std::vector<std::uint8_t>& bytes) {
  std::uint32_t rows = 0, size = 0;
  auto* draft = static_cast<std::uint8_t*>(HW_getDraftTable(type, &rows, &size, nullptr));
  ASSERT_NE(draft, nullptr);
  std::copy(bytes.begin(), bytes.end(), draft);
  ASSERT_EQ(HW_updateTable(type, static_cast<std::uint32_t>(bytes.size() / size), 1), 0);
}

// The instrument's table of a type, line by line, as ":TABL:LINE:READ?" answers it.
std::vector<std::string> tableLines(ScreenRig& rig, int type) {
  const int n = std::stoi(rig.scpi(":TABL:LINE:READ " + std::to_string(type) + ",0?"));
  std::vector<std::string> out;
  for (int k = 1; k <= n; ++k)
    out.push_back(rig.scpi(":TABL:LINE:READ " + std::to_string(type) + "," + std::to_string(k) + "?"));
  return out;
}

std::optional<screen_rig::Widget> table(const ScreenRig& rig) { return screenWidget(rig, kTableId); }
int itemCount(const ScreenRig& rig) {
  const auto t = table(rig);
  return t ? LISTCTRL_GetItemCount(static_cast<short>(t->handle)) : -1;
}



struct Rig {
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kInstrument};
};

// The e2e keys in process: three symbols appended to the FSK table and applied, the
// legend shown meanwhile.
TEST(ModTables, ThreeSymbolsAppendedToTheFskTableAreApplied) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  const int n = std::stoi(rig.scpi(":TABL:LINE:READ 14,0?"));
  ASSERT_LT(n, 254);
  rig.keys({kSoft2});
  ASSERT_TRUE(table(rig));
  EXPECT_EQ(itemCount(rig), n);
  EXPECT_EQ(menuIds(), kDataMenu);
  for (int i = 0; i < 3; ++i) rig.keys({kSoft3, kKnobUp, kEnter});
  EXPECT_EQ(itemCount(rig), n + 3);
  EXPECT_EQ(modcnf::m_ModCnf.draft.current, n + 3);
  EXPECT_EQ(std::stoi(rig.scpi(":TABL:LINE:READ 14,0?")), n) << "nothing written before Apply";
  rig.keys({kSoft1});
  rig.runUntilIdle();
  const std::vector<std::string> lines = tableLines(rig, 14);
  ASSERT_EQ(static_cast<int>(lines.size()), n + 3);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()), (std::vector<std::string>{"0", "0", "0"}));
  const auto shown = rig.shownTexts();
  const auto legend = std::find_if(shown.begin(), shown.end(), [](const GuiText& t) {
    return t.text == "Symbol - Frequency" && t.x == 206 && t.y == 60;
  });
  ASSERT_NE(legend, shown.end());
  EXPECT_EQ(legend->colour, kLegendGrey);
  const auto length = rig.textAt(278, 120);
  ASSERT_TRUE(length);
  EXPECT_EQ(length->text, std::to_string(n + 3));
}

// " Above" on row 3 of a 5-row FSK table: a 0 at row 3, the old rows 3 to 5 at 4 to 6.
TEST(ModTables, AboveOnRowThreeOfAFiveRowTable) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  writeTable(14, {1, 1, 1, 0, 1});
  ASSERT_EQ(tableLines(rig, 14), (std::vector<std::string>{"1", "1", "1", "0", "1"}));
  rig.keys({kSoft2, kSoft2});  // "FSK Data  ", "Edit\nLine"
  rig.type("3");
  rig.keys({kEnter, kEnter});
  EXPECT_EQ(modcnf::m_ModCnf.draft.current, 3);
  EXPECT_TRUE(table(rig)->focus);
  rig.keys({kSoft3, kKnobDown, kEnter});  // " Above"
  EXPECT_EQ(itemCount(rig), 6);
  rig.keys({kSoft1});
  EXPECT_EQ(tableLines(rig, 14), (std::vector<std::string>{"1", "1", "0", "1", "0", "1"}));
}

// PSK USER: the user table, "Symbol\nSize" 4 gives 16 rows "0000" to "1111" and the
// title "userPSK-16"; Apply writes 16 rows.
TEST(ModTables, PskUserSymbolSizeFourGivesSixteenRows) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE USER"});
  ASSERT_EQ(menuTexts()[3], "User Data \nSymbols");
  rig.keys({kSoft4});
  ASSERT_TRUE(table(rig));
  EXPECT_EQ(menuIds(), kUserMenu);
  EXPECT_EQ(modcnf::m_ModCnf.userTable, 1);
  EXPECT_EQ(modcnf::m_ModCnf.draft.type, 20);
  rig.keys({kSoft3});
  EXPECT_EQ(modcnf::m_ModCnf.core.editorAttr, 9055);
  rig.type("4");
  rig.keys({kEnter});  // the typed size taken: the draft has 16 rows, the control not yet
  EXPECT_EQ(modcnf::m_ModCnf.draft.count, 16);
  EXPECT_EQ(itemCount(rig), 0);
  rig.keys({kEnter});
  EXPECT_EQ(itemCount(rig), 16);
  EXPECT_EQ(modcnf::m_ModCnf.symbolSize, 4);
  EXPECT_EQ(modcnf::m_ModCnf.draft.current, 1);
  EXPECT_EQ(std::string(modcnf::m_ModCnf.title[1].Text), "userPSK-16");
  EXPECT_TRUE(rig.widget(370)->focus) << "the MENU after the symbol size";
  for (const auto& [row, symbol] : {std::pair{1, "0000"}, {2, "0001"}, {16, "1111"}}) {
    S_GenAtt v = screen_rig::u32(static_cast<std::uint32_t>(row));
    ASSERT_EQ(ModCnf_SetVal(9051, &v), 0);
    EXPECT_EQ(cellText(9082), symbol) << row;
  }
  rig.keys({kSoft1});
  EXPECT_EQ(rig.scpi(":TABL:LINE:READ 20,0?"), "16");
}

// A MENU entry chosen that no soft key shows now.
void menuCommand(ScreenRig& rig, std::uint16_t id) {
  const WM_HWIN menu = modcnf::m_ModCnf.core.menu;
  WM_MESSAGE msg{141, modcnf::m_ModCnf.core.client, menu, {0}};
  msg.data.v = id;
  WM__SendMessage(modcnf::m_ModCnf.core.client, &msg);
  rig.runUntilIdle();
}

std::string lengthLabel() {
  const WM_HWIN label = modcnf::m_ModCnf.labels[modcnf::kLengthLabel].handle;
  return label != 0 ? STATIC_GetText(label) : "";
}

// The 257th row: the draft refuses it with 123 and the control keeps 256 rows.
TEST(ModTables, TheDraftRefusesThe257thRow) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  writeTable(14, std::vector<std::uint8_t>(256, 1));
  rig.keys({kSoft2});
  ASSERT_EQ(itemCount(rig), 256);
  rig.fw().shownRows.clear();
  rig.keys({kSoft3, kKnobUp, kEnter});
  EXPECT_EQ(itemCount(rig), 256);
  EXPECT_EQ(modcnf::m_ModCnf.draft.count, 256);
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{123});
}

// Deleting: rows by "Delete\nLine" answered Yes down to the only row and an empty table;
// then "Delete\nLine" shows the empty-table notice; "Delete\nTable" answered No keeps
// every row.
TEST(ModTables, DeleteLineAndTableWithTheirQuestions) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  writeTable(14, {1, 0});
  rig.keys({kSoft2, kSoft4});  // "FSK Data  ", "Delete\nLine"
  const auto question = rig.widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(question);
  EXPECT_EQ(std::string(modcnf::m_ModCnfText), "Do you really want to\ndelete line [ 1 ] from\nthe FSK table?");
  EXPECT_EQ(question->x0, 102);
  EXPECT_EQ(question->y0, 53);
  EXPECT_EQ(question->x1 - question->x0 + 1, 196);
  rig.keys({16, kEnter});  // Left to "Yes", Enter
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(itemCount(rig), 1);
  EXPECT_TRUE(rig.widget(370)->focus);
  rig.keys({kSoft4, 16, kEnter});  // the only row
  EXPECT_EQ(itemCount(rig), 0);
  EXPECT_EQ(modcnf::m_ModCnf.draft.count, 0);
  rig.keys({kSoft4});
  ASSERT_TRUE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(std::string(modcnf::m_ModCnfText), "Sorry, FSK table\nis empty!");
  rig.keys({kEnter});
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));

  writeTable(14, {1, 0, 1});
  rig.keys({kCancel, kSoft2});  // the table read again
  ASSERT_EQ(itemCount(rig), 3);
  menuCommand(rig, 9053);  // "Delete\nTable"
  rig.runUntilIdle();
  ASSERT_TRUE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(std::string(modcnf::m_ModCnfText), "Do you really want\nto delete the entire\nFSK table?");
  rig.keys({kEnter});  // "No"
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(itemCount(rig), 3);
  EXPECT_EQ(modcnf::m_ModCnf.draft.count, 3);
}

// "Load DEMO\nTable": 1122 is written, then the instrument's demo table read; a user table
// stays a user table with its symbol size taken from the rows.
TEST(ModTables, LoadDemoWritesTheDemoCommandBeforeReading) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  const int demo = std::stoi(rig.scpi(":TABL:LINE:READ 14,0?"));
  writeTable(14, {1, 1});
  rig.keys({kSoft2});
  ASSERT_EQ(itemCount(rig), 2);
  rig.clearCalls();
  menuCommand(rig, 9056);
  rig.runUntilIdle();
  ASSERT_EQ(rig.fw().sets(1122).size(), 1u);
  EXPECT_EQ(itemCount(rig), demo);
  EXPECT_EQ(lengthLabel(), std::to_string(demo));
  EXPECT_EQ(menuIds(), kDataMenu);
}

TEST(ModTables, LoadDemoKeepsTheUserTable) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE QAM", ":QAM:TYPE USER"});
  rig.keys({kSoft4});
  ASSERT_EQ(modcnf::m_ModCnf.userTable, 1);
  rig.keys({kSoft3});
  rig.type("2");
  rig.keys({kEnter, kEnter});
  ASSERT_EQ(itemCount(rig), 4);
  menuCommand(rig, 9056);
  rig.runUntilIdle();
  EXPECT_EQ(modcnf::m_ModCnf.userTable, 1);
  EXPECT_EQ(modcnf::m_ModCnf.draft.type, 22);
  EXPECT_EQ(menuIds(), kUserMenu);
  const int rows = itemCount(rig);
  EXPECT_EQ(rows, std::stoi(rig.scpi(":TABL:LINE:READ 22,0?")));
  EXPECT_EQ(modcnf::m_ModCnf.symbolSize, modtbl::_ModCnf_SymbolSize(static_cast<std::uint32_t>(rows)));
  EXPECT_EQ(std::string(modcnf::m_ModCnf.title[1].Text), "userQAM-" + std::to_string(1 << modcnf::m_ModCnf.symbolSize));
}

// The instrument refuses an empty FSK table: the panel shows its row, the draft and the
// table-length label stay; the table emptied again and a row added is taken.
TEST(ModTables, ApplyRefusedLeavesTheLengthLabel) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE FSK"});
  rig.keys({kSoft2});
  const std::string before = lengthLabel();
  ASSERT_EQ(before, rig.scpi(":TABL:LINE:READ 14,0?"));
  menuCommand(rig, 9053);
  rig.runUntilIdle();
  rig.keys({16, kEnter});  // "Yes"
  ASSERT_EQ(itemCount(rig), 0);
  rig.fw().shownRows.clear();
  rig.keys({kSoft1});
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{77});
  EXPECT_EQ(lengthLabel(), before);
  EXPECT_EQ(rig.scpi(":TABL:LINE:READ 14,0?"), before);
  EXPECT_EQ(modcnf::m_ModCnf.draft.count, 0);
  rig.keys({kSoft3, kEnter, kSoft3, kEnter, kSoft1});
  EXPECT_EQ(lengthLabel(), "2");
  EXPECT_EQ(rig.scpi(":TABL:LINE:READ 14,0?"), "2");
}

// Every way the screen is rebuilt closes the table and leaves user-table mode; the menu
// is the type's again.
TEST(ModTables, CancelAndRebuildsCloseTheTable) {
  struct Case {
    const char* what;
    void (*event)(ScreenRig&);
  };
  const Case cases[] = {
      {"cancel", [](ScreenRig& rig) { rig.keys({kCancel}); }},
      {"cancel over the symbol size editor", [](ScreenRig& rig) { rig.keys({kSoft3, kCancel}); }},
      {"reload", [](ScreenRig& rig) { mod_test::sendToScreen(rig, 205); }},
      {"channel key", [](ScreenRig& rig) { rig.keys({'2'}); }},
      {"shown again with another type",
       [](ScreenRig& rig) {
         rig.scpi(":MOD:TYPE QAM");
         mod_test::sendToScreen(rig, 152);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    ScreenRig& rig = r.rig;
    startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE USER"});
    rig.keys({kSoft4});
    ASSERT_TRUE(table(rig));
    ASSERT_EQ(modcnf::m_ModCnf.userTable, 1);
    c.event(rig);
    rig.runUntilIdle();
    EXPECT_FALSE(table(rig));
    EXPECT_EQ(modcnf::m_ModCnf.table, 0);
    EXPECT_EQ(modcnf::m_ModCnf.userTable, 0);
    EXPECT_EQ(modcnf::m_ModCnf.core.editor, 0);
    const std::vector<std::uint16_t> ids = menuIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 9055), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 9054), 0);
  }
}

// Shown again with the same type: the table stays, shown with its rows; soft keys pressed
// in the table reach the MENU.
TEST(ModTables, ShownAgainKeepsTheTable) {
  Rig r;
  ScreenRig& rig = r.rig;
  startModulation(rig, {":MOD:TYPE AHOP"});
  rig.keys({kSoft2});
  const int rows = itemCount(rig);
  ASSERT_GT(rows, 0);
  rig.keys({kSoft3, kEnter});  // a row inserted below the first: the table has the focus
  ASSERT_TRUE(table(rig)->focus);
  mod_test::sendToScreen(rig, 152);
  rig.runUntilIdle();
  ASSERT_TRUE(table(rig));
  EXPECT_TRUE(table(rig)->visible);
  EXPECT_EQ(itemCount(rig), rows + 1);
  EXPECT_EQ(menuIds(), kDataMenu);
  rig.keys({kSoft2});  // "Edit\nLine" from the MENU
  EXPECT_EQ(modcnf::m_ModCnf.core.editorAttr, 9051);
}

}  // namespace
}  // namespace modtbl_test
