// The division of the virtual buffer: regular lengths, carrier offsets, slices cut into a
// regular run with ragged ends, the grouping into legal segments, and the carrier that
// amplitude-only hops continue sample-exactly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using Chunk = CAPHop::Chunk;
using SubInterval = CAPHop::SubInterval;
using WavGen::testing::CheckDesign;
using WavGen::testing::DesignCheck;
using WavGen::testing::ModConstsFixture;

TEST(APHopDivision, RegLenAndCwOffset) {
  ModConstsFixture f;
  struct Case {
    uint32_t cwLen, lenDiv, nMin, nMax;
  };
  const Case cases[] = {{4, 16, 12, 999999}, {6, 48, 4, 333333}, {2288, 2288, 1, 6993}, {13, 208, 1, 76923}};
  for (const Case& c : cases) {
    CAPHop::RegLen r;
    CAPHop::CalcRegLen(c.cwLen, &f.consts, r);
    EXPECT_EQ(r.lenDiv, c.lenDiv) << c.cwLen;
    EXPECT_EQ(r.nMin, c.nMin) << c.cwLen;
    EXPECT_EQ(r.nMax, c.nMax) << c.cwLen;
  }
  EXPECT_EQ(CAPHop::CalcCwOffset(90, 4), 1u);
  EXPECT_EQ(CAPHop::CalcCwOffset(359.9, 4), 0u);
  EXPECT_EQ(CAPHop::CalcCwOffset(-90, 4), 3u);
  EXPECT_EQ(CAPHop::CalcCwOffset(720 + 180, 10), 5u);
  EXPECT_EQ(CAPHop::CalcCwOffset(44.9, 8), 1u);
}

// An engine with a built design, for calling the division's parts directly.
class Division : public ::testing::Test {
 protected:
  void SetUp() override {
    hop_.Init(f_.consts, nullptr);
    const double ampls[] = {1.0, 0.5};
    ASSERT_EQ(hop_.BuildScript(1e6, 2, ampls, nullptr, 1e-4, 1, 1), RetCode::RES_OK);
  }
  CAPHop::Slice MakeSlice(uint64_t start, uint64_t length, uint32_t iAmpl = 0) const {
    CAPHop::Slice s;
    s.start = start;
    s.length = length;
    s.iAmpl = iAmpl;
    return s;
  }
  ModConstsFixture f_;
  CAPHop hop_;
  std::vector<Chunk> chunks_;
  std::vector<SubInterval> subs_;
};

TEST_F(Division, EmptyTotalGivesEmptyLists) {
  std::vector<CAPHop::MarkerPos> markers{{1, 1}};
  chunks_.push_back(Chunk{});
  EXPECT_EQ(hop_.FindVBuffDivision(1e9, 4, hop_.HopSections().data(), 2, 0, 1.0, 1024, &chunks_, &markers, &subs_),
            RetCode::RES_OK);
  EXPECT_TRUE(chunks_.empty());
  EXPECT_TRUE(markers.empty());
  EXPECT_TRUE(subs_.empty());
}

TEST_F(Division, SliceCutting) {
  CAPHop::RegLen r;
  CAPHop::CalcRegLen(4, &f_.consts, r);  // lenDiv 16, nMin 12: regular runs need 384 samples
  // Short slice: one chunk.
  hop_.ProcVBuffSlice(MakeSlice(0, 300), 4, r, &chunks_, &subs_);
  ASSERT_EQ(subs_.size(), 1u);
  EXPECT_EQ(subs_[0].srcLen, 300u);
  // Exactly 2 x nMin x lenDiv after an aligned start: two repetitions of 192, no tail.
  chunks_.clear();
  subs_.clear();
  hop_.ProcVBuffSlice(MakeSlice(0, 384), 4, r, &chunks_, &subs_);
  ASSERT_EQ(subs_.size(), 1u);
  EXPECT_EQ(subs_[0].nRepeats, 2u);
  EXPECT_EQ(subs_[0].srcLen, 192u);
  // After a short slice of 300 samples, a long one starting unaligned: a head of 4 samples
  // joins the previous sub-interval, then a regular run and a tail.
  chunks_.clear();
  subs_.clear();
  hop_.ProcVBuffSlice(MakeSlice(0, 300, 0), 4, r, &chunks_, &subs_);
  CAPHop::Slice s = MakeSlice(300, 1012, 1);  // ends on an address: 1312
  s.cwOffset = 0;
  s.phase = 0;
  hop_.ProcVBuffSlice(s, 4, r, &chunks_, &subs_);
  ASSERT_EQ(subs_.size(), 3u);
  EXPECT_EQ(subs_[0].srcLen, 304u);
  EXPECT_EQ(subs_[0].nChunks, 2u);
  EXPECT_EQ(chunks_[1].length, 4u);
  EXPECT_EQ(chunks_[1].iAmpl, 1u);
  // 1008 aligned samples: regular length minimising tail + length: 16 x 12 = 192 gives
  // 5 x 192 + 48; 16 x 13 = 208: 4 x 208 + 176; the first wins.
  EXPECT_EQ(subs_[1].srcLen, 192u);
  EXPECT_EQ(subs_[1].nRepeats, 5u);
  EXPECT_EQ(subs_[2].srcLen, 48u);
  // The running chunk advanced by the head: 4 samples = one cycle of 4, same phase.
  EXPECT_EQ(chunks_[2].phase, 0.0);
  EXPECT_EQ(chunks_[2].cwOffset, 0u);

  // Grouping: the 48-sample tail is too short; the run before it gives up a repetition.
  EXPECT_EQ(CAPHop::GroupSubIntervals(&subs_, &chunks_, &f_.consts, nullptr), RetCode::RES_OK);
  EXPECT_EQ(subs_[1].nRepeats, 4u);
  EXPECT_EQ(subs_[2].srcLen, 240u);
  EXPECT_EQ(subs_[2].nChunks, 2u);
  uint64_t total = 0;
  for (const SubInterval& x : subs_) {
    if (x.IsEmpty()) continue;
    EXPECT_TRUE(f_.consts.ValidSegLen(static_cast<unsigned long long>(x.srcLen)));
    total += x.TotLen();
  }
  EXPECT_EQ(total, 1312u);
}

TEST_F(Division, GroupingMergesNeighbours) {
  // Three short pieces of 100, 50 and 42 samples merge into one of 192.
  chunks_ = {{100, 0, 0, 0.0}, {50, 0, 1, 0.0}, {42, 0, 0, 0.0}};
  subs_ = {{0, 1, 1, 100}, {1, 1, 1, 50}, {2, 1, 1, 42}};
  EXPECT_EQ(CAPHop::GroupSubIntervals(&subs_, &chunks_, &f_.consts, nullptr), RetCode::RES_OK);
  EXPECT_EQ(subs_[0].iChunk, 0u);
  EXPECT_EQ(subs_[0].nChunks, 3u);
  EXPECT_EQ(subs_[0].srcLen, 192u);
  EXPECT_TRUE(subs_[1].IsEmpty());
  EXPECT_TRUE(subs_[2].IsEmpty());
  // A piece that cannot become legal.
  chunks_ = {{100, 0, 0, 0.0}};
  subs_ = {{0, 1, 1, 100}};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CAPHop::GroupSubIntervals(&subs_, &chunks_, &f_.consts, nullptr), RetCode::ERR_FAIL);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Assertion failed: ok"), std::string::npos);
  // Too long for one segment.
  chunks_ = {{16000000, 0, 0, 0.0}};
  subs_ = {{0, 1, 1, 16000000}};
  EXPECT_EQ(CAPHop::GroupSubIntervals(&subs_, &chunks_, &f_.consts, nullptr), RetCode::ERR_OUTOFMEMORY);
}

TEST_F(Division, GroupingStopsAtAGroupThatSharesTheChunk) {
  // 96 samples take the first of two repetitions of a 192-sample run (288); the ragged 40
  // after the run takes its last one (232) and cannot grow back into the 288, which holds
  // the run's chunk already: it grows forwards over the 8 instead (240).
  chunks_ = {{96, 0, 0, 0.0}, {192, 0, 1, 0.0}, {40, 0, 0, 0.0}, {8, 0, 1, 0.0}};
  subs_ = {{0, 1, 1, 96}, {1, 1, 2, 192}, {2, 1, 1, 40}, {3, 1, 1, 8}};
  EXPECT_EQ(CAPHop::GroupSubIntervals(&subs_, &chunks_, &f_.consts, nullptr), RetCode::RES_OK);
  const std::vector<std::array<uint64_t, 4>> want = {{0, 2, 1, 288}, {0, 0, 0, 0}, {1, 3, 1, 240}, {0, 0, 0, 0}};
  ASSERT_EQ(subs_.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    const SubInterval& x = subs_[k];
    if (want[k][1] == 0) {
      EXPECT_TRUE(x.IsEmpty()) << k;
      continue;
    }
    EXPECT_EQ((std::array<uint64_t, 4>{x.iChunk, x.nChunks, x.nRepeats, x.srcLen}), want[k]) << k;
  }
}

// Amplitude-only hops continue the carrier: the played stream is one sine of the design's
// cycle length whose amplitude changes at the section starts, sample for sample.
TEST(APHopDivisionCarrier, AmplitudeHopsContinueTheCarrier) {
  struct Case {
    double cwFreq;
    std::vector<double> ampls, dws;
  };
  const Case cases[] = {
      {200e6, {1.0, 0.6, 0.9, 0.3}, {1.37e-6, 0.731e-6, 2.113e-6, 0.917e-6}},
      {1e6, {1.0, 0.2, 0.7}, {13.1e-6, 7.77e-6, 21.9e-6}},
      {383e6, {0.5, 1.0}, {0.1234e-6, 0.4321e-6}},
  };
  for (const Case& c : cases) {
    ModConstsFixture f;
    CAPHop hop(f.consts, nullptr);
    const uint32_t n = static_cast<uint32_t>(c.ampls.size());
    ASSERT_EQ(hop.BuildScript(c.cwFreq, n, c.ampls.data(), nullptr, c.dws.data(), 2, 1), RetCode::RES_OK);
    const DesignCheck d = CheckDesign(hop, f.consts);
    ASSERT_TRUE(d.ok()) << d.Text();
    const std::vector<uint16_t> s = d.played.Expand();
    const uint32_t cw = hop.CwLen();
    const auto& markers = hop.Markers();
    ASSERT_GE(markers.size(), n);
    size_t m = 0;
    int worst = 0;
    const uint64_t end = markers.back().pos;  // up to the last section's start
    for (uint64_t k = 0; k < end; ++k) {
      while (m + 1 < markers.size() && markers[m + 1].pos <= k) ++m;
      const double a = hop.AmplTable()[hop.HopSections()[markers[m].iHop].iAmpl];
      const double v = std::sin(2 * std::numbers::pi * static_cast<double>(k % cw) / cw);
      const int expect = static_cast<int>(2047 + 2047 * a * v);
      worst = std::max(worst, std::abs(expect - static_cast<int>(s[k])));
    }
    EXPECT_LE(worst, 1) << "carrier " << c.cwFreq << " cycle " << cw;
  }
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
