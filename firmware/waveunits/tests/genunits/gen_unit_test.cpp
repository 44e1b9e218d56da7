// The generator unit against a fake generator and a recording memory writer: builds,
// pair-mode fallbacks, markers, output settings, the settings cache's queries and the
// forwarding of parameters and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "firmware/foundation/CEXE_CMD.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/tests/genunits/GenUnitTestUnits.h"

namespace genunit_test {
namespace {

// Counts newline characters, so a single warning line gives 1.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class GenUnitTest : public ::testing::Test {
 public:
  // Part 1 owns channels 3 and 4. Calls made during Init are cleared so that checks see only what
  // follows.
  void SetUp() override {
    InitModShare(unit, 1, consts);
    gen().calls.clear();
  }
  FakeGen& gen() { return unit.Gen(); }
  // A design of segments of the given lengths, played through the sequencer lines given.
  void design(const std::vector<uint32_t>& lengths, std::vector<wg::testing::Line> seqLines = {}) {
    Fill(gen().single, lengths);
    gen().single.sequencer = !seqLines.empty();
    gen().single.lines = std::move(seqLines);
  }
  // Runs a build and keeps what it wrote on both console streams.
  uint16_t build(uint16_t channel) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The arguments 0, 1 show up in the generator's log as DesignWave(0,1).
    const uint16_t row = unit.CreateWave(channel, *mem, 0, 1, 1);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return row;
  }

  wg::CBaseConsts consts;
  ModUnit unit;
  std::unique_ptr<RecordingMem> mem = std::make_unique<RecordingMem>();
  std::string out, err;
};

// The harness of a 3-segment sequenced design on the part-1 unit with the modulation share.
TEST_F(GenUnitTest, SequencedDesignTranscript) {
  // 1500 goes as 1024 + 476, 700 goes in one block, and 2048 goes as two blocks of 1024. Only the
  // last segment ends with 2, the end code used with the sequencer.
  design({1500, 700, 2048}, {{0, 1, 0}, {1, 5, 1}, {2, 2, 0}});
  EXPECT_EQ(build(3), 0);
  const std::vector<std::string> expected = {
      "prepareSegTable(3,1,3,32010,{1500,700,2048})",
      "prepareDownloadSeg(3,32010,1500,1)", "downloadBlock(3,1024)", "downloadBlock(3,476)", "endDownload(3,1)",
      "prepareDownloadSeg(3,32011,700,1)",  "downloadBlock(3,700)",  "endDownload(3,1)",
      "prepareDownloadSeg(3,32012,2048,1)", "downloadBlock(3,1024)", "downloadBlock(3,1024)", "endDownload(3,2)",
      "writeSeqTable(3,1002,3)",
  };
  // The segment table comes first (channel, part, count, first number, lengths), then each
  // segment, then the sequence table at 1002 with 3 lines.
  EXPECT_EQ(mem->calls, expected);
  EXPECT_EQ(gen().calls, (std::vector<std::string>{"DesignWave(0,1)"}));
  // Every block offers one buffer for both channels; together they are the segments.
  std::vector<uint16_t> played;
  for (const auto& b : mem->blocks) {
    EXPECT_TRUE(b.hasA && b.sameAddress);
    played.insert(played.end(), b.a.begin(), b.a.end());
  }
  std::vector<uint16_t> designed;
  for (const auto& s : gen().single.segs) designed.insert(designed.end(), s.begin(), s.end());
  EXPECT_EQ(played, designed);
  ASSERT_EQ(mem->rows.size(), 3u);
  // Each row carries the line's repeats, the first number plus the segment index, and the flag as
  // jump: {1, 5, 1} becomes 5, 32011, 1.
  const std::vector<std::tuple<uint32_t, uint16_t, uint8_t>> rows = {{1, 32010, 0}, {5, 32011, 1}, {2, 32012, 0}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::make_tuple(mem->rows[i].repeatCount(), mem->rows[i].segment(), mem->rows[i].jump()), rows[i]);
    EXPECT_EQ(mem->rows[i].pad(), 0);
  }
  EXPECT_TRUE(out.empty() && err.empty()) << out << err;
  // A clean build clears the rebuild flag.
  EXPECT_FALSE(unit.IsRebuildNeeded(0, 1));
  EXPECT_EQ(unit.GetCurrentGenIdx(), 0u);
}

// One row per way a build can go wrong or take a short cut.
TEST_F(GenUnitTest, CreateWaveOutcomes) {
  struct Case {
    const char* name;
    uint16_t channel;
    std::function<void(GenUnitTest&)> setup;
    uint16_t row;
    std::string errEnding;  // the one "ERR:" line ends so; empty: no error line
    std::vector<std::string> calls;  // of the memory writer; {"*"}: not checked
  };
  // Three 192-point segments, each written in one block, each played once through the sequencer.
  const auto seq3 = [](GenUnitTest& t) { t.design({192, 192, 192}, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}); };
  // The unit is on part 1, so channel 1 belongs to the other part. 65536 segments do not fit a
  // 16-bit count and are refused before the table is written. A line naming segment 33526 gives
  // 32010 + 33526 = 65536, which fails only after the segments are already down.
  const std::vector<Case> cases = {
      {"channel of the other part", 1, seq3, 117, "assertion failed (illegal channel-number).\n", {}},
      {"channel 0", 0, seq3, 117, "assertion failed (illegal channel-number).\n", {}},
      {"design row passes through", 3, [](GenUnitTest& t) { t.gen().designRow = 76; }, 76,
       "Modulation build error (DesignWave() error at line 360).\n", {}},
      {"design exception", 3, [](GenUnitTest& t) { t.gen().designThrows = true; }, 115,
       "undefined error (design blew up).\n", {}},
      {"no script", 4, [](GenUnitTest& t) { t.gen().designNeeded = false; }, 117,
       "assertion failed (failed at line: 429).\n", {}},
      {"65536 segments", 3, [](GenUnitTest& t) { t.gen().single.segs.assign(65536, {}); t.gen().single.sequencer = false; },
       117, "assertion failed (prepareSegTable() error at line 455).\n", {}},
      {"0 segments", 3, [](GenUnitTest& t) { t.design({}); }, 0, "", {"prepareSegTable(3,1,0,32010,{})"}},
      {"0 segments, sequencer with 0 lines", 3,
       [](GenUnitTest& t) { t.design({}); t.gen().single.sequencer = true; }, 0, "",
       {"prepareSegTable(3,1,0,32010,{})", "writeSeqTable(3,1002,0)"}},
      {"segment table refused", 3, [seq3](GenUnitTest& t) { seq3(t); t.mem->segTableRow = 20; }, 20,
       "Memory error (prepareSegTable() error at line 455).\n", {"prepareSegTable(3,1,3,32010,{192,192,192})"}},
      {"sequence segment above 65535", 3,
       [](GenUnitTest& t) { t.design({192}, {{0, 1, 0}, {33526, 1, 0}}); }, 117,
       "assertion failed (failed to write sequencer table at line 516).\n",
       {"prepareSegTable(3,1,1,32010,{192})", "prepareDownloadSeg(3,32010,192,1)", "downloadBlock(3,192)",
        "endDownload(3,2)"}},
      {"unreadable sequence line", 3, [seq3](GenUnitTest& t) { seq3(t); t.gen().single.phantomLines = 1; }, 117,
       "assertion failed (failed to write sequencer table at line 516).\n",
       {"prepareSegTable(3,1,3,32010,{192,192,192})", "prepareDownloadSeg(3,32010,192,1)", "downloadBlock(3,192)",
        "endDownload(3,1)", "prepareDownloadSeg(3,32011,192,1)", "downloadBlock(3,192)", "endDownload(3,1)",
        "prepareDownloadSeg(3,32012,192,1)", "downloadBlock(3,192)", "endDownload(3,2)"}},
      {"sequence table refused", 3, [seq3](GenUnitTest& t) { seq3(t); t.mem->seqTableRow = 72; }, 72,
       "Sequencer steps is less than 3 (failed to write sequencer table at line 516).\n", {"*"}},
      {"segment download refused", 3, [seq3](GenUnitTest& t) { seq3(t); t.mem->prepFailAt = 1; t.mem->prepRow = 20; }, 20,
       "Memory error (failed to download segments at line 481).\n", {"*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset and a new fake clear both the unit and the generator, so each case starts from the
    // same state.
    unit.Reset();
    gen() = FakeGen{};
    mem = std::make_unique<RecordingMem>();
    c.setup(*this);
    const uint16_t row = build(c.channel);
    EXPECT_EQ(row, c.row);
    // Any non-zero row leaves a rebuild due, and success clears it.
    EXPECT_EQ(unit.IsRebuildNeeded(0, 1), row != 0);
    if (c.errEnding.empty()) {
      EXPECT_TRUE(err.empty()) << err;
    } else {
      // The procedure that failed inside may have logged its own line before.
      ASSERT_FALSE(err.empty());
      // Only the last ERR: line is checked, the one written by CreateWave itself.
      const std::string last = err.substr(err.rfind("ERR: "));
      EXPECT_EQ(last.rfind("ERR: CWavGenUnit::CreateWave() (line=", 0), 0u) << last;
      EXPECT_TRUE(last.ends_with(c.errEnding)) << last;
    }
    if (c.calls != std::vector<std::string>{"*"}) {
      EXPECT_EQ(mem->calls, c.calls);
    }
  }
}


// I/Q designs: in sync both scripts go in double mode; scripts that cannot play together
// leave the I samples alone on the addressed channel.
TEST_F(GenUnitTest, IqPairsAndTheirFallback) {
  // Re-initialised on part 0, so channels 1 and 2 belong to the unit.
  InitModShare(unit, 0, consts);
  struct Case {
    uint16_t channel;
    double sclkQ;
    uint16_t mode;
    bool warned;
    bool inA, inB;  // where the I samples are (mode 2); both pointers in mode 5
  };
  for (const Case& c : {Case{1, 1e9, DWM_DOUBLE, false, true, true}, Case{1, 1e9 + 1e-3, DWM_ZEROED, true, true, false},
                        Case{2, 2e9, DWM_ZEROED, true, false, true}}) {
    SCOPED_TRACE(c.channel);
    mem = std::make_unique<RecordingMem>();
    gen() = FakeGen{};
    gen().iq = true;
    Fill(gen().scriptI, {400});
    Fill(gen().scriptQ, {400});
    // Flipping bits makes Q's samples differ from I's, so a swapped or duplicated buffer would
    // fail the check.
    for (auto& v : gen().scriptQ.segs[0]) v = static_cast<uint16_t>(v ^ 0x0FFF);
    gen().scriptI.sequencer = gen().scriptQ.sequencer = false;
    gen().scriptQ.sclk = c.sclkQ;
    ASSERT_EQ(build(c.channel), 0);
    EXPECT_EQ(mem->modeWords, std::vector<uint16_t>{c.mode});
    EXPECT_EQ(lines(out), c.warned ? 1u : 0u) << out;
    if (c.warned) {
      EXPECT_EQ(out.rfind("WRN: CWavGenUnit::CreateWave() (line=", 0), 0u) << out;
      EXPECT_TRUE(out.ends_with("): cannot sync I/Q channels.\n")) << out;
    }
    ASSERT_EQ(mem->blocks.size(), 1u);
    const auto& b = mem->blocks[0];
    EXPECT_EQ(b.hasA, c.inA);
    EXPECT_EQ(b.hasB, c.inB);
    if (c.mode == DWM_DOUBLE) {
      EXPECT_EQ(b.a, gen().scriptI.segs[0]);
      EXPECT_EQ(b.b, gen().scriptQ.segs[0]);
    } else {
      EXPECT_EQ(c.inA ? b.a : b.b, gen().scriptI.segs[0]);
    }
    // One segment without the sequencer ends with code 3.
    EXPECT_EQ(mem->calls.back(), "endDownload(" + std::to_string(c.channel) + ",3)");
  }
}

// Two generators: the partner is built as well and plays on the other channel, unless it
// fails or cannot be synchronised; then the own script plays alone in the zeroed mode.
TEST(GenUnitTwoGenerators, PartnerBuildAndFallbacks) {
  wg::CBaseConsts consts;
  struct Case {
    const char* name;
    std::function<void(FakeGen&)> partner;
    uint16_t mode;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"in sync", [](FakeGen&) {}, DWM_DOUBLE, ""},
      {"partner design fails", [](FakeGen& d) { d.designRow = 20; }, DWM_ZEROED, "dual-unit build error (Memory error).\n"},
      {"other burst count", [](FakeGen& d) { d.burstNeeded = true; d.burstCount = 3; }, DWM_ZEROED,
       "cannot be sync dual-unit.\n"},
      {"other layout", [](FakeGen& d) { Fill(d.single, {208}); }, DWM_ZEROED, "cannot be sync dual-unit.\n"},
      {"partner plays I/Q", [](FakeGen& d) { d.iq = true; d.designed = true; Fill(d.scriptI, {192}); Fill(d.scriptQ, {192}); },
       DWM_ZEROED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoGenUnit unit;
    // Part 0 gives the two generators genIds 1 and 2.
    unit.Init(0, consts, 1000000, 3, 10, 1000, 49152, nullptr);
    EXPECT_EQ(unit.gens[0].genId, 1u);
    EXPECT_EQ(unit.gens[1].genId, 2u);
    for (auto& g : unit.gens) {
      Fill(g.single, {192});
      g.single.sequencer = false;
    }
    // Both generators get equal burst settings, so only the partner's change can break sync.
    unit.gens[0].burstNeeded = true;
    unit.gens[0].burstCount = 2;
    unit.gens[1].burstNeeded = true;
    unit.gens[1].burstCount = 2;
    c.partner(unit.gens[1]);
    auto mem = std::make_unique<RecordingMem>();
    testing::internal::CaptureStdout();
    // Every fallback still returns 0; the mode word shows whether the partner played.
    EXPECT_EQ(unit.CreateWave(1, *mem, 0, 0, 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(mem->modeWords, std::vector<uint16_t>{c.mode});
    EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DOUBLE)) << "the fallback is for one build";
    if (c.warning.empty()) {
      EXPECT_TRUE(out.empty()) << out;
    } else {
      EXPECT_TRUE(out.ends_with(c.warning)) << out;
    }
    ASSERT_EQ(mem->blocks.size(), 1u);
    EXPECT_TRUE(mem->blocks[0].hasA);
    // The partner's samples appear only in double mode.
    EXPECT_EQ(mem->blocks[0].hasB, c.mode == DWM_DOUBLE);
  }
}

TEST(GenUnitTwoGenerators, MemoryShareAndBounds) {
  wg::CBaseConsts consts;
  TwoGenUnit unit;
  // Part 1 gives genIds 3 and 4; channel 3 maps to generator 0 and channel 4 to generator 1.
  unit.Init(1, consts, 1000, 3, 10, 1000, 500, nullptr);
  EXPECT_EQ(unit.gens[0].genId, 3u);
  EXPECT_EQ(unit.gens[1].genId, 4u);
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DOUBLE));
  EXPECT_EQ(unit.GetGenIdx(4), 1u);
  EXPECT_EQ(unit.GetGenIdx(3), 0u);
  EXPECT_EQ(unit.GetDualGenIdx(0), 1u);
  EXPECT_EQ(unit.GetDualGenIdx(1), 0u);

  // A successful build clears the rebuild flag, so that it shows what SetArbMemProps did.
  const auto clearFlag = [&] {
    for (auto& g : unit.gens) {
      g.designed = true;
      g.designNeeded = false;
      Fill(g.single, {192});
      g.single.sequencer = false;
    }
    auto mem = std::make_unique<RecordingMem>();
    // Channel 3 belongs to part 1, so the build runs and clears the flag.
    ASSERT_EQ(unit.CreateWave(3, *mem, 0, 0, 1), 0);
    ASSERT_FALSE(unit.IsRebuildNeeded(0, 0));
    for (auto& g : unit.gens) g.calls.clear();
  };
  struct Case {
    const char* name;
    uint32_t memory;
    uint16_t answer0, answer1;
    uint16_t result;
    std::vector<std::string> asked1;  // what generator 1 was asked
  };
  // The result is 0 when nothing changed, 1 when a value or a generator's bounds changed, and 2
  // when the first generator rejects. In that last case generator 1 is never asked, yet the stored
  // props still take the new memory.
  const std::vector<Case> cases = {
      {"unchanged", 1000, 0, 0, 0, {"SetArbMemBounds(1000,10,500)"}},
      {"a generator's bounds changed", 1000, 0, 1, 1, {"SetArbMemBounds(1000,10,500)"}},
      {"a value changed", 2000, 0, 0, 1, {"SetArbMemBounds(2000,10,500)"}},
      {"rejected by the first generator", 3000, 2, 1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& g : unit.gens) g.boundsAnswer = 0;
    // Puts the props back at the baseline, with every answer at 0, before the flag is cleared.
    unit.SetArbMemProps(1000, 3, 10, 1000, 500);
    clearFlag();
    unit.gens[0].boundsAnswer = c.answer0;
    unit.gens[1].boundsAnswer = c.answer1;
    EXPECT_EQ(unit.SetArbMemProps(c.memory, 3, 10, 1000, 500), c.result);
    // The generators get memory, segment count and lines, but not the first segment or the
    // sequence number.
    EXPECT_EQ(unit.gens[1].calls, c.asked1);
    EXPECT_EQ(unit.IsRebuildNeeded(0, 0), c.result != 0);
    uint32_t memory = 0, lines = 0;
    uint16_t first = 0, segs = 0, seq = 0;
    unit.GetArbMemProps(&memory, &first, &segs, &seq, &lines);
    EXPECT_EQ(std::make_tuple(memory, first, segs, seq, lines),
              std::make_tuple(c.memory, uint16_t{3}, uint16_t{10}, uint16_t{1000}, 500u));
  }
}

TEST_F(GenUnitTest, CanSynchronizeComparesEveryProperty) {
  FaultyScript a, b;
  // Two segments totalling 592, two lines, the sequencer on and one clock; each case then changes
  // exactly one thing in b.
  const auto same = [](FaultyScript& s) {
    Fill(s, {192, 400});
    s.lines = {{0, 2, 0}, {1, 3, 1}};
    s.sequencer = true;
    s.sclk = 1.5e9;
  };
  struct Case {
    const char* name;
    std::function<void(FaultyScript&)> change;
    bool sync;
  };
  const std::vector<Case> cases = {
      {"equal", [](FaultyScript&) {}, true},
      {"segment count", [](FaultyScript& s) { s.segs.push_back({}); }, false},
      {"total length", [](FaultyScript& s) { s.segs[1].push_back(0); s.reportShortBy = 0; }, false},
      {"line count", [](FaultyScript& s) { s.lines.push_back({0, 1, 0}); }, false},
      {"sequencer use", [](FaultyScript& s) { s.sequencer = false; }, false},
      {"sample clock by a hair", [](FaultyScript& s) { s.sclk = std::nextafter(1.5e9, 2e9); }, false},
      {"segment lengths (same total)", [](FaultyScript& s) { s.segs[0].push_back(0); s.segs[1].pop_back(); }, false},
      {"line segment", [](FaultyScript& s) { s.lines[1].seg = 0; }, false},
      {"line repeats", [](FaultyScript& s) { s.lines[0].repeats = 4; }, false},
      {"line flag", [](FaultyScript& s) { s.lines[1].flag = 0; }, false},
      {"unreadable line", [](FaultyScript& s) { s.lines.pop_back(); s.phantomLines = 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    same(a);
    same(b);
    c.change(b);
    EXPECT_EQ(CWavGenUnit::CanSynchronize(&a, &b), c.sync);
  }
  // NaN never equals itself, so the same object still counting as synchronisable shows that this
  // case is not settled by == on the clocks.
  a.sclk = std::nan("");  // not even equal to itself, but the same script
  EXPECT_TRUE(CWavGenUnit::CanSynchronize(&a, &a));
  EXPECT_FALSE(CWavGenUnit::CanSynchronize(&a, nullptr));
  EXPECT_FALSE(CWavGenUnit::CanSynchronize(nullptr, nullptr));
}

TEST_F(GenUnitTest, OutputSettingsOfOneGeneratorServeBothChannels) {
  for (uint8_t m = 0; m < 4; ++m) {
    gen().outputMask = m;
    gen().ampl = 0.8f;
    gen().offs = -0.25f;
    float ampl[2] = {0, 0}, offs[2] = {0, 0};
    // Bits 0 and 1 mark amplitude and offset, and the result repeats them two bits up for the
    // second channel: 3 gives 15, 2 gives 10. Values that are not marked stay 0.
    EXPECT_EQ(unit.ShouldSetOutputSettings(ampl, offs), m * 5);
    EXPECT_EQ(ampl[0], (m & 1) != 0 ? 0.8f : 0.0f);
    EXPECT_EQ(offs[0], (m & 2) != 0 ? -0.25f : 0.0f);
    EXPECT_EQ(ampl[1], ampl[0]);
    EXPECT_EQ(offs[1], offs[0]);
  }
}

TEST_F(GenUnitTest, MarkerInfo) {
  struct Case {
    const char* name;
    uint16_t channel;
    bool markerDefined, scriptMarker, sequencer, iq;
    uint16_t result;
    bool touched;
    uint32_t step, seg, pos;
  };
  // The segment is the first number 32010 plus the script's segment index, so index 2 gives 32012.
  // The result is 1 without the sequencer and 3 with it. Channel 1 belongs to part 0 and leaves
  // the outputs untouched, while a script without a marker still writes 0, 32010, 0.
  const std::vector<Case> cases = {
      {"invalid channel", 1, true, true, true, false, 0, false, 0, 0, 0},
      {"no marker in the design", 3, false, true, true, false, 0, false, 0, 0, 0},
      {"the script has none", 4, true, false, true, false, 0, true, 0, 32010, 0},
      {"marker without the sequencer", 3, true, true, false, false, 1, true, 1, 32012, 77},
      {"marker with the sequencer", 3, true, true, true, false, 3, true, 1, 32012, 77},
      {"I/Q: the I script", 4, true, true, true, true, 3, true, 5, 32011, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gen() = FakeGen{};
    gen().markerDefined = c.markerDefined;
    gen().iq = c.iq;
    gen().designed = true;
    // Both scripts get the same flags, so the iq case alone decides which script is read.
    for (FaultyScript* s : {&gen().single, &gen().scriptI}) {
      s->markerDefined = c.scriptMarker;
      s->sequencer = c.sequencer;
    }
    gen().single.markerLine = 1;
    gen().single.markerSeg = 2;
    gen().single.markerOffset = 77;
    gen().scriptI.markerLine = 5;
    gen().scriptI.markerSeg = 1;
    gen().scriptI.markerOffset = 9;
    // The entries are filled with 0xAA; the AND of all six stays 0xAA only while none of them has
    // lost those bits.
    uint32_t seq = 0, step[2] = {0xAA, 0xAA}, seg[2] = {0xAA, 0xAA}, pos[2] = {0xAA, 0xAA};
    EXPECT_EQ(unit.GetMarkerInfo(c.channel, &seq, step, seg, pos), c.result);
    // The sequence number is reported even when nothing else is.
    EXPECT_EQ(seq, 1002u);
    if (!c.touched) {
      EXPECT_EQ(step[0] & step[1] & seg[0] & seg[1] & pos[0] & pos[1], 0xAAu);
      continue;
    }
    for (int e = 0; e < 2; ++e) {
      EXPECT_EQ(step[e], c.step);
      EXPECT_EQ(seg[e], c.seg);
      EXPECT_EQ(pos[e], c.pos);
    }
  }
}

TEST_F(GenUnitTest, SettingsCacheQueriesWithoutAndWithAScript) {
  // Before any build the cache holds nothing.
  EXPECT_EQ(unit.GetSclk(), 0.0);
  EXPECT_FALSE(unit.IsSequencerUsed());
  design({192}, {{0, 1, 0}});
  gen().single.sclk = 1.25e9;
  gen().onceNeeded = true;
  gen().onceCount = 3;
  gen().repTrigger = true;
  gen().repPeriod = 1e-3;
  ASSERT_EQ(build(4), 0);
  EXPECT_EQ(unit.GetSclk(), 1.25e9);
  EXPECT_TRUE(unit.IsSequencerUsed());
  uint32_t count = 0;
  EXPECT_TRUE(unit.ShouldSetOnceCount(&count));
  EXPECT_EQ(count, 3u);
  // No burst was asked for, so only the once count is set.
  EXPECT_FALSE(unit.ShouldSetBurstCount(&count));
  double period = 0;
  EXPECT_TRUE(unit.IsRepTriggerUsed(&period));
  EXPECT_EQ(period, 1e-3);
  // ClearTempInfo empties the cache and marks a rebuild as due.
  unit.ClearTempInfo();
  EXPECT_EQ(unit.GetSclk(), 0.0);
  EXPECT_FALSE(unit.IsSequencerUsed());
  EXPECT_TRUE(unit.IsRebuildNeeded(0, 0));
}

TEST_F(GenUnitTest, ParametersAndTablesForwardedForTheUnitsChannels) {
  _ALL_TYPE_ v{};
  uint16_t e = 0;
  // Id 1542 reaches the generator as 1119; the other ids pass through unchanged.
  for (const auto& [id, reaches] : {std::pair<uint16_t, uint16_t>{1542, 1119}, {1596, 1596}, {1499, 1499}, {1500, 1500}, {1119, 1119}}) {
    gen().setParamIds.clear();
    EXPECT_EQ(unit.SetParam(3, id, &v, &e), 1);
    EXPECT_EQ(gen().setParamIds, std::vector<uint16_t>{reaches}) << id;
  }
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  gen().setParamIds.clear();
  // Channel 2 belongs to part 0. The call returns 2 and sets error 117 when a pointer is given,
  // without reaching the generator or logging anything.
  EXPECT_EQ(unit.SetParam(2, 1119, &v, &e), 2);
  EXPECT_EQ(e, 117);
  EXPECT_EQ(unit.SetParam(5, 1119, &v, nullptr), 2);
  e = 0;
  // With the error pointer the call returns 0 and reports 117 there; the value overload returns
  // 117 itself.
  EXPECT_EQ(unit.GetParam(1, 1119, nullptr, 0, nullptr, &e), 0);
  EXPECT_EQ(e, 117);
  EXPECT_EQ(unit.GetParam(1, 1119, &v), 117);
  uint32_t rows = 9, size = 9;
  // A refused table gives null, with rows 0 and size 1.
  EXPECT_EQ(unit.GetTable(2, DDT_ASK_TBL, rows, size), nullptr);
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(size, 1u);
  e = 0;
  EXPECT_EQ(unit.UpdateTable(0, DDT_ASK_TBL, &v, 8, true, e), 2);
  EXPECT_EQ(e, 117);
  EXPECT_EQ(unit.GetTableLineStr(1, DDT_ASK_TBL, 1, nullptr, 0), 117);
  gen().setupMode = true;
  // A channel of the other part reads false even with the generator in setup mode.
  EXPECT_FALSE(unit.IsInSetupMode(1));
  EXPECT_EQ(testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(gen().setParamIds.empty());
  // The unit's own channels reach the generator.
  EXPECT_TRUE(unit.IsInSetupMode(4));
  // The fake echoes the id, which shows that the call got through.
  EXPECT_EQ(unit.GetParam(4, 1121, nullptr, 0, nullptr, &e), 1121);
  EXPECT_EQ(unit.GetParam(3, 1122, &v), 0);
  EXPECT_EQ(v.usVal, 1122);
  EXPECT_EQ(unit.GetTable(3, DDT_ASK_TBL, rows, size), &gen());
  EXPECT_EQ(rows, 7u);
  EXPECT_EQ(unit.UpdateTable(4, DDT_ASK_TBL, &v, 8, false, e), 1);
  EXPECT_EQ(unit.GetTableLineStr(4, DDT_ASK_TBL, 2, nullptr, 0), DDT_ASK_TBL + 2);
}

TEST_F(GenUnitTest, LifeCycleAndPairMode) {
  EXPECT_EQ(unit.PartId(), 1u);
  EXPECT_EQ(gen().genId, 1u);
  EXPECT_EQ(gen().maxMem, 16000000u);
  EXPECT_EQ(gen().maxSegs, 1000u);
  EXPECT_EQ(gen().maxSeqLines, 49152u);
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DUPLICATE));
  EXPECT_EQ(unit.SetDualChanMode(DWM_DUPLICATE), 0);
  // The result is 0 when the mode is unchanged, 2 for a mode outside the set, and 1 for a change.
  EXPECT_EQ(unit.SetDualChanMode(3), 2);
  EXPECT_EQ(unit.SetDualChanMode(DWM_DOUBLE), 1);
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DOUBLE));
  // Double mode without a partner of its own writes in the duplicate mode, for this build.
  design({192});
  ASSERT_EQ(build(3), 0);
  EXPECT_EQ(mem->modeWords, std::vector<uint16_t>{DWM_DUPLICATE});
  // The fallback leaves the stored mode as it was.
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DOUBLE));
  // A change of mode marks a rebuild as due.
  EXPECT_TRUE(unit.SetDualChanMode(DWM_ZEROED) == 1 && unit.IsRebuildNeeded(0, 0));
  // Reset returns the mode to duplicate and resets the generator.
  unit.Reset();
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_DUPLICATE));
  EXPECT_EQ(gen().calls.back(), "Reset");
  // Common info: nothing for null and itself; otherwise the unit fields and the generator's.
  ModUnit other;
  InitModShare(other, 0, consts);
  other.SetDualChanMode(DWM_ZEROED);
  gen().calls.clear();
  unit.CopyCommonInfo(nullptr);
  unit.CopyCommonInfo(&unit);
  EXPECT_TRUE(gen().calls.empty());
  // Copies the mode and the generator's info, while the part stays 1.
  unit.CopyCommonInfo(&other);
  EXPECT_EQ(gen().calls, std::vector<std::string>{"CopyCommonInfo"});
  EXPECT_EQ(unit.GetDualChanMode(), static_cast<uint32_t>(DWM_ZEROED));
  EXPECT_EQ(unit.PartId(), 1u);
}

}  // namespace
}  // namespace genunit_test
