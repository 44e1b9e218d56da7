// Designs of multi-level patterns: the one- and several-symbols-per-step layouts, the
// design's own refusals, the segment writers and the idle value in packed steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavgen/pattern/tests/MlpTestUtil.h"

namespace KavorElectronics::WavGen {
namespace {

using testing::Bytes;
using testing::DesignLogged;
using testing::PattFixture;
using testing::WriteSegment;
using Ctx = WriteSegs::SegWrCtx;

class MlpDesignTest : public ::testing::Test {
 protected:
  // A constant seed source makes every seeded PRBS list the same from run to run.
  void SetUp() override { p.SetSeedSource([] { return 20240601u; }); }
  void UserList(const std::vector<uint8_t>& list) {
    // The type is set only when it changes, because the tests expect 1 from SetPrbsType(6), and
    // type 6 is the type under which user symbols are set.
    if (p.GetPrbsType() != 6) {
      ASSERT_EQ(p.SetPrbsType(6), 1);
    }
    // Any result but 2 counts as accepted.
    ASSERT_NE(p.SetUserSymbols(list.data(), static_cast<uint32_t>(list.size()), nullptr), 2);
  }
  // Each sequence line's segment number, narrowed to 8 bits. With one symbol per step, this is the
  // symbol value of the line.
  std::vector<uint8_t> LineSegments() const {
    std::vector<uint8_t> segs;
    for (const auto& line : p.SeqTable()) segs.push_back(static_cast<uint8_t>(line.segment()));
    return segs;
  }

  // f is declared before p, so it is built first and p receives constants and bounds that are
  // already initialised.
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_F(MlpDesignTest, Prbs7OneSymbolPerStep) {
  ASSERT_EQ(p.SetPrbsType(0), 0);
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.SetPrbsListLen(127), 1);
  // At 1e5 baud and 96e6 samples per second, one symbol is 960 samples: a 192-sample segment
  // repeated 5 times. The 127 lines then make 635 steps.
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  const auto& impl = p.GetImplParams();
  EXPECT_EQ(impl.implMode, 3);
  EXPECT_DOUBLE_EQ(p.GetSclk(), 96e6);
  ASSERT_EQ(p.GetNumSegs(), 6u);
  // Segments 0 and 1 hold the two levels' codes, 0 and 4095. The other four hold the mid code
  // 2047.
  const uint16_t codes[] = {0, 4095, 2047, 2047, 2047, 2047};
  for (uint32_t s = 0; s < 6; ++s) {
    EXPECT_EQ(WriteSegment(p, s), std::vector<uint16_t>(192, codes[s])) << "segment " << s;
  }
  EXPECT_EQ(p.GetNumSeqLines(), 127u);
  EXPECT_EQ(impl.numSteps, 635u);
  uint32_t once = 0;
  EXPECT_TRUE(p.ShouldSetOnceCount(&once));
  EXPECT_EQ(once, 1u);
  EXPECT_FALSE(p.ShouldSetBurstCount(nullptr));
  const std::vector<uint8_t> s = LineSegments();
  int ones = 0;
  for (size_t j = 0; j < s.size(); ++j) {
    ASSERT_LE(s[j], 1);
    ASSERT_EQ(p.SeqTable()[j].repeatCount(), 5u);
    ones += s[j];
    // The PRBS7 recurrence, checked cyclically: each symbol is the XOR of the symbols 7 and 1
    // places before it.
    EXPECT_EQ(s[j], s[(j + 127 - 7) % 127] ^ s[(j + 127 - 1) % 127]) << j;
  }
  EXPECT_EQ(ones, 64);  // a maximal-length run: 64 ones, 63 zeros
  // The first line carries the default preamble.
  EXPECT_EQ(p.SeqTable()[0].jump(), 1);
  for (size_t j = 1; j < s.size(); ++j) EXPECT_EQ(p.SeqTable()[j].jump(), 0);
}

TEST_F(MlpDesignTest, OneSymbolPerStepCases) {
  UserList(Bytes("01100101"));
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.SetLoopsCount(3), 1);
  ASSERT_EQ(p.SetPreamblePos(4), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  // Six segments of 192 points give 1152, and 8 lines of 5 repeats give 40 steps.
  EXPECT_EQ(p.GetSumSegsLen(), 1152u);
  EXPECT_EQ(p.GetImplParams().numSteps, 40u);
  EXPECT_EQ(LineSegments(), (std::vector<uint8_t>{0, 1, 1, 0, 0, 1, 0, 1}));
  uint32_t once = 0;
  EXPECT_TRUE(p.ShouldSetOnceCount(&once));
  // The loops count comes back as the once count.
  EXPECT_EQ(once, 3u);
  // The preamble flags line p - 1.
  for (size_t j = 0; j < 8; ++j) EXPECT_EQ(p.SeqTable()[j].jump(), j == 3 ? 1 : 0);

  // Two symbols played once each are fewer steps than the sequencer takes.
  UserList(Bytes("01"));
  ASSERT_EQ(p.SetBaudRate(1e7), 1);
  const testing::MlpDesigned d = DesignLogged(p);
  // Result 111 marks a refused design, and the design is left cleared. The log text is matched
  // literally, including its line number.
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("assertion failed (failed at line 471)."), std::string::npos) << d.log;
  EXPECT_TRUE(p.IsDesignCleared());
}

TEST_F(MlpDesignTest, RefusalsAndRedesigns) {
  // NumAmplTypes() is one past the last valid amplitude type, so it must be refused.
  testing::MlpDesigned d = DesignLogged(p, f.device.NumAmplTypes());
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("illegal argument (actAmplType)."), std::string::npos) << d.log;
  d = DesignLogged(p, 0, 2);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("illegal argument (bTrigRunMode)."), std::string::npos) << d.log;
  // A default-constructed pattern has no constants or bounds bound to it.
  CMultiLevelPatt bare;
  d = DesignLogged(bare);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("assertion failed (not initialized)."), std::string::npos) << d.log;

  // The same arguments keep the design and the PRBS list; another run flag designs anew.
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.SetPrbsListLen(100), 1);
  uint32_t seed = 1;
  // The counter shows how many seeds were drawn. The first design takes seed 1, a repeat with
  // equal arguments draws none, and a new run flag draws again.
  p.SetSeedSource([&seed] { return seed++; });
  ASSERT_EQ(p.DesignWave(1, 0), 0);
  EXPECT_FALSE(p.IsDesignNeeded(1, 0));
  EXPECT_TRUE(p.IsDesignNeeded(0, 0));
  EXPECT_TRUE(p.IsDesignNeeded(1, 1));
  const std::vector<uint8_t> first = LineSegments();
  ASSERT_EQ(p.DesignWave(1, 0), 0);
  EXPECT_EQ(LineSegments(), first);
  EXPECT_EQ(seed, 2u);
  ASSERT_EQ(p.DesignWave(1, 1), 0);
  EXPECT_EQ(seed, 3u);  // reseeded
  EXPECT_EQ(p.IsTrigRunMode(), 1);
  // The output settings of the amplitude type.
  float ampl = 0, offs = 0;
  // The amplitude type in use reports result 3 and a positive amplitude.
  EXPECT_EQ(p.ShouldSetOutputSettings(&ampl, &offs), 3);
  EXPECT_GT(ampl, 0.0f);
}

TEST_F(MlpDesignTest, SeveralSymbolsPerStep) {
  const std::vector<uint8_t> list = testing::RandomList(10000, 2);
  UserList(list);
  ASSERT_EQ(p.SetBaudRate(1e8), 1);
  // At 1e8 baud a symbol is 16 samples and a step packs 12 symbols into 192 samples. So 832 full
  // steps carry 9984 symbols, and one remainder line holds the last 16 symbols in 256 samples.
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetImplParams().implMode, 4);
  // There are 4096 full-step segments, one for each 12-bit pattern, plus the remainder segment:
  // 4096 × 192 + 256 = 786688 points.
  EXPECT_EQ(p.GetNumSegs(), 4097u);
  EXPECT_EQ(p.GetNumSeqLines(), 833u);
  EXPECT_EQ(p.GetSumSegsLen(), 786688u);
  EXPECT_EQ(p.NumFullSteps(), 832u);
  EXPECT_EQ(p.RemSymbols(), 16u);
  EXPECT_EQ(p.GetSegmentLen(4095), 192u);
  EXPECT_EQ(p.GetSegmentLen(4096), 256u);
  // Full segment 5: symbols 1, 0, 1 and nine more 0.
  std::vector<uint16_t> five(16, 4095);
  five.insert(five.end(), 16, 0);
  five.insert(five.end(), 16, 4095);
  five.insert(five.end(), 144, 0);
  EXPECT_EQ(WriteSegment(p, 5), five);
  // The preamble: 13 flags line 1, 9985 the remainder line, 2 nothing.
  const struct {
    uint32_t pos;
    int line;
  } preambles[] = {{13, 1}, {9985, 832}, {2, -1}, {1, 0}};
  for (const auto& c : preambles) {
    ASSERT_EQ(p.SetPreamblePos(c.pos), 1);
    ASSERT_EQ(p.DesignWave(0, 0), 0);
    for (size_t j = 0; j < p.SeqTable().size(); ++j) {
      ASSERT_EQ(p.SeqTable()[j].jump(), static_cast<int>(j) == c.line ? 1 : 0) << c.pos << " line " << j;
    }
  }
  // The played stream is the list.
  const ModCore::PlayedScript played = ModCore::CScriptPlayer().Play(p);
  ASSERT_TRUE(played.ok()) << played.error;
  // Decoding at 16 samples per symbol must give back exactly one value for each of the 10000
  // listed symbols.
  EXPECT_EQ(testing::DecodeSymbols(played.Expand(), p.GetImplParams().dacVals, 2, 16).size(), 10000u);
  std::vector<uint8_t> expected;
  for (uint8_t b : list) expected.push_back(static_cast<uint8_t>(b - '0'));
  EXPECT_EQ(testing::DecodeSymbols(played.Expand(), p.GetImplParams().dacVals, 2, 16), expected);

  // Too few segments granted.
  PattFixture small(PattFixture::Memory{16000000, 4096, 49152});
  CMultiLevelPatt q{small.mlConsts, small.bounds, nullptr};
  ASSERT_EQ(q.SetPrbsType(6), 1);
  ASSERT_EQ(q.SetUserSymbols(list.data(), 10000, nullptr), 1);
  ASSERT_EQ(q.SetBaudRate(1e8), 1);
  const testing::MlpDesigned d = DesignLogged(q);
  EXPECT_EQ(d.result, 111);
  // The log holds the failing helper, then the out-of-memory message from both nested calls.
  EXPECT_NE(d.log.find("DesignWithMultiSymbolsPerSeg() (line "), std::string::npos) << d.log;
  EXPECT_NE(d.log.find("Multi-level pattern out of memory. (failed at line 2194)\n"), std::string::npos) << d.log;
  EXPECT_NE(d.log.find("Multi-level pattern out of memory. (failed at line 464)."), std::string::npos) << d.log;
}

TEST_F(MlpDesignTest, FiveLevelsPlayCodesWithoutLevelsAsMid) {
  // 64 segments of every pair of 3-bit codes; codes 6 and 7 have no level.
  UserList(testing::RandomList(200, 5));
  // Five levels take 3 bits per symbol. At 2e7 baud two 112-sample symbols pack into one step,
  // giving 2^6 = 64 segments.
  ASSERT_EQ(p.SetNumLevelsMode(5), 1);
  ASSERT_EQ(p.SetBaudRate(2e7), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetImplParams().implMode, 4);
  ASSERT_EQ(p.GetNumSegs(), 64u);
  const uint16_t* dac = p.GetImplParams().dacVals;
  for (uint32_t s = 0; s < 64; ++s) {
    const std::vector<uint16_t> samples = WriteSegment(p, s, true);
    // The prefix requested from WriteSegment adds 16 samples before the 2 × 112 body samples.
    ASSERT_EQ(samples.size(), 16u + 224);
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t v = (s >> (3 * j)) & 7;
      // Codes 5 to 7 are not checked against a level: 5 plays dac[5]... rather, only codes below 5
      // use dacVals, and codes 6 and 7 play the mid code 2047.
      const uint16_t code = v < 5 ? dac[v] : 2047;
      for (uint32_t i = 0; i < 112; ++i) ASSERT_EQ(samples[16 + j * 112 + i], code) << s;
    }
  }
}

TEST_F(MlpDesignTest, IdleSymbolsInPackedSteps) {
  // Three levels: the idle value packs as code 3 and plays the mid code.
  std::vector<uint8_t> list = testing::RandomList(9000, 3);
  list[6] = '-';
  list[7] = '3';
  UserList(list);
  ASSERT_EQ(p.SetNumLevelsMode(3), 1);
  ASSERT_EQ(p.SetBaudRate(5e7), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetImplParams().implMode, 4);
  ASSERT_EQ(p.GetImplParams().factor, 6u);
  const uint32_t seg = p.SeqTable()[1].segment();
  EXPECT_EQ(seg & 3u, 3u);
  EXPECT_EQ((seg >> 2) & 3u, 3u);
  const std::vector<uint16_t> samples = WriteSegment(p, seg);
  // The first 64 samples are those two idle symbols, and both play the mid code.
  EXPECT_EQ(std::vector<uint16_t>(samples.begin(), samples.begin() + 64), std::vector<uint16_t>(64, 2047));

  // A three-level PRBS (value 3 is idle) designs the same way.
  ASSERT_EQ(p.SetPrbsType(1), 1);
  ASSERT_EQ(p.SetPrbsListLen(9000), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  EXPECT_EQ(p.GetImplParams().implMode, 4);

  // Two levels have no spare code: a step holding the idle value fails the design.
  std::vector<uint8_t> two = testing::RandomList(10000, 2);
  two[20] = '-';
  UserList(two);
  ASSERT_EQ(p.SetNumLevelsMode(2), 1);
  ASSERT_EQ(p.SetBaudRate(1e8), 1);
  const testing::MlpDesigned d = DesignLogged(p);
  EXPECT_EQ(d.result, 111);
  EXPECT_NE(d.log.find("Multi-level pattern invalid user list."), std::string::npos) << d.log;
  EXPECT_TRUE(p.IsDesignCleared());
}

TEST_F(MlpDesignTest, PrbsRemainderIsWrittenTheSameEveryTime) {
  ASSERT_EQ(p.SetPrbsListLen(10000), 1);
  ASSERT_EQ(p.SetBaudRate(1e8), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetImplParams().implMode, 4);
  ASSERT_EQ(p.RemSymbols(), 16u);
  // Segment 4096 is the remainder: a 16-sample prefix plus 16 symbols of 16 samples.
  const std::vector<uint16_t> first = WriteSegment(p, 4096, true);
  ASSERT_EQ(first.size(), 16u + 256);
  // Other segments in between move nothing the remainder depends on.
  for (uint32_t s = 0; s < 4096; s += 97) WriteSegment(p, s);
  EXPECT_EQ(WriteSegment(p, 4096, true), first);
  // The whole stream keeps the PRBS7 recurrence through the remainder.
  const ModCore::PlayedScript played = ModCore::CScriptPlayer().Play(p);
  ASSERT_TRUE(played.ok()) << played.error;
  const std::vector<uint8_t> s = testing::DecodeSymbols(played.Expand(), p.GetImplParams().dacVals, 2, 16);
  ASSERT_EQ(s.size(), 10000u);
  // Checked without wrap-around, from the first symbol that has 7 before it.
  for (size_t j = 7; j < s.size(); ++j) ASSERT_EQ(s[j], s[j - 7] ^ s[j - 1]) << j;
}

TEST_F(MlpDesignTest, WriterChunksAndRefusals) {
  ASSERT_EQ(p.SetBaudRate(1e5), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  CSampBuffWriter sink;
  std::vector<uint16_t> buf(100);
  Ctx ctx;
  ctx.pWriter_ = &sink;
  p.StartWriteSegment(ctx, 1, true);
  std::vector<uint32_t> counts;
  // The cap of 5 chunks stops the loop if the context never finishes.
  while (!ctx.IsFinished() && counts.size() < 5) {
    sink.Init(buf.data(), 100);
    counts.push_back(p.WriteSegmentChunk(ctx));
  }
  // Segment 1 with its prefix is 192 + 16 = 208 samples, which a 100-sample sink takes as 100, 100
  // and 8.
  EXPECT_EQ(counts, (std::vector<uint32_t>{100, 100, 8}));
  EXPECT_FALSE(ctx.ErrorBit());
  p.EndWriteSegment(ctx, false);

  // A prefix still missing after body points were written.
  p.StartWriteSegment(ctx, 1, true);
  // Claiming body points already written while the prefix is still owed makes the chunk write
  // refuse.
  ctx.nWritten_ = 5;
  sink.Init(buf.data(), 100);
  EXPECT_EQ(p.WriteSegmentChunk(ctx), 0u);
  EXPECT_TRUE(ctx.ErrorBit());
  p.EndWriteSegment(ctx, false);
  // Without a sink, uninitialised, or foreign.
  Ctx bare;
  // A context that was never started writes nothing and sets its error bit.
  EXPECT_EQ(p.WriteSegmentChunk(bare), 0u);
  EXPECT_TRUE(bare.ErrorBit());
  p.StartWriteSegment(ctx, 0, false);
  // Dropping the sink after a start is refused the same way.
  ctx.pWriter_ = nullptr;
  EXPECT_EQ(p.WriteSegmentChunk(ctx), 0u);
  EXPECT_TRUE(ctx.ErrorBit());
}

}  // namespace
}  // namespace KavorElectronics::WavGen
