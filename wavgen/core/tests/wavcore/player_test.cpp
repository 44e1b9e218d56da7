// The script player: played stream, run-length form, marker and lock-step pairs.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/core/tests/wavcore/test_script.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using WavGen::testing::Ramp;
using WavGen::testing::TestScript;

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lengths that are not multiples of the chunk sizes below.
    script_.segs = {Ramp(0, 192), Ramp(1000, 1040), Ramp(3000, 208)};
    script_.lines = {{0, 2, 0}, {1, 1, 0}, {2, 3, 1}, {0, 1, 0}};
    script_.markerLine = 2;
    script_.markerRep = 1;
    script_.markerSeg = 2;
    script_.markerOffset = 5;
  }
  TestScript script_;
};

// Worked length: 2 x 192 + 1040 + 3 x 208 + 192 = 2240. Segment 1 starts at sample 384 and segment
// 2 at 384 + 1040 = 1424, and each ramp begins at its start value.
TEST_F(Player, PlaysEveryLineInRunLengthForm) {
  const PlayedScript p = CScriptPlayer().Play(script_);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.sequencer);
  EXPECT_EQ(p.sclk, 1e9);
  ASSERT_EQ(p.runs.size(), 4u);
  EXPECT_EQ(p.runs[2].seg, 2u);
  EXPECT_EQ(p.runs[2].repeats, 3u);
  EXPECT_EQ(p.runs[2].flag, 1);
  EXPECT_EQ(p.segments[1], Ramp(1000, 1040));
  EXPECT_EQ(p.StreamLength(), 2 * 192 + 1040 + 3 * 208 + 192u);
  const std::vector<uint16_t> all = p.Expand();
  ASSERT_EQ(all.size(), p.StreamLength());
  EXPECT_EQ(all[191], 191);
  EXPECT_EQ(all[192], 0);      // second repeat of segment 0
  EXPECT_EQ(all[384], 1000);   // segment 1
  EXPECT_EQ(all[1424], 3000);  // segment 2
  EXPECT_EQ(all.back(), 191);
}

TEST_F(Player, ResolvesTheMarkerAsTheUnitDoes) {
  const PlayedScript p = CScriptPlayer().Play(script_);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.marker.defined);
  EXPECT_EQ(p.marker.seqLine, 2u);
  EXPECT_EQ(p.marker.seg, 2u);
  EXPECT_EQ(p.marker.offset, 5u);
  EXPECT_EQ(p.marker.repetition, 1u);
  // The unit does not ask for the repetition: the marker is in the line's first pass.
  EXPECT_EQ(p.marker.sample, 2 * 192 + 1040 + 5u);
  // Sample 1429 lies five samples into segment 2, whose ramp starts at 3000.
  EXPECT_EQ(p.Expand()[p.marker.sample], 3005);

  // Without a marker, every marker field is expected to be zero. A marker segment that differs
  // from the one its line plays makes the whole play fail.
  script_.markerDefined = false;
  const PlayedScript none = CScriptPlayer().Play(script_);
  ASSERT_TRUE(none.ok()) << none.error;
  EXPECT_FALSE(none.marker.defined);
  EXPECT_EQ(none.marker.seqLine, 0u);
  EXPECT_EQ(none.marker.sample, 0u);

  script_.markerDefined = true;
  script_.markerSeg = 1;  // not the segment of line 2
  EXPECT_FALSE(CScriptPlayer().Play(script_).ok());
}

// The reference plays one sample per chunk. Every other chunk and block size, including ones that
// do not divide the segment lengths, must expand to the same samples.
TEST_F(Player, ChunkSizesGiveIdenticalSamples) {
  const std::vector<uint16_t> reference = CScriptPlayer(PlayOptions{1, false, 0}).Play(script_).Expand();
  ASSERT_FALSE(reference.empty());
  for (uint32_t chunk : {7u, 16u, 1000u, 1024u}) {
    for (uint32_t block : {0u, 16u}) {
      const PlayedScript p = CScriptPlayer(PlayOptions{chunk, false, block}).Play(script_);
      ASSERT_TRUE(p.ok()) << chunk << ": " << p.error;
      EXPECT_EQ(p.Expand(), reference) << "chunk " << chunk << " block " << block;
    }
  }
}

// With the second option set and block 16, prefixes[1] holds 16 copies of segment 1's first
// sample, 1000, while segments[1] still holds the whole ramp.
TEST_F(Player, PrefixIsKeptApart) {
  const PlayedScript p = CScriptPlayer(PlayOptions{7, true, 16}).Play(script_);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.prefixes[1], std::vector<uint16_t>(16, 1000));
  EXPECT_EQ(p.segments[1], Ramp(1000, 1040));
}

// The 16,000,000 x (192 + 1040) + 208 = 19,712,000,208 samples are kept as runs, and Expand must
// throw std::length_error rather than build them.
TEST_F(Player, HugeRepeatsStayInRunLengthForm) {
  script_.lines = {{0, 16000000, 0}, {1, 16000000, 0}, {2, 1, 0}};
  script_.markerLine = 1;
  script_.markerSeg = 1;
  const PlayedScript p = CScriptPlayer().Play(script_);
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.StreamLength(), 16000000ull * (192 + 1040) + 208);
  EXPECT_EQ(p.marker.sample, 16000000ull * 192 + 5);
  EXPECT_THROW(p.Expand(), std::length_error);
}

// Without the sequencer, the single segment forms one run of one repeat and the marker sample
// equals its offset. Two segments are refused, and no segments with no marker plays as an empty
// stream.
TEST_F(Player, WithoutTheSequencerOneSegmentLoops) {
  script_.sequencer = false;
  script_.segs.resize(1);
  script_.markerLine = 0;
  script_.markerSeg = 0;
  const PlayedScript p = CScriptPlayer().Play(script_);
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].repeats, 1u);
  EXPECT_EQ(p.marker.sample, 5u);
  script_.segs = {Ramp(0, 192), Ramp(0, 192)};
  EXPECT_FALSE(CScriptPlayer().Play(script_).ok());
  script_.segs.clear();
  script_.markerDefined = false;
  const PlayedScript empty = CScriptPlayer().Play(script_);
  EXPECT_TRUE(empty.ok()) << empty.error;
  EXPECT_EQ(empty.StreamLength(), 0u);
}

TEST_F(Player, ReportsFaultsOfTheScript) {
  struct Case {
    const char* what;
    void (*spoil)(TestScript&);
    const char* error;
  };
  const Case cases[] = {
      {"short segment", [](TestScript& s) { s.shortByOne = true; }, "wrote 191 samples for a length of 192"},
      {"error bit in a chunk", [](TestScript& s) { s.errorAtChunk = 3; },
       "segment 1: error bit after chunk 1"},
      {"line names a missing segment", [](TestScript& s) { s.lines[1].seg = 3; }, "names segment 3"},
      {"marker beyond the lines", [](TestScript& s) { s.markerLine = 4; }, "beyond the played lines"},
      {"too many segments", [](TestScript& s) { s.segs.assign(65536, Ramp(0, 1)); }, "65536 segments"},
  };
  // Each case restores the fixture by resetting the script and calling SetUp, so exactly one fault
  // is present. The chunk size of 100 decides where chunk-based faults are reported.
  for (const Case& k : cases) {
    script_ = TestScript();
    SetUp();
    k.spoil(script_);
    const PlayedScript p = CScriptPlayer(PlayOptions{100, false, 0}).Play(script_);
    EXPECT_NE(p.error.find(k.error), std::string::npos) << k.what << ": " << p.error;
  }
  // A chunk size of zero is refused when the player is constructed.
  EXPECT_THROW(CScriptPlayer(PlayOptions{0, false, 0}), std::invalid_argument);
}

TEST_F(Player, PlaysAnIqPairInLockStep) {
  TestScript q = script_;
  for (auto& seg : q.segs) {
    for (auto& s : seg) s = static_cast<uint16_t>(s + 7);
  }
  const auto [pi, pq] = CScriptPlayer(PlayOptions{100, false, 0}).PlayIQ(script_, q);
  ASSERT_TRUE(pi.ok()) << pi.error;
  ASSERT_TRUE(pq.ok()) << pq.error;
  EXPECT_EQ(pq.segments[2][0], 3007);
  EXPECT_EQ(pi.StreamLength(), pq.StreamLength());

  // A different repeat count or segment length in Q is reported in the second result. With
  // shortByOne the lengths still agree, but the Q stream is reported out of step.
  TestScript bad = script_;
  bad.lines[3].repeats = 2;
  EXPECT_FALSE(CScriptPlayer().PlayIQ(script_, bad).second.ok());
  bad = script_;
  bad.segs[1] = Ramp(0, 1056);
  EXPECT_FALSE(CScriptPlayer().PlayIQ(script_, bad).second.ok());
  bad = script_;
  bad.shortByOne = true;  // lengths agree, but the Q script falls out of step
  const auto out = CScriptPlayer(PlayOptions{100, false, 0}).PlayIQ(script_, bad);
  EXPECT_NE(out.second.error.find("out of step"), std::string::npos) << out.second.error;
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
