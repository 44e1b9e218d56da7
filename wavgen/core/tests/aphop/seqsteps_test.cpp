// Segments and sequence steps from sub-intervals, and the script side of the hop engine:
// segment writing from the cached carrier cycle, the prefix, the context checks and the
// marker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/HopDesignChecker.h"
#include "wavgen/core/tests/wavcore/test_script.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using Chunk = CAPHop::Chunk;
using SubInterval = CAPHop::SubInterval;
using SrcSeg = CAPHop::SrcSeg;
using SeqStep = CAPHop::SeqStep;
using WavGen::testing::CheckDesign;
using WavGen::testing::DesignCheck;
using WavGen::testing::ModConstsFixture;

// Result of one BuildSeqSteps call: the return code, the chunk list as the call left it (it is
// passed by pointer and may be rewritten), the segments and steps built, the total length and
// whatever was logged to stderr.
struct Built {
  uint32_t rc = 0;
  std::vector<Chunk> chunks;
  std::vector<SrcSeg> segs;
  std::vector<SeqStep> steps;
  unsigned long long totLen = 0;
  std::string err;
};

// The chunks are taken by value, so every call starts from its own copy. Stderr is captured around
// the call so a test can check the logged assertion text, or that nothing was logged.
Built Build(unsigned long long vBuffLen, const std::vector<SubInterval>& subs, std::vector<Chunk> chunks,
            const IMCConsts& cc) {
  Built b;
  b.chunks = std::move(chunks);
  ::testing::internal::CaptureStderr();
  b.rc = CAPHop::BuildSeqSteps(vBuffLen, &subs, &b.chunks, &b.segs, &b.steps, b.totLen, &cc, nullptr);
  b.err = ::testing::internal::GetCapturedStderr();
  return b;
}

// Reduces the steps to (segment index, repeats) pairs so one comparison checks the whole sequence.
std::vector<std::pair<uint32_t, uint32_t>> Steps(const Built& b) {
  std::vector<std::pair<uint32_t, uint32_t>> v;
  for (const SeqStep& s : b.steps) v.emplace_back(s.iSeg, s.nRepeats);
  return v;
}

TEST(APHopSeqSteps, ShortBuffersBecomeOnePlainSegment) {
  ModConstsFixture f;
  // Together the two calls pin the boundary: 102400 samples still count as short, and 16 samples
  // more do not.
  EXPECT_TRUE(CAPHop::ShouldNotUseRepeats(102400, &f.consts));
  EXPECT_FALSE(CAPHop::ShouldNotUseRepeats(102416, &f.consts));
  // A x 3, B x 1: 784 samples, played as one segment A A A B.
  const std::vector<Chunk> chunks{{192, 0, 0, 0.0}, {208, 0, 1, 90.0}};
  // 3 x 192 + 208 = 784. The middle sub-interval has zero repeats and adds nothing. The chunk list
  // is unrolled to one chunk per played copy, so it ends with four entries, the last being B.
  const std::vector<SubInterval> subs{{0, 1, 3, 192}, {0, 0, 0, 0}, {1, 1, 1, 208}};
  const Built b = Build(784, subs, chunks, f.consts);
  ASSERT_EQ(b.rc, RetCode::RES_OK) << b.err;
  ASSERT_EQ(b.segs.size(), 1u);
  EXPECT_EQ(b.segs[0].length, 784u);
  EXPECT_EQ(b.segs[0].nChunks, 4u);
  EXPECT_EQ(Steps(b), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
  EXPECT_EQ(b.totLen, 784u);
  ASSERT_EQ(b.chunks.size(), 4u);
  EXPECT_EQ(b.chunks[3].length, 208u);

  // 102,400 samples of one chunk repeated: still plain.
  const Built c = Build(102400, {{0, 1, 100, 1024}}, {{1024, 0, 0, 0.0}}, f.consts);
  ASSERT_EQ(c.rc, RetCode::RES_OK);
  EXPECT_EQ(c.segs.size(), 1u);
  // The single 1024-sample chunk is unrolled 100 times: 100 x 1024 = 102400 samples in one
  // segment.
  EXPECT_EQ(c.chunks.size(), 100u);
}

TEST(APHopSeqSteps, EqualRunsShareASegment) {
  ModConstsFixture f;
  // A x 1, B x 1000, A x 1 (A at two places of the chunk list).
  const std::vector<Chunk> chunks{{192, 0, 0, 0.0}, {208, 0, 1, 0.0}, {192, 3, 0, 0.0}};
  const std::vector<SubInterval> subs{{0, 1, 1, 192}, {1, 1, 1000, 208}, {2, 1, 1, 192}};
  // Played length is 192 x 2 + 208 x 1000 = 208384. totLen counts stored samples only, 192 + 208 =
  // 400, because the third sub-interval reuses segment 0 even though it names chunk 2.
  const Built b = Build(192 * 2 + 208 * 1000, subs, chunks, f.consts);
  ASSERT_EQ(b.rc, RetCode::RES_OK) << b.err;
  ASSERT_EQ(b.segs.size(), 2u);
  EXPECT_EQ(Steps(b), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1000}, {0, 1}}));
  EXPECT_EQ(b.totLen, 400u);
  EXPECT_EQ(b.segs[1].offset, 192u);
  EXPECT_EQ(b.segs[1].iChunk, 1u);
  EXPECT_EQ(b.chunks.size(), 2u);
}

TEST(APHopSeqSteps, LongRepeatsAreSplit) {
  ModConstsFixture f;
  // The steps sum to 3 + 16000000 + 16000000 + 7999997 = 40000000. The repeats go to three
  // single-repeat lines first, then lines of at most 16000000.
  const Built b = Build(192ull * 40000000, {{0, 1, 40000000, 192}}, {{192, 0, 0, 0.0}}, f.consts);
  ASSERT_EQ(b.rc, RetCode::RES_OK) << b.err;
  EXPECT_EQ(Steps(b), (std::vector<std::pair<uint32_t, uint32_t>>{
                          {0, 1}, {0, 1}, {0, 1}, {0, 16000000}, {0, 16000000}, {0, 7999997}}));
}

TEST(APHopSeqSteps, Bounds) {
  ModConstsFixture f;
  // 1001 distinct segments.
  std::vector<Chunk> chunks;
  std::vector<SubInterval> subs;
  unsigned long long total = 0;
  // Each length 192 + 16k is a distinct multiple of 16, so no two sub-intervals can share a
  // segment.
  for (uint32_t k = 0; k < 1001; ++k) {
    chunks.push_back(Chunk{192 + 16 * k, 0, 0, 0.0});
    subs.push_back(SubInterval{k, 1, 1, 192 + 16ull * k});
    total += 192 + 16ull * k;
  }
  Built b = Build(total, subs, chunks, f.consts);
  // The 1001st segment passes the bound of 1000 segments. The call stops there: 1000 segments stay
  // built and the chunk list is not touched.
  EXPECT_EQ(b.rc, RetCode::ERR_OUTOFMEMORY);
  EXPECT_EQ(b.err, "");  // a bound, not a fault
  EXPECT_EQ(b.segs.size(), 1000u);
  EXPECT_EQ(b.chunks.size(), 1001u);  // unchanged
  // 1000 are fine.
  subs.pop_back();
  // Drops the last length, 192 + 16 x 1000 = 16192, so the total matches the 1000 remaining
  // sub-intervals.
  b = Build(total - (192 + 16 * 1000), subs, chunks, f.consts);
  EXPECT_EQ(b.rc, RetCode::RES_OK);

  // Memory and lines of a small share.
  ModConstsFixture small(ModConstsFixture::Memory{4096, 8, 5});
  b = Build(4000ull * 2 + 192 * 3, {{0, 1, 2, 4000}, {1, 1, 3, 192}}, {{4000, 0, 0, 0.0}, {192, 0, 1, 0.0}},
            small.consts);
  EXPECT_EQ(b.rc, RetCode::ERR_OUTOFMEMORY);  // 4000 + 192 + 2 x 16 > 4096
  // 60000000 - 3 = 59999997 repeats split as 16000000 x 3 + 11999997.
  b = Build(192ull * 60000000, {{0, 1, 60000000, 192}}, {{192, 0, 0, 0.0}}, small.consts);
  EXPECT_EQ(b.rc, RetCode::ERR_OUTOFMEMORY);  // 3 + 4 lines > 5
}

TEST(APHopSeqSteps, LengthMismatchFails) {
  ModConstsFixture f;
  // 1000 x 192 = 192000 differs from 200000, so the length assertion fails and is logged.
  const Built b = Build(200000, {{0, 1, 1000, 192}}, {{192, 0, 0, 0.0}}, f.consts);
  EXPECT_EQ(b.rc, RetCode::ERR_FAIL);
  EXPECT_THAT(b.err, ::testing::HasSubstr("ERR: CAPHop::BuildSeqSteps() (line="));
  EXPECT_THAT(b.err, ::testing::HasSubstr("): Assertion failed: vBuffLen == totLen.\n"));
  // No sub-interval: nothing, and the chunk list is left alone.
  const Built e = Build(0, {}, {{192, 0, 0, 0.0}}, f.consts);
  EXPECT_EQ(e.rc, RetCode::RES_OK);
  EXPECT_TRUE(e.segs.empty());
  EXPECT_EQ(e.chunks.size(), 1u);
}

// A built design of two phases (PSK 0/180 through a table).
class Written : public ::testing::Test {
 protected:
  void SetUp() override {
    hop_.Init(f_.consts, nullptr);
    const double ampls[] = {0.0001, 1.0, 1.0, 0.5};
    const double phases[] = {270.0, 90.0, 0.0, 0.0};
    const double dws[] = {2e-6, 3e-6, 1e-6, 2e-6};
    ASSERT_EQ(hop_.BuildScript(1e6, 4, ampls, phases, dws, 1, 1), RetCode::RES_OK);
  }
  // Writes the first chunk of segment 0 through a writer of n samples.
  std::vector<uint16_t> FirstChunk(uint32_t n, bool prefix, uint32_t* count) {
    // The buffer is filled with 0xFFFF so unwritten samples stand out, since no valid code exceeds
    // 4094.
    ctx_.Reset(true);
    buf_.assign(n, 0xFFFF);
    w_.Init(buf_.data(), n);
    ctx_.pWriter_ = &w_;
    hop_.StartWriteSegment(ctx_, 0, prefix);
    *count = hop_.WriteSegmentChunk(ctx_);
    return buf_;
  }
  ModConstsFixture f_;
  CAPHop hop_;
  WriteSegs::SegWrCtx ctx_;
  CSampBuffWriter w_;
  std::vector<uint16_t> buf_;
};

TEST_F(Written, SampleCodes) {
  const DesignCheck d = CheckDesign(hop_, f_.consts);
  ASSERT_TRUE(d.ok()) << d.Text();
  const std::vector<uint16_t> s = d.played.Expand();
  // A cycle length divisible by 4 makes the quarter- and half-cycle positions whole samples.
  const uint32_t cw = hop_.CwLen();
  ASSERT_EQ(cw % 4, 0u);
  // Section 0: 0.0001 at 270 degrees: -0.2047 -> 2046. Section 1 (at 2 us): full scale at
  // 90 degrees -> 4094, a quarter later 2047, half a cycle later 0.
  EXPECT_EQ(s[0], 2046);
  // Section 1 starts after section 0's 2 us dwell. The position is scaled the same way the engine
  // places marker 1, and the assert checks that the two agree.
  const size_t s1 = static_cast<size_t>(2e-6 * hop_.DwTimesFactor() * hop_.GetSclk());
  ASSERT_EQ(hop_.Markers()[1].pos, s1);
  EXPECT_EQ(s[s1], 4094);
  EXPECT_EQ(s[s1 + cw / 2], 0);
  EXPECT_EQ(s[s1 + cw / 4], 2047);
  for (uint16_t v : s) ASSERT_LE(v, 4094);
}

TEST(APHopScript, SampleCodeTable) {
  struct Case {
    double v, ampl;
    uint16_t code;
  };
  const Case cases[] = {
      {1.0, 1.0, 4094},  {-1.0, 1.0, 0},     {0.0, 1.0, 2047},   {-0.0001, 1.0, 2046}, {0.0001, 1.0, 2047},
      {0.5, 0.5, 2558},  {-0.5, -1.0, 3070}, {1.0, 1.5, 4094},   {-1.0, 2.0, 0},       {0.9999, 1.0, 4093},
  };
  for (const Case& c : cases) {
    // The codes match truncation of v x ampl x 2047 + 2047, clamped to [0, 4094]. For example,
    // 0.25 x 2047 + 2047 = 2558.75 gives 2558, and -0.2047 + 2047 = 2046.8 gives 2046. Products
    // beyond full scale clamp to 4094 or 0.
    EXPECT_EQ(CAPHop::SampleCode(c.v, c.ampl * 2047, 2047, 2047), c.code) << c.v << " x " << c.ampl;
  }
}

TEST_F(Written, SinkSizesGiveTheSameBytes) { EXPECT_TRUE(WavGen::testing::PlaysAlikeForSinkSizes(hop_)); }

TEST_F(Written, PrefixComesFirst) {
  uint32_t n = 0;
  std::vector<uint16_t> first = FirstChunk(10, true, &n);
  // With the prefix on, all 10 writer samples go to the prefix and none to the segment.
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(ctx_.nPrefixWritten_, 10u);
  EXPECT_EQ(ctx_.nWritten_, 0u);
  EXPECT_EQ(first, std::vector<uint16_t>(10, 2046));  // the segment's first sample
  w_.Init(buf_.data(), 10);
  // The second call of 10 samples finishes the 16-sample prefix with 6 more, then writes 4 segment
  // samples: 6 + 4 = 10.
  EXPECT_EQ(hop_.WriteSegmentChunk(ctx_), 10u);
  EXPECT_EQ(ctx_.nPrefixWritten_, 16u);
  EXPECT_EQ(ctx_.nWritten_, 4u);
  EXPECT_FALSE(ctx_.ErrorBit());
}

TEST_F(Written, ContextChecks) {
  uint32_t n = 0;
  // A writer of 1 << 20 samples is large enough to finish segment 0 in a single call.
  FirstChunk(1 << 20, false, &n);
  ASSERT_TRUE(ctx_.IsFinished());
  EXPECT_EQ(n, hop_.GetSegmentLen(0));
  // A finished segment writes nothing more.
  EXPECT_EQ(hop_.WriteSegmentChunk(ctx_), 0u);
  EXPECT_TRUE(ctx_.IsFinished());
  EXPECT_FALSE(ctx_.ErrorBit());

  // A context started by another script.
  WavGen::testing::TestScript other;
  other.segs = {std::vector<uint16_t>(192, 0)};
  WriteSegs::SegWrCtx foreign;
  std::vector<uint16_t> buf(64);
  CSampBuffWriter w;
  w.Init(buf.data(), 64);
  foreign.pWriter_ = &w;
  // The context was started by a different script. hop_ refuses to write through it, writes
  // nothing and sets the error bit.
  other.StartWriteSegment(foreign, 0, false);
  EXPECT_EQ(hop_.WriteSegmentChunk(foreign), 0u);
  EXPECT_TRUE(foreign.ErrorBit());
  WriteSegs::SegWrCtx foreign2;
  other.StartWriteSegment(foreign2, 0, false);
  // Ending a foreign context only sets the error bit. The context stays initialized.
  hop_.EndWriteSegment(foreign2, false);
  EXPECT_TRUE(foreign2.ErrorBit());
  EXPECT_TRUE(foreign2.IsInitialized());  // nothing else changed

  // No writer, or a segment beyond the last.
  WriteSegs::SegWrCtx noWriter;
  hop_.StartWriteSegment(noWriter, 0, false);
  EXPECT_EQ(hop_.WriteSegmentChunk(noWriter), 0u);
  EXPECT_TRUE(noWriter.ErrorBit());
  WriteSegs::SegWrCtx beyond;
  beyond.pWriter_ = &w;
  // GetNumSegs is one past the last valid index, so starting there must fail on the first write.
  hop_.StartWriteSegment(beyond, hop_.GetNumSegs(), false);
  EXPECT_EQ(hop_.WriteSegmentChunk(beyond), 0u);
  EXPECT_TRUE(beyond.ErrorBit());
}

TEST_F(Written, LinesAndMarker) {
  const uint32_t n = static_cast<uint32_t>(hop_.SeqSteps().size());
  uint32_t seg = 9, reps = 9;
  uint8_t flag = 9;
  // The outputs are preset to 9 so the test can see that an out-of-range line zeroes them.
  EXPECT_FALSE(hop_.GetSeqLine(n, seg, reps, flag));
  EXPECT_EQ(seg + reps + flag, 0u);
  ASSERT_TRUE(hop_.GetSeqLine(0, seg, reps, flag));
  EXPECT_EQ(flag, 0);
  // Null outputs are accepted and simply skipped.
  EXPECT_TRUE(hop_.GetMarkerInfo(nullptr, nullptr, nullptr, nullptr));
  uint32_t line = 9, rep = 9, off = 9;
  EXPECT_TRUE(hop_.GetMarkerInfo(&line, &rep, &seg, &off));
  EXPECT_EQ(line + rep + off, 0u);
  EXPECT_EQ(seg, hop_.SeqSteps()[0].iSeg);
}

TEST(APHopScript, PlainDesignHasNoLines) {
  ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const double ampls[] = {1.0, 0.5};
  // With no phase table and a single dwell time, the design needs no sequencer. It builds one
  // segment whose length equals the played length.
  ASSERT_EQ(hop.BuildScript(1e6, 2, ampls, nullptr, 2e-6, 1, 1), RetCode::RES_OK);
  EXPECT_FALSE(hop.IsSequencerUsed());
  EXPECT_EQ(hop.GetNumSegs(), 1u);
  EXPECT_EQ(hop.GetNumSeqLines(), 0u);
  EXPECT_EQ(hop.GetSegmentLen(0), hop.GetTotDataLen());
  EXPECT_TRUE(WavGen::testing::IsSoundDesign(hop, f.consts));
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
