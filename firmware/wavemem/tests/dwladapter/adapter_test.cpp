// The adapter's starts, word counts, failures, abandoned downloads, read-back and the
// small operations.
#include <gtest/gtest.h>

#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace dwladapter_test {
namespace {

using Peer = CDwlAdapterPeer;

// Each case starts a download and checks two things: the hardware word count the adapter then
// expects, and the length entered for the segment. For 192 points the wave memory takes 2 * 192
// words plus a 32-word lead-in, which is 416. A digital copy adds 2 * (8 + 96) = 208 = 192 + 16:
// an 8-entry lead-in and one entry per two points, in two 16-bit halves. Channel 5 counts only the
// copy.
TEST_F(DwlAdapterTest, WordCountsOfAStart) {
  seedDigitalOption('1');
  struct {
    W16 chan;
    W16 modeWord;
    W32 format;
    W32 len;
    W32 points;  // the segment's length afterwards
    W32 expected;
  } cases[] = {
      {1, DWM_SINGLE, 0, 192, 192, 2 * 192 + 32},
      {1, DWM_DUPLICATE | 0x1000, 0, 96, 192, 2 * 192 + 32},
      {4, DWM_ZEROED, 0, 192, 192, 2 * 192 + 32},
      {3, DWM_COMBINED, 0, 384, 192, 2 * 192 + 32},
      {3, DWM_COMBINED | 0x1000, 0, 192, 192, 2 * 192 + 32},
      {1, DWM_DUPLICATE, 1, 192, 192, 2 * 192 + 32 + 192 + 16},
      {2, DWM_COMBINED | 0x1000, 1, 192, 192, 2 * 192 + 32 + 192 + 16},
      {3, DWM_DUPLICATE, 1, 192, 192, 2 * 192 + 32},  // no copy for part 1
      {5, DWM_DUPLICATE, 0, 96, 192, 192 + 16},
      {5, DWM_DOUBLE, 0, 192, 192, 192 + 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << c.chan << " mode 0x" << std::hex << c.modeWord);
    // Both tables are reset in every case, so no case sees a segment length left by the one before
    // it.
    img().m_segInf[0].init(0);
    img().m_segInf[1].init(0);
    dwl().SetDataFormat(c.format);
    ASSERT_EQ(dwl().StartWrArbMem(c.len, c.modeWord, c.chan, kSeg), 0);
    EXPECT_EQ(Peer::hwWrExpected(adapter()), c.expected);
    // Channels 3 and 4 are entered in the table of part 1; channels 1, 2 and 5 in that of part 0.
    EXPECT_EQ(img().m_segInf[c.chan == 3 || c.chan == 4 ? 1 : 0].GetRamSegEntry(kSeg)->getLength(), c.points);
    // The announced count is fed in full and the end must return 0, so each case leaves the
    // adapter off before the next start.
    ASSERT_EQ(feed(random(c.len)), 0);
    EXPECT_EQ(dwl().EndWrArbMem(), 0);
  }
}

// A refused start returns its row and leaves the adapter in the error state. Rows 108 and 123 are
// both used here. In that state a block and the end both answer 119, and the end brings the state
// back to off.
TEST_F(DwlAdapterTest, StartRefusals) {
  seedDigitalOption('1');
  struct {
    const char* name;
    W16 chan;
    W16 modeWord;
    W16 row;
  } cases[] = {
      {"channel 0", 0, DWM_DUPLICATE, 123},    {"channel 6", 6, DWM_DUPLICATE, 123},
      {"double on 1", 1, DWM_DOUBLE, 108},     {"double on 4", 4, DWM_DOUBLE, 108},
      {"no mode on 2", 2, DWM_MAX, 123},       {"mode 6 on 3", 3, 6, 123},
      {"zeroed on 5", 5, DWM_ZEROED, 123},     {"combined on 5", 5, DWM_COMBINED, 123},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dwl().StartWrArbMem(192, c.modeWord, c.chan, kSeg), c.row) << c.name;
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_ERR) << c.name;
    EXPECT_EQ(dwl().WrArbMemBlock(random(4).data(), 4), 119) << c.name;
    EXPECT_EQ(dwl().EndWrArbMem(), 119) << c.name;
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF) << c.name;
  }
  // The refusal of DOUBLE on channel 1 logs three lines on stderr: the failing check with its
  // code, and the start's own failure line.
  const std::string err = stderrOf([&] { dwl().StartWrArbMem(192, DWM_DOUBLE, 1, kSeg); });
  EXPECT_NE(err.find("CDwlAdapter::StartWrArbMem() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("EC_DWL_SETTINGS_CONFLICT chanNo is illegal\n"), std::string::npos) << err;
  EXPECT_NE(err.find("CDwlAdapter::StartWrArbMem(): download settings conflict (failed at line "),
            std::string::npos)
      << err;
  // This clears the error state left by the logged start, so the checks below begin from off.
  dwl().EndWrArbMem();

  // Without an image.
  CDwlAdapter lone;
  // This adapter was never given an image. Its start, prepareSegTable and writeSeqTable all answer
  // 117, and the start logs the null assertion.
  const std::string none = stderrOf([&] { EXPECT_EQ(lone.StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 117); });
  EXPECT_NE(none.find("(line="), std::string::npos) << none;
  EXPECT_NE(none.find("EC_ASSERTION_FAILED m_pimage is NULL \n"), std::string::npos) << none;
  EXPECT_EQ(lone.prepareSegTable(1, 0, 0, 3, nullptr), 117);
  EXPECT_EQ(lone.writeSeqTable(1, 1, nullptr, 0), 117);
}

// A second start over a running download is accepted with 0 and only warns on stdout, naming the
// state. The new stream then lands from its own first word.
TEST_F(DwlAdapterTest, ReplacingARunningDownloadWarns) {
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  ASSERT_EQ(feed(random(100)), 0);
  testing::internal::CaptureStdout();
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WRN: CDwlAdapter::StartWrArbMem() (line "), std::string::npos) << out;
  EXPECT_NE(out.find("dwlState=DWL_STATE_ON.\n"), std::string::npos) << out;
  const Words s = random(192);
  ASSERT_EQ(feed(s), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  // kStart + 1 is the first data unit after the lead-in. With no flags the hardware word is the
  // low 12 bits of the user word.
  EXPECT_EQ(units(0, kStart + 1, 1)[0], s[0] & 0x0FFF);
}

TEST_F(DwlAdapterTest, ShortAndLongStreams) {
  // Fewer words than announced: 75, idle afterwards.
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  ASSERT_EQ(feed(random(150)), 0);
  EXPECT_EQ(dwl().EndWrArbMem(), 75);
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  // More: the block that exceeds fails with 123, the end with 119.
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  // The pieces reach 100, 200 and then 250 of 192 words. The third block is refused, and feed
  // stops at that first nonzero row.
  EXPECT_EQ(feed(random(250), {100, 100, 50}), 123);
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_ERR);
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  // Words held back in the residual group count: 20 then 60 words on a 64-word download
  // fail at the second block.
  ASSERT_EQ(dwl().StartWrArbMem(64, DWM_COMBINED, 1, kSeg), 0);
  // The 20 words wait in the residual group and count nothing yet, as the logged wavDatCount=0
  // shows. Still, 20 + 60 = 80 exceeds the 64 announced, so the second block is refused.
  const std::string err = stderrOf([&] { EXPECT_EQ(feed(random(80), {20, 60}), 123); });
  EXPECT_NE(err.find("CDwlAdapter::WrArbMemBlock() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("illegal argument\"  size=60, dwlMode=DWM_COMBINED, dwlDatLen=64, wavDatCount=0, "
                     "digDatCount=0.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  // The next download lands.
  rig.fpga.clearLog();
  const Words s = random(192);
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  ASSERT_EQ(feed(s), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  // 13 units are the lead-in plus 192 / 16 data units. DUPLICATE fills both halves of each unit,
  // so the model needs no contents from before.
  EXPECT_EQ(units(0, kStart, 13), ExpectedWaveUnits(DWM_DUPLICATE, 0, 0, s, 192, {}));
  // Nothing announced: no lead-in was written, the hardware count falls short.
  ASSERT_EQ(dwl().StartWrArbMem(0, DWM_DUPLICATE, 1, kSeg), 0);
  EXPECT_EQ(dwl().EndWrArbMem(), 117);
}

// The first 5 words sit in the residual group and count nothing. The next 27 complete a 32-word
// group, which is counted as a whole; no partial group counts.
TEST_F(DwlAdapterTest, ResidualWordsFormOneGroup) {
  const Words s = random(192);
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 0);
  ASSERT_EQ(dwl().WrArbMemBlock(s.data(), 5), 0);
  EXPECT_EQ(Peer::resCount(adapter()), 5);
  EXPECT_EQ(Peer::wavDatCount(adapter()), 0u);
  ASSERT_EQ(dwl().WrArbMemBlock(s.data() + 5, 27), 0);
  EXPECT_EQ(Peer::resCount(adapter()), 0);
  EXPECT_EQ(Peer::wavDatCount(adapter()), 32u);
  ASSERT_EQ(dwl().WrArbMemBlock(s.data() + 32, 160), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  EXPECT_EQ(units(0, kStart, 13), ExpectedWaveUnits(DWM_DUPLICATE, 0, 0, s, 192, {}));
}

TEST_F(DwlAdapterTest, LeadIns) {
  seedDigitalOption('1');
  // SetDataFormat returns 1 when the format changes. Format 1 adds the digital copy, which is read
  // back from bank 2 below.
  ASSERT_EQ(dwl().SetDataFormat(1), 1);
  struct {
    W16 flags;
    W16 first;
    W16 wave;
    W16 digital;
  } cases[] = {
      {0x8000, 0x3FFF, 0x0FFF, 0x3FFF},
      {0xC000, 0xFFFF, 0x3FFF, 0x3FFF},
      {0x0000, 0x0FFF, 0x0FFF, 0x3FFC},
      {0x4000, 0x3ABC, 0x3ABC, 0x2AF0},
  };
  // Every word of the lead-in unit must equal the transformed first sample. For flags 0x4000 and
  // first word 0x3ABC, the wave keeps all of 0x3ABC, while the digital value is (0x3ABC & 0x0FFF)
  // << 2 = 0x2AF0. For flags 0x8000 and first word 0x3FFF, the wave gets 0x3FFF >> 2 = 0x0FFF.
  for (const auto& c : cases) {
    Words s = random(192);
    s[0] = c.first;
    ASSERT_EQ(dwl().StartWrArbMem(192, static_cast<W16>(DWM_DUPLICATE | c.flags), 1, kSeg), 0);
    ASSERT_EQ(feed(s), 0);
    ASSERT_EQ(dwl().EndWrArbMem(), 0);
    const Words wave = units(0, kStart, 1);
    EXPECT_TRUE(std::all_of(wave.begin(), wave.end(), [&](W16 w) { return w == c.wave; })) << std::hex << c.first;
    const Words dig = units(2, kStart, 1);
    EXPECT_TRUE(std::all_of(dig.begin(), dig.end(), [&](W16 w) { return w == c.digital; })) << std::hex << c.first;
  }
  // Combined: 16 copies of word 0 for pair index 1, of word 16 for pair index 0.
  const Words s = random(384);
  ASSERT_EQ(dwl().StartWrArbMem(384, DWM_COMBINED, 1, kSeg), 0);
  ASSERT_EQ(feed(s), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  const Words first = units(0, kStart, 1);
  // Words 0 to 15 of the unit take the first word of the first group's first half; words 16 to 31
  // take the first word of its second half.
  for (W32 w = 0; w < 32; ++w) EXPECT_EQ(first[w], (w < 16 ? s[0] : s[16]) & 0x0FFF) << w;
}

TEST_F(DwlAdapterTest, CombinedStreamEndingInAPartialGroup) {
  const W32 len = 192;
  // The segment is defined with 192 points beforehand; that is what 384 words of combined data
  // describe.
  ASSERT_EQ(img().prepareSegTable(1, 1, 1, kSeg, &len), 0);
  rig.fpga.clearLog();
  ASSERT_EQ(dwl().StartWrArbMem(385, DWM_COMBINED, 1, kSeg), 0);
  ASSERT_EQ(feed(random(385)), 0);
  // 385 words are 12 whole 32-word groups plus one word that never completes a group. The end
  // therefore fails with 117 after an assertion in the block writer.
  const std::string err = stderrOf([&] { EXPECT_EQ(dwl().EndWrArbMem(), 117); });
  EXPECT_NE(err.find("CDwlAdapter::WrWavBlock5(): assertion failed (failed at line 3155).\n"), std::string::npos)
      << err;
  // The lead-in and the twelve whole groups were written.
  const auto bursts = rig.fpga.bursts(0);
  ASSERT_EQ(bursts.size(), 1u);
  // Only whole groups reached memory: 32 lead-in words + 12 * 32 = 416. The burst is still closed
  // with its six zero words.
  EXPECT_EQ(bursts[0].wordsStored, 416u);
  EXPECT_EQ(bursts[0].overrun, 6u);
}

TEST_F(DwlAdapterTest, SinglePartnerAndNeighbourKept) {
  // Two 192-point segments; the first written with two ramps, then channel 1 replaced.
  const W32 lengths[] = {192, 192};
  ASSERT_EQ(img().prepareSegTable(1, 1, 2, kSeg, lengths), 0);
  Words a(192), b(192), n(192);
  for (W32 i = 0; i < 192; ++i) {
    a[i] = static_cast<W16>(0x100 + i);
    b[i] = static_cast<W16>(0x900 + i);
    n[i] = static_cast<W16>(0x500 + i);
  }
  // The neighbour segment is written first with a known ramp, so any write that spills past kSeg
  // would show in it.
  img().m_userExtWave.writeArbMemory1(0, kSeg + 1, 192, n.data(), 192, n.data(), 192, &img());
  img().m_userExtWave.writeArbMemory1(0, kSeg, 192, a.data(), 192, b.data(), 192, &img());
  // The 13 units of kSeg are taken before the download. The neighbour's 13 units begin right after
  // them, at kStart + 13.
  const Words before = units(0, kStart, 13);
  const Words neighbour = units(0, kStart + 13, 13);
  rig.fpga.clearLog();
  const Words s = random(192);
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_SINGLE, 1, kSeg), 0);
  ASSERT_EQ(feed(s), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  // SINGLE on channel 1 replaces only words 16 to 31 of each unit. Words 0 to 15 must keep the b
  // ramp taken in `before`.
  EXPECT_EQ(units(0, kStart, 13), ExpectedWaveUnits(DWM_SINGLE, 0, 0, s, 192, before));
  EXPECT_EQ(units(0, kStart + 13, 13), neighbour);
  std::string why;
  EXPECT_TRUE(burstsClosed(0, &why)) << why;
  // The scratch entry is gone once the merge is done.
  EXPECT_FALSE(img().m_segInf[0].GetRamSegEntry(CsegInf::kScratchSeg)->isDefined());
}

TEST_F(DwlAdapterTest, SegmentPreparationRefusals) {
  // A length the table refuses (not a multiple of 16) fails the start with 67.
  EXPECT_EQ(dwl().StartWrArbMem(1000, DWM_DUPLICATE, 1, kSeg), 67);
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  // A segment that cannot grow: the writer refuses, the start fails, nothing is written.
  img().m_segInf[0].init(0);
  const W32 lengths[] = {192, 192};
  ASSERT_EQ(img().prepareSegTable(1, 1, 2, kSeg, lengths), 0);
  // The 26 units cover both 192-point segments. The refused start must leave both of them, and
  // kSeg's length, unchanged.
  const Words before = units(0, kStart, 26);
  EXPECT_EQ(dwl().StartWrArbMem(400, DWM_DUPLICATE, 1, kSeg), 20);
  EXPECT_EQ(dwl().WrArbMemBlock(random(400).data(), 400), 119);
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  EXPECT_EQ(units(0, kStart, 26), before);
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(kSeg)->getLength(), 192u);
}

TEST_F(DwlAdapterTest, AbandonedDownloads) {
  // Off: nothing.
  EXPECT_EQ(adapter().AbortWrArbMem(), 0);
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  struct {
    const char* name;
    W32 sent;  // words before the abort (2208 points: the first flush after 1008)
    bool fail;
  } cases[] = {{"before any word", 0, false},
               {"before the first flush", 500, false},
               {"after two flushes", 2100, false},
               {"after a failure", 300, true}};
  // In every case the segment stays defined at its announced length. Each burst is closed, and a
  // following full download lands whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    img().m_segInf[0].init(0);
    rig.fpga.clearLog();
    ASSERT_EQ(dwl().StartWrArbMem(2208, DWM_DUPLICATE, 1, kSeg), 0);
    if (c.sent > 0) {
      ASSERT_EQ(feed(random(c.sent)), 0);
    }
    if (c.fail) {
      // A null block is refused with 123. The abort must still work from that error state, and the
      // words it reports are still the 300 taken before the refused block.
      ASSERT_EQ(dwl().WrArbMemBlock(nullptr, 4), 123);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(adapter().AbortWrArbMem(), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WRN: CDwlAdapter::AbortWrArbMem() (line "), std::string::npos) << out;
    EXPECT_NE(out.find("download abandoned after " + std::to_string(c.sent) + " of 2208 words.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
    // After an abort nothing is running, so an end answers 117.
    EXPECT_EQ(dwl().EndWrArbMem(), 117);
    const CRAMSegEntry* entry = img().m_segInf[0].GetRamSegEntry(kSeg);
    EXPECT_TRUE(entry->isDefined());
    EXPECT_EQ(entry->getLength(), 2208u);
    std::string why;
    EXPECT_TRUE(burstsClosed(0, &why)) << why;
    // The next download lands whole.
    const Words s = random(2208);
    ASSERT_EQ(dwl().StartWrArbMem(2208, DWM_DUPLICATE, 1, kSeg), 0);
    ASSERT_EQ(feed(s), 0);
    ASSERT_EQ(dwl().EndWrArbMem(), 0);
    // 139 units are 2208 / 16 data units plus the lead-in.
    EXPECT_EQ(units(0, kStart, 139), ExpectedWaveUnits(DWM_DUPLICATE, 0, 0, s, 2208, {}));
  }
}

TEST_F(DwlAdapterTest, ReadBack) {
  const W32 len = 2208;
  ASSERT_EQ(img().prepareSegTable(1, 1, 1, kSeg, &len), 0);
  const Words s = random(2208);
  // With the marker flag the hardware keeps the two bits above the 12-bit code, so the read-back
  // can be compared word for word with memory.
  ASSERT_EQ(dwl().StartWrArbMem(2208, DWM_DUPLICATE | kDwmMarkers, 1, kSeg), 0);
  ASSERT_EQ(feed(s), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  // The whole segment, then 64 points from point 32.
  Words dst(2 * 2208, 0xBEEF);
  ASSERT_EQ(dwl().ReadArbMemory(0, kSeg, 0, 2208, dst.data()), 0);
  const Words mem = units(0, kStart + 1, 138);
  EXPECT_EQ(dst, mem);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), platform::fpga::kReadPoison), 0);
  Words part(2 * 64);
  ASSERT_EQ(dwl().ReadArbMemory(0, kSeg, 32, 64, part.data()), 0);
  // Point 32 is the start of data unit 2, which lies 2 * 32 = 64 words into mem.
  EXPECT_TRUE(std::equal(part.begin(), part.end(), mem.begin() + 64));
  // Refusals.
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg, 8, 16, part.data()), 123);
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg, 0, 24, part.data()), 123);
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg, 2208, 16, part.data()), 123);
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg + 1, 0, 16, part.data()), 123);  // undefined
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg, 0, 16, nullptr), 123);
  EXPECT_EQ(dwl().ReadArbMemory(0, kSeg, 0, 0, nullptr), 0);
  EXPECT_EQ(dwl().ReadArbMemory(3, kSeg, 0, 16, part.data()), 117);
  EXPECT_EQ(dwl().ReadArbMemory(0, 40000, 0, 16, part.data()), 117);
  // The digital data answers zeros.
  std::fill(part.begin(), part.end(), 0x1234);
  // Bank 2 is readable, but every word comes back as zero, not as the 0x1234 fill.
  ASSERT_EQ(dwl().ReadArbMemory(2, kSeg, 0, 64, part.data()), 0);
  EXPECT_TRUE(std::all_of(part.begin(), part.end(), [](W16 w) { return w == 0; }));
}

TEST_F(DwlAdapterTest, ReadBackOfMoreThanOnePortRun) {
  // 33,024 points: 66,048 words, more than one run of the 16-bit word counter.
  const W32 len = 33024;
  ASSERT_EQ(img().prepareSegTable(3, 1, 1, kSeg, &len), 0);
  const Words a = random(1000), b = random(999);
  img().m_userExtWave.writeArbMemory1(1, kSeg, len, a.data(), 1000, b.data(), 999, &img());
  Words dst(2 * len);
  ASSERT_EQ(dwl().ReadArbMemory(1, kSeg, 0, len, dst.data()), 0);
  EXPECT_EQ(dst, units(1, kStart + 1, len / 16));
}

TEST_F(DwlAdapterTest, SmallOperations) {
  // SetDataFormat answers 1 on a change, 0 when the value is already set, and 2 for a value it
  // refuses. Init sets the format back to 0.
  EXPECT_EQ(dwl().SetDataFormat(1), 1);
  EXPECT_EQ(dwl().SetDataFormat(1), 0);
  EXPECT_EQ(dwl().GetDataFormat(), 1u);
  EXPECT_EQ(dwl().SetDataFormat(2), 2);
  adapter().Init(&img());
  EXPECT_EQ(dwl().GetDataFormat(), 0u);
  EXPECT_EQ(dwl().SetArbMemInFlashEn(1), 2);
  EXPECT_EQ(dwl().SetArbMemInFlashEn(0), 0);
  EXPECT_EQ(dwl().GetArbMemInFlashEn(), 0);
  EXPECT_EQ(dwl().GetWavFile(1), nullptr);
  // Chip-select 0 is refused: it logs an assertion on stderr and returns 0xFFFF.
  const std::string err = stderrOf([] { EXPECT_EQ(CDwlAdapter::GetHwCsAddr(0), 0xFFFF); });
  EXPECT_EQ(err.rfind("ERR: CDwlAdapter::GetHwCsAddr() (line=", 0), 0u) << err;
  EXPECT_NE(err.find("): assertion failed.\n"), std::string::npos) << err;
  EXPECT_EQ(CDwlAdapter::GetHwCsAddr(2), 0x1404);
  EXPECT_EQ(CDwlAdapter::GetHwCsAddr(3), 0x1804);
  EXPECT_EQ(CDwlAdapter::GetHwCsAddr(5), 0x0104);
  EXPECT_STREQ(CDwlAdapter::DwlModeToStr(DWM_COMBINED), "DWM_COMBINED");
  EXPECT_STREQ(CDwlAdapter::DwlModeToStr(9), "??");
  EXPECT_STREQ(CDwlAdapter::DwlStateToStr(CDwlAdapter::DWL_STATE_ERR), "DWL_STATE_ERR");
  EXPECT_STREQ(CDwlAdapter::DwlStateToStr(7), "??");
  // downloadBlock: pointers by pair index, the channel of the running download.
  const Words s = random(192);
  ASSERT_EQ(adapter().prepareDownloadSeg(2, kSeg, 192, DWM_DUPLICATE), 0);
  EXPECT_EQ(adapter().downloadBlock(2, 192, s.data(), nullptr), 0);  // bufA stands in for bufB
  adapter().endDownload(2, DWL_END_LAST);
  EXPECT_EQ(units(0, kStart + 1, 1)[0], s[0] & 0x0FFF);
  ASSERT_EQ(adapter().prepareDownloadSeg(2, kSeg, 192, DWM_DUPLICATE), 0);
  // A block for channel 1 while the running download belongs to channel 2 gets 117. After that
  // refusal, even the right channel answers 119, the code seen in the error state.
  EXPECT_EQ(adapter().downloadBlock(1, 16, s.data(), nullptr), 117);
  EXPECT_EQ(adapter().downloadBlock(2, 16, s.data(), nullptr), 119);
  adapter().endDownload(2, DWL_END_LAST);
  // Word counts of the contract's prepareDownloadSeg: points to stream words.
  struct {
    W16 chan;
    W16 modeWord;
    W32 words;
  } counts[] = {{1, DWM_DUPLICATE, 192}, {1, DWM_DUPLICATE | 0x1000, 96}, {1, DWM_COMBINED, 384},
                {1, DWM_COMBINED | 0x1000, 192}, {5, DWM_DUPLICATE, 96}, {5, DWM_DOUBLE, 192}};
  seedDigitalOption('1');
  // prepareDownloadSeg turns 192 points into stream words: half as many with 0x1000, twice as many
  // for combined. Each download is aborted so the next prepare starts from off.
  for (const auto& c : counts) {
    ASSERT_EQ(adapter().prepareDownloadSeg(c.chan, kSeg, 192, c.modeWord), 0);
    EXPECT_EQ(Peer::dwlDatLen(adapter()), c.words) << c.chan << " " << c.modeWord;
    adapter().AbortWrArbMem();
  }
}

}  // namespace
}  // namespace dwladapter_test
