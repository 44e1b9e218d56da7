// The pattern generator: parameters by id, answers, tables, the active pattern object and
// its design.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/scpi/S_GenAtt.h"
#include "wavgen/pattern/CPattGen.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::PattFixture;

// SetParam reads its argument through v.data(), so one id can take up to three values. The array
// is value-initialised, so slots a helper leaves alone are zero.
struct Values {
  std::array<_ALL_TYPE_, 3> v{};
};
// This and the next three helpers fill only slot 0, with the union member matching the width and
// type the id expects.
Values U16(uint16_t x) {
  Values r;
  r.v[0].usVal = x;
  return r;
}
Values U32(uint32_t x) {
  Values r;
  r.v[0].ulVal = x;
  return r;
}
Values F(float x) {
  Values r;
  r.v[0].fVal = x;
  return r;
}
Values D(double x) {
  Values r;
  r.v[0].dVal = x;
  return r;
}
// A table-item value: slot 0 holds the 1-based index, slot 1 the float level and slot 2 the double
// dwell, as ids 1261 and 1264 use in the cases below.
Values Item(uint16_t index, float level, double dwell) {
  Values r;
  r.v[0].usVal = index;
  r.v[1].fVal = level;
  r.v[2].dVal = dwell;
  return r;
}

// Each test starts from generator 0 built by Init with the fixture's device and the same three
// sizes that the tests below pass to the constructor, so defaults and fresh objects match.
struct PattGenTest : ::testing::Test {
  PattFixture f;
  CPattGen gen;
  void SetUp() override { gen.Init(0, f.device, 16000000, 32001, 49152, nullptr); }

  // The GetParam return value is ignored. The answer goes through the zero-filled 64-byte buffer,
  // so an answer that writes nothing comes back as an empty string. The tag and the error row are
  // passed out only when the caller asks for them.
  std::string Text(uint16_t id, uint8_t* tag = nullptr, uint16_t* row = nullptr) const {
    char buf[64] = {};
    S_GenAtt att{};
    uint16_t err = 0;
    (void)gen.GetParam(id, reinterpret_cast<signed char*>(buf), sizeof buf, &att, &err);
    if (tag != nullptr) *tag = att.Tag();
    if (row != nullptr) *row = err;
    return buf;
  }
};

TEST_F(PattGenTest, DefaultsAnswerAsTheTable) {
  struct Case {
    uint16_t id;
    const char* text;
    uint8_t tag;
  };
  // The fast ids 1586, 1589 and 1595 give the same text and tag as 1249, 1267 and 1257, and are
  // meant to follow them.
  const Case cases[] = {
      {1249, "COMP", kGenAttU16},
      {1250, "PRBS7", kGenAttU16},
      {1251, "1.000000000e+07", kGenAttDouble},
      {1252, "2", kGenAttU16},
      {1253, "1.000", kGenAttFloat},
      {1254, "-1.000", kGenAttFloat},
      {1255, "1", kGenAttU32},
      {1256, "1", kGenAttU32},
      {1257, "8", kGenAttU32},
      {1259, "LIN", kGenAttU16},
      {1263, "0.500", kGenAttFloat},
      {1267, "4.347826087e-10", kGenAttDouble},
      {1268, "AUTO", kGenAttU16},
      // Fast ids answer as their commands.
      {1586, "COMP", kGenAttU16},
      {1589, "4.347826087e-10", kGenAttDouble},
      {1595, "8", kGenAttU32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uint8_t tag = 0;
    // The row starts at 1, so the check below proves GetParam writes 0 on success rather than
    // leaving the row alone.
    uint16_t row = 1;
    EXPECT_EQ(Text(c.id, &tag, &row), c.text);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(row, 0);
  }
  // These ids have no query answer. GetParam returns 0 and reports row 123.
  for (uint16_t id : {1258, 1260, 1261, 1262, 1264, 1265, 1266, 1269, 1241}) {
    SCOPED_TRACE(id);
    uint16_t row = 0;
    char buf[16] = "x";
    EXPECT_EQ(gen.GetParam(id, reinterpret_cast<signed char*>(buf), sizeof buf, nullptr, &row), 0);
    EXPECT_EQ(row, 123);
  }
}

TEST_F(PattGenTest, SetParamByIdThenItsAnswer) {
  struct Case {
    uint16_t id;
    Values value;
    uint16_t result;
    uint16_t row;
    uint16_t queryId;  // 0: no query
    const char* text;
  };
  // The result is 1 when the value changed, 0 when it equals the current one, and 2 when refused
  // with row 123. After a refusal the query still shows the old value. For example, setting 1252
  // to 6 gives 2 and the answer stays "2".
  const Case cases[] = {
      {1249, U16(1), 1, 0, 1249, "PRED"},
      {1249, U16(0), 0, 0, 1249, "COMP"},
      {1249, U16(2), 2, 123, 1249, "COMP"},
      {1586, U16(1), 1, 0, 1249, "PRED"},
      {1250, U16(6), 1, 0, 1250, "USER"},
      {1250, U16(7), 2, 123, 1250, "PRBS7"},
      {1590, U16(3), 1, 0, 1250, "PRBS15"},
      {1251, D(1e5), 1, 0, 1251, "1.000000000e+05"},
      {1251, D(0.5), 2, 123, 1251, "1.000000000e+07"},
      {1591, D(5e8), 1, 0, 1251, "5.000000000e+08"},
      {1252, U16(4), 1, 0, 1252, "4"},
      {1252, U16(2), 0, 0, 1252, "2"},
      {1252, U16(6), 2, 123, 1252, "2"},
      {1592, U16(5), 1, 0, 1252, "5"},
      {1253, F(1.5f), 1, 0, 1253, "1.500"},
      {1253, F(2.5f), 2, 123, 1253, "1.000"},
      {1254, F(-1.5f), 1, 0, 1254, "-1.500"},
      {1255, U32(10), 1, 0, 1255, "10"},
      {1255, U32(0), 2, 123, 1255, "1"},
      {1593, U32(1000000), 1, 0, 1255, "1000000"},
      {1256, U32(5), 1, 0, 1256, "5"},
      {1594, U32(16000001), 2, 123, 1256, "1"},
      {1257, U32(127), 1, 0, 1257, "127"},
      {1257, U32(1), 2, 123, 1257, "8"},
      {1595, U32(16000000), 1, 0, 1257, "16000000"},
      {1259, U16(0), 1, 0, 1259, "FAST"},
      {1259, U16(1), 0, 0, 1259, "LIN"},
      {1587, U16(2), 2, 123, 1259, "LIN"},
      {1263, F(1.0f), 1, 0, 1263, "1.000"},
      {1263, F(0.5f), 0, 0, 1263, "0.500"},
      {1263, F(2.5f), 2, 123, 1263, "0.500"},
      {1267, D(1e-9), 1, 0, 1267, "1.000000000e-09"},
      {1267, D(0.0), 2, 123, 1267, "4.347826087e-10"},
      {1267, D(1e-6), 2, 123, 1267, "4.347826087e-10"},  // 1 MHz is below 80 MHz
      {1589, D(1.25e-8), 1, 0, 1267, "1.250000000e-08"},
      {1268, U16(1), 1, 0, 1268, "USER"},
      {1588, U16(2), 2, 123, 1268, "AUTO"},
      {1261, Item(1, 1.0f, 10e-6), 1, 0, 0, ""},
      {1261, Item(1, 3.0f, 10e-6), 2, 123, 0, ""},
      {1261, Item(0, 1.0f, 10e-6), 2, 123, 0, ""},
      {1262, U16(2), 1, 0, 0, ""},
      {1262, U16(9), 0, 0, 0, ""},
      {1264, Item(3, -1.0f, 5e-6), 1, 0, 0, ""},
      {1265, U16(1), 1, 0, 0, ""},
      {1258, U16(0), 2, 123, 0, ""},
      {1260, U16(0), 2, 123, 0, ""},
      {1266, U16(0), 2, 123, 0, ""},
      {1241, D(1e-3), 2, 123, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " -> " << c.text);
    // A new generator for each case keeps one case's change from leaking into the next one's
    // expected text. The row starts at 99 so each case also proves that SetParam writes its row.
    CPattGen g(0, f.device, 16000000, 32001, 49152, nullptr);
    uint16_t err = 99;
    EXPECT_EQ(g.SetParam(c.id, c.value.v.data(), &err), c.result);
    EXPECT_EQ(err, c.row);
    // A query id of 0 marks settings with no readable answer (items, deletes, refused ids). Only
    // the result and row are checked for those.
    if (c.queryId != 0) {
      char buf[32] = {};
      uint16_t qerr = 0;
      (void)g.GetParam(c.queryId, reinterpret_cast<signed char*>(buf), sizeof buf, nullptr, &qerr);
      EXPECT_STREQ(buf, c.text);
    }
  }
}

TEST_F(PattGenTest, NullValueIsRefusedAndOnlyMovesTheSetupMode) {
  (void)gen.SetSetupMode(1);
  uint16_t err = 0;
  // With an error pointer the refusal gives row 123 and setup mode stays on. The second call, with
  // no pointer, still gives 2 but ends setup mode. The pattern mode is untouched either way.
  EXPECT_EQ(gen.SetParam(1249, nullptr, &err), 2);
  EXPECT_EQ(err, 123);
  EXPECT_TRUE(gen.IsInSetupMode());
  EXPECT_EQ(gen.SetParam(1249, nullptr, nullptr), 2);
  EXPECT_FALSE(gen.IsInSetupMode());
  EXPECT_EQ(gen.GetPattMode(), CPattGen::COMPosed);
}

TEST_F(PattGenTest, ModeAndTransitionChangesDropTheOtherDesigns) {
  // Every pattern designed first.
  ASSERT_EQ(gen.DcPattern().DesignWave(0, 0), 0);
  ASSERT_EQ(gen.LinPattern().DesignWave(0, 0), 0);
  ASSERT_EQ(gen.MultiLevelPattern().DesignWave(0, 0), 0);
  ASSERT_FALSE(gen.MultiLevelPattern().IsDesignCleared());

  const Values pred = U16(1);
  // Changing to PREDefined drops the DC and linear designs (no segments) but keeps the multi-level
  // one. Setting the same value again returns 0 and drops nothing.
  EXPECT_EQ(gen.SetParam(1249, pred.v.data(), nullptr), 1);
  EXPECT_EQ(gen.DcPattern().GetNumSegs(), 0u);
  EXPECT_EQ(gen.LinPattern().GetNumSegs(), 0u);
  EXPECT_FALSE(gen.MultiLevelPattern().IsDesignCleared());
  EXPECT_EQ(gen.SetParam(1249, pred.v.data(), nullptr), 0);
  EXPECT_FALSE(gen.MultiLevelPattern().IsDesignCleared());

  // FAST while PREDefined: changed, nothing dropped.
  ASSERT_EQ(gen.DcPattern().DesignWave(0, 0), 0);
  const Values fast = U16(0);
  // The transition is changed while PREDefined is active, so the DC design built just before
  // survives.
  EXPECT_EQ(gen.SetParam(1259, fast.v.data(), nullptr), 1);
  EXPECT_NE(gen.DcPattern().GetNumSegs(), 0u);
  EXPECT_FALSE(gen.MultiLevelPattern().IsDesignCleared());

  // Back to COMPosed with FAST active: the multi-level design goes, the DC one stays.
  const Values comp = U16(0);
  // Returning to COMPosed with FAST clears the multi-level design but not the DC one.
  EXPECT_EQ(gen.SetParam(1249, comp.v.data(), nullptr), 1);
  EXPECT_TRUE(gen.MultiLevelPattern().IsDesignCleared());
  EXPECT_NE(gen.DcPattern().GetNumSegs(), 0u);
}

TEST_F(PattGenTest, TablesAndTheirLines) {
  // There are two packed 12-byte rows, each a float level at offset 0 and a double dwell at offset
  // 4 with no padding, then a stray 25th byte. Only whole rows count: the table holds 2 rows and
  // only 24 bytes are compared.
  uint8_t rows[25] = {};
  const float l1 = 1.0f, l2 = -1.0f;
  const double d1 = 10e-6, d2 = 5e-6;
  std::memcpy(rows + 0, &l1, 4);
  std::memcpy(rows + 4, &d1, 8);
  std::memcpy(rows + 12, &l2, 4);
  std::memcpy(rows + 16, &d2, 8);
  rows[24] = 0xEE;
  (void)gen.SetSetupMode(1);
  uint16_t err = 9;
  // A table update also ends setup mode, as the check below shows.
  EXPECT_EQ(gen.UpdateTable(DDT_FAST_PATTERN_TBL, rows, 25, true, err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(gen.IsInSetupMode());
  uint32_t count = 0, rowSize = 0;
  const auto* t = static_cast<const uint8_t*>(gen.GetTable(DDT_FAST_PATTERN_TBL, count, rowSize));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(rowSize, 12u);
  EXPECT_EQ(std::memcmp(t, rows, 24), 0);

  char line[32];
  EXPECT_EQ(gen.GetTableLineStr(DDT_FAST_PATTERN_TBL, 0, line, sizeof line), 0);
  EXPECT_STREQ(line, "2");
  EXPECT_EQ(gen.GetTableLineStr(DDT_FAST_PATTERN_TBL, 3, line, sizeof line), 121);

  // An empty linear table: line 0 is "0"; its table is null.
  EXPECT_EQ(gen.UpdateTable(DDT_LIN_PATTERN_TBL, rows, 11, true, err), 1);
  EXPECT_EQ(gen.LinPattern().GetNumItems(), 0u);
  EXPECT_EQ(gen.GetTableLineStr(DDT_LIN_PATTERN_TBL, 0, line, sizeof line), 0);
  EXPECT_STREQ(line, "0");
  EXPECT_EQ(gen.GetTable(DDT_LIN_PATTERN_TBL, count, rowSize), nullptr);
  EXPECT_EQ(count, 0u);
  // Both a null buffer and a one-byte buffer give 120, since even "0" and its terminator do not
  // fit.
  EXPECT_EQ(gen.GetTableLineStr(DDT_LIN_PATTERN_TBL, 0, nullptr, 0), 120);
  EXPECT_EQ(gen.GetTableLineStr(DDT_LIN_PATTERN_TBL, 0, line, 1), 120);

  // User symbols.
  EXPECT_EQ(gen.UpdateTable(DDT_PATT_PREDEF_DATA, "0123", 4, true, err), 1);
  const auto* s = static_cast<const uint8_t*>(gen.GetTable(DDT_PATT_PREDEF_DATA, count, rowSize));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(rowSize, 1u);
  EXPECT_EQ(gen.GetTableLineStr(DDT_PATT_PREDEF_DATA, 0, line, sizeof line), 0);
  EXPECT_STREQ(line, "4");

  // Other types.
  EXPECT_EQ(gen.UpdateTable(DDT_SEQ_TBL, rows, 8, true, err), 0);
  EXPECT_EQ(err, 123);
  EXPECT_EQ(gen.GetTable(DDT_SEQ_TBL, count, rowSize), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(rowSize, 1u);
  EXPECT_EQ(gen.GetTableLineStr(DDT_SEQ_TBL, 0, line, sizeof line), 123);
}

TEST_F(PattGenTest, AnswerThatDoesNotFitIsCutWithRow120) {
  char buf[5];
  uint16_t err = 0;
  // The return is the full answer length (15) while the five-byte buffer keeps four characters and
  // a terminator, and the row is 120.
  const int n = gen.GetParam(1251, reinterpret_cast<signed char*>(buf), sizeof buf, nullptr, &err);
  EXPECT_EQ(n, 15);  // "1.000000000e+07"
  EXPECT_EQ(err, 120);
  EXPECT_STREQ(buf, "1.00");
}

TEST_F(PattGenTest, ValueFormForTheSynchronisationDump) {
  _ALL_TYPE_ v{};
  EXPECT_EQ(gen.GetParam(1586, &v), 0);
  EXPECT_EQ(v.usVal, 0);
  EXPECT_EQ(gen.GetParam(1591, &v), 0);
  EXPECT_EQ(v.dVal, 1e7);
  EXPECT_EQ(gen.GetParam(1595, &v), 0);
  EXPECT_EQ(v.ulVal, 8u);
  // All bits are set first so the check proves that a refused id (123) clears the whole value to
  // 0.
  v.raw = ~0ull;
  EXPECT_EQ(gen.GetParam(1261, &v), 123);
  EXPECT_EQ(v.raw, 0u);
}

TEST_F(PattGenTest, UserClockZeroAnswersResolutionZero) {
  // A default-built generator has a user clock of 0. Its resolution and the 1267 answer are then 0
  // too.
  CPattGen bare;
  EXPECT_EQ(bare.GetCompUserSclk(), 0.0);
  EXPECT_EQ(bare.GetCompSclkRes(), 0.0);
  char buf[32] = {};
  (void)bare.GetParam(1267, reinterpret_cast<signed char*>(buf), sizeof buf, nullptr, nullptr);
  EXPECT_STREQ(buf, "0.000000000e+00");
}

TEST_F(PattGenTest, DesignFollowsTheActivePattern) {
  // Composed FAST with the composer's USER clock handed to the DC pattern.
  EXPECT_EQ(gen.SetCompPattType(CPattGen::FAST), 1);
  EXPECT_EQ(gen.SetCompSclkMode(CBasePattern::USER), 1);
  EXPECT_EQ(gen.SetCompUserSclk(1e9), 1);
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
  ASSERT_EQ(gen.DesignWave(0, 0), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  EXPECT_EQ(gen.DcPattern().GetSclkMode(), CBasePattern::USER);
  EXPECT_EQ(gen.GetSegsWriter(0xFF), &gen.DcPattern());
  EXPECT_EQ(gen.GetWavScript(0xFF)->GetSclk(), 1e9);
  float ampl = 0, offs = 0;
  EXPECT_EQ(gen.ShouldSetOutputSettings(&ampl, &offs), 3);
  uint32_t count = 0;
  EXPECT_FALSE(gen.ShouldSetOnceCount(&count));
  EXPECT_FALSE(gen.IsTrigRunModeRelevant());

  // An empty list fails with the pattern's row; the next update designs again.
  while (gen.DcPattern().GetNumItems() > 0) ASSERT_EQ(gen.DeleteDcPattItem(1), 1);
  EXPECT_EQ(gen.DesignWave(0, 0), 111);
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));

  // PREDefined: the multi-level pattern, whatever the composer says.
  EXPECT_EQ(gen.SetPattMode(CPattGen::PREDefined), 1);
  EXPECT_TRUE(gen.IsTrigRunModeRelevant());
  ASSERT_EQ(gen.DesignWave(0, 0), 0);
  EXPECT_FALSE(gen.IsDesignNeeded(0, 0));
  // The run flag is part of what IsDesignNeeded compares with the last design, so a different flag
  // asks for a new one.
  EXPECT_TRUE(gen.IsDesignNeeded(0, 1));  // the run flag differs
  EXPECT_EQ(gen.GetSegsWriter(0), &gen.MultiLevelPattern());
}

TEST_F(PattGenTest, CopiesAndClears) {
  CPattGen other(1, f.device, 16000000, 32001, 49152, nullptr);
  (void)other.SetPattMode(CPattGen::PREDefined);
  (void)other.SetMlpBaud(1e5);
  (void)other.DefineLinPattItem(1, -2.0f, 1e-3);
  // CopyCommonInfo takes the mode, the baud and the linear items from the other generator, but gen
  // keeps its own id 0 rather than 1.
  gen.CopyCommonInfo(&other);
  EXPECT_EQ(gen.GetGenId(), 0u);
  EXPECT_EQ(gen.GetPattMode(), CPattGen::PREDefined);
  EXPECT_EQ(gen.GetMlpBaud(), 1e5);
  uint32_t n = 0;
  EXPECT_EQ(gen.LinPattern().GetPattDat(&n)[0].Level(), -2.0f);
  // Another class and null are ignored.
  gen.CopyCommonInfo(nullptr);
  gen.CopyCommonInfo(&gen);
  EXPECT_EQ(gen.GetMlpBaud(), 1e5);

  ASSERT_EQ(gen.DesignWave(0, 0), 0);
  // ClearTempInfo drops the designs, so a new design is needed. Reset restores the defaults:
  // COMPosed, LINear and a user clock of 2.3e9.
  gen.ClearTempInfo();
  EXPECT_TRUE(gen.IsDesignNeeded(0, 0));
  EXPECT_TRUE(gen.MultiLevelPattern().IsDesignCleared());
  gen.Reset();
  EXPECT_EQ(gen.GetPattMode(), CPattGen::COMPosed);
  EXPECT_EQ(gen.GetCompPattType(), CPattGen::LINear);
  EXPECT_EQ(gen.GetCompUserSclk(), 2.3e9);
}

TEST_F(PattGenTest, ChunkedDownloadsGoByDataType) {
  IDwlDatManag::DwlContext ctx;
  uint32_t itemSize = 0, second = 0;
  ::testing::internal::CaptureStderr();
  // A null context gives 117. A type without downloads gives 116 from both PreDownload and
  // EndDownload, and logs "not implemented" on stderr.
  EXPECT_EQ(gen.PreDownload(nullptr, itemSize, second), 117);
  ctx.dataType = DDT_SEQ_TBL;
  EXPECT_EQ(gen.PreDownload(&ctx, itemSize, second), 116);
  EXPECT_EQ(gen.EndDownload(&ctx), 116);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERR: CPattGen::PreDownload() (line "), std::string::npos);
  EXPECT_NE(log.find("): not implemented.\n"), std::string::npos);

  // A DC table of two rows in two chunks.
  ctx = {};
  ctx.dataType = DDT_FAST_PATTERN_TBL;
  ctx.totalLength = 24;
  ASSERT_EQ(gen.PreDownload(&ctx, itemSize, second), 0);
  EXPECT_EQ(itemSize, 12u);
  std::array<uint8_t, 24> rows{};
  const float l = 1.25f;
  const double d = 1e-5;
  for (int i = 0; i < 2; ++i) {
    std::memcpy(rows.data() + 12 * i, &l, 4);
    std::memcpy(rows.data() + 12 * i + 4, &d, 8);
  }
  EXPECT_EQ(gen.DwonloadItemsChunk(rows.data(), 1, 0, &ctx), 0);
  EXPECT_EQ(gen.DwonloadItemsChunk(rows.data() + 12, 1, 1, &ctx), 0);
  EXPECT_EQ(gen.EndDownload(&ctx), 0);
  EXPECT_EQ(gen.DcPattern().GetNumItems(), 2u);
  // An abort after the download has ended still returns 0.
  EXPECT_EQ(gen.AbortDownload(&ctx, false), 0);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
