// The digital data memory: the 14-bit copy of a wave download on channels 1 and 2 with
// data format 1, and downloads of digital words on channel 5.
#include <gtest/gtest.h>

#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace dwladapter_test {
namespace {


// Each test starts with the digital option seeded as '1' and an empty FPGA log, so the write and
// burst checks see only the test's own downloads; WithoutTheOption reseeds '0' on top of this.
class DigitalTest : public DwlAdapterTest {
 protected:
  void SetUp() override {
    DwlAdapterTest::SetUp();
    seedDigitalOption('1');
    rig.fpga.clearLog();
  }
};

// Covers every mode, five flag sets and both channels of pair 0 under data format 1, comparing
// bank 2 with ExpectedDigitalCopy and checking bank 0 for closed bursts as well.
TEST_F(DigitalTest, WaveCopyInEveryMode) {
  ASSERT_EQ(dwl().SetDataFormat(1), 1);
  const W32 points = 2208;
  struct {
    const char* name;
    W32 mode;
  } modes[] = {{"single", DWM_SINGLE}, {"duplicate", DWM_DUPLICATE}, {"zeroed", DWM_ZEROED},
               {"combined", DWM_COMBINED}};
  for (const auto& m : modes) {
    for (W16 flags : {W16{0x0000}, W16{0x8000}, W16{0x1000}, W16{0x9000}, W16{0x4000}}) {
      for (W16 chan : {W16{1}, W16{2}}) {
        SCOPED_TRACE(testing::Message() << m.name << " flags 0x" << std::hex << flags << std::dec << " channel "
                                        << chan);
        // Undefines the segment so every case starts alike; the single mode then takes the
        // undefined-segment path noted below.
        img().m_segInf[0].init(0);
        // Bit 0x1000 sets the stream length: 2208 points need 1104 words instead of 2208, or 2208
        // instead of 4416 in the combined mode, whose stream carries both channels.
        const bool res = (flags & 0x1000) != 0;
        W32 words = res ? points / 2 : points;
        if (m.mode == DWM_COMBINED) words = res ? points : 2 * points;
        const Words stream = random(words);
        rig.fpga.clearLog();
        ASSERT_EQ(dwl().StartWrArbMem(words, static_cast<W16>(m.mode | flags), chan, kSeg), 0);
        ASSERT_EQ(feed(stream), 0);
        ASSERT_EQ(dwl().EndWrArbMem(), 0);
        // A single download into an undefined segment is a zeroed one.
        const W32 mode = m.mode == DWM_SINGLE ? W32{DWM_ZEROED} : m.mode;
        // Channel 1 fills pair index 0, channel 2 pair index 1.
        const W16 pairIdx = chan == 2 ? 1 : 0;
        const Words expect = ExpectedDigitalCopy(mode, flags, pairIdx, stream, points);
        // The count is the expected length in 16-word units.
        const Words got = units(2, kStart, static_cast<W32>(expect.size() / 16));
        // Only the first differing word is reported, so one shifted point does not produce
        // thousands of failures.
        const auto diff = std::mismatch(got.begin(), got.end(), expect.begin());
        EXPECT_TRUE(diff.first == got.end()) << "first difference at word " << (diff.first - got.begin()) << ": "
                                             << std::hex << *diff.first << " expected " << *diff.second;
        // kStart + 2208 / 16 = kStart + 138 bounds the writes in bank 2.
        EXPECT_TRUE(writtenWithin(2, kStart, kStart + points / 16));
        std::string why;
        EXPECT_TRUE(burstsClosed(2, &why)) << why;
        EXPECT_TRUE(burstsClosed(0, &why)) << why;
      }
    }
  }
}

TEST_F(DigitalTest, SingleCopyIntoADefinedSegmentClearsThePartnerHalf) {
  ASSERT_EQ(dwl().SetDataFormat(1), 1);
  ASSERT_EQ(img().m_segInf[0].defineEntry(kSeg, 192), 0);
  const Words stream = random(192);
  ASSERT_EQ(dwl().StartWrArbMem(192, DWM_SINGLE, 2, kSeg), 0);
  ASSERT_EQ(feed(stream), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  const Words expect = ExpectedDigitalCopy(DWM_SINGLE, 0, 1, stream, 192);
  // 13 units is one more than 192 / 16 = 12; the extra unit matches the 16 leading words seen in
  // the channel 5 checks.
  EXPECT_EQ(units(2, kStart, 13), expect);
}

TEST_F(DigitalTest, ChannelFiveDuplicateAndDouble) {
  // DWM_DUPLICATE: each word in both halves; the segment holds 2 x len halves.
  Words stream = random(200);
  ASSERT_EQ(dwl().StartWrArbMem(200, DWM_DUPLICATE, 5, kSeg), 0);
  ASSERT_EQ(feed(stream), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  EXPECT_EQ(img().m_segInf[0].GetRamSegEntry(kSeg)->getLength(), 400u);
  Words got = units(2, kStart, 26);
  // Entries 0 to 7 repeat stream[0], and entry e from 8 on holds stream[e - 8]: 200 words give 208
  // entries, 416 words, 26 units of 16.
  for (W32 e = 0; e < 208; ++e) {
    const W16 w = stream[e < 8 ? 0 : e - 8];
    ASSERT_EQ(got[2 * e], w) << e;
    ASSERT_EQ(got[2 * e + 1], w) << e;
  }
  // DWM_DOUBLE: word pairs, low half first.
  img().m_segInf[0].init(0);
  stream = random(384);
  rig.fpga.clearLog();
  ASSERT_EQ(dwl().StartWrArbMem(384, DWM_DOUBLE, 5, kSeg), 0);
  ASSERT_EQ(feed(stream), 0);
  ASSERT_EQ(dwl().EndWrArbMem(), 0);
  got = units(2, kStart, 25);
  // The first 8 entries repeat the first pair stream[0], stream[1]; from word 16 the 384 words
  // follow unchanged, so 16 + 384 = 400 words fill 25 units.
  for (W32 e = 0; e < 8; ++e) {
    EXPECT_EQ(got[2 * e], stream[0]);
    EXPECT_EQ(got[2 * e + 1], stream[1]);
  }
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), got.begin() + 16));
  std::string why;
  EXPECT_TRUE(burstsClosed(2, &why)) << why;
  EXPECT_TRUE(writtenWithin(2, kStart, kStart + 25));  // the longer duplicate segment before
}

TEST_F(DigitalTest, DigitalBlocksThroughTheDownloadContract) {
  // A stored digital segment comes back as 32-bit words in DWM_DOUBLE.
  std::vector<W32> words(96);
  // The low half is i and the high half 0x0A0B + i, so each half can be told apart: i = 3 gives
  // 0x0A0E0003.
  for (W32 i = 0; i < words.size(); ++i) words[i] = 0x10001u * i + 0x0A0B0000u;
  const W32 len = 192;
  IDwlArbMem& arb = adapter();
  // len counts 16-bit halves, 192 for the 96 words, which are sent as blocks of 40 and 56.
  ASSERT_EQ(arb.prepareSegTable(5, 0, 1, kSeg, &len), 0);
  ASSERT_EQ(arb.prepareDownloadSeg(5, kSeg, len, DWM_DOUBLE), 0);
  ASSERT_EQ(arb.downloadDigitalBlock(5, 40, words.data()), 0);
  ASSERT_EQ(arb.downloadDigitalBlock(5, 56, words.data() + 40), 0);
  // The download ends as failed, yet the blocks already sent must stay in memory and the state
  // must still go off.
  arb.endDownload(5, DWL_END_FAILED);
  EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);
  const Words got = units(2, kStart, 13);
  for (W32 i = 0; i < 96; ++i) {
    // Each 32-bit word is stored low half first, after the 16 leading words.
    EXPECT_EQ(got[16 + 2 * i], words[i] & 0xFFFF) << i;
    EXPECT_EQ(got[16 + 2 * i + 1], words[i] >> 16) << i;
  }
  // Before a start, or on another channel: 117.
  EXPECT_EQ(arb.downloadDigitalBlock(5, 8, words.data()), 117);
  adapter().ResetTmpInfo();
  ASSERT_EQ(arb.prepareDownloadSeg(5, kSeg, len, DWM_DOUBLE), 0);
  // The channel 1 block comes first and gets 117; only after it does the channel 5 block get 119.
  EXPECT_EQ(arb.downloadDigitalBlock(1, 8, words.data()), 117);
  EXPECT_EQ(arb.downloadDigitalBlock(5, 8, words.data()), 119);  // the download failed
  adapter().ResetTmpInfo();
}

TEST_F(DigitalTest, WithoutTheOption) {
  seedDigitalOption('0');
  // With the option '0', the channel 5 start is refused with 116, and the end call after it
  // returns 119.
  EXPECT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 5, kSeg), 116);
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  // The data format is still accepted, but the wave start on channel 1 now returns 16 instead of
  // 0.
  ASSERT_EQ(dwl().SetDataFormat(1), 1);
  EXPECT_EQ(dwl().StartWrArbMem(192, DWM_DUPLICATE, 1, kSeg), 16);
  EXPECT_EQ(dwl().EndWrArbMem(), 119);
  // The log, cleared in SetUp, must hold no write to 0x0104 from either refused attempt.
  EXPECT_TRUE(rig.fpga.writesTo(0x0104).empty());
}

}  // namespace
}  // namespace dwladapter_test
