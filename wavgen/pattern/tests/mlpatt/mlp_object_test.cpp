// The multi-level pattern object: defaults, parameters, the symbol table whole and in
// chunks, symbol values, DAC codes and the description text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "firmware/foundation/DataDownloadType.h"
#include "wavgen/pattern/tests/MlpTestUtil.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::Bytes;
using testing::PattFixture;

// Each test gets a fresh fixture and a pattern built on its multi-level constants and bounds, with
// null as the third argument. Across these tests the setters answer 0 when the value is unchanged,
// 1 when it is taken and the design is cleared, and 2 when it is refused.
class MlpObjectTest : public ::testing::Test {
 protected:
  PattFixture f;
  // Members are built in declaration order, so `f` must stay declared above `p`. Otherwise `p`
  // would read `f.mlConsts` and `f.bounds` before they exist.
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_F(MlpObjectTest, DefaultsAfterInit) {
  EXPECT_EQ(p.GetNumLevelsMode(), 2);
  EXPECT_DOUBLE_EQ(p.GetBaudRate(), 1e7);
  EXPECT_FLOAT_EQ(p.GetHighLevel(), 1.0f);
  EXPECT_FLOAT_EQ(p.GetLowLevel(), -1.0f);
  uint32_t count = 0;
  const uint8_t* list = p.GetUserSymbols(&count);
  ASSERT_EQ(count, 8u);
  EXPECT_EQ(std::string(list, list + count), "01010101");
  EXPECT_EQ(p.GetPrbsListLen(), 8u);
  EXPECT_EQ(p.GetPreamblePos(), 1u);
  EXPECT_EQ(p.GetLoopsCount(), 1u);
  EXPECT_EQ(p.GetPrbsType(), 0u);
  EXPECT_EQ(p.IsTrigRunMode(), 0);
  float ampl = 0, offs = 9;
  // `offs` starts at 9, so reading 0 afterwards proves the call wrote it.
  EXPECT_EQ(p.ShouldSetOutputSettings(&ampl, &offs), 3);
  EXPECT_FLOAT_EQ(ampl, 0.5f);
  EXPECT_FLOAT_EQ(offs, 0.0f);
  EXPECT_DOUBLE_EQ(p.GetSclk(), 1e7);
  EXPECT_TRUE(p.IsDesignCleared());
  // A cleared design always reports that a design is needed, whatever the amplifier type and run
  // flag.
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  EXPECT_FALSE(p.ShouldSetOnceCount(nullptr));
  EXPECT_FALSE(p.ShouldSetBurstCount(nullptr));
  EXPECT_EQ(p.GetBitsPerSymbol(), 1u);

  // A default-constructed pattern has no constants. Here the baud rate is refused, while the PRBS
  // type and trigger mode are still taken. A user list is refused through `err` = 117 rather than
  // the return value, and no symbols are stored.
  CMultiLevelPatt bare;
  EXPECT_EQ(bare.GetNumUserSymbols(), 0u);
  EXPECT_EQ(bare.ShouldSetOutputSettings(&ampl, &offs), 0);
  EXPECT_EQ(bare.SetBaudRate(1e6), 2);
  EXPECT_EQ(bare.SetPrbsType(3), 1);  // needs no constants
  EXPECT_EQ(bare.SetTrigRunMode(1), 1);
  uint16_t err = 0;
  EXPECT_EQ(bare.SetUserSymbols(Bytes("0101").data(), 4, &err), 0);
  EXPECT_EQ(err, 117);
  EXPECT_EQ(bare.GetNumUserSymbols(), 0u);
}

TEST_F(MlpObjectTest, Setters) {
  // The pattern is designed first, so each later `IsDesignCleared` check shows which setters drop
  // the design.
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_FALSE(p.IsDesignCleared());
  EXPECT_EQ(p.SetBaudRate(1e7), 0);
  // One ulp above 1e7 counts as the same rate: the answer is 0 and the design is kept.
  EXPECT_EQ(p.SetBaudRate(std::nextafter(1e7, 2e7)), 0);  // almost equal
  EXPECT_FALSE(p.IsDesignCleared());
  // 6e8, 0.5 and NaN are all outside the accepted range; none of them clears the design.
  EXPECT_EQ(p.SetBaudRate(6e8), 2);
  EXPECT_EQ(p.SetBaudRate(0.5), 2);
  EXPECT_EQ(p.SetBaudRate(std::nan("")), 2);
  EXPECT_FALSE(p.IsDesignCleared());
  EXPECT_EQ(p.SetBaudRate(2e6), 1);
  EXPECT_TRUE(p.IsDesignCleared());
  EXPECT_EQ(p.SetHighLevel(2.5f), 2);
  EXPECT_EQ(p.SetLowLevel(-1.5f), 1);
  // Only 2 to 5 levels are taken. Five levels need 3 bits per symbol, while the default two levels
  // need 1.
  EXPECT_EQ(p.SetNumLevelsMode(6), 2);
  EXPECT_EQ(p.SetNumLevelsMode(1), 2);
  EXPECT_EQ(p.SetNumLevelsMode(5), 1);
  EXPECT_EQ(p.GetBitsPerSymbol(), 3u);
  // The list length is accepted between these bounds: 1 and 16000001 are refused, 100 is taken.
  EXPECT_EQ(p.SetPrbsListLen(1), 2);
  EXPECT_EQ(p.SetPrbsListLen(16000001), 2);
  EXPECT_EQ(p.SetPrbsListLen(100), 1);
  EXPECT_EQ(p.SetPreamblePos(0), 2);
  EXPECT_EQ(p.SetPreamblePos(5), 1);
  EXPECT_EQ(p.SetLoopsCount(0), 2);
  EXPECT_EQ(p.SetLoopsCount(3), 1);
  EXPECT_EQ(p.SetTrigRunMode(2), 2);
  // Trigger mode 0 is already the default, so the answer is 0, not 1.
  EXPECT_EQ(p.SetTrigRunMode(0), 0);
  EXPECT_EQ(p.SetPrbsType(7), 2);

  // A PRBS type selects the generator's register; the user list leaves it alone.
  EXPECT_EQ(p.SetPrbsType(4), 1);
  // Type 4 loads the generator with a 23-bit mask. Type 6 then changes only the pattern's own
  // type, so the generator still reports 4.
  EXPECT_EQ(p.Generator().GetPrbsType(), 4u);
  EXPECT_EQ(p.Generator().Mask(), (1u << 23) - 1);
  EXPECT_EQ(p.SetPrbsType(6), 1);
  EXPECT_EQ(p.Generator().GetPrbsType(), 4u);
  EXPECT_EQ(p.GetPrbsType(), 6u);
  EXPECT_EQ(p.SetPrbsType(6), 0);
}

TEST_F(MlpObjectTest, UserSymbolsTable) {
  // Type 6 makes the pattern play the user list, and the following list edits act on that.
  ASSERT_EQ(p.SetPrbsType(6), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  // 99 is a sentinel, so the later checks can tell that `err` was written.
  uint16_t err = 99;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(p.SetUserSymbols(Bytes("1").data(), 1, &err), 2);
  // A null list with a null error pointer is also refused, with no write through the pointer.
  EXPECT_EQ(p.SetUserSymbols(nullptr, 5, nullptr), 2);
  std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, 83);
  EXPECT_NE(log.find("Multi-level pattern invalid user list. (Illegal list length)"), std::string::npos) << log;
  // After the refusals the default eight-symbol list and the design are both still in place.
  EXPECT_EQ(p.GetNumUserSymbols(), 8u);
  EXPECT_FALSE(p.IsDesignCleared());
  // The same bytes: unchanged, the design stays.
  EXPECT_EQ(p.SetUserSymbols(Bytes("01010101").data(), 8, &err), 0);
  // An accepted list resets `err` to 0.
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(p.IsDesignCleared());
  // Other bytes of the same length, then another length.
  EXPECT_EQ(p.SetUserSymbols(Bytes("01010100").data(), 8, &err), 1);
  EXPECT_TRUE(p.IsDesignCleared());
  // '-' and '9' are stored as given; how they read depends on the level count, as the table below
  // shows.
  EXPECT_EQ(p.SetUserSymbols(Bytes("0123-9").data(), 6, &err), 1);
  EXPECT_EQ(p.GetNumUserSymbols(), 6u);

  // Reading symbol values.
  const struct {
    uint16_t levels;
    std::vector<uint8_t> values;
  } cases[] = {{4, {0, 1, 2, 3, 5, 0}}, {2, {0, 1, 5, 5, 5, 0}}, {3, {0, 1, 2, 5, 5, 0}}};
  for (const auto& c : cases) {
    // Setting the current mode again can answer 0, so only a refusal is ruled out.
    ASSERT_NE(p.SetNumLevelsMode(c.levels), 2);
    std::vector<uint8_t> got;
    for (uint32_t i = 0; i < 7; ++i) got.push_back(p.GetUserSymbol(i));
    std::vector<uint8_t> expected = c.values;
    expected.push_back(0);  // beyond the list: byte 0
    EXPECT_EQ(got, expected) << c.levels << " levels";
  }

  // Table lines as text.
  char buf[8] = "xxxxxxx";
  // Items are numbered from 1: item 5 is the fifth byte, '-'. Item 0 and item 7 (past the six
  // bytes) answer 121, and item 0 also empties the buffer.
  EXPECT_EQ(p.GetUserSymbolsListItemStr(5, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "-");
  EXPECT_EQ(p.GetUserSymbolsListItemStr(0, buf, sizeof buf), 121);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(p.GetUserSymbolsListItemStr(7, buf, sizeof buf), 121);
  // A one-byte buffer or a null buffer answers 120.
  EXPECT_EQ(p.GetUserSymbolsListItemStr(1, buf, 1), 120);
  EXPECT_EQ(p.GetUserSymbolsListItemStr(1, nullptr, 8), 120);
}

// One row per case: the level count, the high and low levels, and the six DAC codes expected from
// `CalcDacVals`.
struct DacCase {
  uint16_t levels;
  float high, low;
  std::vector<uint16_t> codes;
};

class MlpDacTest : public MlpObjectTest, public ::testing::WithParamInterface<DacCase> {};

TEST_P(MlpDacTest, Codes) {
  const DacCase& c = GetParam();
  ASSERT_NE(p.SetNumLevelsMode(c.levels), 2);
  ASSERT_NE(p.SetHighLevel(c.high), 2);
  ASSERT_NE(p.SetLowLevel(c.low), 2);
  // All six slots are checked. Slots past the level count are expected to hold 2047.
  uint16_t dac[6] = {};
  p.CalcDacVals(dac);
  EXPECT_EQ(std::vector<uint16_t>(dac, dac + 6), c.codes);
}

// Between -1 and 1 the codes spread evenly over 0..4095 and round down. With 4 levels the step is
// 4095/3 = 1365, giving 0, 1365, 2730, 4095. With 5 levels the step is 4095/4 = 1023.75, giving
// 1023, 2047, 3071. Swapping high and low reverses the order, and equal levels give 2047
// throughout.
INSTANTIATE_TEST_SUITE_P(
    Table, MlpDacTest,
    ::testing::Values(DacCase{2, 1.0f, -1.0f, {0, 4095, 2047, 2047, 2047, 2047}},
                      DacCase{3, 1.0f, -1.0f, {0, 2047, 4095, 2047, 2047, 2047}},
                      DacCase{4, 1.0f, -1.0f, {0, 1365, 2730, 4095, 2047, 2047}},
                      DacCase{5, 1.0f, -1.0f, {0, 1023, 2047, 3071, 4095, 2047}},
                      DacCase{4, -1.0f, 1.0f, {4095, 2730, 1365, 0, 2047, 2047}},
                      DacCase{2, 0.05f, 0.0f, {1023, 3071, 2047, 2047, 2047, 2047}},
                      DacCase{5, 0.5f, 0.5f, {2047, 2047, 2047, 2047, 2047, 2047}}));

TEST_F(MlpObjectTest, DescriptionAndQueries) {
  char buf[200];
  // Before any design the mode reads NONE and the clock is the default 1e7.
  EXPECT_STREQ(p.GetImplDescrptStr(buf, sizeof buf), "implMode=NONE, sclk=1e+07");
  char small[10];
  // A 10-byte buffer holds nine characters and the terminator, so the text is cut to "implMode=".
  EXPECT_STREQ(p.GetImplDescrptStr(small, sizeof small), "implMode=");
  EXPECT_STREQ(p.GetImplDescrptStr(nullptr, 10), "");
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  EXPECT_STREQ(p.GetImplDescrptStr(buf, sizeof buf), "ImplMode=1-SymbolPerStep, smbolLen=192, sclk=9.6e+07, onceCount=1");
  uint32_t seg = 9, repeats = 9;
  uint8_t flag = 9;
  EXPECT_TRUE(p.GetSeqLine(7, seg, repeats, flag));
  EXPECT_EQ(repeats, 5u);
  EXPECT_FALSE(p.GetSeqLine(8, seg, repeats, flag));
  EXPECT_EQ(seg, 0u);
  EXPECT_EQ(repeats, 0u);
  EXPECT_EQ(flag, 0);
  uint32_t a = 7, b = 7, c = 7, d = 7;
  // No marker info is given: the call answers false and leaves all four inputs at 7, so their sum
  // stays 28.
  EXPECT_FALSE(p.GetMarkerInfo(&a, &b, &c, &d));
  EXPECT_EQ(a + b + c + d, 28u);
  EXPECT_EQ(p.GetSegmentLen(6), 0u);
  // Six segments of 192 points each, plus 16 more per segment.
  EXPECT_EQ(p.GetTotMemUsed(), 6u * 192 + 6 * 16);
}

class MlpDownloadTest : public MlpObjectTest {
 protected:
  // Each download test starts from a designed user-list pattern, so `ExpectOldList` can show that
  // a failed download keeps both the old list and the design.
  void SetUp() override {
    ASSERT_EQ(p.SetPrbsType(6), 1);
    ASSERT_EQ(p.DesignWave(0, 0), 0);
    ctx.dataType = DDT_PATT_PREDEF_DATA;
  }
  // The old list is the default "01010101": eight symbols, with symbol 1 reading as 1.
  void ExpectOldList() {
    EXPECT_EQ(p.GetNumUserSymbols(), 8u);
    EXPECT_EQ(p.GetUserSymbol(1), 1);
    EXPECT_FALSE(p.IsDesignCleared());
  }
  IDwlDatManag::DwlContext ctx;
  uint32_t itemSize = 0, second = 0;
};

TEST_F(MlpDownloadTest, CompleteDownloadCommits) {
  ctx.totalLength = 10;
  ASSERT_EQ(p.PreDownload(&ctx, itemSize, second), 0);
  EXPECT_EQ(itemSize, 1u);
  EXPECT_EQ(second, 1u);
  ExpectOldList();
  const std::vector<uint8_t> bytes = Bytes("1100110011");
  // Chunks may arrive out of order, here offset 6 before offset 0. They fill a stage that stays
  // invisible until `EndDownload` commits it.
  EXPECT_EQ(p.DwonloadItemsChunk(bytes.data() + 6, 4, 6, &ctx), 0);
  EXPECT_EQ(p.DwonloadItemsChunk(bytes.data(), 6, 0, &ctx), 0);
  ExpectOldList();
  // The commit replaces the list with all ten bytes and clears the design.
  EXPECT_EQ(p.EndDownload(&ctx), 0);
  uint32_t n = 0;
  const uint8_t* list = p.GetUserSymbols(&n);
  EXPECT_EQ(std::vector<uint8_t>(list, list + n), bytes);
  EXPECT_TRUE(p.IsDesignCleared());
}

TEST_F(MlpDownloadTest, RefusedShortOrAbortedLeavesTheOldList) {
  ctx.dataType = 4;
  // A wrong data type or a null context answers 117, and a one-byte total answers 83, the same
  // code `SetUserSymbols` gives for an illegal length.
  EXPECT_EQ(p.PreDownload(&ctx, itemSize, second), 117);
  EXPECT_EQ(p.PreDownload(nullptr, itemSize, second), 117);
  ctx.dataType = DDT_PATT_PREDEF_DATA;
  ctx.totalLength = 1;
  EXPECT_EQ(p.PreDownload(&ctx, itemSize, second), 83);
  EXPECT_EQ(p.DwonloadItemsChunk(Bytes("1").data(), 1, 0, &ctx), 117);  // no stage
  ExpectOldList();

  // A chunk beyond the stage (also one whose end would wrap).
  ctx.totalLength = 10;
  ASSERT_EQ(p.PreDownload(&ctx, itemSize, second), 0);
  EXPECT_EQ(ctx.progress, 1);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // 9 + 2 passes the 10-byte stage. 0xFFFFFFFF + 2 wraps around in 32 bits, yet it is still
  // refused with 83.
  EXPECT_EQ(p.DwonloadItemsChunk(Bytes("11").data(), 2, 9, &ctx), 83);
  EXPECT_EQ(p.DwonloadItemsChunk(Bytes("11").data(), 2, 0xFFFFFFFFu, &ctx), 83);
  std::string log = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("WRN: CMultiLevelPatt::DwonloadItemsChunk() (line "), std::string::npos) << log;
  EXPECT_EQ(ctx.progress, 2);
  EXPECT_EQ(p.DwonloadItemsChunk(nullptr, 2, 0, &ctx), 117);
  // Ends short: 9 of 10 bytes.
  EXPECT_EQ(p.DwonloadItemsChunk(Bytes("000000000").data(), 9, 0, &ctx), 0);
  EXPECT_EQ(p.EndDownload(&ctx), 83);
  ExpectOldList();
  EXPECT_EQ(p.EndDownload(&ctx), 117);  // the stage is gone

  // Aborted, with and without restore.
  for (bool restore : {false, true}) {
    // Whether or not restore is asked for, an abort drops the stage and keeps the old list.
    ctx.progress = 0;
    ASSERT_EQ(p.PreDownload(&ctx, itemSize, second), 0);
    EXPECT_EQ(p.DwonloadItemsChunk(Bytes("0000000000").data(), 10, 0, &ctx), 0);
    EXPECT_EQ(p.AbortDownload(&ctx, restore), 0);
    ExpectOldList();
    EXPECT_EQ(p.EndDownload(&ctx), 117);
  }

  // The same bytes again keep the design.
  ctx.totalLength = 8;
  ASSERT_EQ(p.PreDownload(&ctx, itemSize, second), 0);
  EXPECT_EQ(p.DwonloadItemsChunk(Bytes("01010101").data(), 8, 0, &ctx), 0);
  EXPECT_EQ(p.EndDownload(&ctx), 0);
  ExpectOldList();
}

TEST_F(MlpObjectTest, CopyAndReset) {
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.SetPrbsType(2), 1);
  // A fixed seed source makes the PRBS run repeatable, so the copy and the original can be
  // compared.
  p.SetSeedSource([] { return 42u; });
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  CMultiLevelPatt copy(p);
  EXPECT_FALSE(copy.IsDesignCleared());
  EXPECT_EQ(copy.GetNumSeqLines(), p.GetNumSeqLines());
  // The copy holds the design itself: the same sequence lines, the same written samples in all six
  // segments, and the same generator register.
  for (uint32_t s = 0; s < 6; ++s) EXPECT_EQ(testing::WriteSegment(copy, s), testing::WriteSegment(p, s));
  EXPECT_EQ(copy.Generator().Register(), p.Generator().Register());
  // Copying from itself changes nothing.
  copy.CopyInfo(copy);
  EXPECT_EQ(copy.GetPrbsType(), 2u);
  // `Reset` restores the defaults shown in `DefaultsAfterInit` and drops every sequence line.
  p.Reset();
  EXPECT_TRUE(p.IsDesignCleared());
  EXPECT_EQ(p.GetPrbsType(), 0u);
  EXPECT_DOUBLE_EQ(p.GetBaudRate(), 1e7);
  EXPECT_EQ(p.GetNumSeqLines(), 0u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
