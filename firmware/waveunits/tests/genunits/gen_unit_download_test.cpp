// The segment download of generated waves: blocks, end codes, refusals and faults of one
// script (duplicate and zeroed modes) and of two scripts in lock-step (double mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/tests/genunits/GenUnitTestUnits.h"

namespace genunit_test {
namespace {

// Mode word that sends download() to the two-script procedure; every other mode goes to the
// one-script procedure with script a alone.
constexpr uint16_t kDouble = DWM_DOUBLE;

// What one download call gives back: the row it returned, and all the stderr text written during
// the call, which is empty when nothing was logged.
struct Outcome {
  uint16_t row;
  std::string err;  // standard error of the call
};

class GenUnitDownloadTest : public ::testing::Test {
 public:
  // The unit gets part 0 with the modulation share. Each TEST_F gets a fresh fixture, so this Init
  // runs once per test, before any download.
  void SetUp() override { InitModShare(unit, 0, consts); }
  // Mode 1 or 2 writes script a alone, kDouble a and b.
  Outcome download(uint16_t channel, uint16_t mode, uint16_t firstSeg = 32010) {
    // Capture has to start before the call, and GetCapturedStderr ends it. Each download()
    // therefore pairs the two, so err holds only this call's output.
    testing::internal::CaptureStderr();
    // firstSeg defaults to 32010, the first segment of the modulation share, so segment numbers
    // start there unless a case asks for 65535.
    const uint16_t row = mode == kDouble ? unit.DwlSegsNormalMode(channel, &a, &b, firstSeg, *mem)
                                         : unit.DwlSegsNonNormalMode(channel, &a, mode, firstSeg, *mem);
    return {row, testing::internal::GetCapturedStderr()};
  }
  // Sample counts of the blocks in write order, read from whatever writer mem points to at the
  // moment of the call.
  std::vector<uint32_t> blockSizes() const {
    std::vector<uint32_t> out;
    for (const auto& blk : mem->blocks) out.push_back(blk.n);
    return out;
  }

  wg::CBaseConsts consts;
  OpenUnit unit;
  FaultyScript a, b;
  // Held by pointer so that a case can swap in an empty writer; download() dereferences the
  // current one.
  std::unique_ptr<RecordingMem> mem = std::make_unique<RecordingMem>();
};

TEST_F(GenUnitDownloadTest, EndCodesAndBlocks) {
  struct Case {
    std::vector<uint32_t> lengths;
    bool sequencer;
    uint16_t mode;
    std::vector<std::string> ends;
    std::vector<uint32_t> blocks;
  };
  // A block holds at most 1024 samples: 2500 goes as 1024, 1024, 452, and 1025 goes as 1024, 1.
  // Every segment but the last ends with code 1. The last ends with 3 without the sequencer and
  // with 2 with it. Empty lengths write nothing at all.
  const std::vector<Case> cases = {
      {{192, 2500, 1024}, false, DWM_DUPLICATE, {"endDownload(1,1)", "endDownload(1,1)", "endDownload(1,3)"},
       {192, 1024, 1024, 452, 1024}},
      {{192, 2500, 1024}, true, DWM_ZEROED, {"endDownload(1,1)", "endDownload(1,1)", "endDownload(1,2)"},
       {192, 1024, 1024, 452, 1024}},
      {{2048}, false, kDouble, {"endDownload(1,3)"}, {1024, 1024}},
      {{1025, 208}, true, kDouble, {"endDownload(1,1)", "endDownload(1,2)"}, {1024, 1, 208}},
      {{}, true, DWM_DUPLICATE, {}, {}},
      {{}, false, kDouble, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengths.size() << " segments, mode " << c.mode);
    // A fresh writer for each case keeps calls, blocks and mode words from piling up across cases.
    mem = std::make_unique<RecordingMem>();
    Fill(a, c.lengths);
    // b is filled in every mode, but only the double mode reads it.
    Fill(b, c.lengths);
    a.sequencer = b.sequencer = c.sequencer;
    const Outcome r = download(1, c.mode);
    EXPECT_EQ(r.row, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(mem->only("endDownload"), c.ends);
    EXPECT_EQ(blockSizes(), c.blocks);
    // One mode word per segment, all equal to the case's mode; no segments gives an empty vector.
    EXPECT_EQ(mem->modeWords, std::vector<uint16_t>(c.lengths.size(), c.mode));
    if (c.lengths.empty()) {
      EXPECT_TRUE(mem->calls.empty());
    }
    std::vector<uint16_t> firstChannel, secondChannel, expectA, expectB;
    for (const auto& blk : mem->blocks) {
      firstChannel.insert(firstChannel.end(), blk.a.begin(), blk.a.end());
      secondChannel.insert(secondChannel.end(), blk.b.begin(), blk.b.end());
      // Only the duplicate mode hands the same address in both pointers.
      EXPECT_EQ(blk.sameAddress, c.mode == DWM_DUPLICATE);
    }
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      expectA.insert(expectA.end(), a.segs[i].begin(), a.segs[i].end());
      expectB.insert(expectB.end(), b.segs[i].begin(), b.segs[i].end());
    }
    EXPECT_EQ(firstChannel, expectA);
    // The second channel gets nothing in the zeroed mode, b's samples in double mode, and a's
    // samples again in the duplicate mode.
    EXPECT_EQ(secondChannel, c.mode == DWM_ZEROED ? std::vector<uint16_t>{} : c.mode == kDouble ? expectB : expectA);
  }
}

// The zeroed mode hands the samples over in the addressed channel's pointer only: the
// first for channels 1 and 3, the second for 2 and 4. The duplicate mode offers one
// buffer in both.
TEST_F(GenUnitDownloadTest, PointersByModeAndChannel) {
  struct Case {
    uint32_t part;
    uint16_t channel, mode;
    bool hasA, hasB;
  };
  for (const Case& c : {Case{0, 1, DWM_ZEROED, true, false}, Case{0, 2, DWM_ZEROED, false, true},
                        Case{1, 3, DWM_ZEROED, true, false}, Case{1, 4, DWM_ZEROED, false, true},
                        Case{0, 2, DWM_DUPLICATE, true, true}, Case{1, 3, DWM_DUPLICATE, true, true}}) {
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " mode " << c.mode);
    mem = std::make_unique<RecordingMem>();
    // 300 samples fit in one block, so exactly one block shows which pointers were filled.
    Fill(a, {300});
    ASSERT_EQ(download(c.channel, c.mode).row, 0);
    ASSERT_EQ(mem->blocks.size(), 1u);
    EXPECT_EQ(mem->blocks[0].hasA, c.hasA);
    EXPECT_EQ(mem->blocks[0].hasB, c.hasB);
    // Whichever pointer is present carries a's samples. When both are present, the first pointer
    // is the one checked.
    EXPECT_EQ(c.hasA ? mem->blocks[0].a : mem->blocks[0].b, a.segs[0]);
  }
}

// Faults and refusals: the row, the procedure's own error line, and how far it got.
TEST_F(GenUnitDownloadTest, FaultsAndRefusals) {
  struct Case {
    const char* name;
    uint16_t mode;
    std::function<void(GenUnitDownloadTest&)> setup;
    uint16_t row;
    std::string errEnding;  // "" : no line at all
    std::vector<uint32_t> blocks;
    std::size_t ends;
  };
  // With lengths {2500, 192}, a full run writes blocks of 1024, 1024, 452 and then 192. For
  // example, prepFailAt 1 lets the first segment finish (three blocks, one end code) and refuses
  // the second, whose row 20 comes back unchanged; the two-script version of that case logs no
  // line of its own.
  const std::vector<Case> cases = {
      {"chunks of 1024 against 1000", kDouble, [](GenUnitDownloadTest& t) { t.b.maxChunk = 1000; }, 117,
       "): assertion failed (at line 1375).\n", {}, 0},
      {"segment refused, two scripts", kDouble,
       [](GenUnitDownloadTest& t) { t.mem->prepFailAt = 1; t.mem->prepRow = 20; }, 20, "", {1024, 1024, 452}, 1},
      {"segment refused, one script", DWM_DUPLICATE,
       [](GenUnitDownloadTest& t) { t.mem->prepFailAt = 1; t.mem->prepRow = 20; }, 20,
       "): Memory error (prepareDownloadSeg() failed at line 1483).\n", {1024, 1024, 452}, 1},
      {"error bit after a chunk", DWM_DUPLICATE, [](GenUnitDownloadTest& t) { t.a.errorAtChunk = 1; }, 115,
       "): undefined error (failed to download segment at line 1556).\n", {1024}, 0},
      {"error bit after a chunk, two scripts", kDouble, [](GenUnitDownloadTest& t) { t.a.errorAtChunk = t.b.errorAtChunk = 2; }, 115,
       "): undefined error (at line 1375).\n", {1024, 1024}, 0},
      {"short count", DWM_ZEROED, [](GenUnitDownloadTest& t) { t.a.shortByOne = true; }, 117,
       "): assertion failed (failed to download segment at line 1556).\n", {1024, 1024, 451}, 0},
      {"short count, two scripts", kDouble,
       [](GenUnitDownloadTest& t) { t.a.shortByOne = t.b.shortByOne = true; }, 117,
       "): assertion failed (at line 1375).\n", {1024, 1024, 451}, 0},
      {"a chunk of nothing", DWM_DUPLICATE, [](GenUnitDownloadTest& t) { t.a.stallAtChunk = 1; }, 117,
       "): assertion failed (failed to download segment at line 1556).\n", {1024}, 0},
      {"a chunk of nothing, two scripts", kDouble,
       [](GenUnitDownloadTest& t) { t.a.stallAtChunk = t.b.stallAtChunk = 0; }, 117,
       "): assertion failed (at line 1375).\n", {}, 0},
      {"more samples than the length", DWM_DUPLICATE, [](GenUnitDownloadTest& t) { t.a.reportShortBy = 1; }, 117,
       "): assertion failed (failed to download segment at line 1556).\n", {1024, 1024}, 0},
      {"segment number past 65535", DWM_DUPLICATE, [](GenUnitDownloadTest&) {}, 117,
       "): assertion failed (failed at line 1477).\n", {1024, 1024, 452}, 1},
      {"segment number past 65535, two scripts", kDouble, [](GenUnitDownloadTest&) {}, 117, "",
       {1024, 1024, 452}, 1},
      {"block refused", DWM_DUPLICATE, [](GenUnitDownloadTest& t) { t.mem->blockFailAt = 1; t.mem->blockRow = 75; },
       75, "): Receive Binary data fault (failed to download segment at line 1556).\n", {1024, 1024}, 0},
      {"memory writer throws", kDouble, [](GenUnitDownloadTest& t) { t.mem->throwOnBlock = true; }, 115,
       "): undefined error (port fault).\n", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem = std::make_unique<RecordingMem>();
    // The setups change fault fields, so both scripts go back to their defaults before they are
    // refilled.
    a = FaultyScript{};
    b = FaultyScript{};
    Fill(a, {2500, 192});
    Fill(b, {2500, 192});
    a.sequencer = b.sequencer = false;
    c.setup(*this);
    // Starting at 65535 gives the first segment the last 16-bit number, so the second segment's
    // number would pass 65535.
    const bool pastLastNumber = std::string(c.name).find("65535") != std::string::npos;
    const Outcome r = download(3, c.mode, pastLastNumber ? 65535 : 32010);
    EXPECT_EQ(r.row, c.row);
    if (c.errEnding.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      const std::string op = c.mode == kDouble ? "DwlSegsNormalMode" : "DwlSegsNonNormalMode";
      // The line must start with the procedure's own prefix, end with the case's text and be the
      // only line, so nothing else was logged.
      EXPECT_EQ(r.err.rfind("ERR: CWavGenUnit::" + op + "() (line=", 0), 0u) << r.err;
      EXPECT_TRUE(r.err.ends_with(c.errEnding)) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(blockSizes(), c.blocks);
    // The count of end codes tells how many segments finished before the download stopped.
    EXPECT_EQ(mem->only("endDownload").size(), c.ends);
  }
}

}  // namespace
}  // namespace genunit_test
