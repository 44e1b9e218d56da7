// The two-frequency segment and sample-clock search: the conflicts, the pinned results of
// each strategy, the combination of their results and the invariants of every result over
// random pairs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CalcSegLenAndSclk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using ::testing::HasSubstr;
using WavGen::testing::ModConstsFixture;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr double kUntouchedD = -12345.0;

// The outputs of one search, with sentinels that show whether anything was written.
struct Search {
  uint32_t rc = 0;
  uint32_t strategy = 99;
  double sclk = kUntouchedD;
  uint32_t A = kUntouched, B = kUntouched, C = kUntouched;
  double ratio1 = kUntouchedD, ratio2 = kUntouchedD;
  std::string err;

  bool Untouched() const {
    return sclk == kUntouchedD && A == kUntouched && B == kUntouched && C == kUntouched &&
           ratio1 == kUntouchedD && ratio2 == kUntouchedD;
  }
};

Search RunSearch(const IMCConsts& cc, double f1, double f2, double tol1, double tol2) {
  Search s;
  ::testing::internal::CaptureStderr();
  s.rc = WaveBuilder::CalcSegLenAndSclk(f1, f2, tol1, tol2, s.sclk, s.A, s.B, s.C, s.ratio1, s.ratio2, &cc, nullptr,
                                        &s.strategy);
  s.err = ::testing::internal::GetCapturedStderr();
  return s;
}

// One strategy alone.
struct Single {
  uint32_t rc = 0;
  double sclk = 0.0;
  uint32_t A = 0, B = 0, C = 0;
  std::string err;
  double Err1(double f1) const { return std::fabs(sclk / (static_cast<double>(A) / C) / f1 - 1.0) * 100.0; }
  double Err2(double f2) const { return std::fabs(sclk / (static_cast<double>(A) / B) / f2 - 1.0) * 100.0; }
};

Single RunStrategy(int which, const IMCConsts& cc, double f1, double f2) {
  Single s;
  ::testing::internal::CaptureStderr();
  switch (which) {
    case 1:
      s.rc = WaveBuilder::DoCalcSegLenAndSclk1(f1, f2, s.sclk, s.A, s.B, s.C, &cc, nullptr);
      break;
    case 2:
      s.rc = WaveBuilder::DoCalcSegLenAndSclk2(f1, f2, s.sclk, s.A, s.B, s.C, &cc, nullptr);
      break;
    default:
      s.rc = WaveBuilder::DoCalcSegLenAndSclk3(f1, f2, s.sclk, s.A, s.B, s.C, &cc, nullptr);
      break;
  }
  s.err = ::testing::internal::GetCapturedStderr();
  return s;
}

TEST(SegLenAndSclk, ConflictsLeaveTheOutputsUntouched) {
  ModConstsFixture f;
  struct Case {
    const char* what;
    double f1, f2;
  };
  const Case cases[] = {
      {"f1 below f2", 1e6, 2e6},
      {"f1 below the carrier range", 9999.0, 9999.0},
      {"f1 above the carrier range", 1.000001e9, 1e6},
      {"ratio above the limit", 1e9, 1e9 / 7999993.0},
      {"f2 zero", 1e6, 0.0},
      {"f2 negative", 1e6, -1e6},
      {"f1 not a number", kNaN, 1e6},
      {"f2 not a number", 1e6, kNaN},
      {"f2 infinite", 1e6, kInf},
      {"f1 infinite", kInf, 1e6},
  };
  for (const Case& c : cases) {
    const Search s = RunSearch(f.consts, c.f1, c.f2, 1.0, 1.0);
    EXPECT_EQ(s.rc, RetCode::ERR_CONFLICT) << c.what;
    EXPECT_EQ(s.err, "ERR: in WaveBuilder::CalcSegLenAndSclk(): Settings conflict!.\n") << c.what;
    EXPECT_TRUE(s.Untouched()) << c.what;
    EXPECT_EQ(s.strategy, 0u) << c.what;
  }
  // The ratio limit itself is allowed.
  EXPECT_NE(RunSearch(f.consts, 1e9, 1e9 / 7999992.0, 1, 1).rc, RetCode::ERR_CONFLICT);
}

TEST(SegLenAndSclk, PinnedResultsOfTheCommonDivisor) {
  ModConstsFixture f;
  struct Case {
    double f1, f2, sclk;
    uint32_t A, B, C;
  };
  // 3 MHz and 2 MHz: g = 1 MHz, p = 2, q = 3; clocks are multiples of 6 MHz and the first
  // pass visits even m only (f1 cycles of 2m samples, multiples of 4): m = 382.
  // Equal frequencies: p = q = 1, equal counts.
  const Case cases[] = {{3e6, 2e6, 2.292e9, 9168, 8, 12}, {1e6, 1e6, 2.3e9, 9200, 4, 4}};
  for (const Case& c : cases) {
    const Search s = RunSearch(f.consts, c.f1, c.f2, 0.0, 0.0);
    EXPECT_EQ(s.rc, RetCode::RES_OK) << c.f1;
    EXPECT_EQ(s.strategy, 1u);
    EXPECT_EQ(s.sclk, c.sclk);
    EXPECT_EQ(std::fmod(s.sclk, c.f1 * c.f2 / 1e6), 0.0);
    EXPECT_EQ(s.A, c.A);
    EXPECT_EQ(s.B, c.B);
    EXPECT_EQ(s.C, c.C);
    EXPECT_EQ(s.ratio1, 1.0);
    EXPECT_EQ(s.ratio2, 1.0);
    EXPECT_EQ(s.err, "");
    EXPECT_EQ((s.A / s.C) % 4, 0u) << "f1 cycle length of the first pass";
  }
}

TEST(SegLenAndSclk, FractionStrategyCountsInUnitsOfTheRepeat) {
  // f1 / f2 = 1 + 1/2 (nearly): C0 = 3, den = 2, rep = 16, k from 4 to 23: three f1 cycles
  // of 64 samples and two f2 cycles of 96 samples at 64 x f1.
  ModConstsFixture f;
  const double f1 = 3000000.001;
  const Single s = RunStrategy(2, f.consts, f1, 2e6);
  EXPECT_EQ(s.rc, RetCode::RES_OK);
  EXPECT_EQ(s.A, 192u);
  EXPECT_EQ(s.B, 2u);
  EXPECT_EQ(s.C, 3u);
  EXPECT_EQ(s.sclk, f1 * 64.0);
  EXPECT_EQ(s.err, "");
  // The common divisor does not exist for this pair.
  EXPECT_EQ(RunStrategy(1, f.consts, f1, 2e6).rc, RetCode::ERR_FAIL);
}

TEST(SegLenAndSclk, FractionStrategyCatchesItsOwnCheck) {
  // sqrt(3) MHz against 12,345 Hz: the segment lengths rounded to whole f2 cycles are no
  // longer whole addresses.
  ModConstsFixture f;
  const Single s = RunStrategy(2, f.consts, 1e6 * std::sqrt(3.0), 12345.0);
  EXPECT_EQ(s.rc, RetCode::ERR_FAIL);
  EXPECT_THAT(s.err, HasSubstr("ERR: WaveBuilder::DoCalcSegLenAndSclk2() (line="));
  EXPECT_THAT(s.err, HasSubstr("): Unspecified failure. (Assertion failed: seg_len_1 <= seg_len_2 && "
                               "pConsts->ValidSegLen(seg_len_1) && pConsts->ValidSegLen(seg_len_2)).\n"));
  // The search as a whole goes on with the walk.
  const Search all = RunSearch(f.consts, 1e6 * std::sqrt(3.0), 12345.0, 5.0, 5.0);
  EXPECT_EQ(all.strategy, 3u);
  EXPECT_EQ(all.rc, RetCode::RES_OK);
}

TEST(SegLenAndSclk, CombinationOfTheStrategies) {
  // 3,000,000.001 Hz and 2 MHz: no common divisor; the fraction gives f1 exactly and f2
  // 3.3e-8 % off, the walk f2 exactly and f1 33 % off.
  ModConstsFixture f;
  const double f1 = 3000000.001, f2 = 2e6;
  const Single s2 = RunStrategy(2, f.consts, f1, f2);
  const Single s3 = RunStrategy(3, f.consts, f1, f2);
  ASSERT_EQ(s2.rc, RetCode::RES_OK);
  ASSERT_EQ(s3.rc, RetCode::RES_OK);
  ASSERT_EQ(s2.Err1(f1), 0.0);
  ASSERT_GT(s2.Err2(f2), 0.0);
  ASSERT_EQ(s3.Err2(f2), 0.0);
  ASSERT_GT(s3.Err1(f1), 30.0);
  const double e2 = s2.Err2(f2), e3 = s3.Err1(f1);

  struct Case {
    const char* what;
    double tol1, tol2;
    uint32_t rc, strategy;
  };
  const Case cases[] = {
      {"tolerance 0: only exact ratios pass", 0.0, 0.0, RetCode::RES_INACCURTE, 2},
      {"the walk's smaller excess replaces", e3 - e2 / 2, 0.0, RetCode::RES_INACCURTE, 3},
      {"a later result within both returns at once", e3, 0.0, RetCode::RES_OK, 3},
      {"the first within both returns at once", e3, e2, RetCode::RES_OK, 2},
  };
  for (const Case& c : cases) {
    const Search s = RunSearch(f.consts, f1, f2, c.tol1, c.tol2);
    EXPECT_EQ(s.rc, c.rc) << c.what;
    EXPECT_EQ(s.strategy, c.strategy) << c.what;
    const Single& w = c.strategy == 2 ? s2 : s3;
    EXPECT_EQ(s.sclk, w.sclk) << c.what;
    EXPECT_EQ(s.A, w.A) << c.what;
    EXPECT_EQ(s.B, w.B) << c.what;
    EXPECT_EQ(s.C, w.C) << c.what;
    EXPECT_EQ(s.ratio1, w.sclk / (static_cast<double>(w.A) / w.C) / f1) << c.what;
    EXPECT_EQ(s.ratio2, w.sclk / (static_cast<double>(w.A) / w.B) / f2) << c.what;
  }

  // Equal excess: the earlier strategy's result stays. Find a tolerance that makes the
  // walk's excess equal to the fraction's bit for bit.
  bool tried = false;
  double tol1 = e3 - e2;
  for (int i = 0; i < 64 && !tried; ++i, tol1 = std::nextafter(tol1, 0.0)) {
    if (e3 - tol1 != e2) continue;
    tried = true;
    const Search s = RunSearch(f.consts, f1, f2, tol1, 0.0);
    EXPECT_EQ(s.rc, RetCode::RES_INACCURTE);
    EXPECT_EQ(s.strategy, 2u);
    EXPECT_EQ(s.A, s2.A);
  }
  EXPECT_TRUE(tried) << "no tolerance gives equal excesses";
}

TEST(SegLenAndSclk, NothingFoundLeavesTheOutputsUntouched) {
  // One f2 cycle at the lowest clock is longer than the longest segment.
  ModConstsFixture f;
  const Search s = RunSearch(f.consts, 149995.0, 1.0, 5.0, 5.0);
  EXPECT_EQ(s.rc, RetCode::ERR_FAIL);
  EXPECT_TRUE(s.Untouched());
  EXPECT_EQ(s.strategy, 0u);
  EXPECT_EQ(s.err, "");
  for (int which = 1; which <= 3; ++which) EXPECT_NE(RunStrategy(which, f.consts, 149995.0, 1.0).rc, 0u);
}

// Every result of the search over random pairs: the conflict exactly for the conflict
// inputs, and every stored result a usable segment.
void CheckRandomPairs(const IMCConsts& cc, uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double limit = static_cast<double>(cc.MaxSegLen()) / cc.MinCwCycleLen();
  int stored = 0;
  int byStrategy[4] = {};
  for (int i = 0; i < count; ++i) {
    double f1 = std::exp(std::log(cc.MinCwFreq()) + unit(rng) * std::log(cc.MaxCwFreq() / cc.MinCwFreq()));
    double ratio = std::exp(unit(rng) * std::log(limit));
    if (i % 50 == 0) f1 *= (i % 100 == 0) ? 0.99 : 1.01;  // near the carrier range's ends
    if (i % 37 == 0) ratio = limit * (1.0 + unit(rng) * 1e-3);
    // Integer Hz for both, for f1 only, for neither.
    if (i % 3 != 2) f1 = std::floor(f1);
    double f2 = f1 / ratio;
    if (i % 3 == 0) f2 = std::fmax(1.0, std::floor(f2));
    if (i % 6 == 0) {  // round kHz values: a small common divisor is likely
      f1 = std::round(f1 / 1e3) * 1e3;
      f2 = std::fmax(1e3, std::round(f2 / 1e3) * 1e3);
    }
    const double tol1 = 5.0 * unit(rng), tol2 = 5.0 * unit(rng);
    const bool conflict = !(f1 >= f2 && f1 >= cc.MinCwFreq() && f1 <= cc.MaxCwFreq() &&
                            (f1 / f2) * cc.MinCwCycleLen() <= cc.MaxSegLen());
    const Search s = RunSearch(cc, f1, f2, tol1, tol2);
    const std::string what = "f1 " + std::to_string(f1) + " f2 " + std::to_string(f2);
    EXPECT_EQ(s.rc == RetCode::ERR_CONFLICT, conflict) << what;
    if (s.rc != RetCode::RES_OK && s.rc != RetCode::RES_INACCURTE) {
      EXPECT_TRUE(s.Untouched()) << what;
      continue;
    }
    ++stored;
    ++byStrategy[s.strategy & 3];
    EXPECT_TRUE(cc.ValidSegLen(s.A)) << what << " A " << s.A;
    EXPECT_GE(s.sclk, cc.MinSclk()) << what;
    EXPECT_LE(s.sclk, cc.MaxSclk()) << what;
    const double cycle1 = static_cast<double>(s.A) / s.C;
    EXPECT_GE(cycle1, cc.MinCwCycleLen()) << what;
    EXPECT_LE(cycle1, cc.MaxCwCycleLen()) << what;
    EXPECT_EQ(s.ratio1, s.sclk / cycle1 / f1) << what;
    EXPECT_EQ(s.ratio2, s.sclk / (static_cast<double>(s.A) / s.B) / f2) << what;
    const bool within =
        std::fabs(s.ratio1 - 1.0) * 100.0 <= tol1 && std::fabs(s.ratio2 - 1.0) * 100.0 <= tol2;
    EXPECT_EQ(s.rc == RetCode::RES_OK, within) << what;
  }
  EXPECT_GT(stored, count / 2);
  for (int which = 1; which <= 3; ++which) EXPECT_GT(byStrategy[which], 0) << "strategy " << which;
}

TEST(SegLenAndSclk, RandomPairsGiveUsableSegments) {
  ModConstsFixture f;
  CheckRandomPairs(f.consts, 1, 1500);
  ModConstsFixture small(ModConstsFixture::Memory{200000, 8, 16});
  CheckRandomPairs(small.consts, 2, 1500);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
