// The hop engine's record orderings and its lifecycle: construction, reset, copy and
// comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using Chunk = CAPHop::Chunk;
using SubInterval = CAPHop::SubInterval;
using WavGen::testing::ModConstsFixture;

TEST(APHopRecords, ChunkCompare) {
  struct Case {
    Chunk a, b;
    int expect;
  };
  const Case cases[] = {
      {{10, 0, 0, 0.0}, {10, 5, 0, 0.0}, 0},     // cwOffset takes no part
      {{10, 0, 0, 0.0}, {11, 0, 0, 0.0}, 1},     // shorter first
      {{11, 0, 0, 0.0}, {10, 0, 0, 0.0}, -1},
      {{10, 0, 5, 90.0}, {10, 0, 0, 180.0}, 1},  // then the smaller phase
      {{10, 0, 0, 180.0}, {10, 0, 5, 90.0}, -1},
      {{10, 0, 1, 90.0}, {10, 0, 2, 90.0}, 1},   // then the smaller amplitude index
      {{10, 0, 2, 90.0}, {10, 0, 1, 90.0}, -1},
      {{300, 9, 2, 0.5}, {300, 1, 2, 0.5}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Chunk::Compare(&c.a, &c.b), c.expect) << c.a.length << "/" << c.b.length;
    EXPECT_EQ(Chunk::Compare(&c.b, &c.a), -c.expect);
  }
  const Chunk x{};
  EXPECT_EQ(Chunk::Compare(&x, &x), 0);
  EXPECT_EQ(Chunk::Compare(nullptr, &x), -1);
  EXPECT_EQ(Chunk::Compare(&x, nullptr), 1);
  EXPECT_EQ(Chunk::Compare(nullptr, nullptr), 0);
}

class SubIntervals : public ::testing::Test {
 protected:
  // Chunks 0..2 are A B C, chunks 3..5 again A B C, chunk 6 is D.
  std::vector<Chunk> chunks_{{16, 0, 0, 0.0},  {32, 1, 1, 90.0}, {48, 2, 0, 0.0},  {16, 7, 0, 0.0},
                             {32, 8, 1, 90.0}, {48, 9, 0, 0.0},  {16, 0, 1, 45.0}};
};

TEST_F(SubIntervals, CompareBySrcSeg) {
  const CAPHop::SubIntervalComp comp(chunks_);
  struct Case {
    SubInterval a, b;
    int expect;
  };
  const Case cases[] = {
      {{0, 3, 1, 96}, {3, 3, 5, 96}, 0},   // same run elsewhere, other repeats
      {{0, 2, 1, 48}, {3, 3, 1, 96}, 1},   // a prefix orders first
      {{0, 3, 1, 96}, {3, 2, 1, 48}, -1},
      {{0, 1, 1, 16}, {6, 1, 1, 16}, 1},   // equal length: phase 0 before 45
      {{1, 1, 1, 32}, {0, 1, 1, 16}, -1},  // a longer first chunk orders after
      {{0, 0, 1, 0}, {0, 1, 1, 16}, -1},   // empty after every non-empty one
      {{0, 1, 0, 16}, {0, 0, 3, 16}, 0},   // two empty ones are equal
      {{0, 1, 1, 16}, {0, 1, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comp.CompareBySrcSeg(&c.a, &c.b), c.expect) << c.a.iChunk << "+" << c.a.nChunks;
    EXPECT_EQ(comp.CompareBySrcSeg(&c.b, &c.a), -c.expect);
    EXPECT_EQ(comp(&c.a, &c.b), c.expect > 0);
  }
  const SubInterval s{0, 1, 1, 16};
  EXPECT_EQ(comp.CompareBySrcSeg(&s, &s), 0);
  EXPECT_EQ(comp.CompareBySrcSeg(nullptr, &s), -1);
  EXPECT_EQ(comp.CompareBySrcSeg(&s, nullptr), 1);
}

TEST_F(SubIntervals, MapKeysByChunkRunOverShuffledInput) {
  // Every run of one to three chunks starting at 0..4, in a shuffled order, several
  // times: equal runs must land on one key, whatever their position and repeats.
  std::vector<SubInterval> subs;
  for (uint32_t start = 0; start < 5; ++start) {
    for (uint32_t n = 1; n <= 3 && start + n <= 6; ++n) {
      for (uint32_t rep = 1; rep <= 3; ++rep) subs.push_back(SubInterval{start, n, rep, 1});
    }
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(subs.begin(), subs.end(), rng);
    std::map<const SubInterval*, int, CAPHop::SubIntervalComp> keys{CAPHop::SubIntervalComp(chunks_)};
    for (const SubInterval& s : subs) keys.emplace(&s, 0);
    // Distinct runs: by content, A B C repeats at 3, so runs from 3 equal runs from 0
    // (those that stay within the repeated part).
    std::vector<std::vector<Chunk>> distinct;
    for (const SubInterval& s : subs) {
      std::vector<Chunk> run(chunks_.begin() + s.iChunk, chunks_.begin() + s.iChunk + s.nChunks);
      const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const std::vector<Chunk>& d) {
        if (d.size() != run.size()) return false;
        for (size_t i = 0; i < d.size(); ++i) {
          if (Chunk::Compare(&d[i], &run[i]) != 0) return false;
        }
        return true;
      });
      if (!seen) distinct.push_back(run);
    }
    EXPECT_EQ(keys.size(), distinct.size());
    // The map's order is strict: walking it never goes back.
    const CAPHop::SubIntervalComp comp(chunks_);
    const SubInterval* prev = nullptr;
    for (const auto& kv : keys) {
      if (prev != nullptr) {
        EXPECT_GT(comp.CompareBySrcSeg(prev, kv.first), 0);
      }
      prev = kv.first;
    }
  }
}

TEST(APHopLifecycle, DefaultEngineAnswers) {
  CAPHop hop;
  EXPECT_EQ(hop.GetSclk(), 0.0);
  EXPECT_EQ(hop.GetNumSegs(), 0u);
  EXPECT_FALSE(hop.IsSequencerUsed());
  EXPECT_EQ(hop.GetNumDuplicates(), 1u);
  EXPECT_EQ(hop.GetTotDataLen(), 0u);
  EXPECT_EQ(hop.GetNumSeqLines(), 0u);
  EXPECT_EQ(hop.GetSegmentLen(0), 0u);
  float ampl = -1, offs = -1;
  EXPECT_EQ(hop.ShouldSetOutputSettings(&ampl, &offs), 1u);
  EXPECT_EQ(ampl, 1.0f);
  EXPECT_EQ(offs, 0.0f);
  EXPECT_EQ(hop.ShouldSetOutputSettings(nullptr, nullptr), 1u);
  uint32_t line = 9, rep = 9, seg = 9, off = 9;
  EXPECT_TRUE(hop.GetMarkerInfo(&line, &rep, &seg, &off));
  EXPECT_EQ(line + rep + seg + off, 0u);
}

TEST(APHopLifecycle, ResetEmptiesABuiltEngineAndTheNextBuildRefillsIt) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const double ampls[] = {0.25, 1.0, 0.5};
  ASSERT_EQ(hop.BuildScript(1e6, 3, ampls, nullptr, 1e-4, 2, 1), RetCode::RES_OK);
  ASSERT_GT(hop.GetNumSegs(), 0u);
  CAPHop built;
  built.Init(f.consts, nullptr);
  built.CopyInfo(hop);
  hop.ResetInfo();
  EXPECT_EQ(hop.GetNumSegs(), 0u);
  EXPECT_TRUE(hop.Chunks().empty());
  EXPECT_TRUE(hop.Markers().empty());
  EXPECT_TRUE(hop.SeqSteps().empty());
  EXPECT_EQ(hop.GetSclk(), 0.0);
  EXPECT_EQ(hop.Constants(), &f.consts);  // binding kept
  ASSERT_EQ(hop.BuildScript(1e6, 3, ampls, nullptr, 1e-4, 2, 1), RetCode::RES_OK);
  EXPECT_TRUE(hop.IsEqual(built));
}

TEST(APHopLifecycle, IsEqualAndCopyInfo) {
  ModConstsFixture f, g;
  CAPHop a(f.consts, nullptr), b(f.consts, nullptr), c(g.consts, nullptr);
  a.ResetInfo();
  b.ResetInfo();
  c.ResetInfo();
  EXPECT_TRUE(a.IsEqual(a));
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_FALSE(a.IsEqual(c));  // other constants object

  const double ampls[] = {0.4, 0.8, 0.4};
  const double phases[] = {0, 90, 180};
  ASSERT_EQ(a.BuildScript(2e6, 3, ampls, phases, 5e-5, 1, 1), RetCode::RES_OK);
  EXPECT_FALSE(a.IsEqual(b));
  b.CopyInfo(a);
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_TRUE(a.IsEqual(b));
  b.CopyInfo(b);  // self-copy changes nothing
  EXPECT_TRUE(b.IsEqual(a));

  // Equal-length tables: a build of other values of the same shape compares unequal,
  // and copying makes them equal again.
  const double other[] = {0.4, 0.6, 0.4};
  ASSERT_EQ(b.BuildScript(2e6, 3, other, phases, 5e-5, 1, 1), RetCode::RES_OK);
  EXPECT_FALSE(b.IsEqual(a));
  c.CopyInfo(a);
  EXPECT_EQ(c.Constants(), &f.consts);
  EXPECT_TRUE(c.IsEqual(a));
}

TEST(APHopLifecycle, IsEqualComparesTableDoublesByBits) {
  ModConstsFixture f;
  CAPHop a(f.consts, nullptr), b(f.consts, nullptr);
  const double pos[] = {0.0, 1.0};
  const double neg[] = {-0.0, 1.0};
  const double phases[] = {0.0, 0.0};
  // 0.0 and -0.0 are equal numbers but different table entries.
  ASSERT_EQ(a.BuildScript(1e6, 2, pos, phases, 1e-4, 1, 1), RetCode::RES_OK);
  ASSERT_EQ(b.BuildScript(1e6, 2, neg, phases, 1e-4, 1, 1), RetCode::RES_OK);
  ASSERT_EQ(a.AmplTable().size(), b.AmplTable().size());
  EXPECT_FALSE(a.IsEqual(b));
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
