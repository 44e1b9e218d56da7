// The ramp pattern: start level, flat items held, ramps built point by point, and the
// window that includes the start level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"
#include "wavgen/pattern/tests/PattPlayCheck.h"

namespace KavorElectronics::WavGen {
namespace {

using ModCore::CScriptPlayer;
using ModCore::PlayedScript;
using testing::PattFixture;

class PattRampTest : public ::testing::Test {
 protected:
  void Set(std::initializer_list<std::pair<float, double>> items) {
    std::vector<digpattdata_t> rows;
    for (const auto& [l, d] : items) rows.push_back(digpattdata_t::Make(l, d));
    ASSERT_EQ(lin.SetPattDat(rows.data(), static_cast<uint32_t>(rows.size()), true, nullptr), 1);
  }
  PlayedScript Play(uint8_t runFlag = 0) {
    EXPECT_EQ(lin.DesignWave(0, runFlag), 0);
    PlayedScript played = CScriptPlayer().Play(lin);
    EXPECT_TRUE(played.ok()) << played.error;
    const float start = lin.GetStartLevel();
    EXPECT_EQ(testing::CheckRuns(testing::StreamRuns(played), testing::ExpectedWave(lin, runFlag != 0, &start)), "");
    return played;
  }

  PattFixture f;
  CLinPattern lin{f.consts, f.bounds, nullptr};
};

TEST_F(PattRampTest, StartLevel) {
  EXPECT_EQ(lin.GetStartLevel(), 0.5f);
  ASSERT_EQ(lin.DesignWave(0, 0), 0);
  EXPECT_EQ(lin.SetStartLevel(0.5f), 0);
  EXPECT_FALSE(lin.IsDesignNeeded(0, 0));
  EXPECT_EQ(lin.SetStartLevel(2.0f), 1);
  EXPECT_TRUE(lin.IsDesignNeeded(0, 0));
  EXPECT_EQ(lin.SetStartLevel(2.0000001), 2);
  EXPECT_EQ(lin.SetStartLevel(-2.0000001), 2);
  EXPECT_EQ(lin.SetStartLevel(std::nextafter(2.0f, 3.0f)), 2);
  EXPECT_EQ(lin.SetStartLevel(std::numeric_limits<float>::quiet_NaN()), 2);
  EXPECT_EQ(lin.GetStartLevel(), 2.0f);
  lin.Reset();
  EXPECT_EQ(lin.GetStartLevel(), 0.5f);
  CLinPattern bare;
  EXPECT_EQ(bare.SetStartLevel(1.0f), 2);
  bare.Reset();
  EXPECT_EQ(bare.GetStartLevel(), 0.0f);
}

TEST_F(PattRampTest, WindowIncludesTheStartLevel) {
  Set({{0.0f, 1e-6}, {1.0f, 1e-6}});
  EXPECT_EQ(lin.GetMinVout(), 0.0f);
  ASSERT_EQ(lin.SetStartLevel(-1.0f), 1);
  EXPECT_EQ(lin.GetMinVout(), -1.0f);
  EXPECT_EQ(lin.GetMaxVout(), 1.0f);
  ASSERT_EQ(lin.SetStartLevel(1.5f), 1);
  EXPECT_EQ(lin.GetMinVout(), 0.0f);
  EXPECT_EQ(lin.GetMaxVout(), 1.5f);
}

TEST_F(PattRampTest, FlatItemsAreHeldAndAnyDifferenceRamps) {
  ASSERT_EQ(lin.SetStartLevel(0.0f), 1);
  // Window -1..1 V (a code is 2/4095 V).
  Set({{-1.0f, 1e-6}, {1.0f, 1e-6}, {1.0f, 100e-6}});
  PlayedScript played = Play();
  const uint32_t heldMem = lin.GetSumSegsLen();
  // 80 + 80 ramp points; the flat 8000 points take a repeated segment.
  EXPECT_LT(heldMem, 2000u);
  // One code less on the last item: a ramp of all its points.
  const float oneCode = 1.0f - 2.0f / 4095.0f;
  Set({{-1.0f, 1e-6}, {1.0f, 1e-6}, {oneCode, 100e-6}});
  ASSERT_EQ(lin.GetMinVout(), -1.0f);
  played = Play();
  EXPECT_GE(lin.GetSumSegsLen(), 8000u + 160u);
}

TEST_F(PattRampTest, ZeroDwellItemMovesTheRampStart) {
  ASSERT_EQ(lin.SetStartLevel(0.0f), 1);
  Set({{1.0f, 0.0}, {0.0f, 1e-6}, {0.0f, 5e-6}});
  const PlayedScript played = Play();
  const std::vector<uint16_t> s = played.Expand();
  // Window 0..1 V: the ramp runs down from 4095, then 0 is held.
  ASSERT_GE(s.size(), 480u);
  EXPECT_EQ(s[0], 4095);
  EXPECT_GT(s[1], s[40]);
  EXPECT_EQ(s[80], 0);
}

TEST_F(PattRampTest, GivenLevelHoldsRampsToo) {
  ASSERT_EQ(lin.SetStartLevel(0.0f), 1);
  Set({{1.0f, 100e-9}, {0.0f, 100e-9}});
  const PlayedScript plain = Play(0);
  EXPECT_EQ(lin.GetBuildPass(), 2u);
  EXPECT_EQ(plain.segments[1], plain.segments[0]);
  const PlayedScript run = Play(1);
  ASSERT_GE(run.segments.size(), 2u);
  // The second pass holds the offset level (0.5 V: code 2047) in one chunk.
  EXPECT_EQ(lin.Steps()[1].numChunks, 1u);
  EXPECT_EQ(run.segments[1], std::vector<uint16_t>(192, 2047));
  EXPECT_EQ(run.segments[0], plain.segments[0]);
}

TEST_F(PattRampTest, CountAndBuildRoundDifferently) {
  // At 950 MHz an item of 1 ns has 0.95 points: the memory count (+ 0.01) passes it over,
  // the build (+ 0.1) plays one point.
  struct Open : CLinPattern {
    using CLinPattern::CLinPattern;
    using CBasePattern::ClearTempInfo;
  } p(f.consts, f.bounds, nullptr);
  ASSERT_EQ(p.SetStartLevel(0.0), 1);
  const digpattdata_t rows[] = {digpattdata_t::Make(1.0f, 1e-9), digpattdata_t::Make(1.0f, 1e-6)};
  ASSERT_EQ(p.SetPattDat(rows, 2, true, nullptr), 1);
  // Counted: item 1 no point; item 2 (950 points) is flat after it: 192 + 182.
  uint32_t counted = 0;
  ASSERT_EQ(p.CalcTotPulseLen(950e6, counted), 0);
  EXPECT_EQ(counted, 192u + 182u);
  // Built: a ramp of one point, then 950 held points.
  uint32_t carry = 0;
  p.ClearTempInfo();
  ASSERT_EQ(p.BuildSteps(950e6, carry, nullptr), 0);
  ASSERT_GE(p.Steps().size(), 1u);
  EXPECT_EQ(p.Steps()[0].length, 192u);
  EXPECT_NE(p.Chunks()[0].slope, 0);
  uint64_t built = 0;
  for (const auto& s : p.Steps()) built += static_cast<uint64_t>(s.length) * s.repeats;
  EXPECT_EQ(built, 951u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen
