/*
 * Tests the generator-unit table lookup and its two helpers. genUnitTable maps a download type to
 * the table that owns it, or to null. Each table gives its function mode, the number of doubles
 * per row, the update request and the refused row. writeGenUnitTable turns the scripted unit's
 * result into a returned row and a raised request. copyRowsWordsSwapped swaps the two 32-bit words
 * of each double by row size, either into a new buffer or in place.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "firmware/instrument/GenUnitTables.h"
#include "firmware/instrument/tests/ScriptedUnit.h"

namespace {

// Compares only the byte and mask fields, which are all an update request carries here.
bool same(SUpdateRequest a, SUpdateRequest b) { return a.byte == b.byte && a.mask == b.mask; }

TEST(GenUnitTables, OwnersOfTheTableTypes) {
  struct Case {
    std::uint16_t type;
    std::uint16_t mode;  // 0: no generator unit owns it
    std::uint8_t doubles;
  };
  // Mode 0 rows, including the unknown types 24 and 0xFFFF, must yield a null table.
  const Case cases[] = {
      {DDT_SEG_TBL, 0, 0},
      {DDT_ASEQ_TBL, 0, 0},
      {DDT_FAST_PATTERN_TBL, 6, 1},
      {DDT_LIN_PATTERN_TBL, 6, 1},
      {DDT_PATT_PREDEF_DATA, 6, 0},
      {DDT_DIG_OUT_DATA, 0, 0},
      {DDT_CH_PARAM_TBL, 0, 0},
      {DDT_UPDATE_FPGA, 0, 0},
      {DDT_ASK_TBL, 4, 0},
      {DDT_FSK_TBL, 4, 0},
      {DDT_FHOP_FIXED_TBL, 4, 1},
      {DDT_FHOP_VAR_TBL, 4, 2},
      {DDT_AHOP_FIXED_TBL, 4, 1},
      {DDT_AHOP_VAR_TBL, 4, 2},
      {DDT_PSK_TBL, 4, 0},
      {DDT_PSK_USR_TBL, 4, 1},
      {DDT_NQAM_TBL, 4, 0},
      {DDT_NQAM_USR_TBL, 4, 2},
      {DDT_ALL_SEQ_TBL, 0, 0},
      {24, 0, 0},
      {0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    const SGenUnitTable* t = genUnitTable(c.type);
    if (c.mode == 0) {
      EXPECT_EQ(t, nullptr) << c.type;
      continue;
    }
    ASSERT_NE(t, nullptr) << c.type;
    EXPECT_EQ(t->funcMode, c.mode) << c.type;
    EXPECT_EQ(t->doubles, c.doubles) << c.type;
    // Mode 4 tables request the modulation wave and refuse with row 16; mode 6 tables request the
    // pattern wave and refuse with row 6.
    EXPECT_TRUE(same(t->request, c.mode == 4 ? UPD_MODULATION_WAVE : UPD_PATTERN_WAVE)) << c.type;
    EXPECT_EQ(t->refusedRow, c.mode == 4 ? 16 : 6) << c.type;
  }
}

TEST(GenUnitTables, WriteResults) {
  struct Case {
    std::uint16_t type;
    int result;
    std::uint16_t unitRow;
    bool requested;
    std::uint16_t row;
  };
  // Result 0 returns row 0 with no request. Result 1 returns the unit's row and raises the
  // request. Result 2 returns the unit's row, or the table's refused row when that is 0, e.g.
  // FHOP_VAR gives 16.
  const Case cases[] = {
      {DDT_FSK_TBL, 0, 0, false, 0},          {DDT_FSK_TBL, 1, 0, true, 0},
      {DDT_FHOP_VAR_TBL, 2, 0, false, 16},    {DDT_NQAM_USR_TBL, 2, 123, false, 123},
      {DDT_ASK_TBL, 1, 5, true, 5},           {DDT_LIN_PATTERN_TBL, 1, 0, true, 0},
      {DDT_PATT_PREDEF_DATA, 2, 0, false, 6}, {DDT_FAST_PATTERN_TBL, 2, 122, false, 122},
  };
  // Runs every case in both byte orders, and the unit must receive the native flag unchanged.
  for (const bool native : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.type << " result " << c.result << " row " << c.unitRow);
      scripted_unit::CScriptedUnit unit;
      unit.Gen().tableResult = c.result;
      unit.Gen().tableRow = c.unitRow;
      SUPDATE_FLAG flags{};
      const std::uint8_t data[4] = {0, 0, 1, 1};
      const SGenUnitTable& t = *genUnitTable(c.type);
      EXPECT_EQ(writeGenUnitTable(t, unit, 1, c.type, data, sizeof data, native, flags), c.row);
      EXPECT_EQ(unit.Gen().tableNative, native);
      SUPDATE_FLAG want{};
      if (c.requested) want.raise(t.request);
      EXPECT_EQ(flags.bytes, want.bytes);
    }
  }
  // A channel of the other part: the unit's assertion row, nothing requested.
  scripted_unit::CScriptedUnit unit;
  SUPDATE_FLAG flags{};
  EXPECT_EQ(writeGenUnitTable(*genUnitTable(DDT_FSK_TBL), unit, 3, DDT_FSK_TBL, "x", 1, true, flags), 117);
  EXPECT_EQ(flags.bytes, SUPDATE_FLAG{}.bytes);
}

// A double in the instrument's order: the high 32-bit word first.
void putNative(std::uint8_t* at, double v) {
  // On a little-endian host, pc + 4 holds the high word, so it is written first to build the
  // instrument order.
  std::uint8_t pc[8];
  std::memcpy(pc, &v, 8);
  std::memcpy(at, pc + 4, 4);
  std::memcpy(at + 4, pc, 4);
}
// Reads in host order, so only a correct word swap gives back the original value.
double getPc(const std::uint8_t* at) {
  double v = 0;
  std::memcpy(&v, at, 8);
  return v;
}

TEST(GenUnitTables, DoubleWordsSwappedByRowSize) {
  // Two-double rows (frequency hop with dwell times).
  std::vector<std::uint8_t> src(3 * 16);
  for (int r = 0; r < 3; ++r) {
    putNative(&src[16 * r], 1e6 * (r + 1));
    putNative(&src[16 * r + 8], 1e-4 * (r + 1));
  }
  std::vector<std::uint8_t> dst(src.size());
  // Three 16-byte rows of two doubles each; both doubles of every row must come back.
  copyRowsWordsSwapped(*genUnitTable(DDT_FHOP_VAR_TBL), src.data(), dst.data(), 3, 16);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(getPc(&dst[16 * r]), 1e6 * (r + 1)) << r;
    EXPECT_EQ(getPc(&dst[16 * r + 8]), 1e-4 * (r + 1)) << r;
  }
  // One-double rows.
  std::array<std::uint8_t, 16> one{};
  putNative(one.data(), -0.5);
  putNative(one.data() + 8, 2.25);
  std::array<std::uint8_t, 16> oneOut{};
  // Two 8-byte rows with one double each.
  copyRowsWordsSwapped(*genUnitTable(DDT_PSK_USR_TBL), one.data(), oneOut.data(), 2, 8);
  EXPECT_EQ(getPc(oneOut.data()), -0.5);
  EXPECT_EQ(getPc(oneOut.data() + 8), 2.25);
  // A 12-byte pattern item: the double in bytes 4 to 11, the rest copied as it is.
  std::array<std::uint8_t, 12> item{0x11, 0x22, 0x33, 0x44};
  putNative(item.data() + 4, 1.5e-6);
  std::array<std::uint8_t, 12> itemOut{};
  // The four leading bytes pass through unchanged; only the double at offset 4 is swapped.
  copyRowsWordsSwapped(*genUnitTable(DDT_FAST_PATTERN_TBL), item.data(), itemOut.data(), 1, 12);
  EXPECT_EQ(std::vector<std::uint8_t>(itemOut.begin(), itemOut.begin() + 4),
            (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(getPc(itemOut.data() + 4), 1.5e-6);
  // Symbol lists are copied unchanged, also in place.
  std::array<std::uint8_t, 5> symbols{0, 1, 2, 3, 3};
  const auto before = symbols;
  // Tables with no doubles leave one-byte symbol rows untouched.
  copyRowsWordsSwapped(*genUnitTable(DDT_PSK_TBL), symbols.data(), symbols.data(), 5, 1);
  EXPECT_EQ(symbols, before);
  // In place, the doubles swapped all the same.
  copyRowsWordsSwapped(*genUnitTable(DDT_FHOP_VAR_TBL), src.data(), src.data(), 3, 16);
  EXPECT_EQ(src, dst);
}

}  // namespace
