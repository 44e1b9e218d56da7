// The choice of sample clock and layout: the table of baud rates and list lengths, the
// boundary of the sequencer's line bound, and counts whose products exceed 32 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavgen/pattern/tests/MlpTestUtil.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::PattFixture;

struct ModeCase {
  double baud;
  uint32_t n;
  uint16_t levels;
  // row is the expected result of CalcSclkAndImplMode, where 0 means a clock and layout were
  // chosen. The remaining fields are checked only for row 0.
  uint16_t row;
  uint16_t mode;
  uint32_t symbolLen;
  uint32_t factor;
  double sclk;
};

class MlpModeTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_P(MlpModeTest, ClockAndLayout) {
  const ModeCase& c = GetParam();
  // With the fixture's 49,152 sequence lines the pattern reports a line bound of 49,142, and the
  // last two cases sit on either side of it.
  ASSERT_EQ(p.SeqLinesBound(), 49142u);
  ASSERT_EQ(p.SetPrbsType(6), 1);
  ASSERT_NE(p.SetBaudRate(c.baud), 2);
  ASSERT_NE(p.SetNumLevelsMode(c.levels), 2);
  // These cases vary only the list's length, so every symbol is '0'.
  const std::vector<uint8_t> list(c.n, '0');
  ASSERT_NE(p.SetUserSymbols(list.data(), c.n, nullptr), 2);
  double sclk = 0;
  uint16_t mode = 0;
  uint32_t symbolLen = 0, factor = 0;
  EXPECT_EQ(p.CalcSclkAndImplMode(sclk, mode, symbolLen, factor), c.row);
  if (c.row != 0) return;
  EXPECT_EQ(mode, c.mode);
  EXPECT_EQ(symbolLen, c.symbolLen);
  EXPECT_EQ(factor, c.factor);
  // The clock must match to a relative 1e-12.
  EXPECT_NEAR(sclk, c.sclk, c.sclk * 1e-12);
}

// Worked cases: 96e6 / 1e5 = 960 = 192 × 5, and 80.064e6 / 1e3 = 80064 = 192 × 417. 100000 symbols
// at 1e7 baud switch to mode 1, which plays 8 samples per symbol at 80e6.
INSTANTIATE_TEST_SUITE_P(
    Table, MlpModeTest,
    ::testing::Values(ModeCase{1e7, 8, 2, 0, 3, 192, 1, 1.92e9}, ModeCase{1e5, 8, 2, 0, 3, 192, 5, 96e6},
                      ModeCase{1e3, 100, 2, 0, 3, 192, 417, 80.064e6}, ModeCase{1e7, 100000, 2, 0, 1, 8, 1, 80e6},
                      ModeCase{1e8, 8, 2, 0, 1, 16, 2, 1.6e9}, ModeCase{1e8, 10000, 2, 0, 4, 16, 12, 1.6e9},
                      ModeCase{2e7, 200, 5, 0, 4, 112, 2, 2.24e9}, ModeCase{2e8, 8, 2, 0, 2, 11, 4, 2.2e9},
                      ModeCase{5e8, 8, 2, 0, 1, 4, 6, 2.0e9}, ModeCase{5e8, 3, 2, 0, 2, 4, 16, 2.0e9},
                      // The line bound S = 49,142 and one symbol more.
                      ModeCase{1e7, 49142, 2, 0, 3, 192, 1, 1.92e9}, ModeCase{1e7, 49143, 2, 0, 1, 16, 1, 160e6}));

// Constants that let a table hold a single symbol, so that the design meets such a list.
struct OneSymbolConsts : CMLPattConsts {
  // Lowering the minimum lets a one-symbol list be accepted, so the design itself meets it.
  uint32_t MinNumSymbols() const override { return 1; }
};

TEST(MlpModeShortListTest, FewerThanTwoSymbols) {
  PattFixture f;
  OneSymbolConsts consts;
  consts.Init(f.device);
  CMultiLevelPatt p{consts, f.bounds, nullptr};
  double sclk = 0;
  uint16_t mode = 0;
  uint32_t symbolLen = 0, factor = 0;
  CMultiLevelPatt bare;
  // Without constants the calculation returns 117.
  EXPECT_EQ(bare.CalcSclkAndImplMode(sclk, mode, symbolLen, factor), 117);
  ASSERT_EQ(p.SetPrbsType(6), 1);
  const uint8_t one = '1';
  ASSERT_EQ(p.SetUserSymbols(&one, 1, nullptr), 1);
  // A single symbol is refused with 83 by the calculation, and the design then fails with the
  // invalid-list message.
  EXPECT_EQ(p.CalcSclkAndImplMode(sclk, mode, symbolLen, factor), 83);
  const testing::MlpDesigned d = testing::DesignLogged(p);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("ERR: CMultiLevelPatt::DesignWave() (line "), std::string::npos) << d.log;
  EXPECT_NE(d.log.find("Multi-level pattern invalid user list. (failed at line 439)."), std::string::npos) << d.log;
}

// Lists whose counts times points per symbol pass 32 bits.
class MlpWideCountTest : public ::testing::Test {
 protected:
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_F(MlpWideCountTest, HugeSymbolLengthFailsCleanly) {
  // 17.1363345 baud: 2^27 points per symbol would be proposed; the list does not fit.
  ASSERT_EQ(p.SetPrbsType(0), 0);
  ASSERT_EQ(p.SetPrbsListLen(49152), 1);
  ASSERT_EQ(p.SetBaudRate(17.1363345), 1);
  p.SetSeedSource([] { return 7u; });
  double sclk = 0;
  uint16_t mode = 0;
  uint32_t symbolLen = 0, factor = 0;
  // The calculation succeeds with mode 1 at one sample per symbol and a clock below 80e6. The
  // design then fails at the line-471 assertion and is cleared.
  EXPECT_EQ(p.CalcSclkAndImplMode(sclk, mode, symbolLen, factor), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(symbolLen, 1u);
  EXPECT_LT(sclk, 80e6);
  const testing::MlpDesigned d = testing::DesignLogged(p);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("assertion failed (failed at line 471)."), std::string::npos) << d.log;
  EXPECT_TRUE(p.IsDesignCleared());
}

TEST_F(MlpWideCountTest, LongSymbolsOfALongListFailCleanly) {
  // 1265.69 baud, 1,255,040 symbols: 1,817,184 points per symbol must not be taken.
  ASSERT_EQ(p.SetPrbsType(6), 1);
  const std::vector<uint8_t> list = testing::RandomList(1255040, 2);
  ASSERT_EQ(p.SetUserSymbols(list.data(), static_cast<uint32_t>(list.size()), nullptr), 1);
  ASSERT_EQ(p.SetBaudRate(1265.69), 1);
  ASSERT_EQ(p.SetPreamblePos(1255040), 1);
  double sclk = 0;
  uint16_t mode = 0;
  uint32_t symbolLen = 0, factor = 0;
  // Mode 1 is chosen again at one sample per symbol, and the design fails at the same assertion.
  EXPECT_EQ(p.CalcSclkAndImplMode(sclk, mode, symbolLen, factor), 0);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(symbolLen, 1u);
  const testing::MlpDesigned d = testing::DesignLogged(p);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("assertion failed (failed at line 471)."), std::string::npos) << d.log;
}

TEST_F(MlpWideCountTest, ManyStepsKeepTheSequencer) {
  // 1.011698 baud, 20,857 symbols: factor 411,849 times 20,857 lines.
  ASSERT_EQ(p.SetPrbsType(6), 1);
  const std::vector<uint8_t> list = testing::RandomList(20857, 2);
  ASSERT_EQ(p.SetUserSymbols(list.data(), static_cast<uint32_t>(list.size()), nullptr), 1);
  ASSERT_EQ(p.SetBaudRate(1.011698), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  const auto& impl = p.GetImplParams();
  EXPECT_EQ(impl.implMode, 3);
  EXPECT_EQ(impl.factor, 411849u);
  // 411,849 × 20,857 passes 32 bits, and the step count is expected to stop at 0xFFFFFFFF while
  // the sequencer is still used.
  EXPECT_EQ(impl.numSteps, 0xFFFFFFFFu);
  EXPECT_TRUE(p.IsSequencerUsed());
  const ModCore::PlayedScript played = ModCore::CScriptPlayer().Play(p);
  ASSERT_TRUE(played.ok()) << played.error;
  // One played run for each symbol: its segment is the symbol value and its repeats are the
  // factor.
  ASSERT_EQ(played.runs.size(), 20857u);
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_EQ(played.runs[i].seg, static_cast<uint32_t>(list[i] - '0'));
    ASSERT_EQ(played.runs[i].repeats, 411849u);
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen
