// The frequency hop script: segment samples computed stretch by stretch, sequence lines and
// the marker.
#include <gtest/gtest.h>

#include <cmath>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/fhop/FreqHopProbe.h"
#include "wavgen/digmod/WaveBuilder.h"
#include "wavgen/digmod/WaveFunctions.h"

namespace KavorElectronics::WavGen::testing {
namespace {

using ModCore::CFreqHop;
using ModCore::CScriptPlayer;
using ModCore::HopMarker;
using ModCore::PlayOptions;
using ModCore::SeqStep;
using Seg = CFreqHop::SrcSegment;
using SegChunk = CFreqHop::SegChunk;
namespace WB = ModCore::WaveBuilder;

// Checks how CFreqHop writes a fixed two-segment script. The fixture installs segment 0, made of
// two stretches and played once, and segment 1, played four times. Each test plays or writes this
// script through CScriptPlayer, or through a SegWrCtx driving a CSampBuffWriter. Expected samples
// come from the wave function the engine selects, scaled to 2047 ± 2047 and truncated, so every
// sink size, prefix and block size must yield identical values. Writing runs StartWriteSegment,
// then WriteSegmentChunk until the context is finished, then EndWriteSegment; refused calls set
// the context's error bit and return 0.
constexpr double kPi = 3.141592653589793;

class FreqHopScript : public ::testing::Test {
 protected:
  FreqHopScript() {
    // Segment 0: 100 samples of cwLen 10 from 90 degrees, then 108 of cwLen 7.5 from 33.
    Seg s0(0, 208, 0);
    s0.AddChunk(SegChunk(100, 1e6, 10.0, 90.0));
    s0.AddChunk(SegChunk(108, 1.3e6, 7.5, 33.0));
    Seg s1(1, 192, 208);
    s1.AddChunk(SegChunk(192, 2e6, 16.0, 0.0));
    e.SetScript({s0, s1}, {SeqStep(0, 1, 208, 0), SeqStep(1, 4, 192, 0)},
                {HopMarker(0, 0, 0, 0), HopMarker(1, 0, 0, 100)}, 5);
  }
  // What one sample of a stretch must be.
  static uint16_t Expected(const SegChunk& c, uint32_t n, WaveShapeType shape = 0) {
    // Sample n sits at angle n x 2π / CwLen plus the start phase converted from degrees. For CwLen
    // 10 and phase 90, n = 0 gives sin(π/2) = 1, so v = 4094.
    const double v = 2047.0 * WB::GetWaveFunction(shape)(n * (2 * kPi / c.CwLen) + c.Phase / 180.0 * kPi) + 2047.0;
    // The cast truncates, so a value such as 2046.9 becomes 2046; rounding it instead would break
    // the equality with the engine's output.
    return static_cast<uint16_t>(v);
  }

  ModConstsFixture f;
  FreqHopProbe e{f.consts, nullptr};
};

TEST_F(FreqHopScript, SamplesFollowEachStretchFromItsStartPhase) {
  // Sink sizes of 1 and 7 do not divide 208, so stretch and segment borders fall inside a write.
  for (uint32_t chunk : {1u, 7u, 16u, 1000u, 1024u}) {
    const auto played = CScriptPlayer(PlayOptions{chunk, false, 0}).Play(e);
    ASSERT_TRUE(played.ok()) << played.error;
    ASSERT_EQ(played.segments.size(), 2u);
    const auto& s0 = played.segments[0];
    ASSERT_EQ(s0.size(), 208u);
    EXPECT_EQ(s0[0], 4094);  // 90 degrees of sine
    for (uint32_t n = 0; n < 100; ++n) ASSERT_EQ(s0[n], Expected(e.SrcSegments()[0].GetChunk(0), n)) << n;
    // The second stretch restarts at n = 0 from its own 33 degrees rather than continuing the
    // first stretch's angle.
    for (uint32_t n = 0; n < 108; ++n) ASSERT_EQ(s0[100 + n], Expected(e.SrcSegments()[0].GetChunk(1), n)) << n;
    EXPECT_EQ(played.segments[1][0], 2047);  // phase 0 starts at mid level
    EXPECT_TRUE(played.sequencer);
    ASSERT_EQ(played.runs.size(), 2u);
    EXPECT_EQ(played.runs[1].repeats, 4u);
    EXPECT_EQ(played.marker.seqLine, 0u);
    EXPECT_EQ(played.marker.offset, 0u);
  }
  // Identical bytes for any sink size, also with the prefix and a block sink.
  const auto ref = CScriptPlayer(PlayOptions{1024, true, 0}).Play(e);
  for (uint32_t chunk : {1u, 7u, 10u, 1000u}) {
    // Even sink sizes also use a block size of 8, and odd ones use none.
    const auto p = CScriptPlayer(PlayOptions{chunk, true, chunk % 2 == 0 ? 8u : 0u}).Play(e);
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.segments, ref.segments);
    EXPECT_EQ(p.prefixes, ref.prefixes);
  }
  ASSERT_EQ(ref.prefixes.size(), 2u);
  // Each prefix holds 16 copies of its segment's first sample, 4094 for segment 0.
  EXPECT_EQ(ref.prefixes[0], std::vector<uint16_t>(16, 4094));
}

TEST_F(FreqHopScript, PrefixAcrossTwoCalls) {
  WriteSegs::SegWrCtx ctx;
  CSampBuffWriter w;
  ctx.pWriter_ = &w;
  e.StartWriteSegment(ctx, 0, true);
  std::vector<uint16_t> buf(10);
  w.Init(buf.data(), 10);
  // A 10-sample buffer is used up by the prefix alone, so no segment sample is counted yet.
  EXPECT_EQ(e.WriteSegmentChunk(ctx), 10u);
  EXPECT_EQ(ctx.nPrefixWritten_, 10u);
  EXPECT_EQ(ctx.nWritten_, 0u);
  std::vector<uint16_t> buf2(300);
  w.Init(buf2.data(), 300);
  // The remaining 6 prefix samples and all 208 segment samples fit in 300 places.
  EXPECT_EQ(e.WriteSegmentChunk(ctx), 6u + 208u);
  EXPECT_TRUE(ctx.IsFinished());
  EXPECT_EQ(buf2[5], 4094);
  EXPECT_EQ(buf2[6], 4094);  // the first segment sample
  // Once finished, the context takes no more samples.
  EXPECT_EQ(e.WriteSegmentChunk(ctx), 0u);
  EXPECT_FALSE(ctx.ErrorBit());
  e.EndWriteSegment(ctx, false);
  // Ending without an error leaves the status word at 0.
  EXPECT_EQ(ctx.status_, 0u);
}

TEST_F(FreqHopScript, WritingRefusals) {
  CSampBuffWriter w;
  std::vector<uint16_t> buf(64);
  // Each context starts on a 64-sample buffer, which is shorter than either segment.
  auto fresh = [&](uint32_t seg, bool prefix) {
    WriteSegs::SegWrCtx ctx;
    ctx.pWriter_ = &w;
    w.Init(buf.data(), 64);
    ctx.Init(&e, seg, prefix);
    return ctx;
  };
  {  // another script's context
    FreqHopProbe other(f.consts, nullptr);
    WriteSegs::SegWrCtx ctx = fresh(0, false);
    // A context owned by another engine is refused.
    ctx.pOwner_ = &other;
    EXPECT_EQ(e.WriteSegmentChunk(ctx), 0u);
    EXPECT_TRUE(ctx.ErrorBit());
    WriteSegs::SegWrCtx ctx2 = fresh(0, false);
    ctx2.pOwner_ = &other;
    // EndWriteSegment refuses as well and leaves the foreign owner in place.
    e.EndWriteSegment(ctx2, true);
    EXPECT_TRUE(ctx2.ErrorBit());
    EXPECT_EQ(ctx2.pOwner_, &other);
  }
  {  // no writer; a segment out of range
    WriteSegs::SegWrCtx ctx = fresh(0, false);
    ctx.pWriter_ = nullptr;
    EXPECT_EQ(e.WriteSegmentChunk(ctx), 0u);
    EXPECT_TRUE(ctx.ErrorBit());
    // Index 2 is past the two installed segments.
    WriteSegs::SegWrCtx ctx2 = fresh(2, false);
    EXPECT_EQ(e.WriteSegmentChunk(ctx2), 0u);
    EXPECT_TRUE(ctx2.ErrorBit());
  }
  {  // the prefix asked for after segment samples were written
    WriteSegs::SegWrCtx ctx = fresh(0, false);
    EXPECT_EQ(e.WriteSegmentChunk(ctx), 64u);
    // Forcing the prefix flag after 64 segment samples were written is refused.
    ctx.status_ |= WriteSegs::SegWrCtx::kWritePrefix;
    EXPECT_EQ(e.WriteSegmentChunk(ctx), 0u);
    EXPECT_TRUE(ctx.ErrorBit());
  }
  {  // a segment of no valid length, a segment without stretches
    // The 100-sample length is refused as a segment length, and segment 1 has a length but no
    // stretches.
    Seg bad(0, 100, 0);
    bad.AddChunk(SegChunk(100, 1e6, 10.0, 0.0));
    e.SetScript({bad, Seg(1, 192, 100)}, {SeqStep(0, 1, 100, 0)}, {}, 1);
    WriteSegs::SegWrCtx ctx = fresh(0, false);
    EXPECT_EQ(e.WriteSegmentChunk(ctx), 0u);
    EXPECT_TRUE(ctx.ErrorBit());
    WriteSegs::SegWrCtx ctx2 = fresh(1, false);
    EXPECT_EQ(e.WriteSegmentChunk(ctx2), 0u);
    EXPECT_TRUE(ctx2.ErrorBit());
  }
  {  // an engine without constants
    FreqHopProbe unbound;
    WriteSegs::SegWrCtx ctx;
    ctx.pWriter_ = &w;
    // The unbound engine has no constants to check the segment against, so it refuses.
    ctx.Init(&unbound, 0, false);
    EXPECT_EQ(unbound.WriteSegmentChunk(ctx), 0u);
    EXPECT_TRUE(ctx.ErrorBit());
  }
}

TEST_F(FreqHopScript, ShapesAndTheFlatFunction) {
  EXPECT_EQ(WB::GetWaveFunction(1), &WB::SquareWave);
  EXPECT_EQ(WB::GetWaveFunction(2), &WB::TriangleWave);
  EXPECT_EQ(WB::GetWaveFunction(3), &WB::RampWave);
  EXPECT_EQ(WB::GetWaveFunction(4), &WB::FlatWave);
  // Every shape other than 0 to 3 falls back to the flat function.
  EXPECT_EQ(WB::GetWaveFunction(0xFFFFFFFFu), &WB::FlatWave);
  EXPECT_EQ(WB::GetWaveFunction(0)(0.5), std::sin(0.5));
  EXPECT_EQ(WB::FlatWave(1.0), 0.0);
  // Each shape must match Expected sample by sample; the flat shape yields the mid level 2047
  // throughout.
  for (WaveShapeType shape : {1u, 2u, 3u, 4u}) {
    e.SetShape(shape);
    const auto played = CScriptPlayer(PlayOptions{7, false, 0}).Play(e);
    ASSERT_TRUE(played.ok()) << played.error;
    const SegChunk& c = e.SrcSegments()[1].GetChunk(0);
    for (uint32_t n = 0; n < 192; ++n) ASSERT_EQ(played.segments[1][n], Expected(c, n, shape)) << shape << " " << n;
    if (shape == 4) {
      EXPECT_EQ(played.segments[1], std::vector<uint16_t>(192, 2047));
    }
  }
}

TEST_F(FreqHopScript, LinesAndMarker) {
  uint32_t seg = 9, rep = 9;
  uint8_t flag = 9;
  EXPECT_TRUE(e.GetSeqLine(1, seg, rep, flag));
  EXPECT_EQ(seg, 1u);
  EXPECT_EQ(rep, 4u);
  EXPECT_EQ(flag, 0u);
  EXPECT_FALSE(e.GetSeqLine(2, seg, rep, flag));
  // A failed lookup zeroes all three outputs.
  EXPECT_EQ(seg + rep + flag, 0u);
  EXPECT_EQ(e.GetSegmentLen(1), 192u);
  EXPECT_EQ(e.GetSegmentLen(2), 0u);

  // The marked section is 0; with another section marked the marker moves.
  e.SetMarkedSect(1);
  uint32_t off = 0;
  EXPECT_TRUE(e.GetMarkerInfo(nullptr, nullptr, nullptr, &off));
  // Section 1's marker sits at offset 100 of the first line.
  EXPECT_EQ(off, 100u);
  EXPECT_TRUE(e.GetMarkerInfo(nullptr, nullptr, nullptr, nullptr));
  // A marker on a line that does not exist is passed over; none found: zeros.
  e.SetScript(e.SrcSegments(), e.SeqSteps(), {HopMarker(1, 7, 0, 5)}, 5);
  uint32_t line = 9, r = 9, s = 9;
  off = 9;
  EXPECT_TRUE(e.GetMarkerInfo(&line, &r, &s, &off));
  EXPECT_EQ(line + r + s + off, 0u);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::testing
