// The PRBS shift register: its steps, periods, recurrences, seeding and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wavgen/pattern/CPrbsGen.h"

namespace KavorElectronics::WavGen {
namespace {

// A new generator starts as type 0 with register 85, and from there its first 16 bits are fixed.
TEST(PrbsGenTest, Prbs7FromResetRegister) {
  CPrbsGen g;
  EXPECT_EQ(g.Register(), 85u);
  EXPECT_EQ(g.GetPrbsType(), 0u);
  const std::vector<uint8_t> expected = {0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 0};
  std::vector<uint8_t> bits;
  for (int i = 0; i < 16; ++i) bits.push_back(g.GenerateNextBit());
  EXPECT_EQ(bits, expected);
}

struct PeriodCase {
  uint32_t type;
  uint32_t period;
};

class PrbsPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

// Starting from 85, the register must not come back to 85 until exactly `period` steps. Periods
// 127, 511, 2047 and 32767 are 2^n − 1 for n = 7, 9, 11 and 15.
TEST_P(PrbsPeriodTest, ReturnsToStartAfterItsPeriod) {
  CPrbsGen g;
  g.Init(GetParam().type);
  g.SetRegister(85);
  for (uint32_t i = 1; i < GetParam().period; ++i) {
    g.GenerateNextBit();
    ASSERT_NE(g.Register(), 85u) << "returned early after " << i << " steps";
  }
  g.GenerateNextBit();
  EXPECT_EQ(g.Register(), 85u);
}

INSTANTIATE_TEST_SUITE_P(Types, PrbsPeriodTest,
                         ::testing::Values(PeriodCase{0, 127}, PeriodCase{1, 511}, PeriodCase{2, 2047},
                                           PeriodCase{3, 32767}));

struct RecurrenceCase {
  uint32_t type;
  uint32_t length;
  uint32_t tapB;
};

class PrbsRecurrenceTest : public ::testing::TestWithParam<RecurrenceCase> {};

// Each type's mask is `length` bits wide, with TapA at `length` − 1. Every bit j must equal bit j
// − length XOR bit j − tapB − 1. For type 1 that is s[j] = s[j−9] ^ s[j−4].
TEST_P(PrbsRecurrenceTest, KeepsItsRecurrence) {
  const RecurrenceCase c = GetParam();
  CPrbsGen g;
  g.Init(c.type);
  EXPECT_EQ(g.Mask(), (1u << c.length) - 1u);
  EXPECT_EQ(g.TapA(), c.length - 1);
  EXPECT_EQ(g.TapB(), c.tapB);
  g.LoadInitVal(0xBEEF);
  std::vector<uint8_t> s(1000000);
  for (auto& bit : s) bit = g.GenerateNextBit();
  uint64_t ones = 0;
  for (size_t j = 0; j < s.size(); ++j) {
    ones += s[j];
    if (j >= c.length) {
      ASSERT_EQ(s[j], s[j - c.length] ^ s[j - c.tapB - 1]) << "bit " << j;
    }
  }
  // Over a million bits the ones must be between 40% and 60%.
  EXPECT_GT(ones, 400000u);
  EXPECT_LT(ones, 600000u);
}

INSTANTIATE_TEST_SUITE_P(Types, PrbsRecurrenceTest,
                         ::testing::Values(RecurrenceCase{0, 7, 0}, RecurrenceCase{1, 9, 3}, RecurrenceCase{2, 11, 1},
                                           RecurrenceCase{3, 15, 0}, RecurrenceCase{4, 23, 4},
                                           RecurrenceCase{5, 31, 2}));

// Type 6 uses the 7-bit register and taps, but `GetPrbsType` still reports 6.
TEST(PrbsGenTest, UnknownTypeSelectsPrbs7ButKeepsTheType) {
  CPrbsGen g;
  g.Init(6);
  EXPECT_EQ(g.GetPrbsType(), 6u);
  EXPECT_EQ(g.Mask(), 127u);
  EXPECT_EQ(g.TapA(), 6);
  EXPECT_EQ(g.TapB(), 0);
}

TEST(PrbsGenTest, DrawsAndTheirMasking) {
  CPrbsGen g;
  // 0x80 has no bit inside the 7-bit mask. The initial value keeps 0x80, but the register reads
  // 85.
  g.LoadInitVal(0x0080);  // nothing under the PRBS7 mask
  EXPECT_EQ(g.InitialValue(), 0x80u);
  EXPECT_EQ(g.Register(), 85u);
  g.Init(5);
  g.LoadInitVal(0xFFFFFFFFu);  // only the low 16 bits of a draw are kept
  EXPECT_EQ(g.InitialValue(), 0xFFFFu);
  EXPECT_EQ(g.Register(), 0xFFFFu);
  // The same seed gives the same start.
  g.SetRandSeed(1234);
  const uint32_t first = g.Register();
  EXPECT_EQ(g.Seed(), 1234u);
  g.SetRandSeed(1234);
  EXPECT_EQ(g.Register(), first);
  EXPECT_LE(first, 0xFFFFu);
  // `Reset` restores register 85, seed 0 and the 7-bit mask.
  g.Reset();
  EXPECT_EQ(g.Register(), 85u);
  EXPECT_EQ(g.Seed(), 0u);
  EXPECT_EQ(g.Mask(), 127u);
}

TEST(PrbsGenTest, GeneratorPolynomialDoesNotStep) {
  CPrbsGen g;
  // The bit is computed without stepping: the register stays at 85, and the next real step gives
  // the same bit.
  const uint8_t bit = g.GeneratorPolynomial();
  EXPECT_EQ(g.Register(), 85u);
  EXPECT_EQ(g.GenerateNextBit(), bit);
}

TEST(PrbsGenTest, Copies) {
  CPrbsGen a;
  a.Init(3);
  a.LoadInitVal(0x1234);
  for (int i = 0; i < 10; ++i) a.GenerateNextBit();
  const uint32_t reg = a.Register();
  a.CopyInfo(a);
  EXPECT_EQ(a.Register(), reg);
  EXPECT_EQ(a.GetPrbsType(), 3u);
  // The copy constructor and `CopyInfo` both carry the register and taps, so each copy yields the
  // same next 100 bits as `a`.
  CPrbsGen b(a);
  EXPECT_EQ(b.InitialValue(), a.InitialValue());
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.GenerateNextBit(), b.GenerateNextBit());
  CPrbsGen c;
  c.CopyInfo(a);
  EXPECT_EQ(c.Mask(), a.Mask());
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.GenerateNextBit(), c.GenerateNextBit());
}

}  // namespace
}  // namespace KavorElectronics::WavGen
