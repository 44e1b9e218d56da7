// The wave composer against a recording download interface: setters, the checks of a
// start, the buffer layouts of every download mode, the chunk loop and the whole
// composition with its progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "firmware/wavemem/DWM_MODE.h"
#include "firmware/waveunits/CSinWaveWriter.h"
#include "firmware/waveunits/CSquareWaveWriter.h"
#include "firmware/waveunits/CWavCmpsrManag.h"
#include "firmware/waveunits/CWaveComposer.h"
#include "firmware/waveunits/tests/composer/ComposerRig.h"

namespace composer_test {
namespace {

using Codes = std::vector<std::uint16_t>;
using Strings = std::vector<std::string>;

// Runs f with stderr captured and returns everything it wrote, so tests can compare the composer's
// error lines exactly, including an empty result.
std::string stderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// Setter results, as the table shows: 2 refuses the value and keeps the old one, 0 means the value
// equals the stored one, and 1 stores a new value. Points 192 given twice return 1 and then 0, so
// the comparison happens before anything is stored.
TEST(WaveComposer, SettersCompareThenCheckThenStore) {
  CWaveComposer c;
  struct Case {
    const char* what;
    std::function<std::uint16_t()> set;
    std::uint16_t result;
  };
  // All cases run in order on one composer, so each result depends on what earlier cases stored.
  // Phase -90 is stored as 270, so 270 then compares equal and returns 0. Phase 725 on channel 2
  // becomes 5. Channel 3 shares channel 1's set, so 360 stores 0 over the 270, and 0 then returns
  // 0.
  const Case cases[] = {
      {"points 0", [&] { return c.SetNumOfPoints(0); }, 1},
      {"points 191", [&] { return c.SetNumOfPoints(191); }, 2},
      {"points 200", [&] { return c.SetNumOfPoints(200); }, 2},
      {"points 192", [&] { return c.SetNumOfPoints(192); }, 1},
      {"points 192 again", [&] { return c.SetNumOfPoints(192); }, 0},
      {"points 208", [&] { return c.SetNumOfPoints(208); }, 1},
      {"shape 6", [&] { return c.SetShape(6, 1); }, 1},
      {"shape 7", [&] { return c.SetShape(7, 1); }, 2},
      {"noise cycles 2", [&] { return c.SetNumCycles(2, 6, 1); }, 2},
      {"noise cycles 1", [&] { return c.SetNumCycles(1, 6, 1); }, 0},
      {"sine cycles 0", [&] { return c.SetNumCycles(0, 0, 1); }, 2},
      {"gauss cycles 0", [&] { return c.SetNumCycles(0, 4, 2); }, 2},
      {"sinc cycles 5", [&] { return c.SetNumCycles(5, 3, 2); }, 1},
      {"cycles of shape 7", [&] { return c.SetNumCycles(5, 7, 1); }, 2},
      {"high 8192", [&] { return c.SetWavHiLevel(8192, 1); }, 2},
      {"high 8191", [&] { return c.SetWavHiLevel(8191, 1); }, 0},
      {"low -8193", [&] { return c.SetWavLoLevel(-8193, 1); }, 2},
      {"low -100", [&] { return c.SetWavLoLevel(-100, 1); }, 1},
      {"phase -90", [&] { return c.SetSinPhase(-90, 1); }, 1},
      {"phase 270", [&] { return c.SetSinPhase(270, 1); }, 0},
      {"phase 725", [&] { return c.SetSinPhase(725, 2); }, 1},
      {"phase 360", [&] { return c.SetSinPhase(360, 3); }, 1},
      {"phase 0", [&] { return c.SetSinPhase(0, 3); }, 0},
      {"square duty 101", [&] { return c.SetSqrDutyCycle(101, 1); }, 2},
      {"square duty 100", [&] { return c.SetSqrDutyCycle(100, 1); }, 1},
      {"triangle duty 0", [&] { return c.SetTriDutyCycle(0, 1); }, 1},
      {"zero crossings 0", [&] { return c.SetSincZCross(0, 1); }, 2},
      {"zero crossings 8", [&] { return c.SetSincZCross(8, 1); }, 0},
      {"gauss 5501", [&] { return c.SetGaussExp(5501, 1); }, 2},
      {"gauss 0", [&] { return c.SetGaussExp(0, 1); }, 2},
      {"gauss 5500", [&] { return c.SetGaussExp(5500, 1); }, 1},
      {"exponential 8000.5", [&] { return c.SetExponentialExp(8000.5f, 1); }, 2},
      {"exponential -8000", [&] { return c.SetExponentialExp(-8000.0f, 1); }, 1},
      {"exponential 680 on 2", [&] { return c.SetExponentialExp(680.0f, 2); }, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(k.set(), k.result) << k.what;
  // Refused values leave the previous one in place: 200 points was refused after 192, then 208 was
  // stored. High 8191 reads back after 8192 was refused.
  EXPECT_EQ(c.GetNumOfPoints(), 208u);
  EXPECT_EQ(c.GetShape(1), 6);
  // GetNumCycles takes the shape, then the channel. Channel 4 reads set 2, where sinc (shape 3)
  // got 5 cycles. Shape 7 was refused and reads 0.
  EXPECT_EQ(c.GetNumCycles(6, 1), 1u);
  EXPECT_EQ(c.GetNumCycles(3, 4), 5u);
  EXPECT_EQ(c.GetNumCycles(7, 1), 0u);
  EXPECT_EQ(c.GetWavHiLevel(1), 8191);
  EXPECT_EQ(c.GetWavLoLevel(1), -100);
  EXPECT_EQ(c.GetSinPhase(1), 0);  // channel 3 set the same phase
  EXPECT_EQ(c.GetSinPhase(2), 5);
  EXPECT_EQ(c.GetSinPhase(3), 0);
  EXPECT_EQ(c.GetSqrDutyCycle(1), 100);
  EXPECT_EQ(c.GetTriDutyCycle(1), 0);
  EXPECT_EQ(c.GetGaussExp(1), 5500);
  EXPECT_EQ(c.GetExponentialExp(1), -8000.0f);

  // Channel numbers: 3 is 1's set, 4 is 2's; 0 and 5 the first.
  EXPECT_EQ(c.SetShape(2, 4), 1);
  for (const auto& [ch, shape] : {std::pair{1, 6}, {2, 2}, {3, 6}, {4, 2}, {0, 6}, {5, 6}}) {
    EXPECT_EQ(c.GetShape(static_cast<std::uint16_t>(ch)), shape) << "channel " << ch;
  }

  // Reset: the shape only when asked; Init resets both sets, shapes too.
  c.ResetParams(1, false);
  // With false the shape 6 stays, while the low level returns to -8192, the phase to 0 and the
  // point count to 1024.
  EXPECT_EQ(c.GetShape(1), 6);
  EXPECT_EQ(c.GetWavLoLevel(1), -8192);
  EXPECT_EQ(c.GetSinPhase(1), 0);
  EXPECT_EQ(c.GetNumOfPoints(), 1024u);
  // The manager's two composers both report part index 0 until Init numbers them 0 and 1. Init
  // also clears the shape 3 set on each just before.
  CWavCmpsrManag m;
  EXPECT_EQ(m[0].SetShape(3, 1), 1);
  EXPECT_EQ(m[1].SetShape(3, 2), 1);
  EXPECT_EQ(m[0].GetPartIndex(), 0u);
  EXPECT_EQ(m[1].GetPartIndex(), 0u);
  m.Init(nullptr);
  EXPECT_EQ(CWavCmpsrManag::NumItems(), 2);
  EXPECT_EQ(m[0].GetPartIndex(), 0u);
  EXPECT_EQ(m[1].GetPartIndex(), 1u);
  EXPECT_EQ(m[0].GetShape(1), 0);
  EXPECT_EQ(m[1].GetShape(2), 0);
}

// Each case builds a fresh composer and recorder and starts on channel 1, segment 3. The cases
// give 112 for high below low, 113 for too many cycles and 114 for too many sinc zero crossings.
// Mode 3 also checks channel 2's set, while mode 1 does not. A refused writer setup must reach no
// download call.
TEST(WaveComposer, StartChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(CWaveComposer&)> setup;
    std::uint16_t mode;
    std::uint16_t result;
    const char* text;
  };
  const Case cases[] = {
      {"high below low", [](CWaveComposer& c) { c.SetWavHiLevel(-100, 1); c.SetWavLoLevel(100, 1); }, 1, 112,
       "active-channel writer setup failed."},
      {"levels equal", [](CWaveComposer& c) { c.SetWavHiLevel(100, 1); c.SetWavLoLevel(100, 1); }, 1, 0, nullptr},
      {"600 sine cycles", [](CWaveComposer& c) { c.SetNumCycles(600, 0, 1); }, 1, 113,
       "active-channel writer setup failed."},
      {"512 sine cycles", [](CWaveComposer& c) { c.SetNumCycles(512, 0, 1); }, 1, 0, nullptr},
      {"512 cycles at half resolution", [](CWaveComposer& c) { c.SetNumCycles(512, 0, 1); }, 0x1001, 0, nullptr},
      {"513 cycles at half resolution", [](CWaveComposer& c) { c.SetNumCycles(513, 0, 1); }, 0x1001, 113,
       "active-channel writer setup failed."},
      {"256 zero crossings", [](CWaveComposer& c) { c.SetShape(3, 1); c.SetSincZCross(256, 1); }, 1, 0, nullptr},
      {"257 zero crossings", [](CWaveComposer& c) { c.SetShape(3, 1); c.SetSincZCross(257, 1); }, 1, 114,
       "active-channel writer setup failed."},
      {"partner levels crossed", [](CWaveComposer& c) { c.SetWavHiLevel(-100, 2); c.SetWavLoLevel(100, 2); }, 3,
       112, "dual-channel writer setup failed."},
      {"partner not checked in duplicate", [](CWaveComposer& c) { c.SetWavHiLevel(-100, 2); c.SetWavLoLevel(100, 2); },
       1, 0, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CWaveComposer c;
    RecordingMem mem;
    k.setup(c);
    std::uint16_t rc = 0;
    const std::string err = stderrOf([&] { rc = c.StartComposeWave(1, 3, k.mode, mem, 0x200); });
    EXPECT_EQ(rc, k.result);
    if (k.text) {
      EXPECT_EQ(err, std::string("ERR: in CWaveComposer::StartComposeWave(): ") + k.text + ".\n");
      EXPECT_TRUE(mem.calls.empty());
      // Only the mode-1 level refusal is checked to leave no writer; the other refusals are
      // checked only for their text and for the absence of download calls.
      if (k.result == 112 && k.mode == 1) {
        EXPECT_EQ(c.GetCurrCount(1), CWaveComposer::kNoWriter);
      }
    } else {
      EXPECT_EQ(err, "");
      // A start that passes leaves the count at 0 before any chunk is composed.
      EXPECT_EQ(c.GetCurrCount(1), 0u);
    }
  }
}

// The codes a channel set's writer gives: the composer's defaults are sine; set 1 of
// the layout tests is a square so the two channels differ.
Codes sineCodes(std::uint32_t points, WPT_BITS width = WPT_12BITS) {
  // Runs one writer over all points in a single call. ChunkSizesGiveIdenticalCodes is what lets
  // these codes stand for the composer's 1024-point chunks.
  CSinWaveWriter w(points, 1, -8192.0f, 8191.0f, 0.0f, width);
  Codes out(points);
  w.WriteNextChunk(out.data(), points);
  return out;
}
Codes squareCodes(std::uint32_t points, WPT_BITS width = WPT_12BITS) {
  // Three cycles at 50% duty, matching the SetShape(1, 2) and SetNumCycles(3, 1, 2) that the
  // layout test gives set 2.
  CSquareWaveWriter w(points, 3, -8192.0f, 8191.0f, 50.0f, width);
  Codes out(points);
  w.WriteNextChunk(out.data(), points);
  return out;
}

struct LayoutCase {
  const char* what;
  std::uint16_t mode;
  // Selects the last StartComposeWave argument: 0x100 when true, 0x200 when false.
  bool blendedLayout;
  std::uint16_t channel;
  std::uint16_t downloadWord;  // the mode word of prepareDownloadSeg (flags added)
  // Blocks carry both channels interleaved in bufA, with twice the point count.
  bool blendedBuffer;
  bool both;       // both channels computed
  bool duplicate;  // the active channel copied into the partner's groups
};

// In the blended layout every mode is downloaded as DWM_COMBINED with interleaved buffers. In the
// separate layout only DWM_COMBINED interleaves, DWM_DOUBLE passes the partner in bufB, and the
// rest pass the active channel alone. Channel 4 under DWM_MAX reads set 2.
const LayoutCase kLayouts[] = {
    {"single separate ch1", DWM_SINGLE, false, 1, DWM_SINGLE, false, false, false},
    {"single separate ch2", DWM_SINGLE, false, 2, DWM_SINGLE, false, false, false},
    {"duplicate separate", DWM_DUPLICATE, false, 1, DWM_DUPLICATE, false, false, false},
    {"zeroed separate", DWM_ZEROED, false, 2, DWM_ZEROED, false, false, false},
    {"combined separate", DWM_COMBINED, false, 1, DWM_COMBINED, true, true, false},
    {"double separate", DWM_DOUBLE, false, 1, DWM_DOUBLE, false, true, false},
    {"max separate", DWM_MAX, false, 4, DWM_MAX, false, false, false},
    {"single blended", DWM_SINGLE, true, 1, DWM_COMBINED, true, false, false},
    {"duplicate blended ch2", DWM_DUPLICATE, true, 2, DWM_COMBINED, true, false, true},
    {"zeroed blended", DWM_ZEROED, true, 1, DWM_COMBINED, true, false, false},
    {"combined blended", DWM_COMBINED, true, 2, DWM_COMBINED, true, true, false},
    {"double blended", DWM_DOUBLE, true, 1, DWM_COMBINED, true, true, false},
};

TEST(WaveComposer, LayoutsOfEveryMode) {
  constexpr std::uint32_t kPoints = 2048 + 512;  // two whole chunks and a short one
  // Every case runs under both flag values. With 0x8000 the expected codes switch to 14 bits with
  // mid-scale 0x2000; with 0 they are 12 bits with mid-scale 0x0800.
  for (const std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    const WPT_BITS width = flags ? WPT_14BITS : WPT_12BITS;
    const std::uint16_t mid = flags ? 0x2000 : 0x0800;
    const Codes set0 = sineCodes(kPoints, width), set1 = squareCodes(kPoints, width);
    for (const LayoutCase& k : kLayouts) {
      SCOPED_TRACE(testing::Message() << k.what << " flags 0x" << std::hex << flags);
      CWaveComposer c;
      ASSERT_EQ(c.SetNumOfPoints(kPoints), 1);
      // Set 2 becomes a 3-cycle square, so the two channels' codes differ in every case.
      c.SetShape(1, 2);
      c.SetNumCycles(3, 1, 2);
      RecordingMem mem;
      // 0x4000 is OR'ed in with the flags and must reach prepareDownloadSeg unchanged, as the
      // expected mode word shows.
      ASSERT_EQ(c.StartComposeWave(k.channel, 5, static_cast<std::uint16_t>(k.mode | flags | 0x4000), mem,
                                   k.blendedLayout ? 0x100 : 0x200),
                0);
      char word[16];
      std::snprintf(word, sizeof word, "0x%04X", k.downloadWord | flags | 0x4000);
      // A start makes exactly two calls: the table (mode 0, one segment, segment number, point
      // count), then the download preparation.
      EXPECT_EQ(mem.calls, (Strings{"table(" + std::to_string(k.channel) + ",0,1,5," + std::to_string(kPoints) + ")",
                                    "prepare(" + std::to_string(k.channel) + ",5," + std::to_string(kPoints) + "," +
                                        word + ")"}));
      // 2560 points at 1024 per chunk need three calls. The fourth finds the writer finished and
      // still returns 0.
      for (int i = 0; i < 4; ++i) ASSERT_EQ(c.ComposeNextChunk(k.channel, mem), 0);
      ASSERT_TRUE(c.IsFinished(k.channel));
      ASSERT_EQ(mem.blocks.size(), 3u);  // the fourth call wrote nothing
      const std::uint8_t idx = CWaveComposer::ChanIndex(k.channel);
      const Codes& active = idx == 0 ? set0 : set1;
      const Codes& partner = idx == 0 ? set1 : set0;
      for (std::size_t b = 0; b < 3; ++b) {
        SCOPED_TRACE(testing::Message() << "block " << b);
        const auto& blk = mem.blocks[b];
        // Chunks hold 1024, 1024 and 512 points, starting at points 0, 1024 and 2048.
        const std::uint32_t n = b < 2 ? 1024 : 512;
        const std::uint32_t from = 1024 * static_cast<std::uint32_t>(b);
        EXPECT_EQ(blk.count, k.blendedBuffer ? 2 * n : n);
        // Slots: the blended layout alternates between two, the separate one keeps one.
        if (b > 0) {
          // The pointer difference is counted in words. abs accepts either order of the two slots.
          const std::ptrdiff_t step = blk.bufA - mem.blocks[b - 1].bufA;
          EXPECT_EQ(std::abs(step), k.blendedLayout ? 2048 : 0);
        }
        if (!k.blendedBuffer) {
          // bufB is compared with set 2 directly; the only separate DWM_DOUBLE case starts on
          // channel 1, where set 2 is the partner.
          EXPECT_EQ(blk.bufB != nullptr, k.mode == DWM_DOUBLE);
          EXPECT_EQ(blk.a, Codes(active.begin() + from, active.begin() + from + n));
          if (k.mode == DWM_DOUBLE) {
            EXPECT_EQ(blk.b, Codes(set1.begin() + from, set1.begin() + from + n));
          }
          continue;
        }
        EXPECT_EQ(blk.bufB, nullptr);
        // 32-sample blocks: 16 of index 1, then 16 of index 0.
        Codes ch[2];
        // For a full chunk the count is 2048, so 64 groups of 32 are split back into two channels
        // of 1024 codes.
        for (std::uint32_t g = 0; g < blk.count; g += 32) {
          ch[1].insert(ch[1].end(), blk.a.begin() + g, blk.a.begin() + g + 16);
          ch[0].insert(ch[0].end(), blk.a.begin() + g + 16, blk.a.begin() + g + 32);
        }
        EXPECT_EQ(ch[idx], Codes(active.begin() + from, active.begin() + from + n));
        if (k.both) {
          EXPECT_EQ(ch[1 - idx], Codes(partner.begin() + from, partner.begin() + from + n));
        } else if (k.duplicate) {
          EXPECT_EQ(ch[1 - idx], ch[idx]);
        } else {
          EXPECT_EQ(ch[1 - idx], Codes(n, mid)) << "the partner's groups hold mid-scale";
        }
      }
      EXPECT_EQ(c.EndComposeWave(k.channel, mem), 0);
      // Ending closes the download with code 3 on the starting channel and removes the writers of
      // both channels.
      EXPECT_EQ(mem.calls.back(), "end(" + std::to_string(k.channel) + ",3)");
      EXPECT_EQ(c.GetCurrCount(1), CWaveComposer::kNoWriter);
      EXPECT_EQ(c.GetCurrCount(2), CWaveComposer::kNoWriter);
    }
  }
}

// Mode 0x1001 prepares the default 1024 points but computes and sends only 512. Those 512 codes
// equal a 512-point sine.
TEST(WaveComposer, HalfResolutionComputesHalfThePoints) {
  CWaveComposer c;
  RecordingMem mem;
  ASSERT_EQ(c.StartComposeWave(1, 3, 0x1001, mem, 0x200), 0);
  EXPECT_EQ(mem.calls.back(), "prepare(1,3,1024,0x1001)");
  ASSERT_EQ(c.ComposeNextChunk(1, mem), 0);
  EXPECT_EQ(mem.blocks.at(0).count, 512u);
  EXPECT_TRUE(c.IsFinished(1));
  EXPECT_EQ(mem.blocks[0].a, sineCodes(512));
}

TEST(WaveComposer, FailuresAndTheirLines) {
  CWaveComposer c;
  RecordingMem mem;
  // Nothing started.
  std::uint16_t rc = 0;
  // 115 is returned when no start came first, and IsFinished then reads false.
  EXPECT_EQ(stderrOf([&] { rc = c.ComposeNextChunk(1, mem); }),
            "ERR: in CWaveComposer::ComposeNextChunk(): StartComposeWave() was not called..\n");
  EXPECT_EQ(rc, 115);
  EXPECT_FALSE(c.IsFinished(1));

  // 0 points: the table's refusal passes through; the writer stays until the next end.
  ASSERT_EQ(c.SetNumOfPoints(0), 1);
  // With 0 points the table is still requested, and its 79 is returned unchanged. The writer
  // already made stays, with count 0 and finished.
  mem.tableResult = 79;
  EXPECT_EQ(stderrOf([&] { rc = c.StartComposeWave(1, 3, 1, mem, 0x200); }),
            "ERR: in CWaveComposer::StartComposeWave(): IDwlArbMem::prepareSegTable() failed..\n");
  EXPECT_EQ(rc, 79);
  EXPECT_EQ(c.GetCurrCount(1), 0u);
  EXPECT_TRUE(c.IsFinished(1));
  EXPECT_EQ(c.EndComposeWave(1, mem), 0);
  EXPECT_EQ(c.GetCurrCount(1), CWaveComposer::kNoWriter);

  // A refused download and a failed block keep the composition as it stands.
  ASSERT_EQ(c.SetNumOfPoints(2048), 1);
  mem.reset();
  // prepareDownloadSeg's 40 is passed back the same way. A second start on the same composer with
  // the result cleared then succeeds.
  mem.prepareResult = 40;
  EXPECT_EQ(stderrOf([&] { rc = c.StartComposeWave(2, 3, 1, mem, 0x200); }),
            "ERR: in CWaveComposer::StartComposeWave(): IDwlArbMem::prepareDownloadSeg() failed..\n");
  EXPECT_EQ(rc, 40);
  mem.prepareResult = 0;
  ASSERT_EQ(c.StartComposeWave(2, 3, 1, mem, 0x200), 0);
  // A failed block returns 6 with the count already at 1024, so the chunk is not redone. The next
  // call writes the second chunk and finishes all 2048 points.
  mem.blockResult = 6;
  EXPECT_EQ(stderrOf([&] { rc = c.ComposeNextChunk(2, mem); }),
            "ERR: in CWaveComposer::ComposeNextChunk(): IDwlArbMem::downloadBlock() failed.\n");
  EXPECT_EQ(rc, 6);
  EXPECT_EQ(c.GetCurrCount(2), 1024u);
  mem.blockResult = 0;
  EXPECT_EQ(c.ComposeNextChunk(2, mem), 0);
  EXPECT_TRUE(c.IsFinished(2));
  // The other channel of the pair has no writer of its own.
  EXPECT_EQ(stderrOf([&] { rc = c.ComposeNextChunk(1, mem); }),
            "ERR: in CWaveComposer::ComposeNextChunk(): StartComposeWave() was not called..\n");
  EXPECT_EQ(c.EndComposeWave(2, mem), 0);
}

// The progress callback's record.
std::vector<long> gProgress;
// The progress value at which the callback returns 77 to abort; -1 never matches.
long gAbortAt = -1;
long recordProgress(long p) {
  gProgress.push_back(p);
  return p == gAbortAt ? 77 : 0;
}

TEST(WaveComposer, WholeCompositionWithProgress) {
  CWaveComposer c;
  ASSERT_EQ(c.SetNumOfPoints(4096), 1);
  RecordingMem mem;
  gProgress.clear();
  gAbortAt = -1;
  // Six reports for four chunks: 5 after the start, then 5 + 90*k/4 truncated after chunk k (27,
  // 50, 72, 95), and 100 after the end.
  EXPECT_EQ(c.ComposeWave(1, 3, 1, mem, 0x200, recordProgress), 0);
  EXPECT_EQ(gProgress, (std::vector<long>{5, 27, 50, 72, 95, 100}));
  EXPECT_EQ(mem.blocks.size(), 4u);
  EXPECT_EQ(mem.calls.back(), "end(1,3)");
  EXPECT_EQ(c.GetCurrCount(1), CWaveComposer::kNoWriter);

  // Without a callback; at half resolution.
  mem.reset();
  // Half resolution of 4096 points sends 2048 codes in two blocks.
  EXPECT_EQ(c.ComposeWave(1, 3, 0x1001, mem, 0x200, nullptr), 0);
  EXPECT_EQ(mem.blocks.size(), 2u);

  // Aborted by the callback: the download stays open, the writers stay.
  mem.reset();
  gProgress.clear();
  // Returning 77 at the report of 50 stops after the second chunk. The callback's code is
  // returned, no end call is made and the count stays at 2048.
  gAbortAt = 50;
  std::uint16_t rc = 0;
  EXPECT_EQ(stderrOf([&] { rc = c.ComposeWave(1, 3, 1, mem, 0x200, recordProgress); }),
            "ERR: Exception in ComposeWave(): aborted by caller..\n");
  EXPECT_EQ(rc, 77);
  EXPECT_EQ(gProgress, (std::vector<long>{5, 27, 50}));
  EXPECT_EQ(c.GetCurrCount(1), 2048u);
  EXPECT_EQ(std::count(mem.calls.begin(), mem.calls.end(), "end(1,3)"), 0);

  // A failing start.
  c.SetWavHiLevel(-5, 1);
  c.SetWavLoLevel(0, 1);
  EXPECT_EQ(stderrOf([&] { rc = c.ComposeWave(1, 3, 1, mem, 0x200, nullptr); }),
            "ERR: in CWaveComposer::StartComposeWave(): active-channel writer setup failed..\n"
            "ERR: Exception in ComposeWave(): StartComposeWave() failed..\n");
  EXPECT_EQ(rc, 112);
}

}  // namespace
}  // namespace composer_test
