// The store/recall screen: its three pages, what the content lists show, the result box of
// each outcome, the recall cell kept while the cell list fills, Clear Cell, the focus
// keys, and its pictures with one cell stored.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "gui/screens/SaveRecall.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/screens/tests/rig/SetupFieldsProbe.h"
#include "gui/shell/panel/DevHwApi.h"

namespace {

using screen_rig::AttCall;
using screen_rig::Backend;
using screen_rig::FakeFirmware;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "Save/Recall Dialog";
constexpr int kEnter = 13, kCancel = 8, kHome = 15, kUp = 17, kDown = 19, kKnobBack = 22, kKnob = 23;
constexpr int kStorePage = 32, kRecallPage = 33, kListPage = 34, kSoft4 = 35, kStoreRecall = 134;
constexpr std::uint16_t kStoreCell = 1314, kStoreClear = 1315, kStoreConfig = 1316, kStoreTarget = 1317,
                        kStoreUpdate = 1318, kRecallCell = 1320, kRecallTarget = 1321, kRecallUpdate = 1322,
                        kRecallConfig = 1323;
constexpr int kListId = 576;
constexpr std::uint32_t kBackground = 0xD3D3D3;  // the page under the box

std::vector<Widget> fieldsOf(const ScreenRig& rig) { return screen_rig::fieldsOf(rig, kFrame); }
int focusedField(const ScreenRig& rig) { return screen_rig::focusedSetupField(rig, kFrame); }

// The message box's lines as the LCD shows them, joined by "\n".
std::string boxText(ScreenRig& rig) {
  const auto box = rig.widgetOfType("MESSAGEBOX");
  if (!box) return "<no box>";
  std::string out;
  for (const auto& t : rig.shownTexts()) {
    const bool page = t.bkColour == kBackground || t.bkColour == 0;  // the page and the cell list under it
    if (t.x < box->x0 || t.x > box->x1 || t.y < box->y0 || t.y > box->y1 || page || t.text == "OK") continue;
    if (!out.empty()) out += "\n";
    out += t.text;
  }
  return out;
}

// A fake instrument that keeps what each cell of each target holds: the store content
// (1316) follows the store cell and target, what the recall cell holds (1323) the recall
// cell and source; a store puts the store content into the store cell, a clear empties it.
class StoreFake : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kEmpty = 3;

  void SetUp() override {
    FakeFirmware& fw = rig.fw();
    fw.seedFrom(*dev_GetFwApi(), {1060}, {});
    for (const std::uint16_t id : {kStoreCell, kRecallCell}) fw.set(id, screen_rig::u16(1));
    for (const std::uint16_t id : {kStoreConfig, kStoreTarget}) fw.set(id, screen_rig::u16(0));
    for (const std::uint16_t id : {kRecallTarget, kStoreUpdate, kRecallUpdate, kStoreClear}) fw.set(id, screen_rig::u8(0));
    for (auto& target : cells) target.fill(kEmpty);
    const auto followCells = [this](FakeFirmware& f, const AttCall&) { follow(f); };
    for (const std::uint16_t id : {kStoreCell, kStoreTarget, kRecallCell, kRecallTarget}) fw.onSet(id, followCells);
    fw.onSet(kStoreConfig, [this](FakeFirmware& f, const AttCall& c) {
      config = static_cast<std::uint16_t>(c.number());
      follow(f);
    });
    fw.onSet(kStoreUpdate, [this](FakeFirmware& f, const AttCall&) {
      cells[static_cast<std::size_t>(f.number(kStoreTarget))][static_cast<std::size_t>(f.number(kStoreCell))] = config;
      follow(f);
    });
    fw.onSet(kStoreClear, [this](FakeFirmware& f, const AttCall&) {
      cells[static_cast<std::size_t>(f.number(kStoreTarget))][static_cast<std::size_t>(f.number(kStoreCell))] = kEmpty;
      follow(f);
    });
    follow(fw);
  }
  void follow(FakeFirmware& f) {
    const auto at = [this, &f](std::uint16_t target, std::uint16_t cell) {
      const auto t = static_cast<std::size_t>(f.number(target));
      const auto c = static_cast<std::size_t>(f.number(cell));
      return t < cells.size() && c < cells[t].size() ? cells[t][c] : kEmpty;
    };
    const std::uint16_t stored = at(kStoreTarget, kStoreCell);
    f.set(kStoreConfig, screen_rig::u16(stored == kEmpty ? config : stored));
    f.set(kRecallConfig, screen_rig::u16(at(kRecallTarget, kRecallCell)));
  }
  void open(std::initializer_list<int> pageKeys = {}) {
    rig.start();
    rig.keys({kStoreRecall});
    for (const int k : pageKeys) rig.keys({k});
    rig.runUntilIdle();
    rig.clearCalls();
  }
  void keys(std::initializer_list<int> codes) {
    rig.keys(codes);
    rig.runUntilIdle();
  }
  int selOf(int field) { return fieldsOf(rig).at(static_cast<std::size_t>(field)).field("sel"); }
  int recallCell() { return static_cast<int>(rig.fw().number(kRecallCell)); }

  std::array<std::array<std::uint16_t, 10>, 2> cells{};  // by target and cell 0..9
  std::uint16_t config = 0;
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

// ---- pages ----------------------------------------------------------------------------------

struct PageCase {
  const char* name;
  std::initializer_list<int> keys;
  std::vector<std::array<int, 4>> fields;  // id, x, y, enabled
  bool list;
};
const PageCase kPageCases[] = {
    {"Store", {}, {{272, 190, 44, 1}, {256, 190, 69, 1}, {273, 190, 94, 1}}, false},
    {"Recall", {kRecallPage}, {{272, 190, 44, 1}, {256, 190, 69, 1}, {273, 190, 94, 0}}, false},
    {"List", {kListPage}, {{272, 185, 44, 1}}, true},
};
class StorePages : public StoreFake, public ::testing::WithParamInterface<PageCase> {};
INSTANTIATE_TEST_SUITE_P(Pages, StorePages, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Each page: its fields with ids, places and sizes, the content display disabled, the cell
// list of the List page, field 0 focused, the LEDs of the screen; the cell field bound to
// the store cell on the Store page and to the recall cell on the others.
TEST_P(StorePages, FieldsOfThePage) {
  const PageCase& p = GetParam();
  rig.fw().set(kStoreCell, screen_rig::u16(2));
  rig.fw().set(kRecallCell, screen_rig::u16(6));
  open(p.keys);
  const auto f = fieldsOf(rig);
  ASSERT_EQ(f.size(), p.fields.size());
  for (std::size_t i = 0; i < f.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f[i].id, p.fields[i][0]);
    EXPECT_EQ(f[i].x0, p.fields[i][1]);
    EXPECT_EQ(f[i].y0, p.fields[i][2]);
    EXPECT_EQ(f[i].x1 - f[i].x0 + 1, 95);
    EXPECT_EQ(f[i].y1 - f[i].y0 + 1, 15);
    EXPECT_EQ(screen_rig::fieldEnabled(f[i]), p.fields[i][3] == 1);
  }
  EXPECT_EQ(focusedField(rig), 0);
  EXPECT_EQ(dev_GetLEDsState(), 64);
  const auto list = rig.widget(kListId, kFrame);
  ASSERT_EQ(list.has_value(), p.list);
  if (p.list) {
    EXPECT_EQ(list->x0, 137);
    EXPECT_EQ(list->y0, 71);
    EXPECT_EQ(list->x1 - list->x0 + 1, 134);
    EXPECT_EQ(list->y1 - list->y0 + 1, 103);
    EXPECT_EQ(list->field("count"), 9);
  }
  if (f.size() > 1) {
    EXPECT_EQ(f[1].text, p.keys.size() == 0 ? "2" : "6");
  }
}

// The soft keys: the key of the page shown does nothing (the List key rebuilds its page);
// the MENU is made anew for each page.
TEST_F(StoreFake, SoftKeysBuildThePages) {
  open();
  const int menu = rig.widgetOfType("MENU")->handle;
  keys({kStorePage});
  EXPECT_EQ(rig.widgetOfType("MENU")->handle, menu) << "the Store key on the Store page";
  keys({kListPage});
  const int listMenu = rig.widgetOfType("MENU")->handle;
  EXPECT_NE(listMenu, menu);
  EXPECT_EQ(rig.widgetOfType("MENU")->field("count"), 4);
  const int list = rig.widget(kListId, kFrame)->handle;
  keys({kListPage});
  EXPECT_NE(rig.widget(kListId, kFrame)->handle, list) << "List rebuilds the List page";
  keys({kRecallPage});
  EXPECT_FALSE(rig.widget(kListId, kFrame));
  EXPECT_EQ(fieldsOf(rig).size(), 3u);
}

// ---- content display ------------------------------------------------------------------------

// The Store page's "Store:" list shows what the chosen cell holds on the chosen target:
// reloaded when the cell number or the target is committed.
TEST_F(StoreFake, StoreContentFollowsCellAndTarget) {
  cells[0][4] = 1;  // cell 4 of the internal storage holds waveforms
  cells[1][4] = 2;  // and of the USB drive both
  rig.fw().set(kStoreCell, screen_rig::u16(1));
  follow(rig.fw());
  open();
  EXPECT_EQ(selOf(2), 0);
  keys({kDown, kEnter});
  rig.type("4");
  keys({kEnter, kEnter});
  EXPECT_EQ(rig.fw().number(kStoreCell), 4);
  EXPECT_EQ(selOf(2), 1) << "cell 4 of the internal storage";
  keys({kUp, kEnter, kKnob});
  EXPECT_EQ(rig.fw().number(kStoreTarget), 1) << "160 wrote the target at once";
  keys({kEnter});
  EXPECT_EQ(selOf(2), 2) << "cell 4 of the USB drive";
}

// The Recall page shows what the recall cell holds, in a list that stays disabled, also
// after Update; "N/A" when the instrument does not answer.
TEST_F(StoreFake, RecallContentDisplay) {
  rig.fw().set(kRecallCell, screen_rig::u16(5));
  open({kRecallPage});
  for (const std::uint16_t held : {0, 1, 2, 3}) {
    SCOPED_TRACE(held);
    cells[0][5] = held;
    follow(rig.fw());
    keys({kStorePage, kRecallPage});
    EXPECT_EQ(selOf(2), held);
    EXPECT_FALSE(screen_rig::fieldEnabled(fieldsOf(rig)[2]));
    rig.clearCalls();
    keys({kSoft4});
    EXPECT_EQ(rig.fw().sets(kRecallUpdate).size(), 1u);
    EXPECT_FALSE(screen_rig::fieldEnabled(fieldsOf(rig)[2])) << "disabled after Update";
    EXPECT_TRUE(screen_rig::fieldEnabled(fieldsOf(rig)[0]));
    EXPECT_TRUE(screen_rig::fieldEnabled(fieldsOf(rig)[1]));
    keys({kEnter});  // the box answered
  }
  rig.fw().failGet(kRecallConfig, 124);
  keys({kStorePage, kRecallPage});
  EXPECT_EQ(selOf(2), 4) << "N/A";
}

// ---- result box -----------------------------------------------------------------------------

struct BoxCase {
  const char* name;
  int page;               // soft key of the page
  std::uint16_t target;   // of the page's target attribute
  std::uint16_t refused;  // the row the update answers, 0 done
  const char* text;
};
const BoxCase kBoxCases[] = {
    {"StoreDone", kStorePage, 0, 0, "Stored setting to Internal \nmemory"},
    {"RecallDone", kRecallPage, 1, 0, "Recalled setting from USB \nmemory"},
    {"StoreFailed", kStorePage, 0, 105, "flash write err"},
    {"RecallCommandError", kRecallPage, 0, 9, "Recalled but with error(s):\nUndefined header"},
    {"RecallExecutionError", kRecallPage, 0, 17, "Data out of range"},
    {"RecallOfAnEmptyCell", kRecallPage, 0, 43, "Memory cell 1 is empty,\nnothing recalled"},
    {"RecallWithoutTheDrive", kRecallPage, 1, 92, "USB drive not exists"},
};
class StoreBox : public StoreFake, public ::testing::WithParamInterface<BoxCase> {};
INSTANTIATE_TEST_SUITE_P(Results, StoreBox, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Update writes the page's operation once (one byte, 1) and shows its result in the box at
// (90, 114), 221 x 50; the box's answer deletes it and focuses field 0.
TEST_P(StoreBox, UpdateShowsTheResult) {
  const BoxCase& c = GetParam();
  const std::uint16_t target = c.page == kStorePage ? kStoreTarget : kRecallTarget;
  const std::uint16_t operation = c.page == kStorePage ? kStoreUpdate : kRecallUpdate;
  rig.fw().set(target, c.page == kStorePage ? screen_rig::u16(c.target) : screen_rig::u8(static_cast<std::uint8_t>(c.target)));
  if (c.refused != 0) rig.fw().refuseSet(operation, c.refused, 1);
  open({c.page});
  keys({kSoft4});
  const auto sets = rig.fw().sets(operation);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].tag(), kGenAttU8);
  EXPECT_EQ(sets[0].number(), 1);
  const auto box = rig.widgetOfType("MESSAGEBOX");
  ASSERT_TRUE(box);
  EXPECT_EQ(std::make_pair(box->x0, box->y0), std::make_pair(90, 114));
  EXPECT_EQ(std::make_pair(box->x1 - box->x0 + 1, box->y1 - box->y0 + 1), std::make_pair(221, 50));
  EXPECT_TRUE(box->focus);
  EXPECT_EQ(boxText(rig), c.text);
  EXPECT_EQ(rig.widgetOfType("MENU")->field("sel"), c.page - kStorePage);
  keys({kEnter});
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(focusedField(rig), 0);
}

// A refused target shows the box; a refused store content shows only the header error.
TEST_F(StoreFake, RefusedTargetShowsTheBoxRefusedContentOnlyTheHeader) {
  rig.fw().refuseSet(kStoreTarget, 119, 1);
  open();
  keys({kEnter, kKnob});
  ASSERT_TRUE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(boxText(rig), "operation rejected");
  keys({kEnter, kEnter});  // the box answered, the list closed
  rig.fw().shownRows.clear();
  rig.fw().refuseSet(kStoreConfig, 17, 1);
  keys({kDown, kDown, kEnter, kKnob});
  EXPECT_EQ(rig.fw().sets(kStoreConfig).size(), 1u);
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{17});
}

// ---- the cell list --------------------------------------------------------------------------

// Nine rows numbered from 1; the recall cell is the same before and after the list is
// filled, also when the instrument refuses what one cell holds (the row shows "N/A").
TEST_F(StoreFake, CellListKeepsTheRecallCell) {
  cells[0][2] = 0;
  cells[0][3] = 2;
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    rig.fw().set(kRecallCell, screen_rig::u16(7));
    follow(rig.fw());
    open();
    if (refuse) {  // rows 1 and 2 answer, row 3 not
      rig.fw().failGet(kRecallConfig, 0, 2);
      rig.fw().failGet(kRecallConfig, 124, 1);
    }
    keys({kListPage});
    EXPECT_EQ(recallCell(), 7);
    const auto writes = rig.fw().sets(kRecallCell);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back().number(), 7);
    EXPECT_EQ(writes.back().tag(), kGenAttU16);
    EXPECT_EQ(rig.widget(kListId, kFrame)->field("count"), 9);
    rig.shownTexts();
    const auto row3 = rig.findText(refuse ? "N/A" : "ALL");
    ASSERT_TRUE(row3);
    EXPECT_EQ(row3->y, 131);
    for (const char* n : {"1", "2", "3", "4", "5"}) EXPECT_TRUE(rig.findText(n)) << n;
    EXPECT_TRUE(rig.findText("Setup"));
    EXPECT_TRUE(rig.findText("Empty"));
  }
}

// Another source committed on the List page loads the rows of that source, the recall
// cell kept.
TEST_F(StoreFake, ListSourceChangeReloadsTheRows) {
  cells[1][2] = 1;
  rig.fw().set(kRecallCell, screen_rig::u16(4));
  follow(rig.fw());
  open({kListPage});
  rig.shownTexts();
  EXPECT_FALSE(rig.findText("Waveform"));
  keys({kEnter, kKnob});
  EXPECT_EQ(rig.fw().lastSet(kRecallTarget)->tag(), kGenAttU8);
  EXPECT_EQ(rig.fw().number(kRecallTarget), 1);
  keys({kEnter});
  rig.shownTexts();
  const auto row = rig.findText("Waveform");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->y, 116) << "cell 2 of the USB drive";
  EXPECT_EQ(recallCell(), 4);
}

// ---- Clear Cell -----------------------------------------------------------------------------

// The cell editor at (160, 69), 80 x 23, bound to the store cell; a typed number and its
// Enter write only the cell; the next Enter clears it: refused, the box and the list as it
// was; accepted, the list loaded again with the recall cell kept. Cancel and home close.
TEST_F(StoreFake, ClearCell) {
  cells[0][4] = 2;
  rig.fw().set(kRecallCell, screen_rig::u16(2));
  follow(rig.fw());
  open({kListPage});
  keys({kSoft4});
  auto editor = rig.widget(256, kFrame);
  ASSERT_TRUE(editor);
  EXPECT_EQ(std::make_pair(editor->x0, editor->y0), std::make_pair(160, 69));
  EXPECT_EQ(std::make_pair(editor->x1 - editor->x0 + 1, editor->y1 - editor->y0 + 1), std::make_pair(80, 23));
  EXPECT_TRUE(editor->focus);
  rig.type("4");
  keys({kEnter});
  EXPECT_EQ(rig.fw().number(kStoreCell), 4);
  EXPECT_TRUE(rig.fw().sets(kStoreClear).empty()) << "the Enter of a typed number only writes the cell";
  ASSERT_TRUE(rig.widget(256, kFrame));

  rig.fw().refuseSet(kStoreClear, 119, 1);
  rig.clearCalls();
  keys({kEnter});
  EXPECT_EQ(rig.fw().sets(kStoreClear).size(), 1u);
  EXPECT_FALSE(rig.widget(256, kFrame)) << "closed";
  ASSERT_TRUE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_TRUE(rig.widgetOfType("MESSAGEBOX")->focus);
  EXPECT_EQ(boxText(rig), "operation rejected");
  EXPECT_TRUE(rig.fw().gets(kRecallConfig).empty()) << "the list stays as it was";
  EXPECT_EQ(cells[0][4], 2);
  keys({kEnter});

  keys({kSoft4});
  rig.clearCalls();
  keys({kEnter});
  EXPECT_EQ(rig.fw().sets(kStoreClear).size(), 1u);
  EXPECT_EQ(cells[0][4], kEmpty);
  EXPECT_FALSE(rig.widget(256, kFrame));
  EXPECT_FALSE(rig.widgetOfType("MESSAGEBOX"));
  EXPECT_EQ(static_cast<int>(rig.fw().gets(kRecallConfig).size()), rig.widget(kListId, kFrame)->field("visible"))
      << "the rows shown loaded again";
  EXPECT_EQ(recallCell(), 2);
  EXPECT_EQ(focusedField(rig), 0);

  for (const int key : {kCancel, kHome}) {
    keys({kSoft4});
    ASSERT_TRUE(rig.widget(256, kFrame));
    keys({key});
    EXPECT_FALSE(rig.widget(256, kFrame)) << key;
    EXPECT_EQ(focusedField(rig), 0);
  }
}

// Enter, cancel, home and STORE/RECALL without the cell editor change nothing.
TEST_F(StoreFake, KeysWithoutTheCellEditorDoNothing) {
  open({kListPage});
  const std::string before = rig.tree();
  for (const int key : {kCancel, kHome, kStoreRecall}) keys({key});
  EXPECT_EQ(rig.tree(), before);
  EXPECT_TRUE(rig.fw().setsOfAll().empty());
}

// ---- focus ----------------------------------------------------------------------------------

struct FocusCase {
  int page;
  int from;  // field, -1 the cell list
  int key;
  int to;
};
const FocusCase kFocusCases[] = {
    {kStorePage, 0, kDown, 1},      {kStorePage, 2, kDown, 2},      {kStorePage, 0, kUp, 0},
    {kStorePage, 2, kUp, 1},        {kStorePage, 2, kKnob, 0},      {kStorePage, 0, kKnobBack, 2},
    {kRecallPage, 1, kDown, 1},     {kRecallPage, 1, kKnob, 0},     {kRecallPage, 0, kKnobBack, 1},
    {kRecallPage, 1, kUp, 0},       {kListPage, 0, kDown, -1},      {kListPage, 0, kUp, -1},
    {kListPage, 0, kKnob, -1},      {kListPage, 0, kKnobBack, -1},  {kListPage, -1, kUp, 0},
    {kListPage, -1, kKnobBack, 0},
};
class StoreFocus : public StoreFake, public ::testing::WithParamInterface<FocusCase> {};
INSTANTIATE_TEST_SUITE_P(Keys, StoreFocus, ::testing::ValuesIn(kFocusCases));

TEST_P(StoreFocus, MovesAsThePageAllows) {
  const FocusCase& c = GetParam();
  open({c.page});
  if (c.from == -1) {
    keys({kDown});
  } else {
    WM_SetFocus(static_cast<WM_HWIN>(fieldsOf(rig).at(static_cast<std::size_t>(c.from)).handle));
    rig.runUntilIdle();
  }
  keys({c.key});
  if (c.to == -1) {
    EXPECT_TRUE(rig.widget(kListId, kFrame)->focus);
  } else {
    EXPECT_EQ(focusedField(rig), c.to);
  }
}

// ---- pictures -------------------------------------------------------------------------------

// On the instrument: cell 1 stored from the panel (its box answered), then each page.
TEST(StoreGolden, PagesWithOneCellStored) {
  found3::TempTree root;
  // The internal storage's folder (the store manager makes it once per process).
  std::filesystem::create_directories(root.dir() + "/media/storage/BACKUP");
  ScreenRig rig(root.dir(), Backend::kInstrument);
  rig.startWithHeader();
  rig.keys({kStoreRecall});
  rig.runUntilIdle();
  rig.keys({kSoft4});
  rig.runUntilIdle();
  EXPECT_EQ(rig.scpi(":SYST:REC:CONF?"), "ALL");
  rig.keys({kEnter});
  for (const auto& [name, page] : {std::pair{"store_page", kStorePage}, std::pair{"store_recall_page", kRecallPage},
                                   std::pair{"store_list_page", kListPage}}) {
    SCOPED_TRACE(name);
    rig.keys({page});
    rig.runUntilIdle();
    EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + name + ".png"));
  }
}

}  // namespace
