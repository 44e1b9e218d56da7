// The whole-list layouts: each variant's segments, lines and counts, their failures, and
// the played stream of user lists and PRBS runs read back as symbols.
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

// The symbols of a whole-list segment, one per sample: from `first` on, cycling over
// first .. n - 1.
std::vector<uint8_t> SegmentSymbols(const std::vector<uint8_t>& list, uint32_t first, uint32_t segLen, uint32_t l) {
  std::vector<uint8_t> out(segLen);
  const uint32_t tail = static_cast<uint32_t>(list.size()) - first;
  for (uint32_t i = 0; i < segLen; ++i) out[i] = list[first + (i / l) % tail];
  return out;
}

struct Line {
  uint32_t seg, repeats;
  uint8_t flag;
  bool operator==(const Line&) const = default;
};

struct VariantCase {
  const char* name;
  double baud;
  uint32_t n;
  uint8_t trig;
  uint32_t loops;
  uint32_t preamble;
  uint16_t mode;
  char tag;
  std::vector<uint32_t> segLens;
  std::vector<uint32_t> firsts;
  std::vector<Line> lines;  // empty: no sequencer, the one segment loops
  uint32_t once, burst;     // 0xFFFFFFFF: none
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

class MlpVariantTest : public ::testing::TestWithParam<VariantCase> {
 protected:
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_P(MlpVariantTest, PlaysTheListInItsLayout) {
  const VariantCase& c = GetParam();
  // Two levels, distinct codes: a list of 0 and 1 in no regular order.
  std::vector<uint8_t> list = testing::RandomList(c.n, 2, c.n + c.loops);
  list[0] = '1';
  list[c.n - 1] = '0';
  ASSERT_EQ(p.SetPrbsType(6), 1);
  ASSERT_NE(p.SetUserSymbols(list.data(), c.n, nullptr), 2);
  ASSERT_NE(p.SetBaudRate(c.baud), 2);
  ASSERT_NE(p.SetLoopsCount(c.loops), 2);
  ASSERT_NE(p.SetPreamblePos(c.preamble), 2);
  ASSERT_EQ(p.DesignWave(0, c.trig), 0);
  const auto& impl = p.GetImplParams();
  EXPECT_EQ(impl.implMode, c.mode);
  EXPECT_EQ(impl.layoutTag, c.tag);
  ASSERT_EQ(p.GetNumSegs(), c.segLens.size());
  std::vector<uint8_t> values;
  for (uint8_t b : list) values.push_back(static_cast<uint8_t>(b - '0'));
  const ModCore::PlayedScript played = ModCore::CScriptPlayer().Play(p);
  ASSERT_TRUE(played.ok()) << played.error;
  for (uint32_t s = 0; s < c.segLens.size(); ++s) {
    EXPECT_EQ(p.GetSegmentLen(s), c.segLens[s]);
    EXPECT_EQ(p.WholeListSeg(s).firstSymbol, c.firsts[s]);
    const std::vector<uint8_t> want = SegmentSymbols(values, c.firsts[s], c.segLens[s], impl.symbolLen);
    std::vector<uint8_t> got;
    for (uint16_t v : played.segments[s]) got.push_back(v == impl.dacVals[1] ? 1 : v == impl.dacVals[0] ? 0 : 9);
    EXPECT_EQ(got, want) << "segment " << s;
    // A second write from a fresh context, with the prefix of the first symbol.
    const std::vector<uint16_t> again = WriteSegment(p, s, true, 7);
    ASSERT_EQ(again.size(), 16u + c.segLens[s]);
    EXPECT_EQ(std::vector<uint16_t>(again.begin() + 16, again.end()), played.segments[s]);
    EXPECT_EQ(again[0], played.segments[s][0]);
  }
  EXPECT_EQ(p.IsSequencerUsed(), !c.lines.empty());
  std::vector<Line> lines;
  for (const auto& line : p.SeqTable()) lines.push_back({line.segment(), line.repeatCount(), line.jump()});
  if (c.lines.empty()) {
    EXPECT_EQ(lines, (std::vector<Line>{{0, 1, 0}}));
  } else {
    EXPECT_EQ(lines, c.lines);
  }
  uint32_t once = 0, burst = 0;
  EXPECT_EQ(p.ShouldSetOnceCount(&once) ? once : kNone, c.once);
  EXPECT_EQ(p.ShouldSetBurstCount(&burst) ? burst : kNone, c.burst);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, MlpVariantTest,
    ::testing::Values(
        // Continuous, no preamble: the list twice in one segment, three lines.
        VariantCase{"E", 1e8, 8, 0, 3, 8, 1, 'E', {256}, {0}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 3, kNone},
        // Continuous, preamble 3: segment 1 plays symbols 3 to 7 three times.
        VariantCase{"D", 1e8, 8, 0, 2, 3, 1, 'D', {256, 240}, {0, 3}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, 2, kNone},
        // The default preamble 1: segment 1 holds symbols 1 .. n - 1 only.
        VariantCase{"D1", 1e8, 8, 0, 1, 1, 1, 'D', {256, 224}, {0, 1}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, 1, kNone},
        // Triggered, one loop: 128 points raised to 256 (two passes), a burst of one.
        VariantCase{"A", 1e8, 8, 1, 1, 1, 1, 'A', {256}, {0}, {}, kNone, 1},
        VariantCase{"B", 1e8, 8, 1, 4, 1, 1, 'B', {256}, {0}, {}, kNone, 2},
        VariantCase{"C", 5e8, 3, 1, 47, 1, 2, 'C', {192, 192}, {0, 0}, {{0, 1, 0}, {0, 1, 0}, {1, 1, 0}}, 1, kNone},
        // The short segment of mode 2, continuous.
        VariantCase{"E2", 2e8, 8, 0, 1, 8, 2, 'E', {352}, {0}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 1, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

class MlpWholeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(p.SetPrbsType(6), 1);
    p.SetSeedSource([] { return 99u; });
  }
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_F(MlpWholeListTest, VariantFailures) {
  const struct {
    double baud;
    uint32_t n;
    uint32_t loops;
    const char* logged;
  } cases[] = {
      // lenB = 128 points is below a segment.
      {1e8, 8, 5, "assertion failed (failed at line 2399)\n"},
      // q = 1: fewer than two full groups.
      {5e8, 3, 31, "undefined error (failed at line 2409)\n"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> list = testing::RandomList(c.n, 2);
    ASSERT_NE(p.SetUserSymbols(list.data(), c.n, nullptr), 2);
    ASSERT_NE(p.SetBaudRate(c.baud), 2);
    ASSERT_NE(p.SetLoopsCount(c.loops), 2);
    const testing::MlpDesigned d = DesignLogged(p, 0, 1);
    EXPECT_EQ(d.result, 111);
    EXPECT_NE(d.log.find("ERR: CMultiLevelPatt::DesignWithSegOfWholeList() (line "), std::string::npos) << d.log;
    EXPECT_NE(d.log.find(c.logged), std::string::npos) << d.log;
    EXPECT_NE(d.log.find("(failed at line 464)."), std::string::npos) << d.log;
    EXPECT_TRUE(p.IsDesignCleared());
  }
}

TEST_F(MlpWholeListTest, SegmentRecords) {
  CMultiLevelPatt::ImplParams impl;
  impl.numSymbols = 8;
  impl.symbolLen = 16;
  CMultiLevelPatt::WholeListSegParams rec;
  p.CalcWholeListSegParams(240, impl, rec, 3);
  EXPECT_EQ(rec.segLen, 240u);
  EXPECT_EQ(rec.firstSymbol, 3u);
  EXPECT_EQ(rec.numPasses, 3u);
  EXPECT_EQ(rec.extraSymbols, 0u);
  EXPECT_EQ(rec.extraPoints, 0u);
  p.CalcWholeListSegParams(300, impl, rec, 0);
  EXPECT_EQ(rec.numPasses, 2u);
  EXPECT_EQ(rec.extraSymbols, 2u);
  EXPECT_EQ(rec.extraPoints, 12u);
}

TEST_F(MlpWholeListTest, LongListTail) {
  // 100,000 symbols at 10 Mbaud: 8 points per symbol, and a tail segment from the
  // preamble on whose length is doubled to whole memory addresses.
  const std::vector<uint8_t> list = testing::RandomList(100000, 2);
  ASSERT_EQ(p.SetUserSymbols(list.data(), 100000, nullptr), 1);
  ASSERT_EQ(p.SetPreamblePos(99999), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  EXPECT_EQ(p.GetImplParams().layoutTag, 'D');
  EXPECT_EQ(p.GetSegmentLen(0), 800000u);
  EXPECT_EQ(p.GetSegmentLen(1), 192u);
  const std::vector<uint16_t> tail = WriteSegment(p, 1);
  const uint16_t last = list[99999] == '1' ? 4095 : 0;
  EXPECT_EQ(tail, std::vector<uint16_t>(192, last));
}

// PRBS runs read back as bits: every pass keeps the type's recurrence, and every pass of
// one design plays the same run.
struct PrbsCase {
  uint16_t type;
  uint32_t length, tapB;
};

class MlpPrbsPlayTest : public ::testing::TestWithParam<PrbsCase> {
 protected:
  void SetUp() override { p.SetSeedSource([] { return 4242u; }); }
  void ExpectRecurrence(const std::vector<uint8_t>& bits, const char* what) {
    const PrbsCase& c = GetParam();
    ASSERT_GT(bits.size(), c.length + 10) << what;
    bool varied = false;
    for (size_t j = c.length; j < bits.size(); ++j) {
      ASSERT_EQ(bits[j], bits[j - c.length] ^ bits[j - c.tapB - 1]) << what << " bit " << j;
      varied = varied || bits[j] != bits[0];
    }
    EXPECT_TRUE(varied) << what;
  }
  PattFixture f;
  CMultiLevelPatt p{f.mlConsts, f.bounds, nullptr};
};

TEST_P(MlpPrbsPlayTest, OneSymbolPerStep) {
  ASSERT_NE(p.SetPrbsType(GetParam().type), 2);
  ASSERT_EQ(p.SetPrbsListLen(100), 1);
  for (uint16_t levels : {2, 4}) {
    ASSERT_NE(p.SetNumLevelsMode(levels), 2);
    ASSERT_EQ(p.DesignWave(0, 0), 0);
    ASSERT_EQ(p.GetImplParams().implMode, 3);
    const ModCore::PlayedScript played = ModCore::CScriptPlayer().Play(p);
    ASSERT_TRUE(played.ok()) << played.error;
    const std::vector<uint8_t> symbols =
        testing::DecodeSymbols(played.Expand(), p.GetImplParams().dacVals, levels, 192);
    ASSERT_EQ(symbols.size(), 100u);
    std::vector<uint8_t> bits;
    for (uint8_t s : symbols) {
      ASSERT_LT(s, levels);
      if (levels == 4) bits.push_back(s >> 1);
      bits.push_back(s & 1);
    }
    ExpectRecurrence(bits, levels == 2 ? "2 levels" : "4 levels");
  }
}

TEST_P(MlpPrbsPlayTest, WholeListPasses) {
  // 400 symbols at 100 Mbaud: mode 1; the preamble at 395 gives a tail segment of three
  // passes over symbols 395 to 399.
  ASSERT_NE(p.SetPrbsType(GetParam().type), 2);
  ASSERT_EQ(p.SetPrbsListLen(400), 1);
  ASSERT_EQ(p.SetBaudRate(1e8), 1);
  ASSERT_EQ(p.SetPreamblePos(395), 1);
  ASSERT_EQ(p.DesignWave(0, 0), 0);
  ASSERT_EQ(p.GetImplParams().layoutTag, 'D');
  const uint16_t* dac = p.GetImplParams().dacVals;
  const std::vector<uint8_t> whole = testing::DecodeSymbols(WriteSegment(p, 0, true, 100), dac, 2, 16);
  ASSERT_EQ(whole.size(), 401u);  // the prefix is the first symbol's first points
  const std::vector<uint8_t> run(whole.begin() + 1, whole.end());
  ExpectRecurrence(run, "segment 0");
  const std::vector<uint8_t> tail = testing::DecodeSymbols(WriteSegment(p, 1), dac, 2, 16);
  ASSERT_EQ(tail.size(), 15u);
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(tail[i], run[395 + i % 5]) << i;
  // The same design written again plays the same run.
  EXPECT_EQ(testing::DecodeSymbols(WriteSegment(p, 0, true, 1000), dac, 2, 16), whole);
  // Triggered, the list twice: both passes alike.
  ASSERT_EQ(p.SetBaudRate(5e8), 1);
  ASSERT_EQ(p.SetPrbsListLen(50), 1);
  ASSERT_EQ(p.SetLoopsCount(2), 1);
  ASSERT_EQ(p.DesignWave(0, 1), 0);
  ASSERT_EQ(p.GetImplParams().symbolLen, 4u);
  const std::vector<uint8_t> twice = testing::DecodeSymbols(WriteSegment(p, 0), dac, 2, 4);
  ASSERT_GE(twice.size(), 100u);
  for (size_t i = 50; i < twice.size(); ++i) ASSERT_EQ(twice[i], twice[i - 50]) << i;
  ExpectRecurrence(std::vector<uint8_t>(twice.begin(), twice.begin() + 50), "first pass");
}

INSTANTIATE_TEST_SUITE_P(Types, MlpPrbsPlayTest,
                         ::testing::Values(PrbsCase{0, 7, 0}, PrbsCase{1, 9, 3}, PrbsCase{2, 11, 1},
                                           PrbsCase{3, 15, 0}, PrbsCase{4, 23, 4}, PrbsCase{5, 31, 2}));

}  // namespace
}  // namespace KavorElectronics::WavGen
