// Symbol-map records, the table-driven translation and the generic map.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "wavgen/digmod/CGenericModMap.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

// Returns the text of a std::runtime_error, or a fixed text when nothing is thrown; any other
// exception passes through to the test.
template <class F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<nothing thrown>";
}

// The mask is the smallest all-ones value that covers indices 0 to n-1, at least 1 and at most
// 255. For 5 entries, index 4 needs three bits, giving 7. For 129 entries, index 128 needs eight
// bits, giving 255. 0 and 1000 are clamped to 1 and 255.
TEST(SymbolMask, FollowsTheTableSize) {
  const std::pair<uint32_t, uint8_t> cases[] = {{0, 1},     {1, 1},     {2, 1},     {3, 3},     {4, 3},
                                                {5, 7},     {8, 7},     {9, 15},    {16, 15},   {17, 31},
                                                {128, 127}, {129, 255}, {256, 255}, {1000, 255}};
  for (auto [n, mask] : cases) EXPECT_EQ(IDigModMap::GetSymbolMask(n), mask) << n;
}

// A negative magnitude is made positive and the argument turned 180 degrees: (-2, 90) becomes (2,
// 270), and (-1, 180) becomes (1, 0). Arguments wrap into the circle: 720 becomes 0 and -90
// becomes 270. -1e-20 ends as exactly 360.0 because adding 360 rounds away the tiny part.
TEST(ConstellPointRecord, Normalises) {
  struct Case {
    double m, a, em, ea;
  };
  for (const Case& k :
       {Case{-2.0, 90.0, 2.0, 270.0}, Case{1.0, 720.0, 1.0, 0.0}, Case{1.0, -90.0, 1.0, 270.0},
        Case{1.0, -1e-20, 1.0, 360.0}, Case{0.5, 359.5, 0.5, 359.5}, Case{-1.0, 180.0, 1.0, 0.0}}) {
    const ConstellPoint p(k.m, k.a);
    EXPECT_EQ(p.Magnitude, k.em) << k.m << " " << k.a;
    EXPECT_EQ(p.Argument, k.ea) << k.m << " " << k.a;
  }
  const ConstellPoint d;
  EXPECT_EQ(d.Magnitude, 0.0);
  EXPECT_EQ(d.Argument, 0.0);
}

class StandardTransformTest : public ::testing::Test {
 protected:
  const SymbolIdx table_[4] = {{0, 0, 1}, {1, 1, 0}, {2, 2, 3}, {3, 3, 2}};
};

// A null output makes the call a size query that reports the source length. unchanged stays true
// while every byte is already inside the table mask. Byte 5 with 4 entries is masked to 5 & 3 = 1,
// so it reads entry 1 and clears unchanged.
TEST_F(StandardTransformTest, BytesSizeQueryAndMasking) {
  const unsigned char same[] = {0, 1, 2, 3};
  unsigned char out[4] = {9, 9, 9, 9};
  uint32_t len = 0;
  bool unchanged = false;
  CGenericModMap::StandardTransform(same, 4, 4, table_, nullptr, len, unchanged);
  EXPECT_EQ(len, 4u);
  EXPECT_TRUE(unchanged);
  CGenericModMap::StandardTransform(same, 4, 4, table_, out, len, unchanged);
  EXPECT_EQ(std::vector<unsigned char>(out, out + 4), std::vector<unsigned char>(same, same + 4));

  const unsigned char five[] = {5};
  CGenericModMap::StandardTransform(five, 1, 4, table_, out, len, unchanged);
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(out[0], 1);

  std::vector<uint32_t> ids, iIds, qIds;
  CGenericModMap::StandardTransform(same, 4, 4, table_, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 2, 3}));
  CGenericModMap::StandardTransform(same, 4, 4, table_, &iIds, &qIds);
  EXPECT_EQ(iIds, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(qIds, (std::vector<uint32_t>{1, 0, 3, 2}));
}

// The table is checked before the list, and the outputs are checked last. Each refusal leaves the
// length and the id vector untouched.
TEST_F(StandardTransformTest, RefusesBadArgumentsBeforeAnyChange) {
  uint32_t len = 77;
  bool unchanged = false;
  std::vector<uint32_t> ids = {5};
  EXPECT_EQ(
      ThrownText([&] { CGenericModMap::StandardTransform(nullptr, 0, 4, nullptr, nullptr, len, unchanged); }),
      "Assertion failed: __null != mapTable && 0 < numOfSymbols");
  EXPECT_EQ(
      ThrownText([&] { CGenericModMap::StandardTransform(nullptr, 3, 4, table_, nullptr, len, unchanged); }),
      "Assertion failed: 0 == srcListLen || __null != srcSymbList");
  EXPECT_EQ(len, 77u);
  EXPECT_EQ(ThrownText([&] { CGenericModMap::StandardTransform(nullptr, 0, 4, table_, nullptr); }),
            "Assertion failed: __null != pConstellIds");
  EXPECT_EQ(ThrownText([&] { CGenericModMap::StandardTransform(nullptr, 3, 4, table_, &ids); }),
            "Assertion failed: 0 == srcListLen || __null != srcSymbList");
  EXPECT_EQ(ids, std::vector<uint32_t>{5});
  EXPECT_EQ(ThrownText([&] { CGenericModMap::StandardTransform(nullptr, 0, 4, table_, &ids, nullptr); }),
            "Assertion failed: __null != pILevelsIds && __null != pQLevelsIds");
}

TEST(GenericMap, ResetMap) {
  const CGenericModMap m;
  EXPECT_EQ(m.GetConstellLen(), 1u);
  EXPECT_EQ(m.GetNumIQLevels(), 2u);
  EXPECT_EQ(m.GetRefAmplitude(), 1.0);
  EXPECT_EQ(m.ModLevel(), 0);
  EXPECT_EQ(m.GetConstell(nullptr)[0].Magnitude, 1.0);
  EXPECT_EQ(m.GetIQLevels(nullptr)[1], 1.0);
  // A one-entry table has mask 1: a byte with bit 0 set reads entry 0, not a second entry.
  const unsigned char src[] = {0, 1, 3, 255};
  std::vector<uint32_t> ids, iIds, qIds;
  m.Transform(src, 4, &ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 0, 0}));
  m.Transform(src, 4, &iIds, &qIds);
  EXPECT_EQ(iIds, (std::vector<uint32_t>{1, 1, 1, 1}));
  EXPECT_EQ(qIds, (std::vector<uint32_t>{0, 0, 0, 0}));
  // The symbol rate divides by at least one bit (ModLevel() stays 0).
  EXPECT_EQ(m.CalcSymbolRate(1000.0), 1000.0);
}

// Three points are padded to a four-entry table. Symbol 3 reads the padding entry, whose id and
// level indices are all 0.
TEST(GenericMap, ThreePointsSizeTheTablesToFour) {
  const ConstellPoint pts[] = {{1.0, 0.0}, {1.0, 120.0}, {1.0, 240.0}};
  const CGenericModMap m(pts, 3);
  EXPECT_EQ(m.NumOfSymbols(), 4u);
  const unsigned char sym3[] = {3};
  std::vector<uint32_t> ids, iIds, qIds;
  m.Transform(sym3, 1, &ids);
  m.Transform(sym3, 1, &iIds, &qIds);
  EXPECT_EQ(ids, std::vector<uint32_t>{0});
  EXPECT_EQ(iIds, std::vector<uint32_t>{0});
  EXPECT_EQ(qIds, std::vector<uint32_t>{0});
  EXPECT_EQ(m.CalcSymbolRate(1000.0), 500.0);  // two bits per table index
  EXPECT_EQ(m.ModLevel(), 0);
}

TEST(GenericMap, DuplicatesAndLevelsInOrderOfAppearance) {
  const ConstellPoint pts[] = {{2.0, 0.0}, {2.0, 0.0}, {1.0, 90.0}};
  const CGenericModMap m(pts, 3);
  EXPECT_EQ(m.GetRefAmplitude(), 2.0);
  uint32_t n = 0;
  const double* levels = m.GetIQLevels(&n);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(levels[0], 1.0);
  EXPECT_EQ(levels[1], 0.0);
  EXPECT_EQ(levels[2], 0.5 * std::cos(3.141592653589793 / 2));
  EXPECT_NE(levels[2], 0.0);
  EXPECT_EQ(levels[3], 0.5);
  const ConstellPoint* c = m.GetConstell(nullptr);
  EXPECT_EQ(c[1].Magnitude, 0.0);  // duplicate: left all-zero
  const unsigned char src[] = {0, 1, 2, 3};
  std::vector<uint32_t> ids, iIds, qIds;
  m.Transform(src, 4, &ids);
  m.Transform(src, 4, &iIds, &qIds);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 2, 0}));
  EXPECT_EQ(iIds, (std::vector<uint32_t>{0, 0, 2, 0}));
  EXPECT_EQ(qIds, (std::vector<uint32_t>{1, 1, 3, 0}));
}

TEST(GenericMap, ZeroMagnitudesShareOneLevel) {
  const ConstellPoint pts[] = {{0.0, 0.0}, {0.0, 90.0}};
  const CGenericModMap m(pts, 2);
  EXPECT_EQ(m.GetRefAmplitude(), 1.0);
  EXPECT_EQ(m.GetNumIQLevels(), 1u);
  EXPECT_EQ(m.GetIQLevels(nullptr)[0], 0.0);
}

// 129 points already need eight index bits, so the table is 256 entries, the same as for 256
// points. 8000/8 = 1000. Byte 255 reads entry 255. 257 points are refused and the 256-entry map is
// kept.
TEST(GenericMap, TableSizesUpTo256) {
  std::vector<ConstellPoint> pts;
  for (int i = 0; i < 256; ++i) pts.emplace_back(1.0 + i, 0.0);
  CGenericModMap m(pts.data(), 129);
  EXPECT_EQ(m.NumOfSymbols(), 256u);
  m.Init(pts.data(), 256);
  EXPECT_EQ(m.NumOfSymbols(), 256u);
  EXPECT_EQ(m.CalcSymbolRate(8000.0), 1000.0);
  const unsigned char top[] = {255};
  std::vector<uint32_t> ids;
  m.Transform(top, 1, &ids);
  EXPECT_EQ(ids, std::vector<uint32_t>{255});
  pts.emplace_back(300.0, 0.0);
  EXPECT_EQ(ThrownText([&] { m.Init(pts.data(), 257); }), "Assertion failed: 256 >= constellLen");
  EXPECT_EQ(m.NumOfSymbols(), 256u);  // unchanged
}

// Null points with a non-zero count, a NaN magnitude or an infinite argument throw before the map
// changes, so the two-point map and its 180-degree point survive. Zero points with a null pointer
// are accepted and give the one-point reset map.
TEST(GenericMap, RefusesBadPointsBeforeAnyChange) {
  const ConstellPoint good[] = {{1.0, 0.0}, {1.0, 180.0}};
  CGenericModMap m(good, 2);
  EXPECT_EQ(ThrownText([&] { m.Init(nullptr, 2); }),
            "Assertion failed: 0 == constellLen || __null != constellation");
  ConstellPoint bad[] = {{1.0, 0.0}, {1.0, 0.0}};
  bad[1].Magnitude = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(
      ThrownText([&] { m.Init(bad, 2); }),
      "Assertion failed: Is_Finite(constellation[i].Magnitude) && Is_Finite(constellation[i].Argument)");
  bad[1] = ConstellPoint(1.0, 0.0);
  bad[1].Argument = INFINITY;
  EXPECT_THROW(m.Init(bad, 2), std::runtime_error);
  EXPECT_EQ(m.NumOfSymbols(), 2u);
  EXPECT_EQ(m.GetConstell(nullptr)[1].Argument, 180.0);
  m.Init(nullptr, 0);  // no points: the reset map
  EXPECT_EQ(m.NumOfSymbols(), 1u);
}

// The copy keeps its own tables after the source is reset, assignment copies the level count, and
// CopyInfo onto itself leaves the four-entry table intact.
TEST(GenericMap, CopiesAreDeep) {
  const ConstellPoint pts[] = {{1.0, 0.0}, {0.5, 90.0}, {1.0, 200.0}};
  CGenericModMap a(pts, 3);
  const CGenericModMap b(a);
  a.ResetInfo();
  EXPECT_EQ(b.NumOfSymbols(), 4u);
  EXPECT_EQ(b.GetConstell(nullptr)[2].Argument, 200.0);
  CGenericModMap c;
  c = b;
  EXPECT_EQ(c.GetNumIQLevels(), b.GetNumIQLevels());
  c.CopyInfo(c);
  EXPECT_EQ(c.NumOfSymbols(), 4u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
