// The pattern and multi-level constants: own values, the sample-clock range, and every
// other device question forwarded to the bound base constants.
#include <gtest/gtest.h>

#include "wavgen/core/CBaseConsts.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/pattern/CMLPattConsts.h"
#include "wavgen/pattern/CPattConsts.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::ModConstsFixture;

// Base constants that differ from the instrument's in every value.
CBaseConsts OtherConsts() {
  // Every value differs from the instrument constants, so an answer forwarded to the wrong base
  // would show up.
  static constexpr float kMinVpp[] = {0.1f, 0.2f};
  static constexpr float kMaxVpp[] = {1.0f, 3.0f};
  static constexpr float kMinOffs[] = {-0.5f, -2.0f};
  static constexpr float kMaxOffs[] = {0.5f, 2.0f};
  static constexpr float kWin[] = {1.0f, 4.0f};
  return CBaseConsts(50e6, 1e9, 14, 8, 32, 384, 4, 1000000, 2, kMinVpp, kMaxVpp, kMinOffs, kMaxOffs, kWin);
}

// Every forwarded question answers what the base answers.
void ExpectForwards(const IBaseConsts& c, const IBaseConsts& base) {
  EXPECT_EQ(c.PtsPerAddr(), base.PtsPerAddr());
  EXPECT_EQ(c.IdlePtsPerSeg(), base.IdlePtsPerSeg());
  EXPECT_EQ(c.MinSegLen(), base.MinSegLen());
  EXPECT_EQ(c.MinSeqSteps(), base.MinSeqSteps());
  EXPECT_EQ(c.MaxSeqStepRepeats(), base.MaxSeqStepRepeats());
  EXPECT_EQ(c.NumDacBits(), base.NumDacBits());
  EXPECT_EQ(c.DacMaxAbsVal(), base.DacMaxAbsVal());
  EXPECT_EQ(c.DacMidLevel(), base.DacMidLevel());
  EXPECT_EQ(c.DacMaxAmpl(), base.DacMaxAmpl());
  EXPECT_EQ(c.MaxFastSegLen(), base.MaxFastSegLen());
  EXPECT_EQ(c.ArbMemDwlBlockLen(), base.ArbMemDwlBlockLen());
  // Both the 32-bit and the unsigned long long overloads are checked on a few sample values.
  for (uint32_t x : {0u, 3u, 12u, 16u, 100u}) {
    EXPECT_EQ(c.GcdWithPPA(x), base.GcdWithPPA(x)) << x;
    EXPECT_EQ(c.GcdWithPPA(static_cast<unsigned long long>(x)), base.GcdWithPPA(static_cast<unsigned long long>(x)));
    EXPECT_EQ(c.FloorToPpaMult(x), base.FloorToPpaMult(x)) << x;
    EXPECT_EQ(c.CeilToPpaMult(x), base.CeilToPpaMult(x)) << x;
  }
  EXPECT_EQ(c.NumAmplTypes(), base.NumAmplTypes());
  // `t` runs one past the last type, so the answer for an out-of-range type must match too.
  for (uint16_t t = 0; t <= base.NumAmplTypes(); ++t) {
    EXPECT_EQ(c.MinAmplVpp(t), base.MinAmplVpp(t));
    EXPECT_EQ(c.MaxAmplVpp(t), base.MaxAmplVpp(t));
    EXPECT_EQ(c.MinAmplOffs(t), base.MinAmplOffs(t));
    EXPECT_EQ(c.MaxAmplOffs(t), base.MaxAmplOffs(t));
    EXPECT_EQ(c.MaxAmplWin(t), base.MaxAmplWin(t));
    // The two pairs start at different values (9 and 8). They can only compare equal if both calls
    // wrote them.
    float a1 = 9, o1 = 9, a2 = 8, o2 = 8;
    EXPECT_EQ(c.CalcAmplSettings(t, -0.3f, 0.7f, &a1, &o1), base.CalcAmplSettings(t, -0.3f, 0.7f, &a2, &o2));
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(o1, o2);
  }
}

// The same tests run for both `CPattConsts` and `CMLPattConsts`.
template <class T>
class PattConstsTest : public ::testing::Test {};
using ConstsTypes = ::testing::Types<CPattConsts, CMLPattConsts>;
TYPED_TEST_SUITE(PattConstsTest, ConstsTypes);

TYPED_TEST(PattConstsTest, ClockRangeIsOwnAndTheRestForwarded) {
  const CBaseConsts device = ModConstsFixture::InstrumentConsts();
  // The device's minimum of 75e6 differs from the pattern's 80e6, which shows that the clock range
  // is the pattern's own and not forwarded.
  ASSERT_EQ(device.MinSclk(), 75e6);
  TypeParam c;
  // Unbound: the clock range and the defaults answer, nothing else is asked.
  EXPECT_EQ(c.MinSclk(), 80e6);
  EXPECT_EQ(c.MaxSclk(), 2.3e9);
  EXPECT_EQ(c.DefSclk(), c.MaxSclk());
  c.Init(device);
  EXPECT_EQ(c.MinSclk(), 80e6);
  EXPECT_EQ(c.MaxSclk(), 2.3e9);
  EXPECT_EQ(c.DefSclk(), 2.3e9);
  ExpectForwards(c, device);

  // A copy is bound to the same base; CopyInfo follows another binding.
  const CBaseConsts other = OtherConsts();
  TypeParam copy(c);
  ExpectForwards(copy, device);
  TypeParam rebound;
  rebound.Init(other);
  // `CopyInfo` moves the copy onto `other`'s base, but the clock range stays the pattern's own.
  copy.CopyInfo(rebound);
  ExpectForwards(copy, other);
  EXPECT_EQ(copy.MinSclk(), 80e6);
}

TEST(PattConsts, HalfDacMaxValFollowsTheBoundDac) {
  const CBaseConsts device = ModConstsFixture::InstrumentConsts();
  CPattConsts c;
  c.Init(device);
  // 4095 / 2 for the instrument. After rebinding, the value follows the new base's DAC.
  EXPECT_EQ(c.HalfDacMaxVal(), 2047.5);
  const CBaseConsts other = OtherConsts();
  c.Init(other);
  EXPECT_EQ(c.HalfDacMaxVal(), other.DacMaxAbsVal() / 2.0);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
