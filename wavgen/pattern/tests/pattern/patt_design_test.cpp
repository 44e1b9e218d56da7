// The design of composed patterns: the worked examples line by line, the clock, the line
// repairs, the bounds and the failures that must answer 111 without a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"
#include "wavgen/pattern/tests/PattPlayCheck.h"

namespace KavorElectronics::WavGen {
namespace {

using ModCore::CScriptPlayer;
using ModCore::PlayedScript;
using ModCore::PlayOptions;
using ModCore::PlayRun;
using testing::PattFixture;
using Step = CBasePattern::PattStep;
using Chunk = CBasePattern::SegChunk;

// Expands {code, count} runs into samples: {{4095, 2}, {0, 1}} gives 4095, 4095, 0.
std::vector<uint16_t> Fill(std::initializer_list<std::pair<uint16_t, size_t>> runs) {
  std::vector<uint16_t> out;
  for (const auto& [code, n] : runs) out.insert(out.end(), n, code);
  return out;
}

// Designs with the log captured; returns the result and keeps the log.
struct Designed {
  uint16_t result;
  std::string log;
};
// Capture starts before `DesignWave`, and both streams are read afterwards, so messages on either
// stream end up in `log`.
Designed DesignLogged(CBasePattern& p, uint16_t amplType = 0, uint8_t runFlag = 0) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const uint16_t r = p.DesignWave(amplType, runFlag);
  std::string log = ::testing::internal::GetCapturedStdout();
  log += ::testing::internal::GetCapturedStderr();
  return {r, log};
}

// Items {1 V, 10 us}, {-1 V, 5 us} built by editing.
void MakeExample10(CBasePattern& p) {
  ASSERT_EQ(p.DeletePattDatItem(0), 1);
  ASSERT_EQ(p.DefinePattDatItem(1, 1.0f, 10e-6), 1);
  ASSERT_EQ(p.DefinePattDatItem(2, -1.0f, 5e-6), 1);
}

// `f` is declared before both patterns because they are built from its constants and bounds.
class PattDesignTest : public ::testing::Test {
 protected:
  PattFixture f;
  CDcPattern dc{f.consts, f.bounds, nullptr};
  CLinPattern lin{f.consts, f.bounds, nullptr};
};

// At 80 MHz, 10 us gives 800 points at 4095 and 5 us gives 400 points at 0. The steps hold 240 + 2
// × 192 + 176 = 800 high points, then 16 + 2 × 192 = 400 low ones. Segment 2 mixes both levels in
// two chunks. Segments total 816 points, and memory is 880 = 816 + 4 × 16.
TEST_F(PattDesignTest, StepExample) {
  MakeExample10(dc);
  ASSERT_EQ(dc.DesignWave(0, 0), 0);
  EXPECT_EQ(dc.GetDevOutAmpl(), 2.0f);
  EXPECT_EQ(dc.GetDevOutOffs(), 0.0f);
  EXPECT_EQ(dc.GetSclk(), 80e6);
  EXPECT_EQ(dc.GetNumSegs(), 4u);
  EXPECT_EQ(dc.GetSumSegsLen(), 816u);
  EXPECT_EQ(dc.GetTotMemUsed(), 880u);
  EXPECT_EQ(dc.Steps(), (std::vector<Step>{{0, 240, 0, 1, 1}, {1, 192, 1, 1, 2}, {2, 192, 2, 2, 1}, {3, 192, 4, 1, 2}}));
  EXPECT_EQ(dc.Chunks(), (std::vector<Chunk>{{240, 4095, 0}, {192, 4095, 0}, {176, 4095, 0}, {16, 0, 0}, {192, 0, 0}}));
  const PlayedScript played = CScriptPlayer().Play(dc);
  ASSERT_TRUE(played.ok()) << played.error;
  EXPECT_TRUE(played.sequencer);
  ASSERT_EQ(played.segments.size(), 4u);
  EXPECT_EQ(played.segments[0], Fill({{4095, 240}}));
  EXPECT_EQ(played.segments[1], Fill({{4095, 192}}));
  EXPECT_EQ(played.segments[2], Fill({{4095, 176}, {0, 16}}));
  EXPECT_EQ(played.segments[3], Fill({{0, 192}}));
  ASSERT_EQ(played.runs.size(), 4u);
  const uint32_t repeats[] = {1, 2, 1, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(played.runs[i].seg, i);
    EXPECT_EQ(played.runs[i].repeats, repeats[i]);
    EXPECT_EQ(played.runs[i].flag, 0);
  }
  EXPECT_EQ(played.Expand(), Fill({{4095, 800}, {0, 400}}));
  float ampl = 0, offs = 9;
  // Levels of ±1 V give 2 V amplitude and 0 offset.
  EXPECT_EQ(dc.ShouldSetOutputSettings(&ampl, &offs), 3);
  EXPECT_EQ(ampl, 2.0f);
  EXPECT_EQ(offs, 0.0f);
  // After a design, a new one is needed only when the amplifier type or run flag differs from the
  // ones it was made with.
  EXPECT_FALSE(dc.IsDesignNeeded(0, 0));
  EXPECT_TRUE(dc.IsDesignNeeded(1, 0));
  EXPECT_TRUE(dc.IsDesignNeeded(0, 1));
  EXPECT_TRUE(dc.IsDesignNeeded(0, 2));
}

TEST_F(PattDesignTest, ShortExample) {
  ASSERT_EQ(dc.DeletePattDatItem(0), 1);
  ASSERT_EQ(dc.DefinePattDatItem(1, 1.0f, 100e-9), 1);
  ASSERT_EQ(dc.DefinePattDatItem(2, 0.0f, 100e-9), 1);
  for (const uint8_t runFlag : {0, 1}) {
    SCOPED_TRACE(runFlag);
    ASSERT_EQ(dc.DesignWave(0, runFlag), 0);
    // At 960 MHz, 100 ns is 96 points, so each 192-point segment holds one high and one low level.
    // Four segments of 192 give 768, and the sequence plays segments 0, 1, 0, 1.
    EXPECT_EQ(dc.GetSclk(), 960e6);
    EXPECT_EQ(dc.GetNumSegs(), 4u);
    EXPECT_EQ(dc.GetSumSegsLen(), 768u);
    EXPECT_EQ(dc.GetBuildPass(), 2u);
    const PlayedScript played = CScriptPlayer().Play(dc);
    ASSERT_TRUE(played.ok()) << played.error;
    ASSERT_EQ(played.runs.size(), 4u);
    const uint32_t segs[] = {0, 1, 0, 1};
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(played.runs[i].seg, segs[i]);
      EXPECT_EQ(played.runs[i].repeats, 1u);
    }
    EXPECT_EQ(played.segments[0], Fill({{4095, 96}, {0, 96}}));
    if (runFlag == 0) {
      EXPECT_EQ(played.segments[1], Fill({{4095, 96}, {0, 96}}));
    } else {
      // The second pass holds the offset level (0.5 V, code 2047) in one chunk.
      EXPECT_EQ(dc.Steps()[1].numChunks, 1u);
      EXPECT_EQ(played.segments[1], Fill({{2047, 192}}));
    }
  }
}

TEST_F(PattDesignTest, RampExample) {
  ASSERT_EQ(lin.SetStartLevel(0.0f), 1);
  const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 4e-6), digpattdata_t::Make(1.0f, 2e-6)};
  ASSERT_EQ(lin.SetPattDat(items, 2, true, nullptr), 1);
  ASSERT_EQ(lin.DesignWave(0, 0), 0);
  EXPECT_EQ(lin.GetDevOutAmpl(), 1.0f);
  // Levels from 0 V to 1 V give 1 V amplitude and 0.5 V offset.
  EXPECT_EQ(lin.GetDevOutOffs(), 0.5f);
  EXPECT_EQ(lin.GetSclk(), 80e6);
  // At 80 MHz, 4 us is 320 ramp points, split into 288 and 32. The level is then held at 4095 for
  // 2 us, which is 160 points. Segment 1 is 32 + 160 = 192.
  EXPECT_EQ(lin.Chunks(), (std::vector<Chunk>{{288, 0, 838542}, {32, 3685, 839680}, {160, 4095, 0}}));
  // Two lines played once each: the list is appended to itself.
  EXPECT_EQ(lin.Steps(), (std::vector<Step>{{0, 288, 0, 1, 1}, {1, 192, 1, 2, 1}, {0, 288, 0, 1, 1}, {1, 192, 1, 2, 1}}));
  EXPECT_EQ(lin.GetNumSegs(), 4u);
  EXPECT_EQ(lin.GetSumSegsLen(), 960u);
  const PlayedScript played = CScriptPlayer().Play(lin);
  ASSERT_TRUE(played.ok()) << played.error;
  const float start = 0.0f;
  EXPECT_EQ(testing::CheckRuns(testing::StreamRuns(played), testing::ExpectedWave(lin, false, &start)), "");
  // The codes rise by about 4095 / 320 ≈ 12.8 per point and are rounded down: point 2 reads 25,
  // and point 287 reads 3672.
  EXPECT_EQ(played.segments[0][0], 0);
  EXPECT_EQ(played.segments[0][1], 12);
  EXPECT_EQ(played.segments[0][2], 25);
  EXPECT_EQ(played.segments[0][287], 3672);
  EXPECT_EQ(played.segments[1][0], 3685);
}

TEST_F(PattDesignTest, ClockFromTheGcd) {
  // Dwell times of 2 and 3 units; the clock may be raised by whole passes of the pattern.
  struct Case {
    double unit;
    double minSclk;
  };
  // Each case sets dwell times of 2 and 3 units. A 2 ns unit needs at least 500 MHz, and every
  // clock must stay within 2.3e9.
  const Case cases[] = {{5e-6, 80e6}, {10e-6, 80e6}, {1e-6, 80e6}, {12.5e-9 * 7, 80e6}, {2e-9, 500e6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 2 * c.unit), digpattdata_t::Make(-1.0f, 3 * c.unit)};
    ASSERT_EQ(dc.SetPattDat(items, 2, true, nullptr), 1);
    ASSERT_EQ(dc.DesignWave(0, 0), 0);
    EXPECT_GE(dc.GetSclk(), c.minSclk);
    EXPECT_LE(dc.GetSclk(), 2.3e9);
    const PlayedScript played = CScriptPlayer().Play(dc);
    ASSERT_TRUE(played.ok()) << played.error;
    EXPECT_EQ(testing::CheckRuns(testing::StreamRuns(played), testing::ExpectedWave(dc, false, nullptr)), "");
  }
  // Dwell times in whole microseconds design at exactly 80 MHz.
  for (const double us : {1e-6, 5e-6, 10e-6}) {
    const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 100 * us), digpattdata_t::Make(0.0f, 300 * us)};
    ASSERT_EQ(dc.SetPattDat(items, 2, true, nullptr), 1);
    ASSERT_EQ(dc.DesignWave(0, 0), 0);
    EXPECT_EQ(dc.GetSclk(), 80e6) << us;
  }
  // A USER clock is taken as it is.
  ASSERT_EQ(dc.SetSclkMode(CBasePattern::USER), 1);
  ASSERT_EQ(dc.SetUserSclk(1e9), 1);
  ASSERT_EQ(dc.DesignWave(0, 0), 0);
  EXPECT_EQ(dc.GetSclk(), 1e9);
}

TEST_F(PattDesignTest, InsertedCopyKeepsTheWave) {
  const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 4.8e-6), digpattdata_t::Make(0.0f, 2.4e-6)};
  ASSERT_EQ(dc.SetPattDat(items, 2, true, nullptr), 1);
  // Before the repair: line 0 = 192 points twice, line 1 = segment 1.
  ASSERT_EQ(dc.DesignWave(0, 0), 0);
  // 4.8 us is 384 points at 4095 and 2.4 us is 192 points at 0 (at 80 MHz). The played stream
  // keeps exactly that wave.
  EXPECT_EQ(dc.Steps(), (std::vector<Step>{{0, 192, 0, 1, 1}, {0, 192, 0, 1, 1}, {2, 192, 1, 1, 1}}));
  EXPECT_EQ(dc.GetNumSegs(), 3u);
  EXPECT_EQ(dc.GetSumSegsLen(), 576u);
  const PlayedScript played = CScriptPlayer().Play(dc);
  ASSERT_TRUE(played.ok()) << played.error;
  EXPECT_EQ(played.Expand(), Fill({{4095, 384}, {0, 192}}));
}

TEST_F(PattDesignTest, RepairsOnHandMadeLines) {
  // The short last line joins the line before it, or takes one repetition of it.
  struct Lines : CDcPattern {
    using CDcPattern::CDcPattern;
    // Each call clears the lines first, then adds one single-chunk line of code 7 for each
    // {length, repeats}.
    void Make(std::initializer_list<std::pair<uint32_t, uint32_t>> lines) {  // {length, repeats}
      ClearTempInfo();
      for (const auto& [len, rep] : lines) AddLine(SegChunk{len, 7, 0}, rep);
    }
  } p(f.consts, f.bounds, nullptr);
  // A lone 64-point last line joins the line before it, making one 256-point line of two chunks.
  p.Make({{192, 1}, {64, 1}});
  EXPECT_EQ(p.FixTooShortLastSeqLine(), 0);
  EXPECT_EQ(p.Steps(), (std::vector<Step>{{0, 256, 0, 2, 1}}));
  // When the line before repeats 3 times, one repetition is taken from it: 192 × 2, then 192 + 64
  // = 256. Segments then total 192 + 256.
  p.Make({{192, 3}, {64, 1}});
  EXPECT_EQ(p.FixTooShortLastSeqLine(), 0);
  EXPECT_EQ(p.Steps(), (std::vector<Step>{{0, 192, 0, 1, 2}, {1, 256, 0, 2, 1}}));
  EXPECT_EQ(p.GetSumSegsLen(), 192u + 64u + 192u);
  // A short last line that repeats itself cannot be joined, so the repair answers 115 and
  // validation answers 117.
  p.Make({{192, 1}, {64, 2}});
  EXPECT_EQ(p.FixTooShortLastSeqLine(), 115);
  EXPECT_EQ(p.ValidateDesign(), 117);
  // One line played 5 times becomes three lines; a single line played once stays.
  p.Make({{192, 5}});
  EXPECT_EQ(p.FixTooFewSeqLines(), 0);
  EXPECT_EQ(p.Steps(), (std::vector<Step>{{0, 192, 0, 1, 3}, {0, 192, 0, 1, 1}, {0, 192, 0, 1, 1}}));
  EXPECT_EQ(p.ValidateDesign(), 0);
  p.Make({{192, 1}});
  EXPECT_EQ(p.FixTooFewSeqLines(), 0);
  EXPECT_EQ(p.ValidateDesign(), 0);
  // Validation refuses a 64-point line and a 200-point line.
  p.Make({{192, 1}, {64, 1}});
  EXPECT_EQ(p.ValidateDesign(), 117);
  p.Make({{192, 1}, {200, 1}, {192, 1}});
  EXPECT_EQ(p.ValidateDesign(), 117);
}

TEST_F(PattDesignTest, FailuresAnswer111AndLogTheirRow) {
  struct Case {
    const char* what;
    std::vector<digpattdata_t> items;
    uint16_t sclkMode;
    double userSclk;
    uint16_t amplType;
    const char* logged;
  };
  const std::vector<digpattdata_t> ex10 = {digpattdata_t::Make(1.0f, 10e-6), digpattdata_t::Make(-1.0f, 5e-6)};
  const Case cases[] = {
      {"amplifier type", ex10, 0, 0, 4, "illegal amplifier type"},
      {"an empty list", {}, 0, 0, 0, "failed: Illegal parameter value"},
      {"no item reaches a point", {digpattdata_t::Make(1.0f, 1e-9), digpattdata_t::Make(1.0f, 0.0)}, 1, 80e6, 0,
       "failed: Illegal parameter value"},
      {"a GCD of 0", {digpattdata_t::Make(1.0f, 1.0)}, 0, 0, 0, "failed: illegal argument"},
      {"a capped factor leaves lengths that do not fit",
       {digpattdata_t::Make(1.0f, 1e-6), digpattdata_t::Make(-1.0f, 2e-6)}, 1, 2.3e9, 0,
       "failed: assertion failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `Reset` keeps each case from seeing the previous one's items or clock mode.
    dc.Reset();
    ASSERT_EQ(dc.SetPattDat(c.items.data(), static_cast<uint32_t>(c.items.size()), true, nullptr), 1);
    if (c.sclkMode == 1) {
      ASSERT_EQ(dc.SetSclkMode(1), 1);
      ASSERT_NE(dc.SetUserSclk(c.userSclk), 2);
    }
    const Designed d = DesignLogged(dc, c.amplType);
    EXPECT_EQ(d.result, 111);
    EXPECT_NE(d.log.find(c.logged), std::string::npos) << d.log;
    // A failed design always leaves the pattern needing a design.
    EXPECT_TRUE(dc.IsDesignNeeded(c.amplType, 0));
  }
  // A pattern without constants.
  CDcPattern bare;
  const Designed d = DesignLogged(bare);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("CBasePattern::DesignWave() (line="), std::string::npos);
  EXPECT_NE(d.log.find("assertion failed (not initialized)"), std::string::npos) << d.log;
}

TEST(PattDesignBounds, OverrunsAnswer111WithRow20) {
  struct Case {
    const char* what;
    PattFixture::Memory memory;
    bool shortExample;
  };
  // Each case lowers one memory limit below what the pattern needs. Example 10 uses 4 segments, 4
  // lines and 880 points, and 870 is under that.
  const Case cases[] = {
      {"segments", {16000000, 3, 49152}, false},
      {"sequence lines", {16000000, 32001, 3}, false},
      {"capacity while building", {870, 32001, 49152}, false},
      {"capacity after the repair", {800, 32001, 49152}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PattFixture f(c.memory);
    CDcPattern p(f.consts, f.bounds, nullptr);
    if (c.shortExample) {
      const digpattdata_t items[] = {digpattdata_t::Make(1.0f, 100e-9), digpattdata_t::Make(0.0f, 100e-9)};
      ASSERT_EQ(p.SetPattDat(items, 2, true, nullptr), 1);
    } else {
      MakeExample10(p);
    }
    const Designed d = DesignLogged(p);
    EXPECT_EQ(d.result, 111);
    EXPECT_NE(d.log.find("failed: Memory error"), std::string::npos) << d.log;
  }
  // Memory points above the pattern maximum: a ramp of a second.
  PattFixture f;
  CLinPattern lin(f.consts, f.bounds, nullptr);
  const digpattdata_t ramp[] = {digpattdata_t::Make(1.0f, 1.0), digpattdata_t::Make(0.0f, 0.5)};
  ASSERT_EQ(lin.SetPattDat(ramp, 2, true, nullptr), 1);
  ASSERT_EQ(lin.SetSclkMode(1), 1);
  const Designed d = DesignLogged(lin);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("failed: Memory error"), std::string::npos) << d.log;
}

TEST_F(PattDesignTest, HeldLevelSplitAndLongLevels) {
  uint32_t chunkLen = 0, rem = 0;
  // 100.7 points give no chunk and a 100-point rest, because the fraction is dropped.
  EXPECT_EQ(dc.CalcDcPointsNum(100.7, chunkLen, rem), 0);
  EXPECT_EQ(chunkLen, 0u);
  EXPECT_EQ(rem, 100u);
  EXPECT_EQ(dc.CalcDcPointsNum(1000, chunkLen, rem), 0);
  // The sum of 232 matches 1000 = 5 × 192 + 40.
  EXPECT_EQ(chunkLen + rem, 192u + 40u);
  const double beyond = dc.DfMaxPointsPerStep() * 1.5;
  EXPECT_EQ(dc.DfSeqMaxRepeatsNum(), 15999990.0);
  // 3071998080 = 192 × 15999990, the most points one line can reach with 192-point segments.
  EXPECT_EQ(dc.DfMaxPointsPerStep(), 3071998080.0);
  // Past that limit the chunk grows in multiples of 192, so the repeats stay within the line
  // maximum.
  EXPECT_EQ(dc.CalcDcPointsNum(beyond, chunkLen, rem), 0);
  EXPECT_EQ(chunkLen % 192, 0u);
  EXPECT_GT(chunkLen, 192u);
  EXPECT_LE(beyond / chunkLen, dc.DfSeqMaxRepeatsNum());
  // A held level beyond what one line repeats: a long segment repeated, then the rest.
  struct Open : CDcPattern {
    using CDcPattern::CDcPattern;
    using CBasePattern::ClearTempInfo;
  } p(f.consts, f.bounds, nullptr);
  p.ClearTempInfo();
  const double points = 4.0e9 + 100;
  uint32_t carry = 0;
  // 4e9 + 100 points are covered exactly by length × repeats over all steps. The first step uses a
  // whole multiple of 192 with legal repeats.
  EXPECT_EQ(p.BuildLongDcSection(points, 0, carry, nullptr), 0);
  uint64_t total = 0;
  for (const Step& s : p.Steps()) total += static_cast<uint64_t>(s.length) * s.repeats;
  EXPECT_EQ(total, static_cast<uint64_t>(points));
  EXPECT_EQ(p.Steps()[0].length % 192, 0u);
  EXPECT_LE(p.Steps()[0].repeats, 15999990u);
  for (const Chunk& c : p.Chunks()) EXPECT_EQ(c.startCode, p.CalcDacVal(1.5f));
  // The carry of an open segment is filled first.
  p.ClearTempInfo();
  carry = 0;
  // 100 points leave 92 open in the current 192-point segment.
  ASSERT_EQ(p.BuildDcSection(100, 0, carry, nullptr), 0);
  EXPECT_EQ(carry, 92u);
  // The long section fills those 92 points first, so the first step is 192 points long.
  EXPECT_EQ(p.BuildLongDcSection(points, 0, carry, nullptr), 0);
  EXPECT_EQ(p.Steps()[0].length, 192u);
  EXPECT_EQ(p.Chunks()[0].length, 192u);  // the same code: the chunk grew
}

TEST_F(PattDesignTest, DacCodes) {
  MakeExample10(dc);
  ASSERT_EQ(dc.DesignWave(0, 0), 0);
  struct Case {
    float level;
    uint16_t code;
  };
  // With example 10's range of −1 V to 1 V, levels outside the range clamp to 0 or 4095, and 0.5 V
  // maps to 3071.
  const Case cases[] = {{-1.0f, 0}, {1.0f, 4095}, {0.0f, 2047}, {-2.0f, 0}, {2.0f, 4095}, {0.5f, 3071}};
  for (const Case& c : cases) EXPECT_EQ(dc.CalcDacVal(c.level), c.code) << c.level;
}

}  // namespace
}  // namespace KavorElectronics::WavGen
