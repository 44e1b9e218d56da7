// Chunk groups, segments, sequence steps, hop markers and the minimum step count.
#include <gtest/gtest.h>

#include <cmath>

#include "wavgen/core/RetCode.h"
#include "wavgen/core/tests/fhop/FreqHopProbe.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using ModCore::ChunkGroup;
using ModCore::HopMarker;
using ModCore::RetCode;
using ModCore::SeqStep;
using RatioT = CFreqHop::RatioT;
using ChunkEx = CFreqHop::SamplesChunkEx;
using Seg = CFreqHop::SrcSegment;
using SegChunk = CFreqHop::SegChunk;

// Drives CFreqHop's segment layout directly. GroupSubSections sorts a list of regular, repeatable
// chunks and irregular chunks into groups. BuildSeqLines turns those groups into segments,
// sequence steps and hop markers, and accumulates the total segment length, the memory used and
// the repeats. FixTooFewNumSeqSteps raises the step count of a script that is too short. Reg and
// Irr make chunks at a fixed 1 MHz clock, and Build runs the grouping and then the build on the
// fixture's engine, so a test can inspect both the groups and the lists. kMaxSeg is 16000000 - 16,
// the longest segment the irregular cases below produce.
constexpr uint64_t kMaxSeg = 15999984;
// The largest repeat count one step holds, as the split cases below confirm.
constexpr uint32_t kMaxRep = 16000000;

// Regular chunk: flagged repeatable, with its own play count, section index, cycle length and a
// frequency factor of 1.
ChunkEx Reg(uint64_t len, uint64_t repeats, double phase, uint32_t sect, double cw = 10.0) {
  return ChunkEx(RatioT(1000000ull), 1.0, len, cw, phase, repeats, true, sect);
}
// Irregular chunk: played once and not flagged repeatable.
ChunkEx Irr(uint64_t len, double phase, uint32_t sect, double cw = 10.0) {
  return ChunkEx(RatioT(1000000ull), 1.0, len, cw, phase, 1, false, sect);
}

class FreqHopSeqLines : public ::testing::Test {
 protected:
  ModConstsFixture f;
  FreqHopProbe e{f.consts, nullptr};

  struct Built {
    uint32_t code = 0;
    std::vector<Seg> segs;
    std::vector<SeqStep> steps;
    std::vector<HopMarker> marks;
    uint64_t sumSegsLen = 0, totMemUsed = 0, totRepeats = 0;
  };
  // The groups depend on sub, so the same sub must be passed to BuildSeqLines; groups receives a
  // copy when a caller wants to inspect them.
  Built Build(const std::vector<ChunkEx>& sub, std::vector<ChunkGroup>* groups = nullptr) {
    std::vector<ChunkGroup> g;
    e.GroupSubSections(&sub, &g);
    if (groups != nullptr) *groups = g;
    Built b;
    b.code = e.BuildSeqLines(&sub, &g, &b.segs, &b.steps, &b.marks, b.sumSegsLen, b.totMemUsed, b.totRepeats);
    return b;
  }
};

TEST_F(FreqHopSeqLines, BorrowBeforeMerge) {
  // regular 192 x 10, irregular 96, regular 256 x 4: the short group borrows one play of
  // the previous chunk.
  std::vector<ChunkEx> sub{Reg(192, 10, 30.0, 0), Irr(96, 60.0, 0), Reg(256, 4, 90.0, 1)};
  std::vector<ChunkGroup> g;
  Built b = Build(sub, &g);
  // 192 x 10 lends one play to the 96-sample chunk: group 0 keeps 9 x 192 = 1728, and group 1
  // holds chunks 0 and 1 with 192 + 96 = 288 samples.
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].Repeats, 9u);
  EXPECT_EQ(g[0].Size, 1728u);
  EXPECT_EQ(g[1].FirstChunkId, 0u);
  EXPECT_EQ(g[1].NumChunks, 2u);
  EXPECT_EQ(g[1].Size, 288u);
  EXPECT_EQ(g[2].Repeats, 4u);
  EXPECT_EQ(g[2].Size, 1024u);
  ASSERT_EQ(b.code, RetCode::RES_OK);
  ASSERT_EQ(b.segs.size(), 3u);
  // The middle segment opens with the borrowed play at chunk 0's phase of 30, then the irregular
  // chunk at 60.
  const Seg& mid = b.segs[1];
  EXPECT_EQ(mid.Length(), 288u);
  ASSERT_EQ(mid.NumChunks(), 2u);
  EXPECT_EQ(mid.GetChunk(0).Length, 192u);
  EXPECT_EQ(mid.GetChunk(0).Phase, 30.0);
  EXPECT_EQ(mid.GetChunk(1).Length, 96u);
  EXPECT_EQ(mid.GetChunk(1).Phase, 60.0);
  ASSERT_EQ(b.steps.size(), 3u);
  EXPECT_EQ(b.steps[0].Repeats, 9u);
  EXPECT_EQ(b.steps[1].Repeats, 1u);
  EXPECT_EQ(b.steps[2].Repeats, 4u);
  // 9 + 1 + 4 = 14 plays.
  EXPECT_EQ(b.totRepeats, 14u);
  // Segment lengths are counted once, however often each segment is repeated.
  EXPECT_EQ(b.sumSegsLen, 192u + 288 + 256);
  // Each of the 3 segments adds 16 samples to the memory used.
  EXPECT_EQ(b.totMemUsed, 192u + 288 + 256 + 3 * 16);
  // Section 0 begins at line 0, section 1 at line 2.
  ASSERT_EQ(b.marks.size(), 2u);
  EXPECT_EQ(b.marks[1].SectIdx, 1u);
  EXPECT_EQ(b.marks[1].SeqLine, 2u);
  EXPECT_EQ(b.marks[1].Offset, 0u);
}

TEST_F(FreqHopSeqLines, MergeAfterTheLentPlayEmptiedANeighbour) {
  // irregular 96, regular 192 x 1, irregular 96: the first borrows the only play, the last
  // then merges the first group.
  std::vector<ChunkEx> sub{Irr(96, 0.0, 0), Reg(192, 1, 10.0, 1), Irr(96, 20.0, 2)};
  std::vector<ChunkGroup> g;
  Built b = Build(sub, &g);
  ASSERT_EQ(g.size(), 3u);
  // Both earlier groups end up empty, and the last group takes all three chunks: 96 + 192 + 96 =
  // 384.
  EXPECT_TRUE(g[0].IsEmpty());
  EXPECT_TRUE(g[1].IsEmpty());
  EXPECT_EQ(g[2].FirstChunkId, 0u);
  EXPECT_EQ(g[2].NumChunks, 3u);
  EXPECT_EQ(g[2].Size, 384u);
  ASSERT_EQ(b.code, RetCode::RES_OK);
  ASSERT_EQ(b.segs.size(), 1u);
  EXPECT_EQ(b.segs[0].NumChunks(), 3u);
  ASSERT_EQ(b.steps.size(), 1u);
  ASSERT_EQ(b.marks.size(), 3u);
  // All three sections share the single segment, at offsets 0, 96 and 96 + 192 = 288.
  EXPECT_EQ(b.marks[1].Offset, 96u);
  EXPECT_EQ(b.marks[2].Offset, 288u);
}

TEST_F(FreqHopSeqLines, OrphanShortGroupFails) {
  std::vector<ChunkEx> sub{Irr(96, 0.0, 0)};
  std::vector<ChunkGroup> g;
  // A lone 96-sample irregular chunk has no neighbour to borrow from, and its size fails
  // ValidSegLen.
  EXPECT_EQ(ThrownText([&] { e.GroupSubSections(&sub, &g); }),
            "err in GroupSubSections: Assertion failed: pConstants_->ValidSegLen(grps[iGrp].Size)");
  // Empty input yields no groups, RES_OK and all-zero sums.
  std::vector<ChunkEx> none;
  e.GroupSubSections(&none, &g);
  EXPECT_TRUE(g.empty());
  Built b = Build(none);
  EXPECT_EQ(b.code, RetCode::RES_OK);
  EXPECT_TRUE(b.segs.empty() && b.steps.empty() && b.marks.empty());
  EXPECT_EQ(b.sumSegsLen + b.totMemUsed + b.totRepeats, 0u);
}

TEST_F(FreqHopSeqLines, RegularLinesAtTheRepeatLimit) {
  struct Case {
    uint64_t repeats;
    std::vector<uint32_t> lines;
  } cases[] = {
      {kMaxRep, {kMaxRep}},
      {2ull * kMaxRep + 1, {kMaxRep, kMaxRep, 1}},
      {kMaxRep + 5, {kMaxRep, 5}},
  };
  for (const Case& c : cases) {
    Built b = Build({Reg(192, c.repeats, 0.0, 0)});
    ASSERT_EQ(b.code, RetCode::RES_OK);
    ASSERT_EQ(b.steps.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(b.steps[i].Repeats, c.lines[i]);
      EXPECT_EQ(b.steps[i].SegIdx, 0u);
    }
    EXPECT_EQ(b.totRepeats, c.repeats);
    EXPECT_EQ(b.segs.size(), 1u);
    EXPECT_EQ(b.marks.size(), 1u);
  }
}

TEST_F(FreqHopSeqLines, ReuseOnlyForExactlyEqualChunks) {
  const double cw = 10.0;
  // The third chunk equals the first in length, repeats, phase and cycle, so its step reuses
  // segment 0 and only 2 segments are built.
  Built same = Build({Reg(192, 3, 45.0, 0, cw), Irr(192, 0.0, 1), Reg(192, 3, 45.0, 2, cw)});
  ASSERT_EQ(same.code, RetCode::RES_OK);
  EXPECT_EQ(same.segs.size(), 2u);
  EXPECT_EQ(same.steps[2].SegIdx, 0u);
  // One bit off in the cycle length, the phase or the frequency factor: a segment of its own.
  ChunkEx other = Reg(192, 3, 45.0, 2, std::nextafter(cw, 20.0));
  EXPECT_EQ(Build({Reg(192, 3, 45.0, 0, cw), Irr(192, 0.0, 1), other}).segs.size(), 3u);
  other = Reg(192, 3, std::nextafter(45.0, 90.0), 2, cw);
  EXPECT_EQ(Build({Reg(192, 3, 45.0, 0, cw), Irr(192, 0.0, 1), other}).segs.size(), 3u);
  other = Reg(192, 3, 45.0, 2, cw);
  // The frequency factor is one ulp above 1, which is enough to prevent reuse.
  other.FreqFctr = std::nextafter(1.0, 2.0);
  EXPECT_EQ(Build({Reg(192, 3, 45.0, 0, cw), Irr(192, 0.0, 1), other}).segs.size(), 3u);
  // A one-segment irregular group equal to an earlier one is played from that segment.
  Built irr = Build({Irr(192, 0.0, 0), Reg(192, 2, 90.0, 1), Irr(192, 0.0, 2)});
  ASSERT_EQ(irr.code, RetCode::RES_OK);
  EXPECT_EQ(irr.segs.size(), 2u);
  EXPECT_EQ(irr.steps[2].SegIdx, 0u);
}

TEST_F(FreqHopSeqLines, IrregularCutting) {
  struct Case {
    std::vector<uint64_t> pieces;
    std::vector<uint32_t> segs;
  } cases[] = {
      {{kMaxSeg, 96}, {192, 15999888}},
      {{kMaxSeg, 400}, {400, 15999984}},
      {{kMaxSeg, kMaxSeg}, {15999984, 15999984}},
      {{1000, 8}, {1008}},
  };
  for (const Case& c : cases) {
    std::vector<ChunkEx> sub;
    uint32_t sect = 0;
    // Cycle length 7 and start phase 0 for every piece, each in its own section.
    for (uint64_t p : c.pieces) sub.push_back(Irr(p, 0.0, sect++, 7.0));
    Built b = Build(sub);  // more than the memory holds: out of memory after the group
    ASSERT_EQ(b.segs.size(), c.segs.size());
    uint64_t total = 0;
    for (size_t i = 0; i < c.segs.size(); ++i) {
      EXPECT_EQ(b.segs[i].Length(), c.segs[i]) << i;
      EXPECT_EQ(b.segs[i].Id(), i);
      EXPECT_EQ(b.segs[i].Offset(), total);
      EXPECT_EQ(b.steps[i].SegIdx, i);
      EXPECT_EQ(b.steps[i].Repeats, 1u);
      // Each stretch carries the carrier's phase at its own first sample.
      uint64_t posInGroup = total;
      for (const SegChunk& ch : b.segs[i].Chunks()) {
        // The expected phase is the position modulo 7 as a fraction of a turn; for example,
        // position 192 gives 192 mod 7 = 3, which is 3/7 x 360 ≈ 154.29 degrees.
        const double expected = NormalizeAngle(static_cast<double>(posInGroup % 7) / 7.0 * 360.0);
        // Only stretches within the first piece are checked, since the second piece restarts at
        // its own phase 0.
        if (posInGroup < c.pieces[0]) {
          EXPECT_NEAR(PhaseDistance(ch.Phase, expected), 0.0, 1e-6);
        }
        posInGroup += ch.Length;
      }
      total += c.segs[i];
    }
    // Memory is the total length plus 16 per segment, against the 16000000 capacity. The first
    // case needs 16000080 + 32, which is over; the last needs 1008 + 16, which fits.
    EXPECT_EQ(b.code, total + 16 * c.segs.size() > 16000000 ? RetCode::ERR_OUTOFMEMORY : RetCode::RES_OK);
  }
}

TEST_F(FreqHopSeqLines, MarkersAtSectionStarts) {
  // Section 1 begins exactly where the first segment (192) ends: marked at that segment's end.
  Built b = Build({Irr(192, 0.0, 0), Irr(15999888, 0.0, 1)});
  ASSERT_EQ(b.marks.size(), 2u);
  EXPECT_EQ(b.marks[1].SectIdx, 1u);
  EXPECT_EQ(b.marks[1].SeqLine, 0u);
  EXPECT_EQ(b.marks[1].Offset, 192u);
  // A section spread over several groups has one marker, at its start.
  Built c = Build({Irr(208, 0.0, 0), Reg(192, 4, 0.0, 0), Irr(208, 0.0, 0), Irr(192, 0.0, 1)});
  ASSERT_EQ(c.code, RetCode::RES_OK);
  ASSERT_EQ(c.marks.size(), 2u);
  EXPECT_EQ(c.marks[0].SectIdx, 0u);
  EXPECT_EQ(c.marks[0].SeqLine, 0u);
  EXPECT_EQ(c.marks[1].SectIdx, 1u);
  EXPECT_EQ(c.marks[1].SeqLine, 2u);
  EXPECT_EQ(c.marks[1].Offset, 208u);
}

TEST_F(FreqHopSeqLines, BoundsAfterEachGroup) {
  // Room for 2 segments and 3 sequence lines.
  ModConstsFixture small(ModConstsFixture::Memory{16000000, 2, 3});
  FreqHopProbe s(small.consts, nullptr);
  std::vector<ChunkEx> sub{Reg(192, 2, 0.0, 0), Irr(192, 90.0, 1), Reg(208, 2, 0.0, 2)};
  std::vector<ChunkGroup> g;
  s.GroupSubSections(&sub, &g);
  std::vector<Seg> segs;
  std::vector<SeqStep> steps;
  std::vector<HopMarker> marks;
  uint64_t a = 0, m = 0, r = 0;
  EXPECT_EQ(s.BuildSeqLines(&sub, &g, &segs, &steps, &marks, a, m, r), RetCode::ERR_OUTOFMEMORY);
  EXPECT_EQ(segs.size(), 3u);  // stopped right after the group that went above 2
  // Without the last regular chunk, exactly 2 segments remain.
  sub.pop_back();
  s.GroupSubSections(&sub, &g);
  EXPECT_EQ(s.BuildSeqLines(&sub, &g, &segs, &steps, &marks, a, m, r), RetCode::RES_OK);  // exactly 2
  // A failure inside an irregular group: ERR_FAIL, the lists as far as they got.
  g = {ChunkGroup(0, 1, false, 1, 208)};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(s.BuildSeqLines(&sub, &g, &segs, &steps, &marks, a, m, r), RetCode::ERR_FAIL);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("ERR: CFreqHop::BuildIrregularSeqLine() (line="), std::string::npos) << log;
  EXPECT_NE(log.find("Assertion failed: 0 == grpSz && iChnk == numChnks"), std::string::npos) << log;
  EXPECT_NE(log.find("Unspecified failure. (err in BuildIrregularSeqLine)."), std::string::npos) << log;
}

// ---- the minimum step count ----

Seg OneChunkSeg(uint32_t id, uint32_t len, uint32_t offset, double phase) {
  // One segment holding a single chunk of its full length at 1 MHz with cycle length 10.
  Seg s(id, len, offset);
  s.AddChunk(SegChunk(len, 1e6, 10.0, phase));
  return s;
}

TEST_F(FreqHopSeqLines, FixTooFewStepsCases) {
  struct Case {
    const char* name;
    std::vector<SeqStep> steps;
    uint64_t vBuffLen;
    uint32_t result;
    std::vector<uint32_t> repeats;  // of the steps afterwards
    uint64_t totRepeats;
    uint32_t nDups;
  } cases[] = {
      {"unchanged", {SeqStep(0, 1, 192, 0)}, 192, 1, {1}, 1, 1},
      {"merge", {SeqStep(0, 1, 192, 0), SeqStep(1, 1, 208, 0)}, 400, 1, {1}, 1, 1},
      {"split", {SeqStep(0, 5, 192, 0)}, kMaxSeg + 16, 1, {1, 1, 3}, 5, 1},
      {"repeat 2", {SeqStep(0, 1, 192, 0), SeqStep(1, 1, 208, 0)}, kMaxSeg + 16, 2, {1, 1, 1, 1}, 4, 2},
      {"repeat 3", {SeqStep(0, 2, 192, 0)}, kMaxSeg + 16, 3, {2, 2, 2}, 6, 3},
  };
  for (const Case& c : cases) {
    std::vector<Seg> segs{OneChunkSeg(0, 192, 0, 0.0), OneChunkSeg(1, 208, 192, 90.0)};
    std::vector<SeqStep> steps = c.steps;
    std::vector<HopMarker> marks{HopMarker(0, 0, 0, 0)};
    if (steps.size() == 2) marks.push_back(HopMarker(1, 1, 0, 16));
    uint64_t totRepeats = 0;
    for (const SeqStep& s : steps) totRepeats += s.Repeats;
    uint32_t nDups = 1;
    // Two segments at 16 samples each give 400 + 32.
    uint64_t mem = 400 + 32, sum = 400, vBuffLen = c.vBuffLen;
    const uint64_t v0 = vBuffLen;
    EXPECT_EQ(e.FixTooFewNumSeqSteps(&steps, &segs, &marks, nDups, mem, sum, vBuffLen, totRepeats), c.result)
        << c.name;
    ASSERT_EQ(steps.size(), c.repeats.size()) << c.name;
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].Repeats, c.repeats[i]) << c.name;
    EXPECT_EQ(totRepeats, c.totRepeats) << c.name;
    EXPECT_EQ(nDups, c.nDups) << c.name;
    // The virtual buffer grows by the same factor as nDups.
    EXPECT_EQ(vBuffLen, v0 * c.nDups) << c.name;
    const std::string name = c.name;
    if (name == "merge") {
      ASSERT_EQ(segs.size(), 1u);
      EXPECT_EQ(segs[0].Length(), 400u);
      EXPECT_EQ(segs[0].NumChunks(), 2u);
      EXPECT_EQ(steps[0].Length, 400u);
      EXPECT_EQ(mem, 416u);
      EXPECT_EQ(sum, 400u);
      ASSERT_EQ(marks.size(), 2u);
      EXPECT_EQ(marks[1].SeqLine, 0u);
      EXPECT_EQ(marks[1].Offset, 192u + 16u);
    } else if (name == "split") {
      EXPECT_EQ(marks[0].SeqLine, 0u);  // the first play is now line 0
    } else if (name == "repeat 2") {
      ASSERT_EQ(marks.size(), 4u);
      // The copy of the list places its markers 2 lines later.
      EXPECT_EQ(marks[2].SeqLine, 2u);
      EXPECT_EQ(marks[3].SeqLine, 3u);
      EXPECT_EQ(marks[3].Offset, 16u);
      // Repeating the list adds no segment, so the memory stays at 432.
      EXPECT_EQ(mem, 432u);
    } else if (name == "repeat 3") {
      ASSERT_EQ(marks.size(), 3u);
      EXPECT_EQ(marks[2].SeqLine, 2u);
    }
  }
}

TEST_F(FreqHopSeqLines, FixTooFewStepsRefusals) {
  std::vector<Seg> segs{OneChunkSeg(0, 192, 0, 0.0)};
  std::vector<HopMarker> marks;
  uint64_t mem = 208, sum = 192, vBuffLen = kMaxSeg + 16;
  // Repeating would overflow the pass count.
  std::vector<SeqStep> steps{SeqStep(0, 2, 192, 0)};
  uint64_t totRepeats = 2;
  // Doubling 0x80000000 would overflow 32 bits, so the call returns 0 and leaves the steps and
  // nDups as they were.
  uint32_t nDups = 0x80000000u;
  EXPECT_EQ(e.FixTooFewNumSeqSteps(&steps, &segs, &marks, nDups, mem, sum, vBuffLen, totRepeats), 0u);
  EXPECT_EQ(steps.size(), 1u);
  EXPECT_EQ(nDups, 0x80000000u);
  // A step with an attribute forbids the merge (and the list is then repeated).
  steps = {SeqStep(0, 1, 192, 1), SeqStep(0, 1, 192, 0)};
  totRepeats = 2;
  nDups = 1;
  vBuffLen = 384;
  EXPECT_EQ(e.FixTooFewNumSeqSteps(&steps, &segs, &marks, nDups, mem, sum, vBuffLen, totRepeats), 2u);
  EXPECT_EQ(steps.size(), 4u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
