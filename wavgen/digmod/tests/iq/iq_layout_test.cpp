// The I/Q engine's layout contract (carrier cycle, validation) and layouts A and B: their
// searches against the literal transcription, their builders' edge cases and the pinned
// results of two hostile searches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/CDigIQModInternal.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/digmod/tests/iq/LiteralIQSearches.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using ::testing::HasSubstr;
using iqtest::CaptureErr;
using iqtest::IQProbe;
using iqtest::PairList;
using WavGen::testing::ModConstsFixture;
namespace literal = WavGen::testing::literal;
using SrcSeg = CDigIQMod::SrcSeg;
using SeqStep = CDigIQMod::SeqStep;

// Pins CalcCwFreqFactor's outputs: the chosen carrier cycle, and the factor, which is the achieved
// carrier (sclk / cycle) over the requested one. A call returns false for an out-of-range input
// and leaves both outputs untouched, but an achieved carrier below the range still has its cycle
// written.
TEST(DigIQCarrierCycle, PinnedCases) {
  ModConstsFixture f;
  uint32_t cycle = 0;
  double factor = 0.0;
  // 192 samples at 1 GHz: q = 48; for 10 MHz x = 25, lo 24, hi 48: the cycle of 96.
  EXPECT_TRUE(CDigIQMod::CalcCwFreqFactor(1e9, 1e7, 192, &f.consts, cycle, factor));
  EXPECT_EQ(cycle, 96u);
  // 1e9 / 96 is about 10.417 MHz, so the factor is about 1.0417. EXPECT_EQ compares doubles
  // exactly, so the engine's factor must equal this expression bit for bit.
  EXPECT_EQ(factor, (1e9 / 96) / 1e7);
  // 4 MHz: x = 62.5, hi 63 lies above q: the cycle of 192.
  EXPECT_TRUE(CDigIQMod::CalcCwFreqFactor(1e9, 4e6, 192, &f.consts, cycle, factor));
  EXPECT_EQ(cycle, 192u);
  // No carrier.
  EXPECT_TRUE(CDigIQMod::CalcCwFreqFactor(1e9, 0.0, 192, &f.consts, cycle, factor));
  // Without a carrier the cycle is 1 and the factor is exactly 1.
  EXPECT_EQ(cycle, 1u);
  EXPECT_EQ(factor, 1.0);
  // Out of range: nothing written.
  cycle = 7;
  factor = 7.0;
  // A 176-sample segment, a clock of 2.31e9 (above the 2.3e9 that the validation accepts) and a
  // NaN clock each return false.
  EXPECT_FALSE(CDigIQMod::CalcCwFreqFactor(1e9, 1e7, 176, &f.consts, cycle, factor));
  EXPECT_FALSE(CDigIQMod::CalcCwFreqFactor(2.31e9, 1e7, 192, &f.consts, cycle, factor));
  // A NaN fails every ordered comparison, so a range check of the form min <= x && x <= max turns
  // it away.
  EXPECT_FALSE(CDigIQMod::CalcCwFreqFactor(std::numeric_limits<double>::quiet_NaN(), 1e7, 192, &f.consts, cycle,
                                           factor));
  EXPECT_EQ(cycle, 7u);
  EXPECT_EQ(factor, 7.0);
  // An achieved carrier below the carrier range: 4 x 2003 samples of 8e7 give 9,985 Hz.
  EXPECT_FALSE(CDigIQMod::CalcCwFreqFactor(8e7, 1e4, 16 * 2003, &f.consts, cycle, factor));
  EXPECT_EQ(cycle, 4u * 2003);
  // A segment that is not a multiple of 4 (6 points per address).
  ModConstsFixture six(ModConstsFixture::Memory{}, 6);
  try {
    CDigIQMod::CalcCwFreqFactor(1e9, 1e7, 198, &six.consts, cycle, factor);
    // Reached only if the call returned instead of throwing.
    ADD_FAILURE() << "no assertion";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: segLen % 4 == 0");
  }
}

// The divisor-pair and window forms against the literal stepping over random q (4 x prime
// included) and x.
TEST(DigIQCarrierCycle, FastFormsAgreeWithTheLiteralOne) {
  ModConstsFixture f;
  // A fixed seed keeps the 3,000 random cases the same on every run.
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const uint32_t primes[] = {48611, 65537, 999983, 3999971};
  for (int i = 0; i < 3000; ++i) {
    uint32_t q;
    if (i % 4 == 0) {
      // Every fourth case takes a prime, doubled when i % 3 == 0. For example i = 0 gives 2 x
      // 48611 = 97222, and i = 4 gives 65537 unchanged.
      q = primes[i / 4 % 4] * (1 + (i % 3 == 0));
    } else {
      q = 48 + rng() % 200000;
    }
    // 4q is rounded up to a multiple of 16. For q = 65537, 4q = 262148 becomes 262160, so segLen /
    // 4 can exceed q.
    const uint32_t segLen = (q * 4 + 15) / 16 * 16;
    // Cases whose segment exceeds the instrument's longest are skipped, not counted.
    if (segLen > f.consts.MaxSegLen()) continue;
    // The clock is uniform over [8e7, 2.28e9].
    const double sclk = 8e7 + unit(rng) * 2.2e9;
    // exp(log 1e4 + u log 1e5) = 1e4 x 1e5^u, log-uniform over [1e4, 1e9]. Four cases in five are
    // scaled by 1 + 1e-7, moving them off the drawn value.
    const double cw = std::exp(std::log(1e4) + unit(rng) * std::log(1e5)) * (i % 5 == 0 ? 1.0 : 1.0 + 1e-7);
    uint32_t litCycle = 0, fastCycle = 0;
    double litF = 0, fastF = 0;
    const bool lit = literal::CalcCwFreqFactor(sclk, cw, segLen, &f.consts, litCycle, litF);
    const bool fast = CDigIQMod::CalcCwFreqFactor(sclk, cw, segLen, &f.consts, fastCycle, fastF);
    // The result, the cycle and the factor must all match the literal stepping exactly. The factor
    // is compared with ASSERT_EQ, not with a tolerance.
    ASSERT_EQ(fast, lit) << segLen << " " << sclk << " " << cw;
    ASSERT_EQ(fastCycle, litCycle) << segLen << " " << sclk << " " << cw;
    ASSERT_EQ(fastF, litF);
    // With a window: the same candidate is acceptable, with the same cycle.
    const double best = i % 7 == 0 ? 0.5 : std::pow(10.0, -1.0 - 6.0 * unit(rng));
    uint32_t winCycle = 0;
    double winF = 0;
    const DigIQ::CwResult r =
        DigIQ::CwCycleChoice(sclk, cw, segLen, DigIQ::CwLimits(f.consts), winCycle, winF, &best, nullptr);
    // A literal result counts only if it succeeded and its factor lies inside the window. The
    // windowed choice counts only on CwResult::True and the same test, and the two verdicts must
    // agree.
    const bool litOk = lit && std::fabs(litF - 1.0) <= best;
    const bool winOk = r == DigIQ::CwResult::True && std::fabs(winF - 1.0) <= best;
    ASSERT_EQ(winOk, litOk) << segLen << " " << sclk << " " << cw << " " << best;
    // When both accept, they must have settled on the same cycle.
    if (winOk) {
      EXPECT_EQ(winCycle, litCycle);
    }
  }
}

// A valid two-axis plan under limits of two segments and four lines.
struct ValidPlan {
  // The two-segment, four-line limits let the cases below cross them with a single extra entry.
  ModConstsFixture f{ModConstsFixture::Memory{16000000, 2, 4}};
  IQProbe e{f.consts, nullptr};
  // The clock, symbol length 192, cycle 16 and one copy all pass the checks. Each axis gets two
  // values, two one-symbol segments and three lines (0, 1, 0), and a case further down shows that
  // two lines fail.
  ValidPlan() {
    e.sclk_ = 1e9;
    e.symbolLen_ = 192;
    e.cwCycleLen_ = 16;
    e.numDuplicates_ = 1;
    for (const IQAxis axis : {I, Q}) e.SetAxis(axis, {0, 1}, {{0, 1}, {1, 1}}, {{0, 1}, {1, 1}, {0, 1}});
  }
};

// Each case breaks one thing in a fresh valid plan and names the assertion text expected from
// ValidateResults, or null when the plan passes. The first five cases pin the accepted edges: an
// 8e7 clock, a 2.3e9 clock, a baseband plan at 2e9, and one segment played once.
TEST(DigIQValidate, EachCheckInOrder) {
  struct Case {
    const char* what;
    std::function<void(IQProbe&)> breakIt;
    const char* text;  // null: passes
  };
  const Case cases[] = {
      {"valid", [](IQProbe&) {}, nullptr},
      {"clock at the low end", [](IQProbe& e) { e.sclk_ = 8e7; e.cwCycleLen_ = 1; }, nullptr},
      {"clock at the high end", [](IQProbe& e) { e.sclk_ = 2.3e9; }, nullptr},
      {"baseband skips the carrier checks", [](IQProbe& e) { e.cwCycleLen_ = 1; e.sclk_ = 2e9; }, nullptr},
      {"one segment played once", [](IQProbe& e) { e.SetAxis(Q, {0}, {{0, 1}}, {{0, 1}}); }, nullptr},
      {"clock too low", [](IQProbe& e) { e.sclk_ = 7.9e7; }, "cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk()"},
      {"clock not a number", [](IQProbe& e) { e.sclk_ = std::numeric_limits<double>::quiet_NaN(); },
       "cc.MinSclk() <= sclk_ && sclk_ <= cc.MaxSclk()"},
      {"no symbol length", [](IQProbe& e) { e.symbolLen_ = 0; }, "0 < symbolLen_ && symbolLen_ <= cc.MaxSegLen()"},
      {"symbol beyond a segment", [](IQProbe& e) { e.symbolLen_ = 16000000; },
       "0 < symbolLen_ && symbolLen_ <= cc.MaxSegLen()"},
      {"no carrier cycle", [](IQProbe& e) { e.cwCycleLen_ = 0; }, "0 < cwCycleLen_"},
      {"carrier cycle too long", [](IQProbe& e) { e.cwCycleLen_ = 15999985; },
       "cc.MinCwCycleLen() <= cwCycleLen_ && cwCycleLen_ <= cc.MaxCwCycleLen()"},
      {"carrier too slow", [](IQProbe& e) { e.cwCycleLen_ = 100016; },
       "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()"},
      {"carrier too fast", [](IQProbe& e) { e.cwCycleLen_ = 2; e.sclk_ = 2.2e9; },
       "cc.MinCwFreq() <= cwFreq && cwFreq <= cc.MaxCwFreq()"},
      {"a list missing", [](IQProbe& e) { e.seqSteps_[Q].reset(); },
       "__null != srcSymbols_[axis] && __null != srcSegments_[axis] && __null != seqSteps_[axis]"},
      {"memory", [](IQProbe& e) { e.symbolLen_ = 8000000; }, "GetTotMemUsed((axis_t)axis) <= cc.MaxMemCapacity()"},
      {"memory just over 2^32",
       [](IQProbe& e) {
         // 300 symbols of 14,316,558 samples: 2^32 + 104 samples, 104 in 32 bits.
         e.symbolLen_ = 14316558;
         e.srcSymbols_[I]->assign(300, 0);
       },
       "GetTotMemUsed((axis_t)axis) <= cc.MaxMemCapacity()"},
      {"total not whole addresses", [](IQProbe& e) { e.symbolLen_ = 196; e.cwCycleLen_ = 4; },
       "GetSumSegsLen((axis_t)axis) % cc.PtsPerAddr() == 0"},
      {"too many segments", [](IQProbe& e) { e.SetAxis(Q, {0, 1, 2}, {{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}); },
       "GetNumSegs((axis_t)axis) <= cc.MaxNumSegs()"},
      {"too many lines", [](IQProbe& e) { e.seqSteps_[I]->assign(5, SeqStep(0, 1)); },
       "GetNumSeqLines((axis_t)axis) <= cc.MaxSeqLines()"},
      {"too few lines", [](IQProbe& e) { e.seqSteps_[Q]->assign(2, SeqStep(0, 1)); },
       "GetNumSeqLines((axis_t)axis) >= cc.MinSeqSteps()"},
  };
  for (const Case& c : cases) {
    // A new plan per case keeps one case's breakage out of the next.
    ValidPlan p;
    c.breakIt(p.e);
    // r.result holds ValidateResults' return value, and r.err the text logged while it ran.
    const iqtest::Captured r = CaptureErr([&] { return p.e.ValidateResults(); });
    EXPECT_EQ(r.result, c.text == nullptr) << c.what;
    if (c.text == nullptr) {
      EXPECT_EQ(r.err, "") << c.what;
      continue;
    }
    // Each report carries the method name, then its line, then the failed condition, ending with a
    // period and a newline.
    EXPECT_THAT(r.err, ::testing::StartsWith("ERR: CDigIQMod::ValidateResults() (line=")) << c.what;
    EXPECT_THAT(r.err, ::testing::EndsWith(std::string("): Assertion failed: ") + c.text + ".\n")) << c.what;
    // Exactly one newline: a failing plan logs a single report, not one per broken rule.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what;
  }
}

// Layout A and B builders over small lists: segments, lines and copies.
TEST(DigIQBuilders, EdgeCases) {
  // The instrument's limits, and lines of at most 4 repeats, so that long runs stay short.
  ModConstsFixture f;
  // The third argument caps one line at 4 repeats, which lets the six-entry run below split into
  // lines of 4 and 2.
  ModConstsFixture fewRepeats(ModConstsFixture::Memory{}, 16, 4);
  using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
  // compatible selects BuildWithSymbolPerSeg2. symbols and lines are the expected per-axis source
  // ids and sequencer steps, dups is the expected copy count, and fewRepeats selects the capped
  // fixture.
  struct Case {
    const char* what;
    Pairs list;
    bool compatible;
    std::vector<uint32_t> symbolsI, symbolsQ;
    std::vector<SeqStep> linesI, linesQ;
    uint32_t dups;
    bool fewRepeats = false;
  };
  const Pairs aaaaa(5, {1, 1});
  // (0,0), (1,1) and then six (2,2): under the cap of 4 the run of six becomes lines (2,4) and
  // (2,2).
  Pairs longRun(6, {2, 2});
  longRun.insert(longRun.begin(), {{0, 0}, {1, 1}});
  const Case cases[] = {
      {"one symbol", {{1, 2}}, false, {1}, {2}, {{0, 1}}, {{0, 1}}, 1},
      {"A B is played twice", {{0, 0}, {1, 1}}, false, {0, 1}, {0, 1}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}},
       {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, 2},
      {"A A A A A: lines split 1, 1, 3", aaaaa, false, {1}, {1}, {{0, 1}, {0, 1}, {0, 3}}, {{0, 1}, {0, 1}, {0, 3}}, 1},
      {"A A B: lines split", {{0, 0}, {0, 0}, {1, 1}}, false, {0, 1}, {0, 1}, {{0, 1}, {0, 1}, {1, 1}},
       {{0, 1}, {0, 1}, {1, 1}}, 1},
      {"a run longer than the repeat limit", longRun, false, {0, 1, 2}, {0, 1, 2}, {{0, 1}, {1, 1}, {2, 4}, {2, 2}},
       {{0, 1}, {1, 1}, {2, 4}, {2, 2}}, 1, true},
      {"(1,0),(1,1) plain: one I segment, two Q segments", {{1, 0}, {1, 1}}, false, {1}, {0, 1},
       {{0, 1}, {0, 1}, {0, 2}}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, 2},
      {"(1,0),(1,1) compatible: two segments on both axes", {{1, 0}, {1, 1}}, true, {1, 1}, {0, 1},
       {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, 2},
  };
  for (const Case& c : cases) {
    const IMCConsts& cc = c.fewRepeats ? static_cast<const IMCConsts&>(fewRepeats.consts) : f.consts;
    IQProbe e(cc, nullptr);
    const ModIQList list = PairList(c.list);
    const iqtest::Captured r = CaptureErr([&] {
      // Both builders get the same clock, symbol length 192 and copy count.
      return c.compatible ? e.BuildWithSymbolPerSeg2(list, 1e9, 192, 1) : e.BuildWithSymbolPerSeg(list, 1e9, 192, 1);
    });
    ASSERT_TRUE(r.result) << c.what << ": " << r.err;
    EXPECT_EQ(e.SrcSymbols(I), c.symbolsI) << c.what;
    EXPECT_EQ(e.SrcSymbols(Q), c.symbolsQ) << c.what;
    EXPECT_EQ(e.SeqSteps(I), c.linesI) << c.what;
    EXPECT_EQ(e.SeqSteps(Q), c.linesQ) << c.what;
    EXPECT_EQ(e.GetNumDuplicates(I), c.dups) << c.what;
    for (const IQAxis axis : {I, Q}) {
      // One segment per source symbol, where segment s starts at symbol s and holds one symbol.
      EXPECT_EQ(e.GetNumSegs(axis), e.SrcSymbols(axis).size()) << c.what;
      for (uint32_t s = 0; s < e.GetNumSegs(axis); ++s) EXPECT_EQ(e.SrcSegments(axis)[s], SrcSeg(s, 1)) << c.what;
      // Expanding the lines through the segments must replay the list's ids for this axis,
      // repeated dups times.
      EXPECT_EQ(iqtest::PlayedIds(e, axis), iqtest::RepeatedIds(list, axis, c.dups)) << c.what;
    }
    if (c.compatible) {
      EXPECT_EQ(e.SrcSegments(Q), e.SrcSegments(I)) << c.what;
    }
    // The sequencer is used only for lists of more than one entry: a single entry is one line.
    EXPECT_EQ(e.IsSequencerUsed(I), c.list.size() > 1) << c.what;
  }
}

TEST(DigIQBuilders, SilentLimitsAndReportedFailures) {
  // Two segments of memory at most: the compatible builder needs three (pairs), the plain
  // one two per axis.
  ModConstsFixture f(ModConstsFixture::Memory{600, 8, 64});
  const ModIQList list = PairList({{0, 0}, {0, 1}, {1, 1}});
  IQProbe e(f.consts, nullptr);
  // The compatible build fails without logging anything, and the same engine then builds the plain
  // layout.
  iqtest::Captured r = CaptureErr([&] { return e.BuildWithSymbolPerSeg2(list, 1e9, 192, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.err, "");
  r = CaptureErr([&] { return e.BuildWithSymbolPerSeg(list, 1e9, 192, 1); });
  EXPECT_TRUE(r.result) << r.err;

  // Figures that do not multiply up: false, nothing logged.
  r = CaptureErr([&] { return e.BuildAllInOneSeg(list, 64, 1e9, 384, 1, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.err, "");
  // The same figures with a 192-sample symbol succeed as one segment played by one line, so no
  // sequencer is used.
  r = CaptureErr([&] { return e.BuildAllInOneSeg(list, 64, 1e9, 192, 1, 1); });
  EXPECT_TRUE(r.result) << r.err;
  EXPECT_EQ(e.GetNumSegs(Q), 1u);
  EXPECT_EQ(e.SeqSteps(I), std::vector<SeqStep>{SeqStep(0, 1)});
  EXPECT_FALSE(e.IsSequencerUsed(I));
  // The played Q ids are the list's, repeated 64 times, so the second argument is the copy count.
  EXPECT_EQ(iqtest::PlayedIds(e, Q), iqtest::RepeatedIds(list, Q, 64));

  // A failed validation: the validation's line and the builder's.
  r = CaptureErr([&] { return e.BuildAllInOneSeg(list, 64, 5e7, 192, 1, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_THAT(r.err, HasSubstr("ERR: CDigIQMod::ValidateResults() (line="));
  EXPECT_THAT(r.err, HasSubstr("ERR: CDigIQMod::BuildAllInOneSeg() (line="));
  EXPECT_THAT(r.err, ::testing::EndsWith("): Assertion failed: true == ValidateResults().\n"));
  r = CaptureErr([&] { return e.BuildWithSymbolPerSeg(list, 5e7, 192, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_THAT(r.err, HasSubstr("ERR: CDigIQMod::BuildWithSymbolPerSeg() (line="));
  // The plain builder's assertion text differs: it checks the validation only when its build went
  // ok.
  EXPECT_THAT(r.err, ::testing::EndsWith("): Assertion failed: !ok || true == ValidateResults().\n"));

  // An engine that was never bound.
  CDigIQMod bare;
  r = CaptureErr([&] { return bare.BuildAllInOneSeg(list, 64, 1e9, 192, 1, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_THAT(r.err, HasSubstr("BuildAllInOneSeg"));
}

TEST(DigIQSearches, SymbolPerSegmentRules) {
  ModConstsFixture f;
  double sclk = -1;
  uint32_t len = 7, cycle = 7;
  // Without a carrier the shortest symbol.
  EXPECT_TRUE(CDigIQMod::TrySymbolPerSeg(800, 22992, 4, 1e5, 0.0, &f.consts, sclk, len, cycle));
  EXPECT_EQ(len, 800u);
  EXPECT_EQ(cycle, 1u);
  EXPECT_EQ(sclk, 800 * 1e5);
  // Too many segments for the memory: false, nothing written.
  sclk = -1;
  // A million values cannot each have a segment, so the call is false and the sentinel clock stays
  // -1.
  EXPECT_FALSE(CDigIQMod::TrySymbolPerSeg(800, 22992, 1000000, 1e5, 0.0, &f.consts, sclk, len, cycle));
  EXPECT_EQ(sclk, -1);
  // A negative carrier: false although the defaults were written.
  EXPECT_FALSE(CDigIQMod::TrySymbolPerSeg(800, 22992, 4, 1e5, -1.0, &f.consts, sclk, len, cycle));
  EXPECT_EQ(len, 800u);
}

TEST(DigIQSearches, AllInOneSegmentRules) {
  double sclk = -1;
  uint32_t seg = 0, len = 0, cycle = 0, dups = 0;
  // L = 96 within [10, 40]: 32 x 3 (a list of 4 under 400 samples of memory).
  ModConstsFixture tiny(ModConstsFixture::Memory{400, 8, 16});
  // Worked number: seg = list x len x dups = 4 x 32 x 3 = 384, which fits under the 400-sample
  // memory.
  EXPECT_TRUE(CDigIQMod::TryAllInOneSeg(10, 40, 4, 1e7, 0.0, &tiny.consts, sclk, seg, len, cycle, dups));
  EXPECT_EQ(seg, 384u);
  EXPECT_EQ(len, 32u);
  EXPECT_EQ(dups, 3u);
  EXPECT_EQ(cycle, 1u);
  // A list of 5: segments of multiples of 80 (Cg 5, Pg 16); of 4: multiples of 16.
  ModConstsFixture small(ModConstsFixture::Memory{65536, 8, 16});
  for (const uint32_t n : {5u, 4u}) {
    EXPECT_TRUE(CDigIQMod::TryAllInOneSeg(3, 5, n, 2e7, 0.0, &small.consts, sclk, seg, len, cycle, dups));
    const uint32_t unit = n == 5 ? 80 : 16;
    // The segment is a whole number of units. One more unit, plus 16, would pass the capacity, so
    // the search took the longest segment that fits.
    EXPECT_EQ(seg % unit, 0u) << n;
    EXPECT_GT(seg + unit + 16, small.consts.MaxMemCapacity()) << n << ": the longest segment";
    // The segment holds exactly dups copies of the list's symbols.
    EXPECT_EQ(n * len * dups, seg) << n;
  }
  // Nothing written for a false result.
  sclk = -1;
  // Neither of these false calls, one with huge symbols and one with a negative carrier, touches
  // the sentinel clock.
  EXPECT_FALSE(CDigIQMod::TryAllInOneSeg(100000, 100000, 4, 1e4, 0.0, &small.consts, sclk, seg, len, cycle, dups));
  EXPECT_FALSE(CDigIQMod::TryAllInOneSeg(1, 4, 4, 1e7, -1.0, &small.consts, sclk, seg, len, cycle, dups));
  EXPECT_EQ(sclk, -1);
}

// The two hostile searches: the pinned results (ties on both sides included).
TEST(DigIQSearches, HostileCallsGiveThePinnedResults) {
  ModConstsFixture f;
  // The budget counts the work the search does, and the pins below also bound it.
  WorkBudget work;
  double sclk = 0;
  uint32_t len = 0, cycle = 0;
  // BPSK, eight 0s at 20 symbols/s on 10,007 Hz: the last of the equal-error lengths.
  ASSERT_TRUE(CDigIQMod::TrySymbolPerSeg(4000000, 15999984, 1, 20, 10007, &f.consts, sclk, len, cycle, &work));
  EXPECT_EQ(len, 4000000u);
  EXPECT_EQ(sclk, 8e7);
  EXPECT_EQ(cycle, 8000u);
  EXPECT_LT(work.Used(), 20000000u);

  // QPSK, 0,1,2,3,0,1,2,3 at 2.5e8 symbols/s on 101 MHz: k = 999,980 (the first of equal
  // errors, the longer segment, stays).
  WorkBudget work2;
  uint32_t seg = 0, dups = 0;
  // Worked number: 8 entries x 8 samples x 249,995 copies = 15,999,680 samples. The clock is 8 x
  // 2.5e8 = 2e9, and 2e9 / 20 gives a 100 MHz carrier against the 101 MHz requested.
  ASSERT_TRUE(CDigIQMod::TryAllInOneSeg(1, 9, 8, 2.5e8, 101e6, &f.consts, sclk, seg, len, cycle, dups, &work2));
  EXPECT_EQ(seg, 15999680u);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(dups, 249995u);
  EXPECT_EQ(sclk, 2e9);
  EXPECT_EQ(cycle, 20u);
  EXPECT_LT(work2.Used(), 20000000u);

  // A budget below the need ends the search.
  WorkBudget low(1000);
  EXPECT_THROW(CDigIQMod::TrySymbolPerSeg(4000000, 15999984, 1, 20, 10007, &f.consts, sclk, len, cycle, &low),
               WorkLimitReached);
}

// The fast searches against the literal ones on random grids under small memories.
TEST(DigIQSearches, FastSearchesAgreeWithTheLiteralOnes) {
  // A fixed seed, with three capacities of 160 cases each.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double primes[] = {10007, 65537, 1000003, 15485863, 179424673, 999999937};
  int foundA = 0, foundB = 0;  // with a carrier
  for (const uint32_t capacity : {8192u, 20000u, 65536u}) {
    ModConstsFixture f(ModConstsFixture::Memory{capacity, 64, 1024});
    const IMCConsts& cc = f.consts;
    for (int i = 0; i < 160; ++i) {
      // The rate is log-uniform over [5e4, 2.3e9].
      const double rate = std::exp(std::log(5e4) + unit(rng) * std::log(2.3e9 / 5e4));
      // Carriers: none when i % 4 == 0, a prime when i % 4 == 1, otherwise log-uniform over [1e4,
      // 1e9].
      double cw = 0.0;
      if (i % 4 == 1) cw = primes[rng() % 6];
      if (i % 4 >= 2) cw = std::exp(std::log(1e4) + unit(rng) * std::log(1e5));
      const uint32_t listLen = 1 + rng() % 512;
      const uint32_t vals = 1 + rng() % 16;
      uint32_t minLen = 0, maxLen = 0;
      // Cases for which no symbol length exists are skipped before either search runs.
      if (!CDigIQMod::SymbolLenRange(rate, vals, &cc, minLen, maxLen)) continue;
      const std::string what = "capacity " + std::to_string(capacity) + " rate " + std::to_string(rate) + " cw " +
                                std::to_string(cw) + " list " + std::to_string(listLen);

      double s1 = -1, s2 = -1;
      // Both sides start from the same sentinels, so outputs left unwritten must also agree.
      uint32_t l1 = 7, l2 = 7, c1 = 7, c2 = 7;
      const bool a1 = literal::TrySymbolPerSeg(minLen, maxLen, vals, rate, cw, &cc, s1, l1, c1);
      const bool a2 = CDigIQMod::TrySymbolPerSeg(minLen, maxLen, vals, rate, cw, &cc, s2, l2, c2);
      ASSERT_EQ(a2, a1) << what;
      ASSERT_EQ(s2, s1) << what;
      ASSERT_EQ(l2, l1) << what;
      ASSERT_EQ(c2, c1) << what;
      // Counts successes that have a carrier.
      foundA += a1 && cw > 0;

      uint32_t g1 = 7, g2 = 7, d1 = 7, d2 = 7;
      s1 = s2 = -1;
      l1 = l2 = c1 = c2 = 7;
      const bool b1 = literal::TryAllInOneSeg(minLen, maxLen, listLen, rate, cw, &cc, s1, g1, l1, c1, d1);
      const bool b2 = CDigIQMod::TryAllInOneSeg(minLen, maxLen, listLen, rate, cw, &cc, s2, g2, l2, c2, d2);
      ASSERT_EQ(b2, b1) << what;
      ASSERT_EQ(s2, s1) << what;
      ASSERT_EQ(g2, g1) << what;
      ASSERT_EQ(l2, l1) << what;
      ASSERT_EQ(c2, c1) << what;
      ASSERT_EQ(d2, d1) << what;
      foundB += b1 && cw > 0;
    }
  }
  // Both counts must pass 50, so the agreement covers carrier cases that succeed and not only
  // failures.
  EXPECT_GT(foundA, 50);
  EXPECT_GT(foundB, 50);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
