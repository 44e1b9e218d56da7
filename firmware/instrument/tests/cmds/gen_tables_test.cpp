// Whole tables of the generator units: the pattern generator's item tables and symbol
// list, the modulation generator's symbol lists and tables of doubles, written to the unit
// of the channel's part, the refusals and rows, and the tables read back in both data
// formats.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/instrument/tests/ScriptedUnit.h"
#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "wavgen/pattern/digpattdata_t.h"

namespace cmds_test {
namespace {

using KavorElectronics::WavGen::digpattdata_t;

// Items (level, dwell) in the instrument's form and as a remote computer sends them.
std::vector<std::uint8_t> itemRows(std::initializer_list<std::pair<float, double>> items, bool pc) {
  std::vector<std::uint8_t> out;
  for (const auto& [level, dwell] : items) {
    digpattdata_t d;
    d.SetLevel(level);
    d.SetDwell(dwell);
    std::uint8_t row[digpattdata_t::kSize];
    if (pc) {
      d.ToTableRow(row);
    } else {
      std::memcpy(row, d.bytes, sizeof row);
    }
    out.insert(out.end(), row, row + sizeof row);
  }
  return out;
}

class GenTablesTest : public CmdsTest {
 protected:
  // Writes a table through the executor's generator-table path: the row, or -1 when
  // the type is not a generator's table.
  int write(std::uint16_t type, std::uint16_t channel, E_DatSrc source, const std::vector<std::uint8_t>& data) {
    std::uint16_t err = 0;
    if (!instr->writeGenTable(type, channel, source, data.data(), static_cast<std::uint32_t>(data.size()), err)) {
      return -1;
    }
    return err;
  }
  std::uint32_t items(std::uint16_t part, std::uint16_t type) {
    std::uint32_t n = 0;
    std::uint32_t size = 0;
    img().m_patt[part].Gen().GetTable(static_cast<DataDownloadType>(type), n, size);
    return n;
  }
};

TEST_F(GenTablesTest, PatternTablesReachTheUnitOfTheChannelsPart) {
  const auto example = [](bool pc) { return itemRows({{1.0f, 10e-6}, {-1.0f, 5e-6}}, pc); };
  std::vector<std::uint8_t> example25 = example(true);
  example25.push_back(0x55);  // a trailing part of a row is ignored
  struct Case {
    std::uint16_t type;
    std::uint16_t channel;
    E_DatSrc source;
    std::vector<std::uint8_t> data;
    int row;
    const char* flags;
    std::uint32_t items;  // rows held by the part's table afterwards
  };
  const std::vector<Case> cases = {
      {DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, example(true), 0, "0:3.04", 2},
      {DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, example(true), 0, "", 2},  // the same again
      {DDT_FAST_PATTERN_TBL, 2, DAT_SRC_NATIVE, itemRows({{0.5f, 1e-6}}, false), 0, "0:3.04", 1},
      {DDT_LIN_PATTERN_TBL, 3, DAT_SRC_PC, example25, 0, "1:3.04", 2},
      {DDT_LIN_PATTERN_TBL, 4, DAT_SRC_NATIVE, example(false), 0, "", 2},
      // A level beyond the output's range: the unit's row, the old table kept.
      {DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, itemRows({{3.0f, 1e-6}}, true), 18, "", 1},
      // The symbol list: within the list's length limits only.
      {DDT_PATT_PREDEF_DATA, 1, DAT_SRC_PC, {'0', '1', '2', '3'}, 0, "0:3.04", 4},
      {DDT_PATT_PREDEF_DATA, 1, DAT_SRC_PC, {'0'}, 83, "", 4},
      {DDT_PATT_PREDEF_DATA, 1, DAT_SRC_PC, {}, 83, "", 4},
      // Not a generator's table.
      {DDT_SEG_TBL, 1, DAT_SRC_PC, {1, 2, 3, 4}, -1, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " on channel " + std::to_string(c.channel));
    instr->resetUpdateFlags();
    EXPECT_EQ(write(c.type, c.channel, c.source, c.data), c.row);
    EXPECT_EQ(show(flags()), c.flags);
    if (c.row >= 0) {
      EXPECT_EQ(items(c.channel >= 3 ? 1 : 0, c.type), c.items);
    }
  }
  std::uint32_t n = 0;
  const digpattdata_t* fast = img().m_patt[0].Gen().DcPattern().GetPattDat(&n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(fast[0].Level(), 0.5f);
  EXPECT_EQ(fast[0].Dwell(), 1e-6);
  EXPECT_TRUE(errors().empty());  // the caller queues the row
}

TEST_F(GenTablesTest, TheUnitsResultsAndRows) {
  // The generator modes with tables: their types, the wave a change requests in part 0
  // and the row of a refusal the unit gives no row for.
  struct Kind {
    std::uint16_t mode;
    std::vector<std::uint16_t> types;
    const char* requested;
    int refusedRow;
  };
  const Kind kinds[] = {
      {6, {DDT_FAST_PATTERN_TBL, DDT_LIN_PATTERN_TBL, DDT_PATT_PREDEF_DATA}, "0:3.04", 6},
      {4,
       {DDT_ASK_TBL, DDT_FSK_TBL, DDT_FHOP_FIXED_TBL, DDT_FHOP_VAR_TBL, DDT_AHOP_FIXED_TBL, DDT_AHOP_VAR_TBL,
        DDT_PSK_TBL, DDT_PSK_USR_TBL, DDT_NQAM_TBL, DDT_NQAM_USR_TBL},
       "0:1.04", 16},
  };
  struct Case {
    std::uint16_t answer;
    std::uint16_t unitRow;
    E_DatSrc source;
    int row;  // -1: the kind's refusal row
    bool requested;
  };
  const Case cases[] = {
      {0, 0, DAT_SRC_PC, 0, false},     {1, 0, DAT_SRC_NATIVE, 0, true},     {1, 0, DAT_SRC_PC, 0, true},
      {2, 0, DAT_SRC_PC, -1, false},    {2, 123, DAT_SRC_NATIVE, 123, false}, {1, 83, DAT_SRC_PC, 83, true},
      {0, 16, DAT_SRC_PC, 16, false},   {2, 77, DAT_SRC_PC, 77, false},
  };
  const std::vector<std::uint8_t> data(16, 0);
  for (const Kind& k : kinds) {
    std::array<scripted_unit::CScriptedUnit, 2> units;
    for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(k.mode, p, &units[p]);
    for (const std::uint16_t type : k.types) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(type) + ": answer " + std::to_string(c.answer) + ", row " +
                     std::to_string(c.unitRow) + (c.source == DAT_SRC_PC ? ", PC" : ", native"));
        units[0].Gen().tableAnswer = c.answer;
        units[0].Gen().tableRow = c.unitRow;
        instr->resetUpdateFlags();
        EXPECT_EQ(write(type, 1, c.source, data), c.row >= 0 ? c.row : k.refusedRow);
        EXPECT_EQ(units[0].Gen().tableNative, c.source != DAT_SRC_PC);
        EXPECT_EQ(show(flags()), c.requested ? k.requested : "");
      }
    }
    // A channel outside the unit's part: the unit's own 117.
    img().substituteGeneratorUnit(k.mode, 1, &units[0]);
    EXPECT_EQ(write(k.types.back(), 3, DAT_SRC_PC, data), 117);
    for (std::uint16_t p = 0; p < 2; ++p) img().substituteGeneratorUnit(k.mode, p, nullptr);
  }
}

// Rows of little-endian doubles, as a PC sends them.
std::vector<std::uint8_t> pcDoubles(std::initializer_list<double> values) {
  std::vector<std::uint8_t> out(8 * values.size());
  std::size_t i = 0;
  for (const double v : values) std::memcpy(out.data() + 8 * i++, &v, 8);
  return out;
}

TEST_F(GenTablesTest, ModulationTablesReadBackByRowSize) {
  struct Case {
    std::uint16_t type;
    std::vector<std::uint8_t> rows;
    std::uint32_t rowSize;
  };
  const std::vector<Case> cases = {
      {DDT_FHOP_FIXED_TBL, pcDoubles({1e6, 2e6, 4e6}), 8},
      {DDT_FHOP_VAR_TBL, pcDoubles({1e6, 100e-6, 3e6, 50e-6}), 16},
      {DDT_AHOP_FIXED_TBL, pcDoubles({0.5, 1.0, 0.25}), 8},
      {DDT_AHOP_VAR_TBL, pcDoubles({0.5, 100e-6, 1.0, 50e-6}), 16},
      {DDT_PSK_USR_TBL, pcDoubles({0.0, 90.0, 180.0, 270.0}), 8},
      {DDT_NQAM_USR_TBL, pcDoubles({1.0, 0.0, 0.0, 1.0, -1.0, 0.0, 0.0, -1.0}), 16},  // as normalized
      {DDT_FSK_TBL, {0, 1, 1, 0, 1}, 1},
      {DDT_PSK_TBL, {0, 1, 0, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::uint32_t length = static_cast<std::uint32_t>(c.rows.size());
    ASSERT_EQ(write(c.type, 3, DAT_SRC_PC, c.rows), 0);
    // The generator's own layout: each double converted from a PC's.
    std::vector<std::uint8_t> held = c.rows;
    if (c.rowSize != 1) {
      for (std::size_t at = 0; at < held.size(); at += 8) {
        const double v = xchg_win_arm(c.rows.data() + at);
        std::memcpy(held.data() + at, &v, 8);
      }
    }
    for (const E_DatSrc source : {DAT_SRC_PC, DAT_SRC_NATIVE}) {
      std::vector<std::uint8_t> buf(length + 4, 0xEE);
      std::uint32_t count = 0;
      std::uint32_t itemSize = 0;
      std::uint16_t row = 99;
      ASSERT_TRUE(instr->readGenTable(c.type, 3, source, buf.data(), length + 4, count, itemSize, row));
      EXPECT_EQ(row, 0);
      EXPECT_EQ(count, length / c.rowSize);
      EXPECT_EQ(itemSize, c.rowSize);
      EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + length), source == DAT_SRC_PC ? c.rows : held);
      EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + length, buf.end()), std::vector<std::uint8_t>(4, 0xEE));
    }
  }
}

TEST_F(GenTablesTest, PatternTablesReadBackInBothForms) {
  const std::vector<std::uint8_t> pc = itemRows({{1.0f, 10e-6}, {-1.0f, 5e-6}}, true);
  const std::vector<std::uint8_t> native = itemRows({{1.0f, 10e-6}, {-1.0f, 5e-6}}, false);
  ASSERT_EQ(write(DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, pc), 0);
  ASSERT_EQ(write(DDT_PATT_PREDEF_DATA, 1, DAT_SRC_PC, {'0', '1', '2', '3'}), 0);
  struct Case {
    std::uint16_t type;
    E_DatSrc source;
    std::uint32_t size;
    std::uint32_t count, itemSize;
    std::vector<std::uint8_t> bytes;  // the buffer afterwards (0xEE untouched)
  };
  std::vector<std::uint8_t> firstRow(pc.begin(), pc.begin() + 12);
  firstRow.resize(20, 0xEE);
  const std::vector<Case> cases = {
      {DDT_FAST_PATTERN_TBL, DAT_SRC_PC, 24, 2, 12, pc},
      {DDT_FAST_PATTERN_TBL, DAT_SRC_NATIVE, 24, 2, 12, native},
      {DDT_FAST_PATTERN_TBL, DAT_SRC_PC, 20, 2, 12, firstRow},  // one row fits
      {DDT_FAST_PATTERN_TBL, DAT_SRC_PC, 0, 2, 12, {}},
      {DDT_LIN_PATTERN_TBL, DAT_SRC_PC, 8, 2, 12, std::vector<std::uint8_t>(8, 0xEE)},  // no row fits
      {DDT_PATT_PREDEF_DATA, DAT_SRC_PC, 4, 4, 1, {'0', '1', '2', '3'}},
      {DDT_PATT_PREDEF_DATA, DAT_SRC_NATIVE, 6, 4, 1, {'0', '1', '2', '3', 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " size " + std::to_string(c.size));
    std::vector<std::uint8_t> buf(c.size, 0xEE);
    std::uint32_t count = 99;
    std::uint32_t itemSize = 99;
    std::uint16_t row = 99;
    ASSERT_TRUE(instr->readGenTable(c.type, 1, c.source, c.size != 0 ? buf.data() : nullptr, c.size, count,
                                    itemSize, row));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(itemSize, c.itemSize);
    EXPECT_EQ(buf, c.bytes);
  }
  // The other part's table, and a type of no generator.
  const std::vector<std::uint8_t> other = itemRows({{0.25f, 2e-6}}, true);
  ASSERT_EQ(write(DDT_FAST_PATTERN_TBL, 4, DAT_SRC_PC, other), 0);
  std::uint32_t count = 99;
  std::uint32_t itemSize = 99;
  std::uint16_t row = 99;
  std::vector<std::uint8_t> buf(24, 0xEE);
  ASSERT_TRUE(instr->readGenTable(DDT_FAST_PATTERN_TBL, 3, DAT_SRC_PC, buf.data(), 24, count, itemSize, row));
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(std::equal(other.begin(), other.end(), buf.begin()));
  EXPECT_FALSE(instr->readGenTable(DDT_SEQ_TBL, 1, DAT_SRC_PC, buf.data(), 24, count, itemSize, row));
}

TEST_F(GenTablesTest, PatternTablesThroughTheTablePath) {
  const std::vector<std::uint8_t> rows = itemRows({{1.0f, 10e-6}, {-1.0f, 5e-6}}, true);
  // Written to the active channel's part: the wave requested, nothing queued.
  instr->resetUpdateFlags();
  instr->WriteTableData(DDT_FAST_PATTERN_TBL, 0xFFFF, DAT_SRC_PC, rows.data(), 24, true);
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(show(flags()), "0:3.04");
  // The unit's row is queued; a refusal without one is "Parameter not allowed".
  instr->WriteTableData(DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, itemRows({{3.0f, 1e-6}}, true).data(), 12, true);
  EXPECT_EQ(errors(), codes({18}));
  scripted_unit::CScriptedUnit unit;
  img().substituteGeneratorUnit(6, 0, &unit);
  unit.Gen().tableAnswer = 2;
  instr->WriteTableData(DDT_LIN_PATTERN_TBL, 2, DAT_SRC_PC, rows.data(), 24, true);
  EXPECT_EQ(errors(), codes({6}));
  img().substituteGeneratorUnit(6, 0, nullptr);
  // Read back into room for one row and a half: the first row, the rest zeroed.
  std::vector<std::uint8_t> buf(20, 0xEE);
  std::uint32_t count = 0;
  std::uint32_t itemSize = 0;
  EXPECT_EQ(instr->ReadTableData(DDT_FAST_PATTERN_TBL, 1, DAT_SRC_PC, buf.data(), 20, &count, &itemSize), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(itemSize, 12u);
  std::vector<std::uint8_t> want(rows.begin(), rows.begin() + 12);
  ARB_GCC_IGNORE_BEGIN("-Warray-bounds")  // g++ 12 false positive: inlined std::vector resize
  want.resize(20, 0);
  ARB_GCC_IGNORE_END
  EXPECT_EQ(buf, want);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace cmds_test
