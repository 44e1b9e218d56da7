// The frequency hop engine's lifecycle, its sections and its search bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "wavgen/core/tests/fhop/FreqHopProbe.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using ModCore::ChunkGroup;
using ModCore::HopMarker;
using ModCore::SeqStep;
using Seg = CFreqHop::SrcSegment;
using SegChunk = CFreqHop::SegChunk;


// Checks the CFreqHop model apart from any build pass. An engine built without constants answers
// zero everywhere, while one bound to ModConstsFixture reports a 1 GHz default clock and fixed
// search limits. SetScript, Copy and IsEqual manage the installed script. SetSections and
// InitUDSections turn frequency and dwell-time lists into rounded sections, and the sums of those
// sections drive the clock, time-factor and pass-count bounds. Each test builds its own engines,
// so no state is shared between tests.
TEST(FreqHopModel, UnboundEngineAnswersZero) {
  CFreqHop e;
  EXPECT_EQ(e.GetNumSegs(), 0u);
  EXPECT_EQ(e.GetNumSeqLines(), 0u);
  EXPECT_FALSE(e.IsSequencerUsed());
  EXPECT_EQ(e.GetSclk(), 0.0);
  EXPECT_EQ(e.GetSegmentLen(0), 0u);
  uint32_t line = 7, off = 7;
  // Null pointers are accepted for unwanted outputs, and the ones given are overwritten with zero;
  // the starting 7s prove that a write happened.
  EXPECT_TRUE(e.GetMarkerInfo(&line, nullptr, nullptr, &off));
  EXPECT_EQ(line, 0u);
  EXPECT_EQ(off, 0u);
}

TEST(FreqHopModel, BoundEngineHasDefaultClockAndBounds) {
  ModConstsFixture f;
  CFreqHop e(f.consts, nullptr);
  EXPECT_EQ(e.GetSclk(), 1e9);
  EXPECT_EQ(e.GetNumSegs(), 0u);
  EXPECT_EQ(e.CwIFreqLowerBound(), 1e4);
  EXPECT_EQ(e.CwIFreqUpperBound(), 1e9);
  EXPECT_EQ(e.RSclkLowerBound(), 80e6);
  EXPECT_EQ(e.RSclkUpperBound(), 2.3e9);
  // DefaultSclk is the exact ratio 1000000000/1, the same value GetSclk reports as a double.
  EXPECT_EQ(e.DefaultSclk(), CFreqHop::RatioT(1000000000ull));
  float a = 5.0f, o = 5.0f;
  // The result is 0 and both outputs are cleared from 5 to 0; a second call with null outputs is
  // also tolerated.
  EXPECT_EQ(e.ShouldSetOutputSettings(&a, &o), 0u);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(o, 0.0f);
  EXPECT_EQ(e.ShouldSetOutputSettings(nullptr, nullptr), 0u);
}

TEST(FreqHopModel, SequencerOnlyForMoreThanOnePlay) {
  ModConstsFixture f;
  FreqHopProbe e(f.consts, nullptr);
  Seg s(0, 192, 0);
  s.AddChunk(SegChunk(192, 1e6, 100.0, 0.0));
  // The last argument is the total play count, here 1 for one step of one repeat, so the sequencer
  // stays off and GetNumSeqLines reports 0 even though one step is stored.
  e.SetScript({s}, {SeqStep(0, 1, 192, 0)}, {HopMarker(0, 0, 0, 0)}, 1);
  EXPECT_FALSE(e.IsSequencerUsed());
  EXPECT_EQ(e.GetNumSeqLines(), 0u);
  uint32_t seg = 9, rep = 9;
  uint8_t flag = 9;
  EXPECT_TRUE(e.GetSeqLine(0, seg, rep, flag));  // the line is there, unused
  // With two plays of the same step, the sequencer is used and its single line is counted.
  e.SetScript({s}, {SeqStep(0, 2, 192, 0)}, {HopMarker(0, 0, 0, 0)}, 2);
  EXPECT_TRUE(e.IsSequencerUsed());
  EXPECT_EQ(e.GetNumSeqLines(), 1u);
  // An index past the last line returns false and zeroes all three outputs.
  EXPECT_FALSE(e.GetSeqLine(1, seg, rep, flag));
  EXPECT_EQ(seg, 0u);
  EXPECT_EQ(rep, 0u);
  EXPECT_EQ(flag, 0u);
}

TEST(FreqHopModel, CopyAndIsEqual) {
  ModConstsFixture f;
  FreqHopProbe a(f.consts, nullptr), b(f.consts, nullptr);
  a.SetSections({1e6, 2e6}, {1e-3, 2e-3}, 1.0);
  Seg s(0, 192, 0);
  s.AddChunk(SegChunk(192, 1e6, 100.0, 0.0));
  // The total of 6 matches the repeats 5 + 1 of the two steps.
  a.SetScript({s, s}, {SeqStep(0, 5, 192, 0), SeqStep(1, 1, 192, 0)}, {HopMarker(0, 0, 0, 0)}, 6);
  EXPECT_FALSE(a.IsEqual(b));
  a.Copy(a);  // from itself: nothing changes
  EXPECT_EQ(a.GetNumSegs(), 2u);
  b.Copy(a);
  // Equality holds in both directions after the copy.
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_TRUE(b.IsEqual(a));
  EXPECT_EQ(b.UDSections().size(), 2u);
  EXPECT_EQ(b.GetNumSeqLines(), 2u);

  // Chunks of the segments and the section lists are not compared.
  Seg other(0, 192, 0);
  other.AddChunk(SegChunk(192, 2e6, 50.0, 90.0));
  FreqHopProbe c(f.consts, nullptr);
  c.Copy(a);
  // c keeps a's steps and markers but replaces segment 0 with one whose chunk has a different
  // frequency, cycle length and phase.
  c.SetScript({other, s}, a.SeqSteps(), a.HopMarkers(), 6);
  // The same sums from the sections in another order.
  c.InitUDSections(2, std::vector<double>{2e6, 1e6}.data(), std::vector<double>{2e-3, 1e-3}.data());
  EXPECT_NE(c.UDSections()[0].IFreq, a.UDSections()[0].IFreq);
  EXPECT_TRUE(a.IsEqual(c));
  // A different repeat count or marker is a difference.
  c.SetScript({s, s}, {SeqStep(0, 4, 192, 0), SeqStep(1, 1, 192, 0)}, a.HopMarkers(), 6);
  // Only the first step's repeat count differs: 4 instead of 5.
  EXPECT_FALSE(a.IsEqual(c));
  // Only the marker offset differs: 16 instead of 0.
  c.SetScript({s, s}, a.SeqSteps(), {HopMarker(0, 0, 0, 16)}, 6);
  EXPECT_FALSE(a.IsEqual(c));

  // A default engine copied from a bound one is bound and equal.
  CFreqHop d;
  d.Copy(a);
  EXPECT_TRUE(d.IsEqual(a));
}

TEST(FreqHopModel, GroupRecord) {
  // In the first group the chunk count is 0, so LastChunkId stays at the first id 5; in the
  // second, three chunks from 5 end at 5 + 3 - 1 = 7. The third construction shows that holding
  // one chunk does not by itself make a group non-empty.
  ChunkGroup g(5, 0, false, 1, 0);
  EXPECT_EQ(g.LastChunkId(), 5u);
  EXPECT_TRUE(g.IsEmpty());
  ChunkGroup h(5, 3, false, 1, 384);
  EXPECT_EQ(h.LastChunkId(), 7u);
  EXPECT_FALSE(h.IsEmpty());
  EXPECT_TRUE(ChunkGroup(5, 1, true, 0, 192).IsEmpty());
}

TEST(FreqHopSections, RoundsAndDropsZeroDwell) {
  ModConstsFixture f;
  FreqHopProbe e(f.consts, nullptr);
  // 10000.5 lies above the 1e4 lower bound and rounds to 10001.
  e.SetSections({5e6, 10000.5, 2e6, 1e9}, {0.0, 1e-3, 2e-3, 1e-6});
  ASSERT_EQ(e.UDSections().size(), 3u);  // the first, with dwell 0, is dropped
  EXPECT_EQ(e.UDSections()[0].IFreq, CFreqHop::RatioT(10001ull));  // halves go up
  EXPECT_EQ(e.UDSections()[1].IFreq, CFreqHop::RatioT(2000000ull));
  EXPECT_EQ(e.MaxCwIFreq(), CFreqHop::RatioT(1000000000ull));
  EXPECT_EQ(e.MinCwIFreq(), CFreqHop::RatioT(10001ull));  // 5e6 played no part
  // Only the three kept dwell times are summed: 1e-3 + 2e-3 + 1e-6 = 3.001e-3.
  EXPECT_DOUBLE_EQ(e.TotTime(), 3.001e-3);
  // The cycle total uses the unrounded 10000.5, not the rounded IFreq of 10001.
  EXPECT_DOUBLE_EQ(e.TotCycles(), 1e-3 * 10000.5 + 2e-3 * 2e6 + 1e-6 * 1e9);
  // A factor of 1.0 returns the dwell time and frequency unchanged.
  EXPECT_DOUBLE_EQ(e.UDSections()[1].GetTime(1.0), 2e-3);
  EXPECT_DOUBLE_EQ(e.UDSections()[1].Freq(1.0), 2e6);
}

TEST(FreqHopSections, RefusesBadValuesWithTheirTexts) {
  ModConstsFixture f;
  FreqHopProbe e(f.consts, nullptr);
  // Each case pairs a valid first section with a bad second one, so the failure must come from
  // index 1; text is the message that follows the common prefix.
  struct Case {
    double freq, time;
    const char* text;
  } cases[] = {
      {9999.999, 1e-3, "at least one invalid cwFreq."},
      {1e9 + 1, 1e-3, "at least one invalid cwFreq."},
      {kNaN, 1e-3, "at least one invalid cwFreq."},
      {kInf, 1e-3, "at least one invalid cwFreq."},
      {1e6, -1e-9, "at least one negative time-duration."},
      {1e6, -kInf, "at least one negative time-duration."},
      {1e6, kNaN, "at least one invalid time-duration."},
      {1e6, kInf, "at least one invalid time-duration."},
  };
  for (const Case& c : cases) {
    const double fr[] = {1e6, c.freq};
    const double tm[] = {1e-3, c.time};
    // ThrownText yields the thrown message, and the streamed values name the failing case.
    EXPECT_EQ(ThrownText([&] { e.InitUDSections(2, fr, tm); }), std::string("err in InitUDSections: ") + c.text)
        << c.freq << " " << c.time;
  }
  // The edges themselves are accepted.
  const double fr[] = {1e4, 1e9};
  const double tm[] = {1e-3, 1e-3};
  // 1e4 and 1e9, the values of CwIFreqLowerBound and CwIFreqUpperBound, are both inclusive.
  EXPECT_EQ(ThrownText([&] { e.InitUDSections(2, fr, tm); }), "");
  // A count of 0 fails the combined assertion even though cwFreqs itself is valid.
  EXPECT_EQ(ThrownText([&] { e.InitUDSections(0, fr, tm); }),
            "err in InitUDSections: Assertion failed: __null != cwFreqs && 0 < nSections");
  EXPECT_EQ(ThrownText([&] { e.InitUDSections(2, fr, nullptr); }),
            "err in InitUDSections: Assertion failed: __null != dwTimes && 0 < nSections");
}

TEST(FreqHopSections, Bounds) {
  ModConstsFixture f;
  FreqHopProbe e(f.consts, nullptr);
  e.SetSections({1e6, 2e6}, {1e-3, 1e-3}, 2.0);
  EXPECT_EQ(e.RSclkLowBound(), 80e6);      // 2 x 2e6 is below the device's lowest clock
  EXPECT_EQ(e.RSclkHighBound(), 2.3e9);    // 15,999,984 x 1e6 is above the highest
  EXPECT_DOUBLE_EQ(e.MinTFactor(), 0.98);
  EXPECT_DOUBLE_EQ(e.MaxTFactor(), 1.02);
  // With a 2 % time tolerance, MaxNDups is capped at the largest uint32_t.
  EXPECT_EQ(e.MinNDups(), 1u);
  EXPECT_EQ(e.MaxNDups(), std::numeric_limits<uint32_t>::max());

  // A tiny total time needs many passes; the count saturates instead of overflowing.
  e.SetSections({1e6}, {1e-300}, 0.0);
  EXPECT_EQ(e.MinNDups(), std::numeric_limits<uint32_t>::max());
  e.SetSections({1e6}, {1e-12}, 0.0);
  // 1e-12 x 2.3e9 = 2.3e-3 samples per pass, so 192 samples need ceil(83478.26) = 83479 passes.
  EXPECT_EQ(e.MinNDups(), static_cast<uint32_t>(std::ceil(192.0 / (1e-12 * 2.3e9))));

  // A long total time limits the passes to what 64 bits hold.
  e.SetSections({1e6}, {1e4}, 0.0);
  // 1e4 s x 80e6 = 8e11 samples per pass at the lowest clock, and (2^64 - 1) / 8e11 floors to
  // 23058430 passes.
  EXPECT_EQ(e.MaxNDups(), static_cast<uint32_t>(std::floor(18446744073709551615.0 / (1e4 * 80e6))));

  // Every dwell time 0: no clock, no division by zero.
  e.SetSections({1e6, 2e6}, {0.0, 0.0}, 0.0);
  // With no time to play, the lower clock bound lies above the upper one, which leaves an empty
  // range.
  EXPECT_GT(e.RSclkLowBound(), e.RSclkHighBound());
  EXPECT_EQ(e.MinNDups(), 0u);
  EXPECT_EQ(e.MaxNDups(), 0u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
