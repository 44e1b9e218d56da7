// One build pass: its cheap refusals, the frequency smoothing, the dwell-time balance, the
// installation of a complete script, and the invariants of the designs it builds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/fhop/FreqHopChecks.h"
#include "wavgen/core/tests/fhop/FreqHopProbe.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using ModCore::CScriptPlayer;
using ModCore::PlayOptions;
using ModCore::RetCode;
using RatioT = CFreqHop::RatioT;

class FreqHopPass : public ::testing::Test {
 protected:
  ModConstsFixture f;
  FreqHopProbe e{f.consts, nullptr};

  // One pass with nDups 1 and the time factor that rounds the buffer to 16 samples.
  uint32_t Pass(const RatioT& sclk, double freqTol, double phaseGap) {
    const double x = e.TotTime() * static_cast<double>(sclk);
    const double y = 16.0 * std::floor(x / 16.0 + 0.5);
    return e.TryBuildWave(sclk, y / x, 1, freqTol, phaseGap);
  }
};

TEST_F(FreqHopPass, RoundingOfTheVirtualBuffer) {
  e.SetSections({1e6}, {1e-5});
  // 1600.2 samples round to 1600 and the pass goes on (and builds).
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(e.TryBuildWave(RatioT(160020000ull), 1.0, 1, 0, 0), RetCode::RES_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(e.GetTotDataLen(), 1600u);
  // 1600.3 is too far from a multiple of 16: one log line, ERR_FAIL, engine unchanged.
  const uint32_t segs = e.GetNumSegs();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(e.TryBuildWave(RatioT(160030000ull), 1.0, 1, 0, 0), RetCode::ERR_FAIL);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.rfind("ERR: CFreqHop::TryBuildWave() (line=", 0), 0u) << log;
  EXPECT_NE(log.find("): Unspecified failure. (Assertion failed: abs((long double)vBuffLen - d_v_buff_len) < 0.25).\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(e.GetNumSegs(), segs);
  EXPECT_EQ(e.GetTotDataLen(), 1600u);
  // Beyond 64 bits: out of memory, nothing logged.
  ::testing::internal::CaptureStderr();
  // More section passes than memory and lines can hold: refused before anything is laid out.
  EXPECT_EQ(e.TryBuildWave(RatioT(160000000ull), 1.0, 0xFFFFFFFFu, 0, 0), RetCode::ERR_OUTOFMEMORY);
  EXPECT_EQ(e.TryBuildWave(RatioT(160000000ull), 1.0, 16049153u, 0, 0), RetCode::ERR_OUTOFMEMORY);
  e.SetTotTime(1e12);
  EXPECT_EQ(e.TryBuildWave(RatioT(2000000000ull), 1.0, 0xFFFFFFFFu, 0, 0), RetCode::ERR_OUTOFMEMORY);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(FreqHopPass, RepeatsOnlyAboveTheFastSegmentLength) {
  EXPECT_TRUE(CFreqHop::ShouldNotUseRepeats(102400, &f.consts));
  EXPECT_FALSE(CFreqHop::ShouldNotUseRepeats(102416, &f.consts));
}

TEST_F(FreqHopPass, SmoothFreqsOneFactorPerSection) {
  e.SetSections({1e6, 1.05e6, 3e6}, {1e-3, 1e-3, 1e-3});
  std::vector<double> fct;
  // 100 MHz: cycles of 100 (a multiple of 4, not of 8: 96 or 104 within 5 %), 95.238 and
  // 33.33 samples.
  e.SmoothFreqs(&e.UDSections(), RatioT(100000000ull), 5.0, &fct);
  ASSERT_EQ(fct.size(), 3u);
  EXPECT_EQ(fct[0], 100.0 / 96.0);
  EXPECT_EQ(fct[1], (100e6 / 1.05e6) / 96.0);
  EXPECT_EQ(fct[2], (100e6 / 3e6) / 32.0);
  // No tolerance: nothing can move, every factor 1.
  e.SmoothFreqs(&e.UDSections(), RatioT(100000000ull), 0.0, &fct);
  EXPECT_EQ(fct, std::vector<double>(3, 1.0));
}

TEST_F(FreqHopPass, DwellTimeBalance) {
  std::vector<double> g;
  double extreme = 0, act = 0;
  const std::vector<double> ones{1.0, 1.0};
  // Two frequencies: the balance moves the dwell times so that the buffer holds whole cycles.
  e.SetSections({1e6, 2e6}, {1.0003e-3, 1e-3});
  const RatioT sclk(160000000ull);
  const double exact = e.TotTime() * 160e6;
  const uint64_t vBuff = static_cast<uint64_t>(16 * std::floor(exact / 16 + 0.5));
  const double tf = static_cast<double>(vBuff) / exact;
  e.BalanceDwellTimes(&e.UDSections(), &ones, sclk, 1, tf, 1.0, vBuff, &g, extreme, act);
  ASSERT_EQ(g.size(), 2u);
  const double c2 = g[0] * 1.0003e-3 * 1e6 + g[1] * 1e-3 * 2e6;
  EXPECT_NEAR(c2, std::round(c2), 1e-6);  // whole cycles now
  EXPECT_NE(g[0], tf);
  EXPECT_EQ(extreme, std::fabs(g[0] - 1) >= std::fabs(g[1] - 1) ? g[0] : g[1]);
  EXPECT_NEAR(g[0], 1 + 3e-7 / 1.0003e-3, 1e-9);  // (n f - sum f) x delta / D: 3e-7 s more for 1 MHz
  EXPECT_NEAR(g[1], 1 - 3e-7 / 1e-3, 1e-9);
  EXPECT_NEAR(act, (g[0] * 1.0003e-3 + g[1] * 1e-3) / (2.0003e-3), 1e-15);
  // No time tolerance: lo = hi = 1 and any change discards the balance.
  e.BalanceDwellTimes(&e.UDSections(), &ones, sclk, 1, 1.0, 0.0, vBuff, &g, extreme, act);
  EXPECT_EQ(g, std::vector<double>(2, 1.0));
  EXPECT_EQ(extreme, 1.0);
  EXPECT_EQ(act, 1.0);
  // One frequency: nothing to balance.
  e.SetSections({1e6, 1e6}, {1.00000031e-3, 1e-3});
  e.BalanceDwellTimes(&e.UDSections(), &ones, sclk, 2, 0.99, 5.0, vBuff, &g, extreme, act);
  EXPECT_EQ(g, std::vector<double>(2, 0.99));
  EXPECT_EQ(extreme, 0.99);
  EXPECT_EQ(act, 0.99);
  EXPECT_EQ(ThrownText([&] { e.BalanceDwellTimes(&e.UDSections(), &ones, sclk, 0, 1.0, 5.0, vBuff, &g, extreme, act); }),
            "Assertion failed: !pUDSecs->empty() && nDups > 0 && tFactor > 0 && pFreqFctrs->size() == pUDSecs->size()");
}

TEST_F(FreqHopPass, DwellTimeBalanceRoundsHalfDown) {
  // C whose fraction is exactly 0.5: the correction is -0.5 (it then moves the
  // faster section's time down). 1e6 x 0.0010005 + 2e6 x 0.001 = 3000.5 cycles at 2^-? exact
  // enough: check only the direction.
  std::vector<double> g;
  double extreme = 0, act = 0;
  const std::vector<double> ones{1.0, 1.0};
  e.SetSections({1e6, 2e6}, {0.0010005, 0.001});
  const RatioT sclk(160000000ull);
  const double exact = e.TotTime() * 160e6;
  e.BalanceDwellTimes(&e.UDSections(), &ones, sclk, 1, 1.0, 50.0, static_cast<uint64_t>(exact), &g, extreme, act);
  ASSERT_EQ(g.size(), 2u);
  // dt_i = (n f_i - sum f) x delta / D: with delta -0.5 the 2 MHz section gets shorter.
  EXPECT_LT(g[1], 1.0);
  EXPECT_GT(g[0], 1.0);
}

TEST_F(FreqHopPass, InstallsOnlyWhatSucceeds) {
  e.SetSections({1e6, 1.5e6}, {1e-3, 1e-3});
  ASSERT_EQ(Pass(RatioT(96000000ull), 0, 0), RetCode::RES_OK);
  const auto segs1 = e.SrcSegments().size();
  EXPECT_EQ(e.GetSclk(), 96e6);
  EXPECT_EQ(e.GetTotDataLen(), 192000u);
  EXPECT_TRUE(e.IsSequencerUsed());
  EXPECT_EQ(JoinFaults(CheckFreqHopDesign(e, {0, 0})), "");
  // A second success replaces the lists.
  ASSERT_EQ(Pass(RatioT(128000000ull), 0, 0), RetCode::RES_OK);
  EXPECT_EQ(e.GetSclk(), 128e6);
  EXPECT_EQ(JoinFaults(CheckFreqHopDesign(e, {0, 0})), "");
  (void)segs1;
  // A failing pass leaves the last script in place.
  FreqHopProbe copy(f.consts, nullptr);
  copy.Copy(e);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(e.TryBuildWave(RatioT(128000000ull), 1.0001, 1, 0, 0), RetCode::ERR_FAIL);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(copy.IsEqual(e));
}

TEST_F(FreqHopPass, MemoryAndSegmentBounds) {
  // Three sections at 1, 1.5 and 3 MHz, 1 ms each, 96 MHz: how many segments does it take?
  e.SetSections({1e6, 1.5e6, 3e6}, {1e-3, 1e-3, 1e-3});
  ASSERT_EQ(Pass(RatioT(96000000ull), 0, 0), RetCode::RES_OK);
  const uint32_t nSegs = e.GetNumSegs();
  const uint32_t nLines = static_cast<uint32_t>(e.SeqSteps().size());
  const uint32_t mem = e.GetTotMemUsed();
  ASSERT_GT(nSegs, 2u);
  struct Case {
    ModConstsFixture::Memory m;
    uint32_t code;
  } cases[] = {
      {{16000000, nSegs, 49152}, RetCode::RES_OK},
      {{16000000, nSegs - 1, 49152}, RetCode::ERR_OUTOFMEMORY},
      {{16000000, 1000, nLines}, RetCode::RES_OK},
      {{16000000, 1000, nLines - 1}, RetCode::ERR_OUTOFMEMORY},
      {{mem, 1000, 49152}, RetCode::RES_OK},
      {{mem - 16, 1000, 49152}, RetCode::ERR_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    ModConstsFixture small(c.m);
    FreqHopProbe s(small.consts, nullptr);
    s.SetSections({1e6, 1.5e6, 3e6}, {1e-3, 1e-3, 1e-3});
    const double x = s.TotTime() * 96e6;
    EXPECT_EQ(s.TryBuildWave(RatioT(96000000ull), 16.0 * std::floor(x / 16.0 + 0.5) / x, 1, 0, 0), c.code)
        << c.m.capacity << " " << c.m.maxNumSegs << " " << c.m.maxSeqLines;
    if (c.code != RetCode::RES_OK) {
      EXPECT_EQ(s.GetNumSegs(), 0u);
    }
  }
}

TEST_F(FreqHopPass, ShortDesignIsOnePlainSegment) {
  e.SetSections({1e6, 2e6}, {1e-5, 1e-5});
  ASSERT_EQ(Pass(RatioT(100000000ull), 0, 0), RetCode::RES_OK);
  EXPECT_EQ(e.GetNumSegs(), 1u);
  EXPECT_FALSE(e.IsSequencerUsed());
  EXPECT_EQ(e.GetSegmentLen(0), 2000u);
  EXPECT_EQ(JoinFaults(CheckFreqHopDesign(e, {0, 0})), "");
  // Played through any sink size, the same bytes; 100 cycles of 1 MHz, then 2 MHz.
  const auto ref = CScriptPlayer(PlayOptions{1024, false, 0}).Play(e);
  ASSERT_TRUE(ref.ok()) << ref.error;
  for (uint32_t chunk : {1u, 7u, 333u}) {
    const auto p = CScriptPlayer(PlayOptions{chunk, false, 0}).Play(e);
    EXPECT_EQ(p.segments, ref.segments);
  }
  EXPECT_EQ(ref.segments[0][0], 2047);
  EXPECT_EQ(ref.segments[0][25], 4094);
}

// Random designs: every pass that succeeds satisfies the invariants; every one that fails
// leaves the engine as it was.
TEST_F(FreqHopPass, RandomDesignsKeepTheInvariants) {
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> lf(std::log(1e4), std::log(1.1e8));
  int ok = 0, failed = 0;
  for (int round = 0; round < 200; ++round) {
    const size_t n = 1 + rng() % 6;
    std::vector<double> fr(n), tm(n);
    for (size_t i = 0; i < n; ++i) {
      fr[i] = std::floor(std::exp(lf(rng)));
      tm[i] = (1 + rng() % 1000) * 1e-6 * (rng() % 4 == 0 ? 0.01 : 1.0);
    }
    const double freqTol = std::vector<double>{0.0, 0.5, 2.0}[rng() % 3];
    const double phaseGap = std::vector<double>{0.0, 5.0, 20.0}[rng() % 3];
    const double timeTol = std::vector<double>{0.0, 1.0, 5.0}[rng() % 3];
    e.ResetInfo();
    e.SetTolerances(timeTol, freqTol, phaseGap);
    e.SetSections(fr, tm, timeTol);
    double maxF = 0;
    for (double x : fr) maxF = std::max(maxF, x);
    const double lo = std::max(80e6, 2.5 * maxF);
    const RatioT sclk(static_cast<unsigned long long>(lo + (rng() % 1000) * (2.3e9 - lo) / 1000));
    FreqHopProbe before(f.consts, nullptr);
    before.Copy(e);
    ::testing::internal::CaptureStderr();
    const uint32_t code = Pass(sclk, freqTol, phaseGap);
    ::testing::internal::GetCapturedStderr();
    if (code != RetCode::RES_OK) {
      ++failed;
      EXPECT_TRUE(before.IsEqual(e)) << round;
      continue;
    }
    ++ok;
    const auto faults = CheckFreqHopDesign(e, {freqTol, phaseGap, false});
    EXPECT_TRUE(faults.empty()) << "round " << round << " sclk " << static_cast<double>(sclk) << " tol " << freqTol
                                << "/" << phaseGap << "\n"
                                << JoinFaults(faults);
    EXPECT_LE(std::fabs(e.ActFreqTol()), freqTol + 1e-9);
    EXPECT_LE(std::fabs(e.ActPhaseGap()), phaseGap + 1e-9);
  }
  EXPECT_GT(ok, 80);
  (void)failed;
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
