// Streams of random words cut into random pieces land in a segment in every download
// mode, as the model written from the layout rules says.
#include <gtest/gtest.h>

#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace dwladapter_test {
namespace {

// 2208 / 16 = 138 units of 16 points; with bit 0x1000 the stream is 1104 words, and in the
// combined mode it is 4416.
constexpr W32 kPoints = 2208;    // three staging parts and a bit

struct ModeCase {
  const char* name;
  W32 mode;
  bool defined;  // DWM_SINGLE: the segment holds data before
};

class StreamTest : public DwlAdapterTest {
 protected:
  // One download of a whole segment on a channel; returns false after reporting.
  void runCase(const ModeCase& c, W16 flags, W16 chan) {
    SCOPED_TRACE(testing::Message() << c.name << " flags 0x" << std::hex << flags << std::dec << " channel "
                                    << chan);
    // Channels 1 and 2 use segment table and bank 0, channels 3 and 4 table and bank 1; pair index
    // 1 belongs to channels 2 and 4.
    const W16 part = chan <= 2 ? 0 : 1;
    const W16 pairIdx = (chan == 2 || chan == 4) ? 1 : 0;
    const int bank = part;
    CsegInf& table = img().m_segInf[part];
    // Undefines every segment, so the undefined cases really start undefined and the defined case
    // is defined only just below.
    table.init(0);
    Words before;
    if (c.defined) {
      ASSERT_EQ(table.defineEntry(kSeg, kPoints), 0);
      const Words a = random(kPoints), b = random(kPoints);
      // Both halves of the pair get random data; the bank is then snapshotted so the model knows
      // what the segment held before the download.
      img().m_userExtWave.writeArbMemory1(part, kSeg, kPoints, a.data(), kPoints, b.data(), kPoints, &img());
      before = units(bank, kStart, kPoints / 16 + 1);
    }
    const bool res = (flags & 0x1000) != 0;
    // Stream words of the whole segment.
    W32 words = kPoints;
    if (c.mode == DWM_COMBINED) words = res ? kPoints : 2 * kPoints;
    else if (res) words = kPoints / 2;
    const Words stream = random(words);
    // The log is cleared after the seeding write, so writtenWithin and the burst checks see the
    // download alone.
    rig.fpga.clearLog();

    ASSERT_EQ(dwl().StartWrArbMem(words, static_cast<W16>(c.mode | flags), chan, kSeg), 0);
    ASSERT_EQ(feed(stream), 0);
    ASSERT_EQ(dwl().EndWrArbMem(), 0);
    EXPECT_EQ(adapter().GetDwlState(), CDwlAdapter::DWL_STATE_OFF);

    // The download must define the segment with the point count, 2208, whatever the stream length
    // or flags.
    const CRAMSegEntry* entry = table.GetRamSegEntry(kSeg);
    ASSERT_TRUE(entry->isDefined());
    EXPECT_EQ(entry->getLength(), kPoints);
    ASSERT_EQ(entry->getStartAdd(), kStart);
    const Words expect = ExpectedWaveUnits(c.mode, flags, pairIdx, stream, kPoints, before);
    const Words got = units(bank, kStart, kPoints / 16 + 1);
    const auto diff = std::mismatch(got.begin(), got.end(), expect.begin());
    // The message splits the offset into 32-word units, each holding 16 points of both pair
    // indices.
    EXPECT_TRUE(diff.first == got.end()) << "first difference at unit " << (diff.first - got.begin()) / 32
                                         << " word " << (diff.first - got.begin()) % 32 << ": " << std::hex
                                         << *diff.first << " expected " << *diff.second;
    EXPECT_TRUE(writtenWithin(bank, kStart, kStart + kPoints / 16)) << "a word outside the segment";
    std::string why;
    EXPECT_TRUE(burstsClosed(bank, &why)) << why;
    // Without at least one burst, the two checks above would pass on an empty log.
    EXPECT_FALSE(rig.fpga.bursts(bank).empty());
  }
};

const ModeCase kModes[] = {
    {"single into a defined segment", DWM_SINGLE, true},
    {"single into an undefined segment", DWM_SINGLE, false},
    {"duplicate", DWM_DUPLICATE, false},
    {"zeroed", DWM_ZEROED, false},
    {"combined", DWM_COMBINED, false},
};
// Of these flags, runCase reads only 0x1000 itself, to size the stream.
const W16 kFlags[] = {0x0000, 0x4000, 0x8000, 0xC000, 0x1000};

TEST_F(StreamTest, EveryModeFlagAndChannel) {
  for (const auto& c : kModes) {
    for (W16 flags : kFlags) {
      // Channels 1 and 4 cover both banks and both pair indices.
      for (W16 chan : {W16{1}, W16{4}}) {
        runCase(c, flags, chan);
        // A fatal ASSERT ends only runCase; this check stops the loops at the first one.
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace dwladapter_test
