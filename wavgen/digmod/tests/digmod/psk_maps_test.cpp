// The fixed PSK maps, offset QPSK, pi/4-DQPSK and the two-level and N-PSK maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "wavgen/digmod/CAskModMap.h"
#include "wavgen/digmod/CNPskModMap.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/digmod/FixedPskModMaps.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

// Used only to turn degrees into radians when the levels are checked against cos and sin.
constexpr double kPi = 3.141592653589793;

// Runs the byte protocol in two passes: a size query with null output, then the fill into a buffer
// of that size. The queried length and unchanged flag come from the first pass. The vector is cut
// to the length the fill pass reports, and the fill is skipped for an empty result.
std::vector<unsigned char> Bytes(const IDigModMap& m, const std::vector<unsigned char>& src,
                                 uint32_t* queried, bool* unchanged) {
  uint32_t len = 0;
  bool same = true;
  m.Transform(src.data(), static_cast<uint32_t>(src.size()), nullptr, len, same);
  if (queried != nullptr) *queried = len;
  if (unchanged != nullptr) *unchanged = same;
  std::vector<unsigned char> out(len);
  if (len != 0) m.Transform(src.data(), static_cast<uint32_t>(src.size()), out.data(), len, same);
  out.resize(len);
  return out;
}

// Each fixed map places N unit points 360/N degrees apart from its first argument (45 for QPSK, 0
// otherwise). Each symbol's id is the symbol itself. The symbol rate is the bit rate divided by
// ModLevel().
TEST(FixedPskMaps, LevelsAreCosineAndSineOfThePoints) {
  const std::unique_ptr<IDigModMap> maps[] = {
      std::make_unique<CBPSKModMap>(), std::make_unique<CQPSKModMap>(), std::make_unique<C8PSKModMap>(),
      std::make_unique<C16PSKModMap>()};
  const uint32_t symbols[] = {2, 4, 8, 16};
  const double firstArg[] = {0.0, 45.0, 0.0, 0.0};
  for (size_t m = 0; m < 4; ++m) {
    const IDigModMap& map = *maps[m];
    ASSERT_EQ(map.NumOfSymbols(), symbols[m]);
    EXPECT_EQ(map.GetRefAmplitude(), 1.0);
    EXPECT_EQ(map.CalcSymbolRate(1200.0), 1200.0 / map.ModLevel());
    uint32_t nPts = 0, nLevels = 0;
    const ConstellPoint* pts = map.GetConstell(&nPts);
    const double* levels = map.GetIQLevels(&nLevels);
    ASSERT_EQ(nPts, symbols[m]);
    std::vector<unsigned char> all(symbols[m]);
    for (uint32_t s = 0; s < symbols[m]; ++s) all[s] = static_cast<unsigned char>(s);
    std::vector<uint32_t> iIds, qIds, ids;
    map.Transform(all.data(), symbols[m], &iIds, &qIds);
    map.Transform(all.data(), symbols[m], &ids);
    for (uint32_t s = 0; s < symbols[m]; ++s) {
      SCOPED_TRACE("map " + std::to_string(m) + " symbol " + std::to_string(s));
      EXPECT_EQ(ids[s], s);
      EXPECT_EQ(pts[s].Magnitude, 1.0);
      EXPECT_NEAR(pts[s].Argument, firstArg[m] + s * 360.0 / symbols[m], 1e-12);
      ASSERT_LT(iIds[s], nLevels);
      ASSERT_LT(qIds[s], nLevels);
      const double arg = pts[s].Argument * kPi / 180.0;
      EXPECT_NEAR(levels[iIds[s]], std::cos(arg), 1e-15);
      EXPECT_NEAR(levels[qIds[s]], std::sin(arg), 1e-15);
    }
  }
  // The 8PSK point at 90 degrees has I exactly 0 (the cosine would give 6.1e-17).
  const C8PSKModMap psk8;
  std::vector<uint32_t> i, q;
  const unsigned char ninety[] = {2};
  psk8.Transform(ninety, 1, &i, &q);
  EXPECT_EQ(psk8.GetIQLevels(nullptr)[i[0]], 0.0);
}

// Pins the exact point order and level indices, so a change in coding order fails here.
TEST(FixedPskMaps, PinnedCodings) {
  // QPSK symbols 0..3 sit at 45, 135, 225, 315 degrees: not Gray-coded.
  const CQPSKModMap qpsk;
  const ConstellPoint* p = qpsk.GetConstell(nullptr);
  EXPECT_EQ(p[0].Argument, 45.0);
  EXPECT_EQ(p[1].Argument, 135.0);
  EXPECT_EQ(p[2].Argument, 225.0);
  EXPECT_EQ(p[3].Argument, 315.0);

  const C8PSKModMap psk8;
  uint32_t len = 0;
  bool unchanged = false;
  // 8PSK passes bytes 0 to 7 through unchanged. 9 is masked to 9 & 7 = 1 and reported as changed.
  EXPECT_EQ(Bytes(psk8, {0, 1, 7}, &len, &unchanged), (std::vector<unsigned char>{0, 1, 7}));
  EXPECT_EQ(len, 3u);
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(Bytes(psk8, {9}, nullptr, &unchanged), std::vector<unsigned char>{1});
  EXPECT_FALSE(unchanged);

  const C16PSKModMap psk16;
  const double* l16 = psk16.GetIQLevels(nullptr);
  std::vector<uint32_t> i, q;
  const unsigned char four[] = {4}, nine[] = {9};
  // Symbol 4 lies at 90 degrees and uses levels 0 and 1. Symbol 9 lies at 9*22.5 = 202.5 degrees,
  // with cos -0.92388 and sin -0.38268, found at levels 6 and 8.
  psk16.Transform(four, 1, &i, &q);
  EXPECT_EQ(i[0], 0u);
  EXPECT_EQ(q[0], 1u);
  psk16.Transform(nine, 1, &i, &q);
  EXPECT_EQ(i[0], 6u);
  EXPECT_EQ(q[0], 8u);
  EXPECT_EQ(l16[6], -0.9238795325112867);
  EXPECT_EQ(l16[8], -0.3826834323650898);
}

// Each symbol is emitted as a pair: an intermediate point, then the symbol. The symbol count
// doubles, which keeps the symbol rate equal to the bit rate (1000 for 1000). Between 0 and 2 the
// intermediate is 1, between 2 and 0 it is 3, and between 1 and 3 it is 0.
TEST(OffsetQpsk, PinnedSequences) {
  const COQPSKModMap m;
  EXPECT_EQ(m.SymbolDupFactor(), 2u);
  EXPECT_EQ(m.CalcSymbolRate(1000.0), 1000.0);
  uint32_t len = 0;
  bool unchanged = true;
  // The first symbol of a list is its own intermediate point.
  EXPECT_EQ(Bytes(m, {0, 2, 0}, &len, &unchanged), (std::vector<unsigned char>{0, 0, 1, 2, 3, 0}));
  EXPECT_EQ(len, 6u);
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(Bytes(m, {1, 3}, nullptr, nullptr), (std::vector<unsigned char>{1, 1, 0, 3}));
  EXPECT_EQ(Bytes(m, {0, 1, 2, 3}, nullptr, nullptr), (std::vector<unsigned char>{0, 0, 1, 1, 2, 2, 3, 3}));
  // An empty list maps to an empty, unchanged result.
  EXPECT_EQ(Bytes(m, {}, &len, &unchanged), std::vector<unsigned char>{});
  EXPECT_EQ(len, 0u);
  EXPECT_TRUE(unchanged);

  const unsigned char src[] = {1, 3};
  std::vector<uint32_t> ids = {9}, i = {9}, q = {9};
  // The id form doubles the list the same way and replaces the vector's earlier contents.
  m.Transform(src, 2, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 1, 0, 3}));
  m.Transform(src, 2, &i, &q);
  EXPECT_EQ(i.size(), 4u);
  EXPECT_EQ(i[2], 0u);  // point 0: (+, +)
  EXPECT_EQ(q[2], 0u);
  m.Transform(src, 0, &ids);
  EXPECT_TRUE(ids.empty());
  // A null source with a non-zero length, or a null output vector, throws.
  EXPECT_THROW(m.Transform(nullptr, 2, &ids), std::runtime_error);
  EXPECT_THROW(m.Transform(src, 2, nullptr), std::runtime_error);
}

// Eight points carry four input symbols, two bits each, so 1000 bits/s give 500 symbols/s. The
// phase starts at point 0 and each symbol moves it: symbol 0 by +1 point (45 degrees), 1 by +3, 2
// by -3, 3 by -1. So nine zeros walk 1..7, 0, 1, and 0,1,2,3 go 1, 4, 1, 0.
TEST(Pi4Dqpsk, PinnedSequencesAndSteps) {
  const CPI4DQPSKModMap m;
  EXPECT_EQ(m.GetConstellLen(), 8u);
  EXPECT_EQ(m.GetNumIQLevels(), 5u);
  EXPECT_EQ(m.NumOfSymbols(), 4u);
  EXPECT_EQ(m.CalcSymbolRate(1000.0), 500.0);
  uint32_t len = 0;
  bool unchanged = true;
  EXPECT_EQ(Bytes(m, std::vector<unsigned char>(9, 0), &len, &unchanged),
            (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
  EXPECT_EQ(len, 9u);
  EXPECT_FALSE(unchanged);
  // Every call starts again from 0 degrees.
  EXPECT_EQ(Bytes(m, {3, 3}, nullptr, nullptr), (std::vector<unsigned char>{7, 6}));
  EXPECT_EQ(Bytes(m, {0, 1, 2, 3}, nullptr, nullptr), (std::vector<unsigned char>{1, 4, 1, 0}));
  EXPECT_EQ(Bytes(m, {5}, nullptr, nullptr), std::vector<unsigned char>{3});  // taken modulo 4

  // Inside a list each step is an odd multiple of 45 degrees.
  std::vector<unsigned char> src;
  // 200 varied bytes up to 250 exercise the masking of large values.
  for (int k = 0; k < 200; ++k) src.push_back(static_cast<unsigned char>((k * 37 + 11) % 251));
  std::vector<uint32_t> ids;
  m.Transform(src.data(), static_cast<uint32_t>(src.size()), &ids);
  const ConstellPoint* pts = m.GetConstell(nullptr);
  double previous = 0.0;
  for (uint32_t id : ids) {
    // The step from the previous point in units of 45 degrees, kept non-negative, must be odd,
    // which excludes a standing phase and the 90- and 180-degree steps.
    const double step = std::fmod(pts[id].Argument - previous + 360.0, 360.0) / 45.0;
    EXPECT_EQ(std::fmod(step, 2.0), 1.0);
    previous = pts[id].Argument;
  }
  std::vector<uint32_t> i, q;
  m.Transform(src.data(), 0, &i, &q);
  EXPECT_TRUE(i.empty() && q.empty());
}

TEST(AskMap, LevelsAndEntries) {
  struct Case {
    double a0, a1;
    std::vector<double> levels;
    SymbolIdx e0, e1;
    double ref;
  };
  const Case cases[] = {
      {0.0, 1.0, {0.0, 1.0}, {0, 0, 0}, {1, 1, 0}, 1.0},
      {1.0, 0.5, {1.0, 0.0, 0.5}, {0, 0, 1}, {1, 2, 1}, 1.0},
      {-1.0, 1.0, {-1.0, 0.0, 1.0}, {0, 0, 1}, {1, 2, 1}, 1.0},
      {2.0, 4.0, {0.5, 0.0, 1.0}, {0, 0, 1}, {1, 2, 1}, 4.0},
      {0.0, 0.0, {0.0}, {0, 0, 0}, {0, 0, 0}, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.a0) + " " + std::to_string(k.a1));
    const CAskModMap m(k.a0, k.a1);
    uint32_t n = 0;
    const double* levels = m.GetIQLevels(&n);
    EXPECT_EQ(std::vector<double>(levels, levels + n), k.levels);
    const unsigned char src[] = {0, 1};
    std::vector<uint32_t> ids, i, q;
    m.Transform(src, 2, &ids);
    m.Transform(src, 2, &i, &q);
    EXPECT_EQ(SymbolIdx(ids[0], i[0], q[0]), k.e0);
    EXPECT_EQ(SymbolIdx(ids[1], i[1], q[1]), k.e1);
    EXPECT_EQ(m.GetRefAmplitude(), k.ref);
  }
  const CAskModMap neg(-1.0, 1.0);
  EXPECT_EQ(neg.GetConstell(nullptr)[0].Argument, 180.0);
  EXPECT_EQ(neg.GetConstell(nullptr)[0].Magnitude, 1.0);
  double a0 = 0, a1 = 0, ref = 0;
  // The getter returns the scaled amplitudes and the reference: 2/4 = 0.5 and 4/4 = 1.
  CAskModMap(2.0, 4.0).GetAmplitudes(a0, a1, ref);
  EXPECT_EQ(a0, 0.5);
  EXPECT_EQ(a1, 1.0);
  EXPECT_EQ(ref, 4.0);

  // The default map has two levels and one bit per symbol, so the rate is unchanged.
  const CAskModMap reset;
  EXPECT_EQ(reset.GetNumIQLevels(), 2u);
  EXPECT_EQ(reset.CalcSymbolRate(300.0), 300.0);
}

// NaN fails the "0.0 <= Magnitude" check. Infinity is refused as well. After both refusals the map
// keeps its three levels and its 0.5 magnitude, and a copy sees the same.
TEST(AskMap, NotANumberIsRefusedAndChangesNothing) {
  CAskModMap m(1.0, 0.5);
  try {
    m.SetAmplitudes(std::numeric_limits<double>::quiet_NaN(), 1.0);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Assertion failed: 0.0 <= constell_[0].Magnitude && 0.0 <= constell_[1].Magnitude");
  }
  EXPECT_THROW(m.SetAmplitudes(INFINITY, 1.0), std::runtime_error);
  EXPECT_EQ(m.GetNumIQLevels(), 3u);
  EXPECT_EQ(m.GetConstell(nullptr)[1].Magnitude, 0.5);
  const CAskModMap copy(m);
  EXPECT_EQ(copy.GetNumIQLevels(), 3u);
}

// For phases 0 and 180 the levels are cos and sin of each phase in turn: 1, 0, -1 and sin(pi) =
// 1.22e-16, which is not 0. Symbol 0 uses levels 0 and 1, symbol 1 uses levels 2 and 3. Two equal
// phases share id 0 and two levels. Phases are normalised (-90 to 270, 450 to 90). A NaN phase is
// refused and the old phases kept.
TEST(PskMap, PhasesLevelsAndEntries) {
  const CPskModMap reset;
  EXPECT_EQ(reset.GetNumIQLevels(), 3u);
  const CPskModMap m(0.0, 180.0);
  uint32_t n = 0;
  const double* levels = m.GetIQLevels(&n);
  EXPECT_EQ(std::vector<double>(levels, levels + n),
            (std::vector<double>{1.0, 0.0, -1.0, 1.2246467991473532e-16}));
  const unsigned char src[] = {0, 1};
  std::vector<uint32_t> ids, i, q;
  m.Transform(src, 2, &ids);
  m.Transform(src, 2, &i, &q);
  EXPECT_EQ(SymbolIdx(ids[0], i[0], q[0]), SymbolIdx(0, 0, 1));
  EXPECT_EQ(SymbolIdx(ids[1], i[1], q[1]), SymbolIdx(1, 2, 3));

  const CPskModMap same(0.0, 0.0);
  same.Transform(src, 2, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(same.GetNumIQLevels(), 2u);

  double p0 = 0, p1 = 0;
  CPskModMap(-90.0, 450.0).GetPhases(p0, p1);
  EXPECT_EQ(p0, 270.0);
  EXPECT_EQ(p1, 90.0);
  CPskModMap bad(0.0, 90.0);
  EXPECT_THROW(bad.SetPhases(std::nan(""), 0.0), std::runtime_error);
  bad.GetPhases(p0, p1);
  EXPECT_EQ(p1, 90.0);
}

// Three phases are padded to four symbols, and the padding phase reads back as 0. The rate halves
// for two bits per symbol, while ModLevel() stays 0. GetPhases is a two-call protocol: a null
// buffer only returns the count.
TEST(NPskMap, PhaseTables) {
  const double three[] = {0.0, 120.0, 240.0};
  const CNPskModMap m(three, 3);
  EXPECT_EQ(m.NumOfSymbols(), 4u);
  EXPECT_EQ(m.ModLevel(), 0);
  EXPECT_EQ(m.CalcSymbolRate(100.0), 50.0);
  uint32_t n = 0;
  m.GetPhases(nullptr, n);
  ASSERT_EQ(n, 4u);
  std::vector<double> phases(n);
  m.GetPhases(phases.data(), n);
  EXPECT_EQ(phases, (std::vector<double>{0.0, 120.0, 240.0, 0.0}));

  // Null phases with count 0 give the one-symbol reset map, but with a non-zero count they throw.
  CNPskModMap r(nullptr, 0);
  EXPECT_EQ(r.NumOfSymbols(), 1u);
  EXPECT_THROW(CNPskModMap(nullptr, 3), std::runtime_error);
  // Failures reach the caller and leave the map as it was.
  r.SetPhases(three, 3);
  const double withNaN[] = {0.0, std::nan("")};
  try {
    r.SetPhases(withNaN, 2);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Assertion failed: Is_Finite(phases[i])");
  }
  EXPECT_EQ(r.NumOfSymbols(), 4u);
  std::vector<double> many(257, 10.0);
  EXPECT_THROW(r.SetPhases(many.data(), 257), std::runtime_error);
  EXPECT_EQ(r.NumOfSymbols(), 4u);
  r.SetPhases(many.data(), 256);
  EXPECT_EQ(r.NumOfSymbols(), 256u);
  const CNPskModMap copy(r);
  EXPECT_EQ(copy.NumOfSymbols(), 256u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
