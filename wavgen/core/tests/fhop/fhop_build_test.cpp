// The build entry and the sample-clock strategies: argument checks, worked values of each
// strategy, the duplicate search, and whole designs over random tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/core/tests/fhop/FreqHopChecks.h"
#include "wavgen/core/tests/fhop/FreqHopProbe.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using ModCore::RetCode;
using RatioT = CFreqHop::RatioT;
using Grid = CFreqHop::SclkGrid;


class FreqHopBuild : public ::testing::Test {
 protected:
  ModConstsFixture f;
  FreqHopProbe e{f.consts, nullptr};

  struct Result {
    uint32_t code;
    std::string err, out;
  };
  Result Build(const std::vector<double>& fr, const std::vector<double>& tm, double timeTol, double freqTol,
               double phaseGap) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const uint32_t code = e.BuildWave(static_cast<uint32_t>(fr.size()), fr.data(), tm.data(), timeTol, freqTol,
                                      phaseGap);
    Result r{code, ::testing::internal::GetCapturedStderr(), ""};
    r.out = ::testing::internal::GetCapturedStdout();
    return r;
  }
};

TEST_F(FreqHopBuild, ArgumentTable) {
  // No sections: an empty script, nothing looked at.
  EXPECT_EQ(e.BuildWave(0, nullptr, nullptr, -1, -1, -1), RetCode::RES_OK);
  EXPECT_EQ(e.GetNumSegs(), 0u);

  struct Case {
    std::vector<double> fr, tm;
    double timeTol, freqTol, phaseGap;
    uint32_t code;
    const char* log;
  } cases[] = {
      {{1e6}, {1e-3}, -1, 0, 0, RetCode::ERR_INVALIDARG, "invalid arg: maxTimeTol is negative."},
      {{1e6}, {1e-3}, 0, -0.1, 0, RetCode::ERR_INVALIDARG, "invalid arg: maxFreqTol is negative."},
      {{1e6}, {1e-3}, 0, 0, -5, RetCode::ERR_INVALIDARG, "invalid arg: maxPhaseGap is negative."},
      {{1e6}, {1e-3}, kNaN, 0, 0, RetCode::ERR_INVALIDARG, "invalid arg: maxTimeTol is negative."},
      {{1e6}, {1e-3}, 0, kNaN, 0, RetCode::ERR_INVALIDARG, "invalid arg: maxFreqTol is negative."},
      {{1e6}, {1e-3}, 0, 0, kInf, RetCode::ERR_INVALIDARG, "invalid arg: maxPhaseGap is infinite."},
      {{9999.5}, {1e-3}, 0, 0, 0, RetCode::ERR_FAIL, "(err in InitUDSections: at least one invalid cwFreq.)"},
      {{1.0000001e9}, {1e-3}, 0, 0, 0, RetCode::ERR_FAIL, "(err in InitUDSections: at least one invalid cwFreq.)"},
      {{1e6}, {-1e-3}, 0, 0, 0, RetCode::ERR_FAIL, "(err in InitUDSections: at least one negative time-duration.)"},
      {{1e6, 2e6}, {0, 0}, 0, 0, 0, RetCode::ERR_INVALIDARG,
       "invalid arg: the difference between the minimal and maximal cw frequencies is too big.."},
  };
  for (const Case& c : cases) {
    const Result r = Build(c.fr, c.tm, c.timeTol, c.freqTol, c.phaseGap);
    EXPECT_EQ(r.code, c.code) << c.log;
    EXPECT_NE(r.err.find("ERR: CFreqHop::BuildWave() (line="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.log), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // no warning after a caught exception
    EXPECT_EQ(e.GetNumSegs(), 0u);
  }
  const double fr[] = {1e6};
  EXPECT_EQ(e.BuildWave(1, fr, nullptr, 0, 0, 0), RetCode::ERR_INVALIDARG);
  EXPECT_EQ(e.BuildWave(1, nullptr, fr, 0, 0, 0), RetCode::ERR_INVALIDARG);
  CFreqHop unbound;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(unbound.BuildWave(1, fr, fr, 0, 0, 0), RetCode::ERR_FAIL);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Unspecified failure. (not initialized)."),
            std::string::npos);
}

TEST_F(FreqHopBuild, EdgesAndDroppedSectionsBuild) {
  // The range ends themselves, a leading zero dwell time: a design whose marker is the
  // first sample of the first section that plays.
  const Result r = Build({3e6, 1e4, 1e9}, {0.0, 1e-3, 1e-6}, 1, 1, 10);
  ASSERT_EQ(r.code, RetCode::RES_OK) << r.err << r.out;
  EXPECT_EQ(e.UDSections().size(), 2u);
  EXPECT_TRUE(IsSoundDesign(e, f.consts));
  EXPECT_EQ(JoinFaults(CheckFreqHopDesign(e, {1, 10, false})), "");
  // A successful build after a failed one starts clean; a failed one resets.
  EXPECT_EQ(Build({1e6}, {-1}, 0, 0, 0).code, RetCode::ERR_FAIL);
  EXPECT_EQ(e.GetNumSegs(), 0u);
  EXPECT_EQ(e.GetSclk(), 1e9);
}

TEST_F(FreqHopBuild, ValidateFreqsRatio) {
  const double ok[] = {1e6, 3e6, 2e6};
  EXPECT_EQ(e.ValidateFreqsRatio(ok, 3), RetCode::RES_OK);
  EXPECT_EQ(e.ValidateFreqsRatio(nullptr, 0), RetCode::RES_OK);
  EXPECT_EQ(e.ValidateFreqsRatio(nullptr, 1), RetCode::ERR_POINTER);
  const double low[] = {1e6, 9999.0};
  EXPECT_EQ(e.ValidateFreqsRatio(low, 2), RetCode::ERR_INVALIDARG);
  const double nan[] = {1e6, kNaN};
  EXPECT_EQ(e.ValidateFreqsRatio(nan, 2), RetCode::ERR_INVALIDARG);
  // 2 x 1e9 / 1e4 = 2e5 samples per cycle fits; many entries of one cycle each do not fit
  // the memory.
  const double wide[] = {1e4, 1e9};
  EXPECT_EQ(e.ValidateFreqsRatio(wide, 2), RetCode::RES_OK);
  std::vector<double> many(100000, 1e4);
  many[0] = 1e9;
  EXPECT_EQ(e.ValidateFreqsRatio(many.data(), static_cast<uint32_t>(many.size())), RetCode::ERR_OUTOFMEMORY);
  CFreqHop unbound;
  EXPECT_EQ(unbound.ValidateFreqsRatio(ok, 3), RetCode::ERR_POINTER);
}

TEST_F(FreqHopBuild, OptimalClockWorkedValues) {
  uint64_t L = 0;
  e.SetSections({1e6, 1.5e6}, {1e-3, 1e-3});
  EXPECT_TRUE(e.CalcOptSclk(L));
  EXPECT_EQ(L, 3000000u);
  e.SetSections({3e6, 2e6}, {1e-3, 1e-3});
  EXPECT_TRUE(e.CalcOptSclk(L));
  EXPECT_EQ(L, 6000000u);
  e.SetSections({1234567}, {1e-3});
  EXPECT_TRUE(e.CalcOptSclk(L));
  EXPECT_EQ(L, 2469134u);
  // Strategy 1 builds at the first multiplier, 32 x 3 MHz.
  ASSERT_EQ(Build({1e6, 1.5e6}, {1e-3, 1e-3}, 0, 0, 0).code, RetCode::RES_OK);
  EXPECT_EQ(e.GetSclk(), 96e6);
  EXPECT_TRUE(IsSoundDesign(e, f.consts));
  EXPECT_EQ(JoinFaults(CheckFreqHopDesign(e, {0, 0})), "");
}

// With one segment allowed, a design of two frequencies builds only as one plain
// segment: the passes each strategy runs before show the candidates it tries.
TEST_F(FreqHopBuild, StrategiesTryTheirCandidatesInOrder) {
  ModConstsFixture small(ModConstsFixture::Memory{16000000, 1, 49152});
  FreqHopProbe s(small.consts, nullptr);
  const std::vector<double> fr{1e6, 1.5e6}, tm{1e-3, 1e-3};
  ::testing::internal::CaptureStderr();
  const uint32_t code = s.BuildWave(2, fr.data(), tm.data(), 1, 0, 0);
  ::testing::internal::GetCapturedStderr();
  // 1: L = 3 MHz, multipliers 32, 64, 128, 256, 512 and 752, one exact setting.
  EXPECT_EQ(s.StrategyPasses()[0], 6u);
  // 2: the longest cycle (1532 samples of 1.5 MHz), then the shortest (56); both fail.
  EXPECT_EQ(s.StrategyPasses()[1], 2u);
  // 3: one grid per section, longest dwell first, the two ends of each.
  EXPECT_EQ(s.StrategyPasses()[2], 4u);
  // 4: a cluster clock at which no section repeats a chunk: one plain segment.
  ASSERT_EQ(code, RetCode::RES_OK);
  EXPECT_EQ(s.BuiltByStrategy(), 4u);
  EXPECT_EQ(s.GetNumSegs(), 1u);
  EXPECT_TRUE(IsSoundDesign(s, small.consts));
}

TEST_F(FreqHopBuild, CycleLengthStrategyTriesTheLongestFirst) {
  e.SetSections({1e6, 1.37e6}, {1e-3, 1e-3});
  e.SetTolerances(0, 0, 0);
  ASSERT_EQ(e.TryBuildWaveWithOptCwLen(RatioT(1370000ull), 2, 0, 0), RetCode::RES_OK);
  // hCwLen = 4 floor(2.3e9 / 1.37e6 / 4) = 1676: the clock 1676 x 1.37 MHz built.
  EXPECT_EQ(e.GetSclk(), 1676 * 1.37e6);
  // The bounds 80 and 2300 for 1 MHz.
  e.SetSections({1e6}, {1e-3});
  ASSERT_EQ(e.TryBuildWaveWithOptCwLen(RatioT(1000000ull), 2, 0, 0), RetCode::RES_OK);
  EXPECT_EQ(e.GetSclk(), 2.3e9);
}

TEST_F(FreqHopBuild, MaxRepeatsGrid) {
  Grid g;
  uint64_t n = 9;
  ASSERT_TRUE(e.CalcOptimalSclkForMaxRepeats(CFreqHop::TimeFreqPair(1e-3, 1000000ull), 80e6, 2.3e9, g, n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(g.first, RatioT(16000000ull));
  EXPECT_EQ(g.second, 12u);
  EXPECT_EQ(g.third, 143u);
  // Fewer than 2 cycles in the dwell time: no grid.
  EXPECT_FALSE(e.CalcOptimalSclkForMaxRepeats(CFreqHop::TimeFreqPair(1.5e-6, 1000000ull), 80e6, 2.3e9, g, n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(g.second, 0u);
  // Unusable grids run no pass.
  e.SetSections({1e6}, {1e-3});
  for (const Grid& bad : {Grid(RatioT(16000000ull), 0, 5), Grid(RatioT(16000000ull), 6, 5), Grid(RatioT(), 1, 5)}) {
    EXPECT_EQ(e.TryBuildWave(bad, 0, 0), RetCode::ERR_FAIL);
    EXPECT_EQ(e.GetNumSegs(), 0u);
  }
  // A grid whose highest clock builds: that clock stays.
  ASSERT_EQ(e.TryBuildWave(Grid(RatioT(16000000ull), 12, 143), 0, 0), RetCode::RES_OK);
  EXPECT_EQ(e.GetSclk(), 143 * 16e6);
}

TEST_F(FreqHopBuild, DuplicateSearch) {
  std::mt19937_64 rng(3);
  int found = 0;
  for (int round = 0; round < 200; ++round) {
    const double timeTol = (rng() % 3) * 1e-4;
    e.SetSections({1e6, 2.5e6}, {(1 + rng() % 100000) * 1e-9, (1 + rng() % 100000) * 1e-9}, timeTol);
    const RatioT sclk(80000000ull + rng() % 2000000000ull);
    uint32_t nDups = 0;
    double tf = 0;
    uint64_t len = 0;
    if (!e.CalcTFactorAndNDuplicates(sclk, nDups, tf, len)) continue;
    ++found;
    double tf2 = 0;
    uint64_t len2 = 0;
    EXPECT_TRUE(e.CalcTFactor(sclk, nDups, tf2, len2));
    EXPECT_EQ(tf, tf2);
    EXPECT_EQ(len, len2);
    EXPECT_EQ(len % 16, 0u);
    EXPECT_GE(len, 192u);
    if (nDups > e.MinNDups()) {
      EXPECT_FALSE(e.CalcTFactor(sclk, nDups - 1, tf2, len2)) << round << " " << nDups;
    }
  }
  EXPECT_GT(found, 50);
  // An exact multiple gives the factor 1; a length below a segment is refused.
  e.SetSections({1e6}, {1e-5}, 0);
  uint32_t nDups = 0;
  double tf = 0;
  uint64_t len = 0;
  ASSERT_TRUE(e.CalcTFactorAndNDuplicates(RatioT(96000000ull), nDups, tf, len));
  EXPECT_DOUBLE_EQ(tf, 1.0);
  EXPECT_EQ(nDups, 1u);
  EXPECT_EQ(len, 960u);
  e.SetSections({1e6}, {1e-6}, 50);  // 100 samples a pass at 100 MHz, tolerance wide
  ASSERT_TRUE(e.CalcTFactorAndNDuplicates(RatioT(100000000ull), nDups, tf, len));
  EXPECT_EQ(nDups, 2u);  // minNDups: 192 / (1.5 x 100) -> 2
  EXPECT_FALSE(e.CalcTFactor(RatioT(100000000ull), 1, tf, len));
  // The device limits, not the design's bounds, and both ends included.
  EXPECT_FALSE(e.CalcTFactorAndNDuplicates(RatioT(79999999ull), nDups, tf, len));
  EXPECT_TRUE(e.CalcTFactorAndNDuplicates(RatioT(80000000ull), nDups, tf, len));
  EXPECT_TRUE(e.CalcTFactorAndNDuplicates(RatioT(2300000000ull), nDups, tf, len));
  EXPECT_FALSE(e.CalcTFactorAndNDuplicates(RatioT(2300000001ull), nDups, tf, len));
  // A long design: the upper end is lowered to what 64 bits hold at this clock.
  e.SetSections({1e6}, {1e9}, 1e-6);
  EXPECT_EQ(e.MaxNDups(), static_cast<uint32_t>(std::floor(18446744073709551615.0 / (1e9 * 80e6 * (1 - 1e-8)))));
  ASSERT_TRUE(e.CalcTFactorAndNDuplicates(RatioT(2300000000ull), nDups, tf, len));
  EXPECT_LE(2.3e9 * 1e9 * nDups, 18446744073709551615.0);
}

TEST_F(FreqHopBuild, PassLimitFailsTheDesignCleanly) {
  const std::vector<double> fr{1234567, 2345678, 3456789}, tm{1.1e-6, 1.3e-6, 1.7e-6};
  ASSERT_EQ(Build(fr, tm, 1, 1, 5).code, RetCode::RES_OK);
  EXPECT_EQ(e.BuildPasses(), 1u);
  e.SetBuildPassLimit(0);
  const Result r = Build(fr, tm, 1, 1, 5);
  EXPECT_EQ(r.code, RetCode::ERR_FAIL);
  EXPECT_NE(r.err.find("the design exceeded its limit of build passes"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("WRN: CFreqHop::BuildWave() (line="), std::string::npos) << r.out;
  EXPECT_EQ(e.GetNumSegs(), 0u);
  EXPECT_GT(e.BuildPasses(), 1u);  // every strategy tried, none ran a pass
  e.SetBuildPassLimit(1);
  EXPECT_EQ(Build(fr, tm, 1, 1, 5).code, RetCode::RES_OK);
}

// Random tables over the whole carrier range: every design either satisfies every
// invariant or fails cleanly with the engine reset.
TEST_F(FreqHopBuild, RandomTables) {
  std::mt19937_64 rng(22);
  std::uniform_real_distribution<double> lf(std::log(1e4), std::log(1e9));
  int built = 0, refused = 0;
  for (int round = 0; round < 30; ++round) {
    const size_t n = 2 + rng() % 63;
    std::vector<double> fr(n), tm(n);
    for (size_t i = 0; i < n; ++i) {
      fr[i] = std::exp(lf(rng));
      tm[i] = (1 + rng() % 200) * 1e-6;
    }
    const double freqTol = (rng() % 6) * 1.0;
    const double phaseGap = (rng() % 3) * 10.0;
    const double timeTol = (rng() % 3) * 1.0;
    const Result r = Build(fr, tm, timeTol, freqTol, phaseGap);
    EXPECT_LE(e.BuildPasses(), 200u) << round;
    if (r.code != RetCode::RES_OK) {
      ++refused;
      EXPECT_EQ(e.GetNumSegs(), 0u);
      EXPECT_EQ(e.GetTotDataLen(), 0u);
      EXPECT_EQ(e.GetSclk(), 1e9);
      continue;
    }
    ++built;
    // Playing every sample costs time: the shared checker plays the smaller designs.
    if (e.GetSumSegsLen() <= 3000000) {
      const DesignCheck d = CheckDesign(e, f.consts);
      EXPECT_TRUE(d.ok()) << round << "\n" << d.Text();
    }
    const auto faults = CheckFreqHopDesign(e, {freqTol, phaseGap, false});
    EXPECT_TRUE(faults.empty()) << round << "\n" << JoinFaults(faults);
  }
  EXPECT_GT(built, 10);
  (void)refused;
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
