// The model of the modulation tables over the draft: the limits of each cell (every
// refusal shows 123 and leaves the row), insertion and deletion by position with the
// default rows of each table kind, the draft's row limit, the user tables' symbol size,
// and the texts of a row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "gui/screens/ModCnfState.h"
#include "gui/screens/ModTableRows.h"
#include "gui/screens/ModTables.h"
#include "gui/screens/tests/modtbl/modtbl_probe.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/DraftTable.h"

namespace modtbl_test {
namespace {

using screen_rig::Backend;
using screen_rig::ScreenRig;

constexpr std::uint16_t kIdLine = 9051;
constexpr std::uint16_t kIdSize = 9055;

// A fake rig with one table of the instrument read into the draft and set up in the
// modulation screen's record as an open table would be.
struct DraftFixture {
  // The temporary tree is declared before the rig so that it exists when the rig's initializer
  // reads root.dir(), because members are built in declaration order.
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};

  // Seeds the fake firmware's table of this type, starts the rig, resets the shared m_ModCnf and
  // then fills its draft the way an open table would be, so the model's functions below act on it.
  DraftFixture(std::uint8_t type, std::uint32_t rowSize, const std::vector<std::uint8_t>& bytes,
               std::uint16_t symbolSize = 1, bool userTable = false) {
    rig.fw().tables[type] = screen_rig::FakeFirmware::Table{rowSize, bytes};
    rig.start();
    modcnf::m_ModCnf = modcnf::ModCnfState{};
    std::uint32_t rows = 0;
    auto* draft = static_cast<std::uint8_t*>(HW_getDraftTable(type, &rows, nullptr, nullptr));
    // The current row is 1 when the read table has rows and 0 when it is empty, and the count is
    // the number of rows the draft reports.
    modcnf::m_ModCnf.draft = modcnf::ModTableDraft{draft, rows > 0 ? 1 : 0, static_cast<std::int32_t>(rows), type};
    modcnf::m_ModCnf.symbolSize = symbolSize;
    modcnf::m_ModCnf.userTable = userTable ? 1 : 0;
    // Cleared after setup, so each test sees only the message rows that the call under test shows.
    rig.fw().shownRows.clear();
  }
  // Resets the shared screen state so that the next case, which builds a new fixture, does not
  // inherit this one's draft or flags.
  ~DraftFixture() { modcnf::m_ModCnf = modcnf::ModCnfState{}; }

  modcnf::ModTableDraft& draft() { return modcnf::m_ModCnf.draft; }
  // Rows are 1-based, and size may span several rows: with 16-byte rows, rowBytes(2, 32) starts at
  // byte 32 and returns rows 3 and 4.
  std::vector<std::uint8_t> rowBytes(int row, std::size_t size) {
    const std::uint8_t* at = draft().rows + static_cast<std::size_t>(row - 1) * size;
    return {at, at + size};
  }
  // One byte per row, so this only fits one-byte tables such as FSK (type 14).
  std::vector<std::uint8_t> symbols() { return {draft().rows, draft().rows + draft().count}; }
  // The offset is counted within the row, for example HopVarRow::kDwell inside a 16-byte
  // amplitude-hop row.
  double rowDouble(int row, std::size_t size, std::size_t offset) {
    return modtbl::readRowDouble(draft().rows + static_cast<std::size_t>(row - 1) * size + offset);
  }
};

// Packs each value into sizeof(double) bytes through writeRowDouble, so {1.0, 5e-6} becomes one
// 16-byte row.
std::vector<std::uint8_t> doubles(const std::vector<double>& values) {
  std::vector<std::uint8_t> out(values.size() * sizeof(double));
  for (std::size_t i = 0; i < values.size(); ++i) modtbl::writeRowDouble(out.data() + i * sizeof(double), values[i]);
  return out;
}

// Returns _ModCnf_TableSetVal's answer, which is 0 when the value is taken and 123 when it is
// refused.
int setCell(std::uint16_t id, double value) {
  S_GenAtt v = screen_rig::f64(value);
  return _ModCnf_TableSetVal(id, &v);
}


// The limits of the cells on the current row: a refusal shows 123, answers 123 and
// leaves the row's bytes as they were.
struct CellCase {
  const char* what;
  std::uint8_t type;
  // The draft's symbol size. A cell's binary text has this many digits, so symbol 1 with size 2
  // shows "01".
  std::uint16_t symbolSize;
  std::uint16_t id;
  double value;
  bool accepted;
  const char* shown;  // the cell's text afterwards (null: not checked)
};
// Each limit is tested as a pair on either side of the boundary, such as 9999 Hz refused and 10000
// Hz taken. For a refused case, shown is the untouched seed row: symbol 1 at size 4 reads "0001".
const CellCase kCells[] = {
    {"FSK bit 2", 14, 1, 9070, 2, false, "1"},
    {"FSK bit 0", 14, 1, 9070, 0, true, "0"},
    {"QPSK symbol 4", 19, 2, 9071, 4, false, "01"},
    {"QPSK symbol 3", 19, 2, 9071, 3, true, "11"},
    {"16QAM symbol 15", 21, 4, 9078, 15, true, "1111"},
    {"16QAM symbol 16", 21, 4, 9078, 16, false, "0001"},
    {"hop 9999 Hz", 15, 1, 9072, 9999, false, nullptr},
    {"hop 10 kHz", 15, 1, 9072, 10000, true, nullptr},
    {"hop 1 GHz", 15, 1, 9072, 1e9, true, nullptr},
    {"hop 1.000001 GHz", 15, 1, 9072, 1.000001e9, false, nullptr},
    {"dwell 1 ns", 16, 1, 9073, 1e-9, false, nullptr},
    {"dwell 2 ns", 16, 1, 9073, 2e-9, true, nullptr},
    {"dwell 10.1 s", 16, 1, 9073, 10.1, false, nullptr},
    {"dwell on a fixed table", 15, 1, 9073, 1e-6, false, nullptr},
    {"amplitude 2.1 V", 17, 1, 9076, 2.1, false, nullptr},
    {"amplitude 0 V", 17, 1, 9076, 0, true, nullptr},
    {"amplitude -0.1 V", 18, 1, 9076, -0.1, false, nullptr},
    {"amplitude dwell 2 ns", 18, 1, 9077, 2e-9, true, nullptr},
    {"amplitude dwell 1 ns", 18, 1, 9077, 1e-9, false, nullptr},
    {"phase any value", 20, 1, 9083, -720.5, true, nullptr},
    {"I any value", 22, 1, 9080, 12.25, true, nullptr},
    {"user symbol read-only", 22, 1, 9079, 1, false, nullptr},
    {"line 0", 14, 1, kIdLine, 0, false, nullptr},
    {"line 3 of 2", 14, 1, kIdLine, 3, false, nullptr},
    {"unknown id", 14, 1, 9074, 1, false, nullptr},
};

TEST(ModTableModel, CellsOutsideTheirLimitsAreRefusedWith123AndLeaveTheRow) {
  for (const CellCase& c : kCells) {
    SCOPED_TRACE(c.what);
    const std::uint32_t size = DraftTblRowSz[c.type];
    std::vector<std::uint8_t> bytes(size * 2, 0);
    // Every case gets a two-row draft. One-byte rows hold symbol 1 twice, and wider rows hold
    // size/4 doubles of 1e6: a 16-byte row gives 4 doubles, which is 32 bytes, two rows.
    if (size == 1) {
      bytes = {1, 1};
    } else {
      bytes = doubles(std::vector<double>(size / 4, 1e6));
    }
    DraftFixture f(c.type, size, bytes, c.symbolSize);
    const std::vector<std::uint8_t> before = f.rowBytes(1, size);
    EXPECT_EQ(setCell(c.id, c.value), c.accepted ? 0 : 123);
    // A refusal shows exactly one 123, and an accepted value shows nothing.
    EXPECT_EQ(f.rig.fw().shownRows, c.accepted ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>{123});
    if (!c.accepted) {
      EXPECT_EQ(f.rowBytes(1, size), before);
    }
    if (c.shown != nullptr) {
      EXPECT_EQ(cellText(c.id), c.shown);
    }
  }
}

TEST(ModTableModel, AcceptedValuesAreStoredAsNativeDoubles) {
  DraftFixture f(18, 16, doubles({1.0, 5e-6}));
  // 0.25 is exact as a float, so the f32 input must read back as exactly 0.25 from the stored
  // double.
  S_GenAtt amplitude = screen_rig::f32(0.25f);
  EXPECT_EQ(_ModCnf_TableSetVal(9076, &amplitude), 0);
  EXPECT_EQ(setCell(9077, 2e-3), 0);
  EXPECT_EQ(f.rowDouble(1, 16, modtbl::HopVarRow::kValue), 0.25);
  EXPECT_EQ(f.rowDouble(1, 16, modtbl::HopVarRow::kDwell), 2e-3);
}

// Insertion on a 5-row FSK table with row 3 current: above, below and at the end.
struct InsertCase {
  // With row 3 current, position 0 puts the 0 at row 3 and keeps current 3. Position 1 puts it at
  // row 4 and moves current to 4. Position 2 appends it as row 6 and keeps current 3.
  unsigned short position;
  std::vector<std::uint8_t> rows;
  std::int32_t current;
};

TEST(ModTableModel, InsertingPutsTheDefaultRowByPosition) {
  const std::vector<std::uint8_t> old = {1, 1, 1, 0, 1};
  const InsertCase cases[] = {
      {0, {1, 1, 0, 1, 0, 1}, 3},
      {1, {1, 1, 1, 0, 0, 1}, 4},
      {2, {1, 1, 1, 0, 1, 0}, 3},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.position);
    DraftFixture f(14, 1, old);
    f.draft().current = 3;
    // Passes the same 3 and 5 that the draft holds as its current row and count.
    ModCnf_InsertItem(3, 5, c.position);
    EXPECT_EQ(f.draft().count, 6);
    EXPECT_EQ(f.symbols(), c.rows);
    EXPECT_EQ(f.draft().current, c.current);
    EXPECT_TRUE(f.rig.fw().shownRows.empty());
  }
}

TEST(ModTableModel, AnEmptyHopTableGetsItsDefaultRow) {
  struct Case {
    std::uint8_t type;
    std::vector<double> row;
  };
  // The default row of each hop kind: 1 MHz for 15, 1 MHz with a 5 µs dwell for 16, 1.0 for 17,
  // and 1.0 with a 5 µs dwell for 18.
  const Case cases[] = {{15, {1e6}}, {16, {1e6, 5e-6}}, {17, {1.0}}, {18, {1.0, 5e-6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    DraftFixture f(c.type, DraftTblRowSz[c.type], {});
    // The insertion writes into the draft's buffer, so that buffer must exist even when the table
    // has zero rows.
    ASSERT_NE(f.draft().rows, nullptr);
    ModCnf_InsertItem(0, 0, 1);
    EXPECT_EQ(f.draft().count, 1);
    EXPECT_EQ(f.draft().current, 1);
    EXPECT_EQ(f.rowBytes(1, DraftTblRowSz[c.type]), doubles(c.row));
  }
}

TEST(ModTableModel, UserTablesTakeNoInsertedOrDeletedRows) {
  for (const std::uint8_t type : {20, 22}) {
    SCOPED_TRACE(static_cast<int>(type));
    const std::uint32_t size = DraftTblRowSz[type];
    DraftFixture f(type, size, doubles(std::vector<double>(size / 4, 0.5)), 1, true);
    // size * 2 covers both rows of the user table.
    const std::vector<std::uint8_t> before = f.rowBytes(1, size * 2);
    ModCnf_InsertItem(1, 2, 1);
    ModCnf_DeleteItem(1);
    ModCnf_DeleteItem(-2);
    EXPECT_EQ(f.draft().count, 2);
    EXPECT_EQ(f.rowBytes(1, size * 2), before);
    // One 117 for each of the three refused calls: the insertion and both deletions.
    EXPECT_EQ(f.rig.fw().shownRows, (std::vector<std::uint16_t>{117, 117, 117}));
  }
}

TEST(ModTableModel, WithoutALoadedTableInsertAndDeleteShow117) {
  DraftFixture f(14, 1, {0, 1});
  // An empty ModTableDraft stands for no loaded table, so both calls show 117 and leave the count
  // at 0.
  f.draft() = modcnf::ModTableDraft{};
  ModCnf_InsertItem(0, 0, 2);
  ModCnf_DeleteItem(1);
  EXPECT_EQ(f.draft().count, 0);
  EXPECT_EQ(f.rig.fw().shownRows, (std::vector<std::uint16_t>{117, 117}));
}

TEST(ModTableModel, TheDraftRefusesThe257thRowWith123) {
  DraftFixture f(14, 1, std::vector<std::uint8_t>(256, 1));
  f.draft().current = 256;
  // Appending after row 256 would make a 257th row, so the draft shows 123 and keeps 256 rows.
  ModCnf_InsertItem(256, 256, 2);
  EXPECT_EQ(f.draft().count, 256);
  EXPECT_EQ(f.rig.fw().shownRows, std::vector<std::uint16_t>{123});
}

TEST(ModTableModel, DeletingRemovesTheCurrentRowOrEmptiesTheTable) {
  {
    DraftFixture f(14, 1, {1, 0, 1});
    f.draft().current = 2;
    ModCnf_DeleteItem(2);
    EXPECT_EQ(f.symbols(), (std::vector<std::uint8_t>{1, 1}));
  }
  {
    DraftFixture f(14, 1, {1});
    ModCnf_DeleteItem(1);
    EXPECT_EQ(f.draft().count, 0);
    EXPECT_EQ(f.draft().current, 0);
  }
  {
    DraftFixture f(15, 8, doubles({1e6, 2e6, 3e6}));
    // A negative argument clears the whole table, here three hop rows, and leaves current at 0.
    ModCnf_DeleteItem(-2);
    EXPECT_EQ(f.draft().count, 0);
    EXPECT_EQ(f.draft().current, 0);
  }
}

// The symbol size of a user table: 1 to 8 bits, the row count 2 to that power; the rows
// a larger size adds are zero rows, whatever the draft held behind the table.
TEST(ModTableModel, SymbolSizeSetsTheRowCountWithZeroRowsAdded) {
  DraftFixture f(22, 16, doubles({1.0, 1.0, -1.0, -1.0}), 1, true);
  // Bytes of an earlier, longer table behind the two rows.
  std::memset(f.draft().rows + 32, 0x55, 64);
  // 0 and 9 lie outside 1..8, so each is refused with 123 and the table keeps 2 rows.
  for (const int refused : {0, 9}) {
    EXPECT_EQ(setCell(kIdSize, refused), 123);
    EXPECT_EQ(f.draft().count, 2);
  }
  // Size 2 gives 2² = 4 rows. Rows 3 and 4 must come out zero even though the 0x55 bytes lie
  // behind them.
  EXPECT_EQ(setCell(kIdSize, 2), 0);
  EXPECT_EQ(f.draft().count, 4);
  EXPECT_EQ(f.rowBytes(1, 32), doubles({1.0, 1.0, -1.0, -1.0})) << "rows 1 and 2";
  EXPECT_EQ(f.rowBytes(2, 32), doubles({0, 0, 0, 0})) << "rows 3 and 4";
  // Size 8 gives 256 rows, and size 1 afterwards shrinks the table back to 2.
  EXPECT_EQ(setCell(kIdSize, 8), 0);
  EXPECT_EQ(f.draft().count, 256);
  EXPECT_EQ(setCell(kIdSize, 1), 0);
  EXPECT_EQ(f.draft().count, 2);
  EXPECT_EQ(f.rig.fw().shownRows, (std::vector<std::uint16_t>{123, 123}));
}

TEST(ModTableModel, SymbolSizesOfTheTypesAndOfUserTableLengths) {
  const int psk[] = {1, 1, 2, 2, 2, 3, 4};
  for (int t = 0; t < 7; ++t) EXPECT_EQ(modtbl::pskSymbolSize(t), psk[t]) << t;
  EXPECT_EQ(modtbl::qamSymbolSize(0), 4);
  EXPECT_EQ(modtbl::qamSymbolSize(1), 6);
  EXPECT_EQ(modtbl::qamSymbolSize(2), 8);
  // The smallest bit count whose power of two reaches n, never below 1: 3 needs 2, 23 needs 5
  // (32), and 0, 1 and 2 give 1.
  const std::pair<std::uint32_t, int> lengths[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {16, 4}, {23, 5}, {256, 8}};
  for (const auto& [n, bits] : lengths) EXPECT_EQ(modtbl::_ModCnf_SymbolSize(n), bits) << n;
}

// The row's texts: each column that has an editor in its own slot of its text size,
// binary symbols in symbol-size digits, the degree sign as the font's character 0xB0.
TEST(ModTableModel, RowTextsFillTheColumnsSlots) {
  // Row 3 holds 180°, and its index 2 written in two digits is "10".
  DraftFixture f(20, 8, doubles({0.0, 90.0, 180.0, 270.0}), 2, true);
  f.draft().current = 3;
  // Slots follow one another by the third field: 6, 10, 16 and 4 bytes, starting at offsets 0, 6,
  // 16 and 32, which fill the 36-byte buffer.
  const LCCOLUMN columns[] = {
      {"", 24, 6, kIdLine, 1, nullptr},
      {" Symbol", 60, 10, 9082, 9, nullptr},
      {"Phase", 52, 16, 9083, 1, nullptr},
      {"x", 20, 4, 9083, 8, nullptr},
  };
  char texts[6 + 10 + 16 + 4] = {};
  // The '#' fill shows any slot left unwritten. The slots that are written end in a terminator,
  // which EXPECT_STREQ relies on.
  std::memset(texts, '#', sizeof texts);
  ModCnf_GetItemData(columns, texts, 4);
  EXPECT_STREQ(texts, "3");
  EXPECT_STREQ(texts + 6, "10");
  const std::string phase = texts + 16;
  EXPECT_EQ(phase.back(), '\xB0') << phase;
  EXPECT_EQ(phase.rfind("180", 0), 0u) << phase;
  EXPECT_EQ(std::string(texts + 32, 4), "####") << "a column without an editor keeps its slot";
}

}  // namespace
}  // namespace modtbl_test
