// The table of each kind as the screen opens it: the draft table type by modulation type,
// dwell mode and user entry, the columns (titles, widths, text sizes, attributes, editor
// flags), the control's place and size, the header flags with the first selectable
// column, the legend beside it and the symbol size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/screens/ModTables.h"
#include "gui/screens/tests/mod/mod_probe.h"
#include "gui/screens/tests/modtbl/modtbl_probe.h"
#include "gui/shell/Header.h"

namespace modtbl_test {
namespace {

using mod_test::screenWidget;
using mod_test::startModulation;
using screen_rig::Backend;
using screen_rig::ScreenRig;

// The fields are in the order they are copied from each LCCOLUMN.
struct Column {
  std::string title;
  int width, textSize, attr, flags;
};

struct KindCase {
  const char* what;
  std::vector<std::string> commands;
  int openKey;
  int tableType;
  int width, height;
  // Bits 1 to 3 give the first selectable column. For example, 0x13 gives (0x13>>1)&7 = 1 and 0x15
  // gives 2.
  int flags;
  std::vector<Column> columns;
  // 0 leaves the symbol size unchecked.
  std::uint16_t symbolSize;
  std::vector<std::string> legend;  // the first legend lines, in order
};

// The Line column shared by several kinds. kUserLine is the untitled, narrower line column of the
// user symbol tables.
const Column kLine{"Line", 40, 6, 9051, 1};
const Column kUserLine{"", 24, 6, 9051, 1};

// PSK USER appears twice: the third soft key opens its data table (type 19) and the fourth opens
// its symbol table (type 20).
const KindCase kKinds[] = {
    {"FSK", {":MOD:TYPE FSK"}, kSoft2, 14, 110, 96, 0x13, {kLine, {"Symbol", 50, 10, 9070, 1}}, 0,
     {"Symbol - Frequency", "'0' - Carrier", "'1' - Shifted"}},
    {"ASK", {":MOD:TYPE ASK"}, kSoft2, 13, 110, 96, 0x13, {kLine, {"Symbol", 50, 10, 9070, 1}}, 0,
     {"Symbol - Amplitude", "'0' - Start ", "'1' - Shifted"}},
    {"frequency hops, fixed dwell", {":MOD:TYPE FHOP", ":FHOP:DWEL:MODE FIX"}, kSoft2, 15, 140, 96, 0x13,
     {{"Line", 35, 6, 9051, 1}, {"Frequency", 85, 16, 9072, 1}}, 0, {}},
    {"frequency hops, variable dwell", {":MOD:TYPE FHOP", ":FHOP:DWEL:MODE VAR"}, kSoft2, 16, 226, 96, 0x13,
     {{"Line", 35, 6, 9051, 1}, {"Frequency", 85, 16, 9072, 1}, {"Dwell Time", 84, 16, 9073, 1}}, 0, {}},
    {"amplitude hops, fixed dwell", {":MOD:TYPE AHOP", ":AHOP:DWEL:MODE FIX"}, kSoft2, 17, 125, 96, 0x13,
     {kLine, {"Amplitude", 65, 16, 9076, 1}}, 0, {}},
    {"amplitude hops, variable dwell", {":MOD:TYPE AHOP", ":AHOP:DWEL:MODE VAR"}, kSoft2, 18, 211, 96, 0x13,
     {kLine, {"Amplitude", 65, 16, 9076, 1}, {"Dwell Time", 84, 16, 9077, 1}}, 0, {}},
    {"PSK", {":MOD:TYPE PSK", ":PSK:TYPE PSK"}, kSoft3, 19, 120, 81, 0x13, {kLine, {"Symbol", 60, 10, 9071, 0x41}},
     1, {"Symbol - Phase", "'0' - 0.0\xB0", "'1' - 180.0\xB0"}},
    {"8PSK", {":MOD:TYPE PSK", ":PSK:TYPE 8PSK"}, kSoft3, 19, 120, 96, 0x13, {kLine, {"Symbol", 60, 10, 9071, 0x41}},
     3, {"Symbol - Phase", "'000' - 0.0\xB0", "'001' - 45.0\xB0"}},
    {"PSK USER data", {":MOD:TYPE PSK", ":PSK:TYPE USER"}, kSoft3, 19, 120, 96, 0x13,
     {kLine, {"Symbol", 60, 10, 9071, 0x41}}, 1, {"Symbol - Phase", "The definition", "of symbol can't"}},
    {"PSK USER symbols", {":MOD:TYPE PSK", ":PSK:TYPE USER"}, kSoft4, 20, 158, 96, 0x15,
     {kUserLine, {" Symbol", 60, 10, 9082, 9}, {"Phase", 52, 16, 9083, 1}}, 1, {}},
    {"64QAM", {":MOD:TYPE QAM", ":QAM:TYPE 64QAM"}, kSoft3, 21, 120, 96, 0x13,
     {kLine, {"Symbol", 60, 10, 9078, 0x41}}, 6, {}},
    {"QAM USER symbols", {":MOD:TYPE QAM", ":QAM:TYPE USER"}, kSoft4, 22, 212, 96, 0x15,
     {kUserLine, {" Symbol", 60, 10, 9079, 9}, {"I", 52, 16, 9080, 0x10}, {"Q", 52, 16, 9081, 0x10}}, 4, {}},
};

TEST(ModTableKinds, EachKindOpensWithItsColumnsPlaceAndLegend) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.what);
    found3::TempTree root;
    ScreenRig rig(root.dir(), Backend::kInstrument);
    rig.scpi(":FUNC:MODE MOD");
    for (const std::string& command : c.commands) rig.scpi(command);
    rig.startWithHeader();
    rig.runUntilIdle();
    rig.keys({c.openKey});
    // Running until idle after the key lets the table be created before it is looked up.
    rig.runUntilIdle();
    EXPECT_EQ(modcnf::m_ModCnf.draft.type, c.tableType);
    const auto table = screenWidget(rig, kTableId);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->x0, 87);
    EXPECT_EQ(table->y0, 26);
    // The widget's corners are inclusive, so width and height are the difference plus one.
    EXPECT_EQ(table->x1 - table->x0 + 1, c.width);
    EXPECT_EQ(table->y1 - table->y0 + 1, c.height);
    EXPECT_EQ(table->field("column"), (c.flags >> 1) & 7) << "the first selectable column";
    // The header is looked up by the type the draft holds, and its row and header metrics are the
    // same for every kind.
    const LCHEADER* header = modtbl::tableHeader(static_cast<std::uint8_t>(c.tableType));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Flags, c.flags);
    EXPECT_EQ(header->SelAttrId, 9051);
    EXPECT_EQ(header->HeaderHeight, 14);
    EXPECT_EQ(header->RowHeight, 12);
    EXPECT_EQ(header->CellGap, 2);
    std::vector<Column> columns;
    for (int i = 0; i < header->NumColumns; ++i) {
      const LCCOLUMN& col = header->pColumns[i];
      columns.push_back({col.Title, col.Width, col.TextSize, col.AttrId, col.Flags});
    }
    // An ASSERT, so the loop below cannot index past either vector.
    ASSERT_EQ(columns.size(), c.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].title, c.columns[i].title) << i;
      EXPECT_EQ(columns[i].width, c.columns[i].width) << i;
      EXPECT_EQ(columns[i].textSize, c.columns[i].textSize) << i;
      EXPECT_EQ(columns[i].attr, c.columns[i].attr) << i;
      EXPECT_EQ(columns[i].flags, c.columns[i].flags) << i;
    }
    if (c.symbolSize != 0) {
      EXPECT_EQ(modcnf::m_ModCnf.symbolSize, c.symbolSize);
    }
    // The legend: light grey, in the font of the captions, beside the table.
    std::vector<std::string> legend;
    for (const GuiText& t : rig.shownTexts())
      if (t.colour == 0xD3D3D3 && t.x >= 200) legend.push_back(t.text);
    // Only the first lines are compared. An empty expected legend truncates to nothing and leaves
    // the legend unchecked.
    if (legend.size() > c.legend.size()) legend.resize(c.legend.size());
    EXPECT_EQ(legend, c.legend);
  }
}

// The degree sign of the phase column is the font's character 0xB0, as in the legends.
TEST(ModTableKinds, ThePhaseUnitIsTheFontsDegreeSign) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE USER"});
  rig.keys({kSoft4, kSoft3});  // the user table, "Symbol\nSize" 2
  rig.type("2");
  rig.keys({kEnter, kEnter});
  // A symbol size of 2 gives four user symbols.
  ASSERT_EQ(modcnf::m_ModCnf.draft.count, 4);
  rig.keys({kSoft2});  // "Edit\nLine" 1: the table takes the focus on row 1, the phase cell
  rig.type("1");
  rig.keys({kEnter, kEnter});
  ASSERT_TRUE(screenWidget(rig, kTableId)->focus);
  rig.keys({kEnter});  // the cell's editor
  rig.type("22.5");
  rig.keys({kEnter, kEnter});
  // The text of the cell whose attribute id is 9083, the phase column.
  const std::string phase = cellText(9083);
  ASSERT_FALSE(phase.empty());
  EXPECT_EQ(phase.back(), '\xB0') << phase;
  // The number must lead the text and the degree sign must end it.
  EXPECT_EQ(phase.rfind("22.5", 0), 0u) << phase;
  bool drawn = false;
  for (const GuiText& t : rig.shownTexts()) drawn = drawn || t.text == phase;
  EXPECT_TRUE(drawn) << "the current row's phase " << phase << " in the table";
}

// A QPSK data symbol typed in binary in the cell's editor: "11" is 3; "100" is refused.
TEST(ModTableKinds, DataSymbolsAreTypedInBinary) {
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kInstrument);
  startModulation(rig, {":MOD:TYPE PSK", ":PSK:TYPE QPSK"});
  rig.keys({kSoft3, kSoft2});  // "PSK Data  ", "Edit\nLine" 2
  rig.type("2");
  rig.keys({kEnter, kEnter});
  ASSERT_TRUE(screenWidget(rig, kTableId)->focus);
  ASSERT_EQ(modcnf::m_ModCnf.draft.current, 2);
  const std::uint8_t before = modcnf::m_ModCnf.draft.rows[1];
  // Cleared so that only the rows shown by the refused entry are counted.
  rig.fw().shownRows.clear();
  rig.keys({kEnter});
  rig.type("100");
  rig.keys({kEnter});
  // "100" has three digits for a two-bit symbol. Refusing it shows exactly the one entry 123 and
  // leaves the row as it was.
  EXPECT_EQ(rig.fw().shownRows, std::vector<std::uint16_t>{123});
  EXPECT_EQ(modcnf::m_ModCnf.draft.rows[1], before);
  // No Enter is needed to reopen the editor after the refusal.
  rig.type("11");  // the editor is still open
  rig.keys({kEnter, kEnter});
  // Binary 11 is stored as 3 and shown back as "11".
  EXPECT_EQ(modcnf::m_ModCnf.draft.rows[1], 3);
  EXPECT_EQ(cellText(9071), "11");
  bool shown = false;
  for (const GuiText& t : rig.shownTexts()) shown = shown || t.text == "11";
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace modtbl_test
