// The sections of the virtual buffer, the loop seam, and the sub-division into regular
// chunks and irregular pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "wavgen/core/tests/fhop/FreqHopProbe.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using RatioT = CFreqHop::RatioT;
using Chunk = CFreqHop::SamplesChunk;
using ChunkEx = CFreqHop::SamplesChunkEx;

// 2^27, the clock of the hand-worked cases: a sample count divided by it gives a section time that
// is exact in binary, so the sample boundaries below fall on exact values.
constexpr double kTwo27 = 134217728.0;

class FreqHopDivision : public ::testing::Test {
 protected:
  ModConstsFixture f;
  // Every test drives this one probe; the setters used below (SetMaxPhaseGap, SetChunkSearchLimit)
  // change it for the rest of that test only, since gtest builds a new fixture for each test.
  FreqHopProbe e{f.consts, nullptr};

  // Runs the whole division for one list of sections, with both factor lists set to 1.0 so each
  // section plays at its given frequency and time; nDups plays the list that many times in a row.
  std::vector<Chunk> Divide(const std::vector<double>& freqs, const std::vector<double>& times, uint64_t vBuffLen,
                            const RatioT& rSclk, uint32_t nDups = 1) {
    e.SetSections(freqs, times);
    // FindVBuffSections asserts that both factor lists are as long as the section list (see
    // Refusals), so one vector serves for both.
    std::vector<double> ones(freqs.size(), 1.0);
    std::vector<Chunk> div;
    e.FindVBuffSections(&e.UDSections(), &ones, &ones, nDups, vBuffLen, rSclk, &div);
    return div;
  }
};

TEST_F(FreqHopDivision, PartExampleSampleOnTheBoundaryBelongsToTheFirst) {
  // 2^-17 s at the 2^27 clock is exactly 1024 samples per section, so the first section ends on
  // sample 1024 itself. That sample goes to the first section, which holds floor(1024) + 1 = 1025
  // samples.
  const double t = std::ldexp(1.0, -17);
  auto div = Divide({1048576.0, 2097152.0}, {t, t}, 2048, RatioT(134217728ull));
  ASSERT_EQ(div.size(), 2u);
  EXPECT_EQ(div[0].Length, 1025u);
  EXPECT_EQ(div[0].CwLen, 128.0);
  EXPECT_EQ(div[0].Phase, 0.0);
  EXPECT_EQ(div[0].SectIdx, 0u);
  EXPECT_EQ(div[0].IFreq, RatioT(1048576ull));
  EXPECT_EQ(div[1].Length, 1023u);
  // 2^27 / 2^21 samples per cycle for the second frequency.
  EXPECT_EQ(div[1].CwLen, 64.0);
  // The first section runs 1024 / 128 = 8 whole cycles, so the carrier is at 0 degrees on the
  // boundary; the second starts one sample later at cwLen 64, which is 360 / 64 = 5.625 degrees.
  EXPECT_EQ(div[1].Phase, 5.625);
  EXPECT_EQ(div[1].SectIdx, 1u);
  EXPECT_EQ(div[1].FreqFctr, 1.0);
}

// The second section's start phase from a first section of cwLen 8 and dsA samples, at the
// clock 2^27 (all values exact in binary).
TEST_F(FreqHopDivision, StartPhaseSnapsToTheSamplesSteps) {
  struct Case {
    double dsA;
    double cwB;
    double phase;
  } cases[] = {
      {1031, 4, 90},   // 45 is half a step: rounds up
      {1029, 4, 0},    // 315 rounds up to 360, normalised to 0
      {1028, 4, 270},  // on a step
      {1030, 4, 0},
      {1031, 2, 90},   // cwLen <= 2.5: 135 -> 90
      {1024, 2, 90},   // exactly 180 -> 90
      {1025, 2, 270},  // 225 -> 270
  };
  for (const Case& c : cases) {
    // fA gives cwLen 8 and fB gives cwLen cwB. The second section's 2000 samples overrun the
    // 2048-sample buffer and are clipped to what is left. For {1031, 4}: 1031 / 8 + 1 / 4 =
    // 129.125 cycles, 45 degrees, half of a 90-degree step, which snaps up to 90.
    const double fA = kTwo27 / 8, fB = kTwo27 / c.cwB;
    auto div = Divide({fA, fB}, {c.dsA / kTwo27, 2000 / kTwo27}, 2048, RatioT(134217728ull));
    ASSERT_EQ(div.size(), 2u);
    EXPECT_EQ(div[1].Phase, c.phase) << c.dsA << " " << c.cwB;
    EXPECT_EQ(div[0].Length + div[1].Length, 2048u);
  }
}

TEST_F(FreqHopDivision, CoversTheBufferAndCarriesThePhase) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> freq(1e4, 1e8), time(1e-7, 2e-5);
  for (int round = 0; round < 40; ++round) {
    const size_t n = 2 + rng() % 6;
    std::vector<double> fr(n), tm(n);
    double tot = 0;
    for (size_t i = 0; i < n; ++i) {
      fr[i] = std::floor(freq(rng));
      tm[i] = time(rng);
      tot += tm[i];
    }
    // A 210 MHz clock, at least the 80 MHz that Refusals shows is rejected just below.
    const RatioT rSclk(static_cast<unsigned long long>(std::max(1e8, 2.1 * 1e8)));
    const uint32_t nDups = 1 + static_cast<uint32_t>(rng() % 3);
    const double exact = tot * nDups * static_cast<double>(rSclk);
    // Rounded down to a multiple of 16, so the sections always reach the end of the buffer, and
    // never below 192. Refusals shows that 176 and 200 are rejected.
    const uint64_t vBuffLen = std::max<uint64_t>(192, static_cast<uint64_t>(std::floor(exact / 16)) * 16);
    e.SetSections(fr, tm);
    std::vector<double> ones(n, 1.0);
    std::vector<Chunk> div;
    e.FindVBuffSections(&e.UDSections(), &ones, &ones, nDups, vBuffLen, rSclk, &div);
    uint64_t covered = 0;
    for (const Chunk& c : div) covered += c.Length;
    ASSERT_EQ(covered, vBuffLen);

    // Each section starts where the previous one's samples leave the carrier, moved by at
    // most half a phase step of its own (the 90/270 snap below 2.5 samples per cycle).
    const double s = static_cast<double>(rSclk);
    // A reference model of the division. tAcc is the exact, fractional sample time where the
    // previous section ended, and start is the first sample not yet covered.
    double tAcc = 0;
    uint64_t start = 0;
    const Chunk* prev = nullptr;
    uint64_t prevStart = 0;
    size_t k = 0;
    for (uint32_t d = 0; d < nDups && k < div.size(); ++d) {
      for (size_t i = 0; i < n && k < div.size(); ++i) {
        const double dS = s * e.UDSections()[i].Time;
        if (start >= vBuffLen) break;
        // A section covers samples up to floor(end) + 1, clipped to the buffer, as in the boundary
        // test above.
        const uint64_t next = std::min<uint64_t>(static_cast<uint64_t>(std::floor(tAcc + dS)) + 1, vBuffLen);
        // A section whose end does not pass the samples already covered gets no chunk, but its
        // time still moves tAcc.
        if (next > start) {
          const Chunk& c = div[k];
          EXPECT_EQ(c.Length, next - start);
          EXPECT_EQ(c.SectIdx, i);
          if (prev != nullptr) {
            // Cycles from the previous chunk's start phase to the boundary at its own cwLen, plus
            // cycles from the boundary to this chunk's first sample at the new cwLen.
            const double cycles = prev->Phase / 360.0 + (tAcc - static_cast<double>(prevStart)) / prev->CwLen +
                                  (static_cast<double>(start) - tAcc) / c.CwLen;
            const double expected = 360.0 * (cycles - std::floor(cycles));
            // Half a phase step is 180 / cwLen. At 2.5 samples per cycle or fewer, the start snaps
            // to 90 or 270, which can be up to 90 degrees off.
            const double tol = c.CwLen <= 2.5 ? 90.0 : 180.0 / c.CwLen;
            EXPECT_LE(PhaseDistance(c.Phase, expected), tol + 1e-6) << round << " " << k;
          }
          prev = &c;
          prevStart = start;
          ++k;
        }
        tAcc += dS;
        start = next;
      }
    }
    // Every chunk was matched by a section of the model, in order.
    EXPECT_EQ(k, div.size());
  }
}

TEST_F(FreqHopDivision, ShortSectionAddsNoChunkButAdvancesThePhase) {
  // 0.5 samples of the first section: it still covers sample 0 (floor + 1), the second
  // covers nothing, the third continues after both.
  const double fA = kTwo27 / 8;
  // The sections end at samples 1000.25, 1000.75 and 3000.75. The first covers 0..1000. The
  // second's floor(1000.75) + 1 = 1001 does not pass 1001, so it gets no chunk. The third is
  // clipped to 2048 - 1001 = 1047 samples.
  auto div = Divide({fA, fA, fA}, {1000.25 / kTwo27, 0.5 / kTwo27, 2000 / kTwo27}, 2048, RatioT(134217728ull));
  ASSERT_EQ(div.size(), 2u);
  EXPECT_EQ(div[0].SectIdx, 0u);
  EXPECT_EQ(div[0].Length, 1001u);
  EXPECT_EQ(div[1].SectIdx, 2u);
  EXPECT_EQ(div[1].Length, 1047u);
  // The carrier at sample 1001 is 1001 / 8 cycles on: 45 degrees, on a step of 45.
  EXPECT_EQ(div[1].Phase, 45.0);
}

// Each call breaks exactly one assertion of FindVBuffSections, in the order it checks them, and
// the exception text names it.
TEST_F(FreqHopDivision, Refusals) {
  e.SetSections({1e6}, {1e-5});
  std::vector<double> one{1.0}, none;
  std::vector<Chunk> div;
  const RatioT sclk(100000000ull);
  EXPECT_EQ(ThrownText([&] { e.FindVBuffSections(&e.UDSections(), &one, &one, 1, 176, sclk, &div); }),
            "err in FindVBuffSections: Assertion failed: pConstants_->MinSegLen() <= vBuffLen");
  EXPECT_EQ(ThrownText([&] { e.FindVBuffSections(&e.UDSections(), &one, &one, 1, 200, sclk, &div); }),
            "err in FindVBuffSections: Assertion failed: 0 == vBuffLen % pConstants_->IdlePtsPerSeg()");
  EXPECT_EQ(ThrownText([&] { e.FindVBuffSections(&e.UDSections(), &one, &none, 1, 1008, sclk, &div); }),
            "err in FindVBuffSections: Assertion failed: 0 < nDups && pUDSects->size() == pTFctrs->size() && "
            "pTFctrs->size() == pFFctrs->size()");
  // A clock one below 80 MHz fails the lower bound, so that bound lies above 79999999.
  EXPECT_EQ(ThrownText([&] { e.FindVBuffSections(&e.UDSections(), &one, &one, 1, 1008, RatioT(79999999ull), &div); }),
            "err in FindVBuffSections: Assertion failed: RSclkLowerBound() <= (long double)rSclk");
  // 1000 samples of sections do not reach 1008.
  EXPECT_EQ(ThrownText([&] { e.FindVBuffSections(&e.UDSections(), &one, &one, 1, 1008, sclk, &div); }),
            "err in FindVBuffSections: Assertion failed: iNextSample == vBuffLen");
  // An empty section list gives an empty division.
  std::vector<CFreqHop::TimeFreqPair> noSects;
  // A stale entry shows that the output is cleared rather than appended to.
  div.push_back(Chunk());
  e.FindVBuffSections(&noSects, &none, &none, 1, 1008, sclk, &div);
  EXPECT_TRUE(div.empty());
}

// ---- the loop seam ----

double EndPhase(const ChunkEx& c) { return NormalizeAngle(c.Phase + c.Length * 360.0 / c.CwLen); }

// One chunk whose end phase misses 0 by more than maxGap gets its last cwLen samples split off and
// stretched to land on 0. For 95 samples at cwLen 10: the end is at 180 degrees, the last 10
// samples start at 180, and cwLen 20 gives half a cycle to 360.
TEST_F(FreqHopDivision, SmoothPhaseGapCases) {
  struct Case {
    uint64_t len;
    double cw, phase;
    uint64_t repeats;
    bool regular;
    double maxGap;
    // expected
    size_t n;
    uint64_t keptLen;
    double lastCw, lastFctr, lastPhase;
    uint64_t lastLen;
  } cases[] = {
      {95, 10, 0, 1, false, 10, 2, 85, 20, 0.5, 180, 10},
      {105, 10, 90, 1, false, 10, 2, 95, 8, 1.25, 270, 10},
      {5, 10, 300, 1, false, 10, 1, 5, 30, 1.0, 300, 5},      // one cycle or less: in place
      {5, 10, 0, 1, false, 10, 1, 5, 10, 1.0, 0, 5},          // need 0: infinite, unchanged
      {101, 10, 0, 1, false, 36, 1, 101, 10, 1.0, 0, 101},    // a gap of exactly the tolerance
      {95, 10, 0, 1, false, 180, 1, 95, 10, 1.0, 0, 95},      // a gap of 180 within 180
  };
  for (const Case& c : cases) {
    e.SetMaxPhaseGap(c.maxGap);
    // A single chunk played once; its frequency and section index 3 must carry into any piece
    // split off.
    std::vector<ChunkEx> sub{ChunkEx(RatioT(1000000ull), 1.0, c.len, c.cw, c.phase, c.repeats, c.regular, 3)};
    e.SmoothPhaseGap(&sub);
    ASSERT_EQ(sub.size(), c.n) << c.len << " " << c.phase;
    EXPECT_EQ(sub[0].Length, c.keptLen);
    const ChunkEx& last = sub.back();
    EXPECT_EQ(last.CwLen, c.lastCw);
    EXPECT_EQ(last.FreqFctr, c.lastFctr);
    EXPECT_EQ(last.Phase, c.lastPhase);
    EXPECT_EQ(last.Length, c.lastLen);
    // A piece split off is always played once.
    EXPECT_EQ(last.Repeats, 1u);
    EXPECT_EQ(last.SectIdx, 3u);
    uint64_t total = 0;
    for (const ChunkEx& s : sub) total += s.Length;
    // Splitting never changes the total number of samples.
    EXPECT_EQ(total, c.len);
    // The end phase is checked only where the chunk was split or its cwLen changed; the unchanged
    // cases keep their gap.
    if (c.n == 2 || last.CwLen != c.cw) {
      EXPECT_LT(PhaseDistance(EndPhase(last), 0.0), 1e-9);
    }
  }
}

// A chunk played 4 times keeps 3 plays as one regular chunk. Its last play is split into a
// 190-sample regular chunk and a 10-sample regular piece that ends at phase 0.
TEST_F(FreqHopDivision, SmoothPhaseGapSplitsTheLastPlayOfARegularChunk) {
  e.SetMaxPhaseGap(1.0);
  // 200 samples of cwLen 10.5: 20 cycles minus a bit, end phase 257.14.
  std::vector<ChunkEx> sub{ChunkEx(RatioT(1000000ull), 1.0, 200, 10.5, 0.0, 4, true, 0)};
  e.SmoothPhaseGap(&sub);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[0].Repeats, 3u);
  EXPECT_EQ(sub[0].Length, 200u);
  EXPECT_EQ(sub[1].Repeats, 1u);
  EXPECT_EQ(sub[1].Length, 190u);
  EXPECT_TRUE(sub[1].IsRegular);
  EXPECT_TRUE(sub[2].IsRegular);
  EXPECT_EQ(sub[2].Length, 10u);
  EXPECT_LT(PhaseDistance(EndPhase(sub[2]), 0.0), 1e-9);
  // The piece starts where the split-off play's carrier stands at its sample 190.
  EXPECT_LT(PhaseDistance(sub[2].Phase, EndPhase(sub[1])), 1e-9);
  // An empty list is accepted and left empty.
  std::vector<ChunkEx> empty;
  e.SmoothPhaseGap(&empty);
  EXPECT_TRUE(empty.empty());
}

// ---- sub-division ----

TEST_F(FreqHopDivision, ExactChunkSearch) {
  // Output variables start at odd values so the test can see them being written.
  uint64_t regLen = 0, repeats = 0;
  double fctr = 0, gap = 1;
  // 1/8: two cycles in 16 samples, every multiple of 16 fits: the shortest, 192.
  EXPECT_TRUE(e.FindRegularChunkLen(RatioT(80000000ull), 1000, RatioT(10000000ull), 0, 0, regLen, repeats, fctr, gap));
  EXPECT_EQ(regLen, 192u);
  EXPECT_EQ(repeats, 5u);
  EXPECT_EQ(fctr, 1.0);
  EXPECT_EQ(gap, 0.0);
  // 1/10: 8/5 cycles in 16 samples, m a multiple of 5 from 12: 15 -> 240.
  EXPECT_TRUE(e.FindRegularChunkLen(RatioT(80000000ull), 1000, RatioT(8000000ull), 0, 0, regLen, repeats, fctr, gap));
  EXPECT_EQ(regLen, 240u);
  EXPECT_EQ(repeats, 4u);
  // Fewer than 384 samples: no chunk fits twice.
  EXPECT_FALSE(e.FindRegularChunkLen(RatioT(80000000ull), 383, RatioT(10000000ull), 5, 5, regLen, repeats, fctr, gap));
  // A denominator beyond nMax with no tolerance: nothing.
  EXPECT_FALSE(
      e.FindRegularChunkLen(RatioT(80000001ull), 100000, RatioT(1000000ull), 0, 0, regLen, repeats, fctr, gap));
  // A failed search still resets the outputs to no chunk and factor 1.
  EXPECT_EQ(regLen, 0u);
  EXPECT_EQ(repeats, 0u);
  EXPECT_EQ(fctr, 1.0);
}

// The tolerance search as a full scan, held candidate replaced only by a strictly smaller gap.
struct Found {
  // The candidate held by the scan; fctr and gap default to an unchanged frequency with no phase
  // gap.
  bool ok = false;
  uint64_t len = 0, repeats = 0;
  double fctr = 1, gap = 0;
};
Found FullScan(const CFreqHop& e, const RatioT& rSclk, uint64_t chunkLen, const RatioT& iFreq, double tol,
               double maxGap) {
  Found h;
  // Chunk lengths are 16 * m for m from 12. A chunk must fit at least twice in chunkLen and be no
  // longer than 15999984 samples.
  const uint64_t nMin = 12, nMax = std::min<uint64_t>(chunkLen / 2, 15999984) / 16;
  const double srcFreq = static_cast<double>(iFreq), sclk = static_cast<double>(rSclk);
  const double srcCw = sclk / srcFreq;
  // The frequency window is the tolerance, clamped to 1e4..1e9 Hz and to between 2 and 15999984
  // samples per cycle.
  double hiF = std::min((1 + tol / 100) * srcFreq, 1e9);
  if (sclk / hiF < 2) hiF = sclk / 2;
  double loF = std::max((1 - tol / 100) * srcFreq, 1e4);
  if (sclk / loF > 15999984) loF = sclk / 15999984;
  const double maxFF = hiF / srcFreq, minFF = loF / srcFreq;
  for (uint64_t m = nMin; m <= nMax; ++m) {
    const uint64_t len = 16 * m;
    const double nCyc = static_cast<double>(len) / srcCw;
    // The factor that turns the cycles in len into the nearest whole number. For example, srcCw
    // 10.5 and len 192 give 18.29 cycles, rounded to 18, so fct = 0.984.
    double fct = std::floor(nCyc + 0.5) / nCyc;
    if (fct < minFF || fct > maxFF) continue;
    if (!e.SmoothCwLen(rSclk, iFreq, tol, fct)) continue;
    const double a = NormalizeAngle(static_cast<double>(len) * (360.0 / (srcCw / fct)));
    // A signed gap: an end phase just past 0 gives a negative gap, one short of 360 gives a
    // positive gap.
    const double gap = a < 180 ? -a : 360 - a;
    if (std::fabs(gap) > maxGap) continue;
    // Strictly smaller only, so on a tie the shorter chunk found first is kept.
    if (!h.ok || std::fabs(gap) < std::fabs(h.gap)) h = Found{true, len, chunkLen / len, fct, gap};
  }
  return h;
}

TEST_F(FreqHopDivision, ToleranceSearchMatchesTheFullScan) {
  std::mt19937_64 rng(11);
  int found = 0;
  for (int round = 0; round < 60; ++round) {
    // Clocks from 80 MHz up, frequencies from 10 kHz, and chunks of at least 384 samples, so at
    // least two 192-sample chunks always fit.
    const RatioT rSclk(80000000ull + rng() % 2000000000ull);
    const RatioT iFreq(10000ull + rng() % 30000000ull);
    const uint64_t chunkLen = 384 + rng() % 60000;
    const double tol = (rng() % 4) * 0.5;
    const double maxGap = (rng() % 4) * 3.0;
    uint64_t regLen = 0, repeats = 0;
    double fctr = 0, gap = 0;
    const bool ok = e.FindRegularChunkLen(rSclk, chunkLen, iFreq, tol, maxGap, regLen, repeats, fctr, gap);
    // The exact search runs first and needs no scan; compare only where it found nothing.
    const RatioT r = RatioT(16ull) * (iFreq / rSclk);
    if (r.Den() <= std::min<uint64_t>(chunkLen / 2, 15999984) / 16) continue;
    // With neither tolerance nor gap allowed, only the exact search can succeed, so the reference
    // expects nothing.
    const Found ref = (tol == 0 && maxGap == 0) ? Found{} : FullScan(e, rSclk, chunkLen, iFreq, tol, maxGap);
    ASSERT_EQ(ok, ref.ok) << round;
    if (!ok) continue;
    ++found;
    EXPECT_EQ(regLen, ref.len);
    EXPECT_EQ(repeats, ref.repeats);
    EXPECT_EQ(fctr, ref.fctr);
    EXPECT_EQ(gap, ref.gap);
    EXPECT_LE(std::fabs(gap), maxGap);
    EXPECT_LE(std::fabs(fctr - 1) * 100, tol + 1e-9);
  }
  EXPECT_GT(found, 5);
}

TEST_F(FreqHopDivision, SearchWorkLimitFailsTheDesign) {
  // Two steps of work are far too few for a denominator this large, so the search throws.
  e.SetChunkSearchLimit(2);
  uint64_t regLen = 0, repeats = 0;
  double fctr = 0, gap = 0;
  const std::string text = ThrownText([&] {
    e.FindRegularChunkLen(RatioT(80000001ull), 100000, RatioT(1000000ull), 1, 10, regLen, repeats, fctr, gap);
  });
  EXPECT_NE(text.find("work limit"), std::string::npos) << text;
  std::vector<Chunk> div{Chunk(RatioT(1000000ull), 1.0, 100000, 80.000001, 0.0, 0)};
  std::vector<ChunkEx> sub;
  double aft = 0, apg = 0;
  const std::string text2 =
      ThrownText([&] { e.FindSubDivision(&div, RatioT(80000001ull), true, 1, 10, aft, apg, &sub); });
  EXPECT_EQ(text2.rfind("err in FindSubDivision: ", 0), 0u) << text2;
}

TEST_F(FreqHopDivision, SmoothCwLen) {
  double r = 1.0;
  // srcCwLen 10: 10 is even; 4 -> 12 (0.8333 nearer 1 than 8's 1.25)... 8 -> 8 (16 is out);
  // 16 -> nothing valid: stop. The factor of 8 samples per cycle stays.
  EXPECT_TRUE(e.SmoothCwLen(RatioT(10000000ull), RatioT(1000000ull), 30, r));
  EXPECT_EQ(r, 1.25);
  r = 1.0;
  // 32 samples per cycle is already a multiple of 16, so the factor stays 1.
  EXPECT_TRUE(e.SmoothCwLen(RatioT(32000000ull), RatioT(1000000ull), 0, r));  // already a multiple of 16
  EXPECT_EQ(r, 1.0);
  r = 1.0;
  // With no tolerance, 10.5 cannot reach a value the search accepts, so the call fails and leaves
  // r alone.
  EXPECT_FALSE(e.SmoothCwLen(RatioT(10500000ull), RatioT(1000000ull), 0, r));  // 10.5 cannot move
  EXPECT_EQ(r, 1.0);
  // An incoming factor of 1.5 is more than 30 percent away, so it trips the assertion.
  r = 1.5;
  EXPECT_EQ(ThrownText([&] { e.SmoothCwLen(RatioT(10000000ull), RatioT(1000000ull), 30, r); }),
            "Assertion failed: ((r_freqFctr) <= (maxFreqFactor) + (1e-07))");
}

TEST_F(FreqHopDivision, IrregularPiecesAndActFreqTol) {
  std::vector<ChunkEx> sub;
  double phase = 10.0;
  const uint64_t maxSeg = 15999984;
  // Lengths over 15999984 are cut into pieces of that size plus a remainder. Each piece starts
  // where the previous one's carrier stopped, and phase is left at the end of the last piece.
  e.AddIrregularSubSections(&sub, 2 * maxSeg + 5, RatioT(1000000ull), 1.0, 7.0, phase, 4);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[0].Length, maxSeg);
  EXPECT_EQ(sub[1].Length, maxSeg);
  EXPECT_EQ(sub[2].Length, 5u);
  EXPECT_EQ(sub[0].Phase, 10.0);
  EXPECT_EQ(sub[1].Phase, NormalizeAngle(10.0 + maxSeg * (360.0 / 7.0)));
  EXPECT_EQ(sub[2].Phase, NormalizeAngle(sub[1].Phase + maxSeg * (360.0 / 7.0)));
  EXPECT_EQ(phase, NormalizeAngle(sub[2].Phase + 5 * (360.0 / 7.0)));
  for (const ChunkEx& c : sub) {
    EXPECT_FALSE(c.IsRegular);
    EXPECT_EQ(c.Repeats, 1u);
    EXPECT_EQ(c.SectIdx, 4u);
  }
  const double before = phase;
  // A length of zero adds no piece and keeps the phase.
  e.AddIrregularSubSections(&sub, 0, RatioT(1000000ull), 1.0, 7.0, phase, 4);
  EXPECT_EQ(sub.size(), 3u);
  EXPECT_EQ(phase, before);

  // With factor 1 the full tolerance is left.
  EXPECT_EQ(CFreqHop::CalcActFreqTol(RatioT(1000000ull), 1.0, 2.5), 2.5);
  // A factor already applied uses up part of the window: with 2 percent and a factor of 1.01, the
  // remaining room is 1.02 / 1.01 - 1.
  EXPECT_NEAR(CFreqHop::CalcActFreqTol(RatioT(1000000ull), 1.01, 2.0), 100 * (1.02 / 1.01 - 1), 1e-12);
  EXPECT_NEAR(CFreqHop::CalcActFreqTol(RatioT(1000000ull), 1.01, 2.0), 0.990099, 1e-6);
}

TEST_F(FreqHopDivision, SubDivisionLayouts) {
  std::vector<ChunkEx> sub;
  double aft = 7, apg = 7;
  std::vector<Chunk> none;
  // An empty division returns 0 samples and zeroes both reported values.
  EXPECT_EQ(e.FindSubDivision(&none, RatioT(80000000ull), true, 1, 1, aft, apg, &sub), 0u);
  EXPECT_TRUE(sub.empty());
  EXPECT_EQ(aft, 0.0);
  EXPECT_EQ(apg, 0.0);

  // A section starting at sample 5 of cwLen 8 (1/8 at 80 MHz): head 11, chunks of 192 from
  // sample 16, tail.
  std::vector<Chunk> div{Chunk(RatioT(20000000ull), 1.0, 5, 4.0, 0.0, 0),
                         Chunk(RatioT(10000000ull), 1.0, 1000, 8.0, 45.0, 1)};
  // The return value is the total of the division's lengths, 5 + 1000.
  EXPECT_EQ(e.FindSubDivision(&div, RatioT(80000000ull), true, 1, 1, aft, apg, &sub), 1005u);
  ASSERT_EQ(sub.size(), 4u);
  // The 5-sample section is too short for a regular chunk and stays a single piece.
  EXPECT_FALSE(sub[0].IsRegular);
  EXPECT_EQ(sub[0].Length, 5u);
  // 11 samples bring the second section up to sample 16, where the regular chunks start.
  EXPECT_EQ(sub[1].Length, 11u);
  EXPECT_EQ(sub[1].Phase, 45.0);
  EXPECT_TRUE(sub[2].IsRegular);
  EXPECT_EQ(sub[2].Length, 192u);
  // 5 * 192 = 960 samples, the most 192-sample plays that fit after the head.
  EXPECT_EQ(sub[2].Repeats, 5u);
  EXPECT_EQ(sub[2].Phase, NormalizeAngle(45.0 + 11 * 45.0));
  // The tail is the 29 samples left over.
  EXPECT_EQ(sub[3].Length, 1000u - 11u - 960u);
  EXPECT_EQ(sub[3].Phase, NormalizeAngle(sub[2].Phase + 192 * 45.0));

  // Without repeats: pieces only, the section factor still reported.
  div = {Chunk(RatioT(10000000ull), 1.005, 1000, 8.0 / 1.005, 0.0, 0)};
  // With regular chunks turned off, the whole section becomes one irregular piece.
  EXPECT_EQ(e.FindSubDivision(&div, RatioT(80000000ull), false, 1, 1, aft, apg, &sub), 1000u);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_FALSE(sub[0].IsRegular);
  EXPECT_EQ(sub[0].FreqFctr, 1.005);
  // A factor of 1.005 is reported as 0.5 percent.
  EXPECT_NEAR(aft, 0.5, 1e-9);
  // A factor outside the window fails the sub-division.
  EXPECT_EQ(ThrownText([&] { e.FindSubDivision(&div, RatioT(80000000ull), false, 0.4, 1, aft, apg, &sub); }),
            "err in FindSubDivision: Assertion failed: freqFctr <= (100.0 + maxFreqTol) / 100.0");
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
