// The I/Q engine's N-symbols-per-segment layout and the layout selection: the builder's
// edge cases, the selection's rules, the work limit, the pinned hostile designs and the
// selection against its literal transcription.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "firmware/foundation/TextPattern.h"
#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/tests/iq/IQMaps.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/digmod/tests/iq/LiteralIQSelection.h"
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
using BuildInfo = CDigIQMod::BuildInfo;
// Invalid inputs for the argument checks of BuildWave.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A list of the given I ids with Q ids all 0 (or the given ones).
ModIQList IdList(const std::vector<uint32_t>& i, std::vector<uint32_t> q = {}) {
  // q defaults to zeros. If q is given it must be at least as long as i.
  if (q.empty()) q.assign(i.size(), 0);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (size_t k = 0; k < i.size(); ++k) pairs.emplace_back(i[k], q[k]);
  std::vector<double> levels;
  uint32_t top = 0;
  // There is one level per id from 0 to the highest used, level = 1 + id. Ids up to 2 give levels
  // 1, 2 and 3.
  for (size_t k = 0; k < i.size(); ++k) top = std::max({top, i[k], q[k]});
  for (uint32_t v = 0; v <= top; ++v) levels.push_back(1.0 + v);
  return PairList(pairs, levels);
}

// Arguments: copies, chunk length, chunk count, remainder, symbol length 192 and rate 1e6. Three
// equal chunks of A B share one segment of two symbols over three lines. A fourth merges into a
// repeat of 2, the remainder A gets segment {3,1}, and in the plain build an axis whose chunks are
// all equal keeps a single segment.
TEST(DigIQNSymbols, BuilderEdgeCases) {
  ModConstsFixture f;
  struct Case {
    const char* what;
    ModIQList list;
    bool compatible;
    uint32_t nDups, chnkLen, numChnks, rem;
    std::vector<SrcSeg> segsI, segsQ;
    std::vector<SeqStep> linesI, linesQ;
  };
  const Case cases[] = {
      {"A B A B A B in chunks of 2", IdList({0, 1, 0, 1, 0, 1}), false, 1, 2, 3, 0, {{0, 2}}, {{0, 2}},
       {{0, 1}, {0, 1}, {0, 1}}, {{0, 1}, {0, 1}, {0, 1}}},
      {"a fourth equal chunk merges", IdList({0, 1, 0, 1, 0, 1, 0, 1}), false, 1, 2, 4, 0, {{0, 2}}, {{0, 2}},
       {{0, 1}, {0, 1}, {0, 2}}, {{0, 1}, {0, 1}, {0, 2}}},
      {"A B C A B C A with a remainder", IdList({0, 1, 2, 0, 1, 2, 0}), false, 1, 3, 2, 1, {{0, 3}, {3, 1}},
       {{0, 3}, {3, 1}}, {{0, 1}, {0, 1}, {1, 1}}, {{0, 1}, {0, 1}, {1, 1}}},
      // Played twice, so that the sequences reach the three lines a sequence needs.
      {"(1,0),(1,1),(1,1),(1,0) plain", IdList({1, 1, 1, 1}, {0, 1, 1, 0}), false, 2, 2, 4, 0, {{0, 2}},
       {{0, 2}, {2, 2}}, {{0, 1}, {0, 1}, {0, 2}}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}},
      {"(1,0),(1,1),(1,1),(1,0) compatible", IdList({1, 1, 1, 1}, {0, 1, 1, 0}), true, 2, 2, 4, 0,
       {{0, 2}, {2, 2}}, {{0, 2}, {2, 2}}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}, {{0, 1}, {1, 1}, {0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    IQProbe e(f.consts, nullptr);
    const iqtest::Captured r = CaptureErr([&] {
      return c.compatible
                 ? e.BuildWithNSymbolsPerSeg2(c.list, c.nDups, c.chnkLen, c.numChnks, c.rem, 192, 1e6, 1)
                 : e.BuildWithNSymbolsPerSeg(c.list, c.nDups, c.chnkLen, c.numChnks, c.rem, 192, 1e6, 1);
    });
    ASSERT_TRUE(r.result) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(e.SrcSegments(I), c.segsI) << c.what;
    EXPECT_EQ(e.SeqSteps(I), c.linesI) << c.what;
    EXPECT_EQ(e.SrcSegments(Q), c.segsQ) << c.what;
    EXPECT_EQ(e.SeqSteps(Q), c.linesQ) << c.what;
    EXPECT_EQ(iqtest::PlayedIds(e, I), iqtest::RepeatedIds(c.list, I, c.nDups)) << c.what;
    EXPECT_EQ(iqtest::PlayedIds(e, Q), iqtest::RepeatedIds(c.list, Q, c.nDups)) << c.what;
    // The clock is the symbol length times the rate, 192 x 1e6.
    EXPECT_EQ(e.GetSclk(), 192 * 1e6);
    EXPECT_EQ(e.GetNumDuplicates(I), c.nDups);
  }
}

// A chunk of 3 x 48 = 144 samples and one of 3 x 200 = 600 are refused. The remainder of 64
// samples is too short. In the last case the list gives 7 x 1 = 7 symbols while the chunks give 1
// x 3 + 1 = 4.
TEST(DigIQNSymbols, EntryChecksAndMemoryLimit) {
  ModConstsFixture f;
  const ModIQList list = IdList({0, 1, 2, 0, 1, 2, 0});
  struct Case {
    const char* what;
    uint32_t nDups, chnkLen, numChnks, rem, symbolLen;
    const char* text;
  };
  const Case cases[] = {
      {"chunk shorter than a segment", 1, 3, 2, 1, 48, "cc.ValidSegLen(chnkLen * symbolLen)"},
      {"chunk not whole addresses", 1, 3, 2, 1, 200, "cc.ValidSegLen(chnkLen * symbolLen)"},
      {"remainder too short", 1, 3, 2, 1, 64, "cc.ValidSegLen(remSymbols * symbolLen)"},
      {"figures that do not add up", 1, 3, 1, 1, 192, "modIQList.ListLength() * nDups == numChnks * chnkLen + remSymbols"},
  };
  for (const Case& c : cases) {
    IQProbe e(f.consts, nullptr);
    const iqtest::Captured r = CaptureErr(
        [&] { return e.BuildWithNSymbolsPerSeg(list, c.nDups, c.chnkLen, c.numChnks, c.rem, c.symbolLen, 1e6, 1); });
    EXPECT_FALSE(r.result) << c.what;
    EXPECT_THAT(r.err, ::testing::StartsWith("ERR: CDigIQMod::BuildWithNSymbolsPerSeg() (line=")) << c.what;
    EXPECT_THAT(r.err, ::testing::EndsWith(std::string("): Assertion failed: ") + c.text + ".\n")) << c.what;
    // A refused build leaves no segments and no clock.
    EXPECT_EQ(e.GetNumSegs(I), 0u) << c.what;
    EXPECT_EQ(e.GetSclk(), 0.0) << c.what;
  }

  // 300 distinct one-symbol chunks of 14,316,560 samples: 2^32 + 704 samples, which a
  // 32-bit sum would let through; refused silently.
  std::vector<uint32_t> ids(300);
  for (uint32_t k = 0; k < 300; ++k) ids[k] = k;
  std::vector<uint32_t> zero(300, 0);
  ModConstsFixture big(ModConstsFixture::Memory{16000000, 1000, 49152});
  IQProbe e(big.consts, nullptr);
  const ModIQList many = IdList(ids, zero);
  // One-symbol chunks need a valid segment of one symbol.
  const iqtest::Captured r =
      CaptureErr([&] { return e.BuildWithNSymbolsPerSeg(many, 1, 1, 300, 0, 14316560, 10.0, 1); });
  EXPECT_FALSE(r.result);
  EXPECT_EQ(r.err, "");
}

TEST(DigIQSelection, SupportingOperations) {
  ModConstsFixture f;
  uint32_t chunks = 77, rem = 77;
  // 10 symbols of 32 samples in chunks of 8: the remainder of 2 (64 samples) takes the
  // only chunk in.
  EXPECT_TRUE(CDigIQMod::CalcNumChunks(10, 1, 32, 8, &f.consts, chunks, rem));
  EXPECT_EQ(rem, 10u);
  EXPECT_EQ(chunks, 0u);
  chunks = 77;
  // 5 symbols cannot make one chunk of 8. The result is false, the remainder is still written, and
  // the chunk count is not.
  EXPECT_FALSE(CDigIQMod::CalcNumChunks(5, 1, 32, 8, &f.consts, chunks, rem));
  EXPECT_EQ(rem, 5u) << "written also when it fails";
  EXPECT_EQ(chunks, 77u);
  EXPECT_TRUE(CDigIQMod::CalcNumChunks(64, 1, 32, 8, &f.consts, chunks, rem));
  EXPECT_EQ(chunks, 8u);
  EXPECT_EQ(rem, 0u);

  GcdEvaluator<uint32_t> gcd;
  // gcd with one zero operand gives the other, and gcd(0, 0) gives 0.
  EXPECT_EQ(gcd(12, 18), 6u);
  EXPECT_EQ(gcd(0, 7), 7u);
  EXPECT_EQ(gcd(7, 0), 7u);
  EXPECT_EQ(gcd(0, 0), 0u);

  const CDigIQMod::BuildInfoComp less;
  // The first entry sorts first when its last field is lower, even with a smaller first field.
  // When the last fields are equal, the larger first field sorts first, and the reverse order is
  // false.
  EXPECT_TRUE(less(BuildInfo{64, 2, 0, 0, 1, 1.0}, BuildInfo{16, 1, 0, 0, 1, 2.0}));
  EXPECT_TRUE(less(BuildInfo{64, 1, 0, 0, 1, 1.0}, BuildInfo{32, 4, 0, 0, 1, 1.0}));
  EXPECT_FALSE(less(BuildInfo{32, 4, 0, 0, 1, 1.0}, BuildInfo{64, 2, 0, 0, 1, 1.0}));
}

struct Selected {
  uint32_t rc;
  std::string err;
};

// Runs BuildWave with stderr captured and returns its code together with the logged text. mode is
// cast to the compatibility choice.
Selected Select(CDigIQMod& e, const ModIQList& list, double rate, uint32_t mode, double cw) {
  ::testing::internal::CaptureStderr();
  const uint32_t rc = e.BuildWave(list, rate, static_cast<CDigIQMod::IQCompatibility>(mode), cw);
  return {rc, ::testing::internal::GetCapturedStderr()};
}

// True only when the clock, the segments, the lines, the levels and the list are all at their
// empty defaults.
bool IsReset(const CDigIQMod& e) {
  return e.GetSclk() == 0.0 && e.GetNumSegs(I) == 0 && e.GetNumSegs(Q) == 0 && e.SeqSteps(I).empty() &&
         e.Levels(nullptr) == nullptr && e.ListLength() == 0;
}

TEST(DigIQSelection, ArgumentsAndEarlyResults) {
  ModConstsFixture f;
  const ModIQList list = PairList({{0, 1}, {1, 0}, {1, 1}});
  // An empty list needs no constants.
  CDigIQMod bare;
  // An empty list returns RES_OK at once, before the unbound engine's missing constants matter,
  // while a real list fails with "not initialized".
  EXPECT_EQ(Select(bare, ModIQList(), 1e6, 0, 0.0).rc, RetCode::RES_OK);
  const Selected none = Select(bare, list, 1e6, 0, 0.0);
  EXPECT_EQ(none.rc, RetCode::ERR_FAIL);
  EXPECT_THAT(none.err, ::testing::MatchesRegex(
                            "ERR: CDigIQMod::BuildWave\\(\\) \\(line=[0-9]+\\): Unspecified failure\\. "
                            "\\(not initialized\\)\\.\n"));

  struct Case {
    const char* what;
    double rate, cw;
  };
  const Case invalid[] = {
      {"carrier below the range", 1e6, 9999.0},   {"carrier above the range", 1e6, 1.1e9},
      {"carrier not a number", 1e6, kNaN},        {"carrier infinite", 1e6, kInf},
      {"negative carrier", 1e6, -1e6},            {"rate above the clock", 2.4e9, 0.0},
      {"rate too small for a segment", 4.0, 0.0}, {"rate 0", 0.0, 0.0},
      {"rate not a number", kNaN, 0.0},           {"rate infinite", kInf, 0.0},
  };
  // A successful build comes first, so each invalid call must also clear the earlier plan. The
  // invalid call returns ERR_INVALIDARG and logs nothing.
  for (const Case& c : invalid) {
    IQProbe e(f.consts, nullptr);
    ASSERT_EQ(Select(e, list, 1e6, 0, 0.0).rc, RetCode::RES_OK);
    const Selected s = Select(e, list, c.rate, 0, c.cw);
    EXPECT_EQ(s.rc, RetCode::ERR_INVALIDARG) << c.what;
    EXPECT_EQ(s.err, "") << c.what;
    EXPECT_TRUE(IsReset(e)) << c.what;
  }
}

TEST(DigIQSelection, LayoutOrder) {
  // Baseband: A is exact and built at once (one segment per value).
  ModConstsFixture f;
  IQProbe e(f.consts, nullptr);
  const ModIQList qpsk = PairList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  ASSERT_EQ(Select(e, qpsk, 1e6, 0, 0.0).rc, RetCode::RES_OK);
  EXPECT_EQ(e.GetNumSegs(I), 2u);
  EXPECT_EQ(e.SymbolLen(), 192u);
  EXPECT_TRUE(e.IsSequencerUsed(I));
  EXPECT_EQ(e.ListLength(), 5u);
  EXPECT_EQ(e.RefLevel(), 1.0);

  // A failed A falls back to B: the search budgets four segments, the compatible build
  // needs sixteen pairs.
  ModConstsFixture small(ModConstsFixture::Memory{2048, 64, 1024});
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t k = 0; k < 16; ++k) pairs.emplace_back(k % 4, k / 4);
  const ModIQList qam = PairList(pairs);
  IQProbe s(small.consts, nullptr);
  // Mode 1 is the compatible build. The result is one segment of 2032 samples played by a single
  // line, which is layout B, and nothing is logged.
  const Selected r = Select(s, qam, 1e7, 1, 0.0);
  ASSERT_EQ(r.rc, RetCode::RES_OK) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.GetNumSegs(I), 1u);
  EXPECT_FALSE(s.IsSequencerUsed(I));
  EXPECT_EQ(s.GetSegmentLen(0, I), 2032u);

  // Nothing fits: no memory for even the shortest design.
  ModConstsFixture tiny(ModConstsFixture::Memory{400, 2, 4});
  std::vector<std::pair<uint32_t, uint32_t>> spread;
  for (uint32_t k = 0; k < 200; ++k) spread.emplace_back(k % 4, (k * 7 + k / 4) % 4);
  IQProbe t(tiny.consts, nullptr);
  // 200 entries under a 400-sample memory: out of memory, with the engine reset.
  const Selected o = Select(t, PairList(spread), 5e7, 0, 0.0);
  EXPECT_EQ(o.rc, RetCode::ERR_OUTOFMEMORY);
  EXPECT_TRUE(IsReset(t));
}

// The probe's budget set so that the limit falls inside the selection.
TEST(DigIQSelection, WorkLimitEndsTheDesign) {
  ModConstsFixture f;
  ModConstsFixture small(ModConstsFixture::Memory{1024, 64, 1024});
  auto spread = [](uint32_t n) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t k = 0; k < n; ++k) pairs.emplace_back((k * 5 + k / 7) % 4, (k * 3 + k / 5) % 4);
    return PairList(pairs);
  };
  struct Case {
    const char* what;
    const IMCConsts& cc;
    ModIQList list;
    double rate, cw;
    uint64_t limit;
  };
  const Case cases[] = {
      {"symbol per segment's search", f.consts, spread(48), 20, 10007, 1},
      {"carrier cycle inside it", f.consts, spread(48), 20, 10007, 2},
      {"all in one segment's search", f.consts, spread(8), 2.5e8, 101e6, 50},
      {"chunks of N symbols", small.consts, spread(600), 5e7, 0.0, 300},
  };
  for (const Case& c : cases) {
    IQProbe e(c.cc, nullptr);
    // Without a limit the design ends otherwise.
    const Selected full = Select(e, c.list, c.rate, 0, c.cw);
    ASSERT_NE(full.rc, RetCode::ERR_FAIL) << c.what << ": " << full.err;
    e.workLimit_ = c.limit;
    const Selected s = Select(e, c.list, c.rate, 0, c.cw);
    EXPECT_EQ(s.rc, RetCode::ERR_FAIL) << c.what;
    EXPECT_THAT(s.err, ::testing::MatchesRegex(
                           "ERR: CDigIQMod::BuildWave\\(\\) \\(line=[0-9]+\\): Unspecified failure\\. "
                           "\\(work limit reached\\)\\.\n"))
        << c.what;
    EXPECT_TRUE(IsReset(e)) << c.what;
  }
}

// The first two designs repeat the searches' pinned hostile results, now reached through BuildWave
// and read back from the built engine.
TEST(DigIQSelection, PinnedHostileDesigns) {
  ModConstsFixture f;
  // QPSK 0,1,2,3,0,1,2,3 at 2.5e8 symbols/s on 101 MHz: layout B.
  {
    const auto map = iqtest::MakeMap("qpsk");
    const unsigned char syms[] = {0, 1, 2, 3, 0, 1, 2, 3};
    const ModIQList list(*map, syms, 8);
    CDigIQMod e(f.consts, nullptr);
    const Selected s = Select(e, list, 2.5e8, 0, 101e6);
    ASSERT_EQ(s.rc, RetCode::RES_OK) << s.err;
    for (const IQAxis axis : {I, Q}) {
      EXPECT_EQ(e.GetNumSegs(axis), 1u);
      // Both axes get the single segment of 8 x 8 x 249,995 = 15,999,680 samples.
      EXPECT_EQ(e.GetSegmentLen(0, axis), 15999680u);
    }
    EXPECT_EQ(e.SymbolLen(), 8u);
    EXPECT_EQ(e.GetNumDuplicates(I), 249995u);
    EXPECT_EQ(e.GetSclk(), 2e9);
    EXPECT_EQ(e.CwCycleLen(), 20u);
  }
  // BPSK, eight 0s at 20 symbols/s on 10,007 Hz: layout A.
  {
    const auto map = iqtest::MakeMap("bpsk");
    const unsigned char syms[8] = {};
    const ModIQList list(*map, syms, 8);
    CDigIQMod e(f.consts, nullptr);
    const Selected s = Select(e, list, 20, 0, 10007);
    ASSERT_EQ(s.rc, RetCode::RES_OK) << s.err;
    EXPECT_EQ(e.SymbolLen(), 4000000u);
    EXPECT_EQ(e.GetSclk(), 8e7);
    EXPECT_EQ(e.CwCycleLen(), 8000u);
    EXPECT_EQ(e.GetNumSegs(I), 1u);
    EXPECT_EQ(e.SeqSteps(I), (std::vector<SeqStep>{{0, 1}, {0, 1}, {0, 6}}));
  }
  // 16-QAM, every ordered pair of symbols once, 1,000 symbols/s on 1 MHz, compatible: no
  // layout fits.
  {
    const auto map = iqtest::MakeMap("16qam");
    // DeBruijn2(16) yields 256 symbols, and the design is refused for lack of memory without a log
    // line.
    const std::vector<unsigned char> syms = iqtest::DeBruijn2(16);
    ASSERT_EQ(syms.size(), 256u);
    const ModIQList list(*map, syms.data(), 256);
    CDigIQMod e(f.consts, nullptr);
    const Selected s = Select(e, list, 1000, 1, 1e6);
    EXPECT_EQ(s.rc, RetCode::ERR_OUTOFMEMORY);
    EXPECT_EQ(s.err, "");
    EXPECT_TRUE(IsReset(e));
  }
}

// The fast selection against its literal transcription on random grids under small
// memories: the same result, plan and report lines.
TEST(DigIQSelection, AgreesWithTheLiteralSelection) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double primes[] = {10007, 1000003, 15485863, 179424673, 999999937};
  // The line number in each BuildWave report is replaced before comparing, so the two log texts
  // must match in everything else.
  const TextPattern selfLine("BuildWave\\(\\) \\(line=[0-9]+\\)");
  int layoutC = 0, total = 0;
  struct Grid {
    uint32_t capacity, maxList;
    double minRate;
    int count;
  };
  // Two general grids, and one where only short symbols and long periodic lists fit (the
  // N-symbols layout's ground).
  const Grid grids[] = {{4096, 160, 2e4, 70}, {12000, 160, 2e4, 60}, {1024, 600, 1.3e7, 70}};
  for (const Grid& grid : grids) {
    ModConstsFixture f(ModConstsFixture::Memory{grid.capacity, 24, 64});
    for (int i = 0; i < grid.count; ++i) {
      const std::string& name = iqtest::MapNames()[rng() % iqtest::MapNames().size()];
      const auto map = iqtest::MakeMap(name);
      std::vector<unsigned char> raw(1 + rng() % grid.maxList);
      // The alphabet is the map's size capped at a random 1 to 8.
      const uint32_t alphabet = std::min(iqtest::AlphabetSize(name), 1 + static_cast<uint32_t>(rng() % 8));
      // Even cases repeat a random prefix of 2 to 12 symbols. Odd cases use the whole list as the
      // period, so nothing repeats.
      const uint32_t period = i % 2 == 0 ? 2 + rng() % 11 : static_cast<uint32_t>(raw.size());
      for (size_t k = 0; k < raw.size(); ++k) raw[k] = k < period ? static_cast<unsigned char>(rng() % alphabet) : raw[k - period];
      const ModIQList list(*map, raw.data(), static_cast<uint32_t>(raw.size()));
      // The rate is log-uniform from the grid's minimum up to 2.5e8.
      const double rate = std::exp(std::log(grid.minRate) + unit(rng) * std::log(2.5e8 / grid.minRate));
      double cw = 0.0;
      if (i % 3 == 1) cw = primes[rng() % 5];
      if (i % 3 == 2) cw = std::exp(std::log(1e4) + unit(rng) * std::log(1e5));
      const uint32_t mode = rng() % 2;
      const std::string what = name + " x " + std::to_string(raw.size()) + " at " + std::to_string(rate) + " on " +
                               std::to_string(cw) + " mode " + std::to_string(mode) + " memory " +
                               std::to_string(grid.capacity);
      IQProbe fast(f.consts, nullptr), lit(f.consts, nullptr);
      const Selected a = Select(fast, list, rate, mode, cw);
      ::testing::internal::CaptureStderr();
      const uint32_t rb = literal::BuildWave(lit, list, rate, mode, cw);
      const std::string errB = ::testing::internal::GetCapturedStderr();
      ASSERT_EQ(a.rc, rb) << what;
      // The return code, the whole plan and the report text must all match the literal selection.
      ASSERT_TRUE(fast.IsEqual(lit)) << what;
      ASSERT_EQ(selfLine.replace(a.err, "BuildWave()"), selfLine.replace(errB, "BuildWave()"))
          << what;
      ++total;
      layoutC += RetCode::IsOk(a.rc) && fast.GetNumSegs(I) > 0 && fast.SrcSegments(I)[0].numSymbols > 1 &&
                 fast.IsSequencerUsed(I);
    }
  }
  // The check requires that this layout was chosen in more than 5 cases.
  EXPECT_GT(layoutC, 5) << "of " << total;
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
