// Square QAM maps.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "wavgen/digmod/CNQAMModMap.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

template <class Map>
void CheckMap() {
  // N is the alphabet size (16, 64 or 256); each power of two gives ModLevel = bit_width(N) - 1,
  // so 16 -> 5 - 1 = 4 bits per symbol.
  constexpr uint32_t N = Map::sqrtN_ * Map::sqrtN_;
  const Map m;
  SCOPED_TRACE(N);
  EXPECT_EQ(m.NumOfSymbols(), N);
  EXPECT_EQ(m.GetNumIQLevels(), Map::sqrtN_);
  EXPECT_EQ(m.ModLevel(), std::bit_width(N) - 1);
  EXPECT_EQ(m.GetRefAmplitude(), 1.0);

  // Levels fall evenly from +1/sqrt(2) to -1/sqrt(2).
  uint32_t nLevels = 0;
  const double* levels = m.GetIQLevels(&nLevels);
  ASSERT_EQ(nLevels, Map::sqrtN_);
  EXPECT_EQ(levels[0], 0.7071067811865476);
  EXPECT_EQ(levels[nLevels - 1], -0.7071067811865476);
  const double step = 2 * 0.7071067811865476 / (nLevels - 1);
  for (uint32_t i = 1; i < nLevels; ++i) EXPECT_NEAR(levels[i - 1] - levels[i], step, 1e-15) << i;

  std::set<std::pair<uint32_t, uint32_t>> grid;
  // Each symbol value 0..N-1 appears once; 255 is the largest one needed, so unsigned char holds
  // them all.
  std::vector<unsigned char> all(N);
  for (uint32_t s = 0; s < N; ++s) all[s] = static_cast<unsigned char>(s);
  std::vector<uint32_t> ids, iIds, qIds;
  // The single-list form is expected to give identity ids; the two-list form gives the per-axis
  // level ids checked below.
  m.Transform(all.data(), N, &ids);
  m.Transform(all.data(), N, &iIds, &qIds);
  const ConstellPoint* pts = m.GetConstell(nullptr);
  for (uint32_t s = 0; s < N; ++s) {
    uint32_t first = 0, second = 0;
    Map::MatrixPos(static_cast<unsigned char>(s), first, second);
    // Bit k of first is bit 2k + 1; bit k of second is bit 2k XOR bit 2k + 1.
    for (uint32_t k = 0; k < Map::modLevel_ / 2u; ++k) {
      EXPECT_EQ((first >> k) & 1u, (s >> (2 * k + 1)) & 1u) << s;
      EXPECT_EQ((second >> k) & 1u, ((s >> (2 * k)) ^ (s >> (2 * k + 1))) & 1u) << s;
    }
    EXPECT_EQ(ids[s], s);
    EXPECT_EQ(iIds[s], second);
    EXPECT_EQ(qIds[s], first);
    grid.insert({first, second});
    const double iv = levels[second], qv = levels[first];
    EXPECT_NEAR(pts[s].Magnitude * std::cos(pts[s].Argument * 3.141592653589793 / 180.0), iv, 1e-15);
    EXPECT_NEAR(pts[s].Magnitude * std::sin(pts[s].Argument * 3.141592653589793 / 180.0), qv, 1e-15);
  }
  // The set drops duplicates, so a size of N proves that no two symbols share a grid cell.
  EXPECT_EQ(grid.size(), N);  // a bijection onto the square grid
  for (auto [f, s] : grid) {
    EXPECT_LT(f, Map::sqrtN_);
    EXPECT_LT(s, Map::sqrtN_);
  }
  // Corners: magnitude exactly 1.
  for (uint32_t s = 0; s < N; ++s) {
    // A corner pairs ±1/sqrt(2) on both axes, so sqrt(0.5 + 0.5) = 1 and the magnitude is compared
    // exactly.
    if ((iIds[s] == 0 || iIds[s] == nLevels - 1) && (qIds[s] == 0 || qIds[s] == nLevels - 1)) {
      EXPECT_EQ(pts[s].Magnitude, 1.0) << s;
    }
  }
  uint32_t len = 0;
  bool unchanged = false;
  // With a null destination and only in-range symbols, the call must still report that nothing
  // changed.
  m.Transform(all.data(), N, nullptr, len, unchanged);
  EXPECT_TRUE(unchanged);
}

TEST(QamMaps, StructureOfEveryOrder) {
  CheckMap<CNQAMModMap<16u>>();
  CheckMap<CNQAMModMap<64u>>();
  CheckMap<CNQAMModMap<256u>>();
}

TEST(QamMaps, SixteenQamInFull) {
  const CNQAMModMap<16u> m;
  EXPECT_EQ(m.GetIQLevels(nullptr)[1], 0.23570226039551587);
  struct Row {
    uint32_t i, q;
    double mag, arg;
  };
  // Worked row for symbol 1: I = 0.2357 and Q = 0.7071 give magnitude sqrt(0.0556 + 0.5) =
  // 0.745356 and argument atan2(0.7071, 0.2357) = 71.5651 degrees.
  const Row rows[16] = {{0, 0, 1.0, 45},
                        {1, 0, 0.745356, 71.5651},
                        {1, 1, 0.333333, 45},
                        {0, 1, 0.745356, 18.4349},
                        {2, 0, 0.745356, 108.4349},
                        {3, 0, 1.0, 135},
                        {3, 1, 0.745356, 161.5651},
                        {2, 1, 0.333333, 135},
                        {2, 2, 0.333333, 225},
                        {3, 2, 0.745356, 198.4349},
                        {3, 3, 1.0, 225},
                        {2, 3, 0.745356, 251.5651},
                        {0, 2, 0.745356, 341.5651},
                        {1, 2, 0.333333, 315},
                        {1, 3, 0.745356, 288.4349},
                        {0, 3, 1.0, 315}};
  std::vector<unsigned char> all(16);
  for (int s = 0; s < 16; ++s) all[s] = static_cast<unsigned char>(s);
  std::vector<uint32_t> iIds, qIds;
  m.Transform(all.data(), 16, &iIds, &qIds);
  const ConstellPoint* pts = m.GetConstell(nullptr);
  for (int s = 0; s < 16; ++s) {
    EXPECT_EQ(iIds[s], rows[s].i) << s;
    EXPECT_EQ(qIds[s], rows[s].q) << s;
    EXPECT_NEAR(pts[s].Magnitude, rows[s].mag, 5e-7) << s;
    EXPECT_NEAR(pts[s].Argument, rows[s].arg, 5e-5) << s;
  }
  // Not a Gray code: the neighbours 1 and 2 differ in two bits.
  EXPECT_EQ(std::popcount(1u ^ 2u), 2);
  EXPECT_EQ(qIds[1], qIds[0]);
  EXPECT_EQ(iIds[2], iIds[1]);
  // The symbol rate is the bit rate over bits per symbol: 1.2e7 / 4 = 3e6, and 6 and 8 bits give
  // 2e6 and 1.5e6 below.
  EXPECT_EQ(m.CalcSymbolRate(1.2e7), 3e6);
}

TEST(QamMaps, PinnedPointsOfTheLargerOrders) {
  const CNQAMModMap<64u> m64;
  const ConstellPoint* p = m64.GetConstell(nullptr);
  // Worked case: 21 = 010101 gives first = 0 and second = 7, so I = -0.7071 and Q = +0.7071,
  // placing it at 135 degrees; 42 and 63 follow the same way.
  const uint32_t corners[] = {0, 21, 42, 63};
  const double args[] = {45, 135, 225, 315};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(p[corners[k]].Magnitude, 1.0);
    EXPECT_NEAR(p[corners[k]].Argument, args[k], 1e-12);
  }
  EXPECT_EQ(m64.CalcSymbolRate(1.2e7), 2e6);

  const CNQAMModMap<256u> m256;
  std::vector<uint32_t> i, q;
  const unsigned char syms[] = {255, 1};
  m256.Transform(syms, 2, &i, &q);
  EXPECT_EQ(i[0], 0u);
  EXPECT_EQ(q[0], 15u);
  EXPECT_NEAR(m256.GetConstell(nullptr)[255].Argument, 315.0, 1e-12);
  EXPECT_EQ(i[1], 1u);
  EXPECT_EQ(q[1], 0u);
  EXPECT_NEAR(m256.GetConstell(nullptr)[1].Magnitude, 0.935711, 5e-7);
  EXPECT_NEAR(m256.GetConstell(nullptr)[1].Argument, 49.0856, 5e-5);
  EXPECT_EQ(m256.CalcSymbolRate(1.2e7), 1.5e6);

  const CNQAMModMap<16u> m16;
  // 200 (11001000) lies outside 16-QAM's 0..15 but shares its low four bits with 8; the test
  // expects the same ids as 8.
  const unsigned char big[] = {200}, eight[] = {8};
  std::vector<uint32_t> i1, q1, i2, q2;
  m16.Transform(big, 1, &i1, &q1);
  m16.Transform(eight, 1, &i2, &q2);
  EXPECT_EQ(i1, i2);
  EXPECT_EQ(q1, q2);
  uint32_t len = 0;
  // Starting unchanged at true shows that the false result was written by the call.
  bool unchanged = true;
  m16.Transform(big, 1, nullptr, len, unchanged);
  EXPECT_FALSE(unchanged);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
