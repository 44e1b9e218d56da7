// The user-wave and digital-data writers behind the image's download operations, on the
// simulated instrument: memory, data-port writes and table records read back from the
// simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

using platform::fpga::RecordKind;
using w16 = std::uint16_t;
using w32 = std::uint32_t;

// Adds helpers over CmdsTest. SetUp leaves each test a defined segment and an empty FPGA log.
class SegWritersTest : public cmds_test::CmdsTest {
 protected:
  void SetUp() override {
    CmdsTest::SetUp();
    // User segment 1 (entry 3) of 192 points at unit 2061 in both parts.
    const w32 len = 192;
    ASSERT_EQ(img().prepareSegTable(1, 1, 1, 3, &len), 0);
    ASSERT_EQ(img().prepareSegTable(3, 1, 1, 3, &len), 0);
    // Clearing after the table writes makes each test's write counts start at zero.
    rig.fpga.clearLog();
  }
  // The digital-data option as the simulated EEPROM holds it.
  void seedDigitalOption(char option) {
    platform::fpga::FactoryIdentity id;
    id.digitalOption = option;
    rig.fpga.setEepromWords(platform::fpga::factoryEeprom(id));
    // Init runs after the EEPROM words are replaced so the device options pick up the new digital
    // option. The log is cleared afterwards so Init's reads are not counted.
    img().m_devOpts.Init();
    rig.fpga.clearLog();
  }
  std::vector<w16> units(int bank, w32 unit, w32 count = 1) { return rig.fpga.memoryUnits(bank, unit, count); }
  std::size_t portWrites(w16 port) const { return rig.fpga.writesTo(port).size(); }
  // Values wrap to 12 bits; first 0x123 with step 5 gives 0x123, 0x128, 0x12D and so on.
  static std::vector<w16> samples(w32 n, w16 first, w16 step = 5) {
    std::vector<w16> v(n);
    for (w32 i = 0; i < n; ++i) v[i] = static_cast<w16>((first + i * step) & 0x0FFF);
    return v;
  }
  // Captures the error lines of one call.
  template <typename F>
  std::string stderrOf(F&& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
  // The download calls go through the image's IDwlArbMem interface, which routes them by channel.
  IDwlArbMem& mem() { return img(); }
  CUserExtWave& uw() { return img().m_userExtWave; }
  CDigitalWaveManag& dw() { return img().m_digitalWave; }
};

TEST_F(SegWritersTest, DuplicateOnChannelOneWritesBothHalvesWithThePrefix) {
  const auto s = samples(192, 0x123);
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_DUPLICATE), 0);
  ASSERT_EQ(mem().downloadBlock(1, 192, s.data(), nullptr), 0);
  mem().endDownload(1, DWL_END_LAST);
  // Fourteen units are read so that the unit after the segment (2074) can be checked as untouched.
  const auto m = units(0, 2061, 14);
  for (w32 w = 0; w < 32; ++w) EXPECT_EQ(m[w], s[0]) << "prefix " << w;
  for (w32 d = 0; d < 12; ++d) {
    // Each later unit holds 16 samples twice, once in each half: word w of unit d+1 is sample 16d
    // + w mod 16, so unit 2073 ends the 192 samples.
    for (w32 w = 0; w < 32; ++w) EXPECT_EQ(m[32 * (d + 1) + w], s[16 * d + w % 16]) << d << "/" << w;
  }
  EXPECT_TRUE(std::all_of(m.begin() + 13 * 32, m.end(), [](w16 w) { return w == 0; })) << "unit 2074 touched";
  EXPECT_EQ(rig.fpga.memoryRanges(0), (std::vector<std::pair<w32, w32>>{{2061, 2073}}));
  const auto bursts = rig.fpga.bursts(0);
  ASSERT_EQ(bursts.size(), 1u);
  // The 416 stored words are the 13 units of 32: a 32-word prefix plus 384 for 192 duplicated
  // samples. Six more words went out past them.
  EXPECT_EQ(bursts[0].wordsStored, 416u);
  EXPECT_EQ(bursts[0].overrun, 6u);
  EXPECT_EQ(uw().getDownloadStatus(), CUserExtWave::kEnded);
}

TEST_F(SegWritersTest, ZeroedOnChannelFourKeepsMidScaleInTheOtherHalf) {
  const auto s = samples(192, 0x456, 11);
  ASSERT_EQ(mem().prepareDownloadSeg(4, 3, 192, DWM_ZEROED), 0);
  ASSERT_EQ(mem().downloadBlock(4, 192, nullptr, s.data()), 0);
  mem().endDownload(4, DWL_END_LAST);
  const auto m = units(1, 2061, 13);
  for (w32 u = 0; u < 13; ++u) {
    for (w32 w = 0; w < 32; ++w) {
      // Unit 0 is the prefix. Unit u from 1 on holds samples 16(u-1) to 16(u-1)+15 in its low
      // half, and mid-scale 0x0800 fills the high half.
      const w16 expect = w >= 16 ? 0x0800 : u == 0 ? s[0] : s[16 * (u - 1) + w];
      EXPECT_EQ(m[32 * u + w], expect) << u << "/" << w;
    }
  }
  // Channel 4 writes bank 1 only; bank 0 is left untouched.
  EXPECT_TRUE(rig.fpga.memoryRanges(0).empty());
}

TEST_F(SegWritersTest, CombinedDoubleAndBlockSizes) {
  // Combined with 14-bit samples: the groups as they are, shifted by 2, no prefix.
  std::vector<w16> groups(2 * 64);
  for (w32 i = 0; i < groups.size(); ++i) groups[i] = static_cast<w16>(0x4000 + 97 * i);
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_COMBINED | kDwm14Bit), 0);
  // A length of 64 moves 128 words here, four full units, with no prefix unit before them.
  ASSERT_EQ(mem().downloadBlock(1, 64, groups.data(), nullptr), 0);
  mem().endDownload(1, DWL_END_LAST);
  auto m = units(0, 2061, 4);
  // For example, word 0 holds 0x4000 >> 2 = 0x1000.
  for (w32 w = 0; w < 128; ++w) EXPECT_EQ(m[w], groups[w] >> 2) << w;

  // With the markers flag too the words pass unshifted.
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_COMBINED | kDwm14Bit | kDwmMarkers), 0);
  ASSERT_EQ(mem().downloadBlock(1, 64, groups.data(), nullptr), 0);
  mem().endDownload(1, DWL_END_LAST);
  m = units(0, 2061, 4);
  EXPECT_TRUE(std::equal(groups.begin(), groups.end(), m.begin()));

  // DWM_DOUBLE: the even channel's samples (the image's second) in words 0-15.
  const auto a = samples(64, 0x100), b = samples(64, 0x900);
  ASSERT_EQ(mem().prepareDownloadSeg(2, 3, 192, DWM_DOUBLE), 0);
  ASSERT_EQ(mem().downloadBlock(2, 64, a.data(), b.data()), 0);
  mem().endDownload(2, DWL_END_LAST);
  m = units(0, 2061, 5);
  for (w32 w = 0; w < 32; ++w) EXPECT_EQ(m[w], w < 16 ? b[0] : a[0]) << w;
  // From unit 1 on, word w takes b[16(w/32) + w mod 32] in the low half and a[16(w/32) + w mod 32
  // - 16] in the high half; w = 50 reads a[18].
  for (w32 w = 0; w < 128; ++w) EXPECT_EQ(m[32 + w], w % 32 < 16 ? b[w / 32 * 16 + w % 32] : a[w / 32 * 16 + w % 32 - 16]);

  // Two blocks of 64 points in DWM_DUPLICATE: 160 words with the prefix, then 128.
  rig.fpga.clearLog();
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_DUPLICATE), 0);
  ASSERT_EQ(mem().downloadBlock(1, 64, a.data(), nullptr), 0);
  // 160 is the 32 prefix words plus 64 samples written twice.
  EXPECT_EQ(portWrites(0x1404), 160u);
  ASSERT_EQ(mem().downloadBlock(1, 64, a.data(), nullptr), 0);
  // The second block adds 128 words with no new prefix.
  EXPECT_EQ(portWrites(0x1404), 288u);
  mem().endDownload(1, DWL_END_LAST);
  // Ending adds 6 words, the same 6 that went past the data in the single-burst case.
  EXPECT_EQ(portWrites(0x1404), 294u);
}

TEST_F(SegWritersTest, UserWaveWriterRefusals) {
  const auto s = samples(192, 0x10);
  struct {
    const char* name;
    w16 seg;
    w32 len;
    w16 mode;
    w16 row;
  } cases[] = {
      {"standard segment", 2, 192, DWM_DUPLICATE, 123},
      {"marker entry", 32005, 192, DWM_DUPLICATE, 123},
      {"too short", 3, 384, DWM_DUPLICATE, 20},
      {"undefined", 4, 192, DWM_DUPLICATE, 123},
      {"mode 4", 3, 192, DWM_MAX, 123},
      {"mode 6", 3, 192, 6, 123},
      {"modulation segment too short", 32010, 384, DWM_DUPLICATE, 20},
  };
  // With entry 32010 defined at 192 points, the modulation case is refused on its length (20)
  // rather than as an undefined entry.
  ASSERT_EQ(img().m_segInf[0].defineEntry(32010, 192), 0);
  for (const auto& c : cases) {
    uw().resetTempInf();
    EXPECT_EQ(mem().prepareDownloadSeg(1, c.seg, c.len, c.mode), c.row) << c.name;
    // Every refusal leaves the writer idle and, as checked after the loop, writes nothing to port
    // 0x1404.
    EXPECT_EQ(uw().getDownloadStatus(), CUserExtWave::kIdle) << c.name;
  }
  EXPECT_EQ(portWrites(0x1404), 0u);

  // A deleted entry keeps its memory and is accepted.
  ASSERT_EQ(img().m_segInf[0].defineEntry(4, 192), 0);
  img().m_segInf[0].GetRamSegEntry(4)->deleteEntry();
  // The 384 points refused for the defined entry 3 are accepted for this deleted entry.
  EXPECT_EQ(mem().prepareDownloadSeg(1, 4, 384, DWM_DUPLICATE), 0);

  // Blocks: not a multiple of 16, no pointer, in mode 0.
  std::string err = stderrOf([&] { EXPECT_EQ(mem().downloadBlock(1, 100, s.data(), nullptr), 75); });
  EXPECT_NE(err.find("CUserExtWave::downloadBlock() (line "), std::string::npos) << err;
  EXPECT_NE(err.find("length=100, part=0, dwlPart=0, ptr1==NULL, ptr2!=NULL."), std::string::npos) << err;
  EXPECT_EQ(mem().downloadBlock(1, 16, nullptr, nullptr), 75);
  // The first block went out; a second prepare while writing is refused.
  ASSERT_EQ(mem().downloadBlock(1, 16, s.data(), nullptr), 0);
  // Once a block has been written, a new prepare is refused until endDownload.
  EXPECT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_DUPLICATE), 75);
  EXPECT_EQ(uw().getDownloadStatus(), CUserExtWave::kFirstBlock);
  mem().endDownload(1, DWL_END_LAST);
  // After the end, further blocks are refused and the message shows the status.
  err = stderrOf([&] { EXPECT_EQ(mem().downloadBlock(1, 16, s.data(), nullptr), 75); });
  EXPECT_NE(err.find("downloadStatus=4."), std::string::npos) << err;

  rig.fpga.clearLog();
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_SINGLE), 0);
  EXPECT_EQ(mem().downloadBlock(1, 192, s.data(), nullptr), 0);
  // DWM_SINGLE accepts the block but writes nothing to port 0x1404.
  EXPECT_EQ(portWrites(0x1404), 0u);
  // DWM_DOUBLE needs both channels.
  uw().resetTempInf();
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_DOUBLE), 0);
  err = stderrOf([&] { EXPECT_EQ(mem().downloadBlock(1, 16, s.data(), nullptr), 75); });
  EXPECT_NE(err.find("downloadMode=0x05): Receive Binary data fault."), std::string::npos) << err;
}

TEST_F(SegWritersTest, EndDropsTheMarkerEntriesOfTheActiveSegmentOnly) {
  CsegInf& table = img().m_segInf[0];
  for (w16 seg : {w16{3}, w16{5}}) {
    // Entry 5 is defined on each pass so the second pass, on segment 5, has a defined target.
    ASSERT_EQ(table.defineEntry(5, 192), 0);
    table.setActiveUserSegment(3);
    // The marker entries are defined again on each pass because the first pass may drop them.
    for (w16 e : {w16{32004}, w16{32005}}) table.GetRamSegEntry(e)->defineEntry(16, 2061);
    ASSERT_EQ(mem().prepareDownloadSeg(1, seg, 192, DWM_DUPLICATE), 0);
    mem().endDownload(1, DWL_END_LAST);
    const bool active = seg == 3;
    // They are dropped only when the downloaded segment, 3, is the active user segment; segment 5
    // leaves them in place.
    EXPECT_EQ(table.GetRamSegEntry(32004)->isDefined(), !active) << seg;
    EXPECT_EQ(table.GetRamSegEntry(32005)->isDefined(), !active) << seg;
  }
}

TEST_F(SegWritersTest, DownloadSettings) {
  uw().init(0);
  EXPECT_EQ(uw().getUserDownloadMode(), 1u);
  EXPECT_EQ(uw().setUserDownloadMode(1), 0);
  // setUserDownloadMode answers 0 for an unchanged value, 1 for a change and 2 for a refused
  // value, which leaves the mode as it was. SetWaveResolution answers in the same way.
  EXPECT_EQ(uw().setUserDownloadMode(3), 1);
  EXPECT_EQ(uw().setUserDownloadMode(4), 2);
  EXPECT_EQ(uw().getUserDownloadMode(), 3u);
  EXPECT_EQ(uw().SetWaveResolution(0), 0);
  EXPECT_EQ(uw().SetWaveResolution(1), 1);
  EXPECT_EQ(uw().SetWaveResolution(2), 2);
  EXPECT_EQ(uw().GetWaveResolution(), 1u);
  // init(3) keeps the mode set above, while init(1) below sets the mode back to 1 and clears the
  // status and the active mode.
  uw().init(3);  // changes nothing
  EXPECT_EQ(uw().getUserDownloadMode(), 3u);
  ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_ZEROED | kDwmMarkers), 0);
  // prepareDownloadSeg splits its mode argument: the active mode keeps DWM_ZEROED and the flags
  // keep kDwmMarkers.
  EXPECT_EQ(uw().getActDownloadMode(), DWM_ZEROED);
  EXPECT_EQ(uw().getDownloadFlags(), kDwmMarkers);
  uw().init(1);
  EXPECT_EQ(uw().getUserDownloadMode(), 1u);
  EXPECT_EQ(uw().getDownloadStatus(), 0);
  EXPECT_EQ(uw().getActDownloadMode(), 0);
}

TEST_F(SegWritersTest, DigitalSegmentWithTheOption) {
  seedDigitalOption('1');
  std::vector<w32> words(96);
  // Each word has a distinct low half (0x0100 + i) and high half (i + 1), so swapped halves would
  // show.
  for (w32 i = 0; i < words.size(); ++i) words[i] = 0x00010000u * (i + 1) + 0x0100u + i;
  ASSERT_EQ(mem().prepareDownloadSeg(5, 3, 192, DWM_COMBINED), 0);
  ASSERT_EQ(mem().downloadDigitalBlock(5, 96, words.data()), 0);
  mem().endDownload(5, DWL_END_LAST);
  const auto m = units(2, 2061, 12);
  for (w32 i = 0; i < 96; ++i) {
    // Each 32-bit word is stored low half first, so 96 words fill 192 memory words.
    EXPECT_EQ(m[2 * i], words[i] & 0xFFFF) << i;
    EXPECT_EQ(m[2 * i + 1], words[i] >> 16) << i;
  }
  EXPECT_EQ(dw().getDownloadStatus(), CDigitalWaveManag::kEnded);
  const auto bursts = rig.fpga.bursts(2);
  ASSERT_EQ(bursts.size(), 1u);
  EXPECT_EQ(bursts[0].wordsStored, 192u);
  // 192 words are stored and 6 more go past them, the same trailing 6 as with the user-wave
  // writer.
  EXPECT_EQ(bursts[0].overrun, 6u);

  // downloadBlock on channel 5 takes the 16-bit buffer as 32-bit words, low half first.
  std::vector<w16> halves(16);
  for (w16 i = 0; i < 16; ++i) halves[i] = static_cast<w16>(0xA000 + i);
  ASSERT_EQ(mem().prepareDownloadSeg(5, 3, 192, DWM_COMBINED), 0);
  // A length of 8 takes all 16 halves, read as eight 32-bit words.
  ASSERT_EQ(mem().downloadBlock(5, 8, halves.data(), nullptr), 0);
  mem().endDownload(5, DWL_END_LAST);
  const auto h = units(2, 2061, 1);
  EXPECT_TRUE(std::equal(halves.begin(), halves.end(), h.begin()));
}

TEST_F(SegWritersTest, DigitalWriterRefusals) {
  seedDigitalOption('1');
  const w32 w[16] = {};
  // Entries 32001 and 0, an undefined entry, a length above the entry's 192 points and mode 0x1003
  // are each refused with 123.
  EXPECT_EQ(dw().prepareDownloadSeg(2, 32001, 192, DWM_COMBINED, &img()), 123);
  EXPECT_EQ(dw().prepareDownloadSeg(2, 0, 192, DWM_COMBINED, &img()), 123);
  EXPECT_EQ(dw().prepareDownloadSeg(2, 5, 192, DWM_COMBINED, &img()), 123);  // undefined
  EXPECT_EQ(dw().prepareDownloadSeg(2, 3, 384, DWM_COMBINED, &img()), 123);  // too short
  EXPECT_EQ(dw().prepareDownloadSeg(2, 3, 192, 0x1003, &img()), 123);
  // A block sent before any prepare is refused with 75.
  EXPECT_EQ(dw().downloadBlock(2, 8, w, &img()), 75);  // nothing prepared
  ASSERT_EQ(dw().prepareDownloadSeg(2, 3, 192, DWM_COMBINED, &img()), 0);
  // Length 12 is refused, while length 8 is accepted in the other tests.
  EXPECT_EQ(dw().downloadBlock(2, 12, w, &img()), 75);
  EXPECT_EQ(dw().downloadBlock(2, 8, nullptr, &img()), 75);
  dw().ResetTempInf();
  // After ResetTempInf the active mode reads 5.
  EXPECT_EQ(dw().getActDownloadMode(), 5);
  ASSERT_EQ(dw().prepareDownloadSeg(2, 3, 192, DWM_DUPLICATE, &img()), 0);
  // DWM_DUPLICATE passes the prepare but its block is refused, and no word reaches port 0x0104.
  EXPECT_EQ(dw().downloadBlock(2, 8, w, &img()), 75);
  EXPECT_EQ(portWrites(0x0104), 0u);
}

// Which writer and part each operation reaches, by channel and option.
TEST_F(SegWritersTest, RoutingByChannelAndOption) {
  std::vector<w16> buf(64, 0x0321);
  for (char option : {'0', '1'}) {
    seedDigitalOption(option);
    for (w16 chan = 1; chan <= 7; ++chan) {
      SCOPED_TRACE(testing::Message() << "channel " << chan << " option " << option);
      uw().resetTempInf();
      dw().ResetTempInf();
      rig.fpga.clearLog();
      const bool digital = chan == 5;
      const w16 port = digital ? 0x0104 : (chan <= 2 ? 0x1404 : 0x1804);
      // Channel 5 is the digital one; without the option it is refused with 116 at each step.
      const w16 expectRow = digital && option == '0' ? 116 : 0;
      EXPECT_EQ(mem().prepareDownloadSeg(chan, 3, 192, DWM_COMBINED), expectRow);
      EXPECT_EQ(mem().downloadBlock(chan, 16, buf.data(), nullptr), expectRow);
      mem().endDownload(chan, DWL_END_LAST);
      for (w16 p : {w16{0x1404}, w16{0x1804}, w16{0x0104}}) {
        // A written block of 16 in DWM_COMBINED gives 32 words plus the 6 sent at the end.
        const std::size_t expectWrites = (p == port && expectRow == 0) ? 32 + 6 : 0;
        EXPECT_EQ(portWrites(p), expectWrites) << std::hex << p;
      }
      if (!digital) {
        // Channels 1 and 2 use part 0; channels 3, 4, 6 and 7 use part 1.
        EXPECT_EQ(uw().getDownloadPart(), chan <= 2 ? 0 : 1);
      }
      const w32 dwords[8] = {};
      // Without the option every channel answers 116. With it, non-digital channels answer 123.
      // After endDownload, eight words on channel 5 are refused with 75, while length 0 with no
      // pointer answers 0.
      EXPECT_EQ(mem().downloadDigitalBlock(chan, 8, dwords), option == '0' ? 116 : (digital ? 75 : 123));
      EXPECT_EQ(mem().downloadDigitalBlock(chan, 0, nullptr), option == '0' ? 116 : (digital ? 0 : 123));
      if (option == '1' && digital) {
        // A null pointer with length 8 gives 123 on channel 5.
        EXPECT_EQ(mem().downloadDigitalBlock(5, 8, nullptr), 123);
      }
      EXPECT_EQ(portWrites(0x0104), digital && option == '1' ? 38u : 0u);
    }
  }
  const w32 len = 192;
  // prepareSegTable refuses channel 7 with 123.
  EXPECT_EQ(mem().prepareSegTable(7, 0, 1, 3, &len), 123);
}

TEST_F(SegWritersTest, PointerMovesByMode) {
  const auto s = samples(16, 0x200);
  struct {
    const char* name;
    w16 chan;
    w16 mode;
    bool inFirst;  // the samples in bufA, else in bufB
    bool low, high;  // words 0-15, words 16-31 hold the samples (else mid-scale)
  } cases[] = {
      {"zeroed, channel 2, bufA", 2, DWM_ZEROED, true, true, false},
      {"zeroed, channel 1, bufB", 1, DWM_ZEROED, false, false, true},
      {"zeroed, channel 1, bufA", 1, DWM_ZEROED, true, false, true},
      {"zeroed, channel 2, bufB", 2, DWM_ZEROED, false, true, false},
      {"duplicate, bufB", 1, DWM_DUPLICATE, false, true, true},
  };
  // In DWM_ZEROED the half follows the channel, not the buffer: channel 2 fills words 0-15 and
  // channel 1 fills words 16-31 from either pointer. DWM_DUPLICATE fills both halves.
  for (const auto& c : cases) {
    ASSERT_EQ(mem().prepareDownloadSeg(c.chan, 3, 192, c.mode), 0) << c.name;
    ASSERT_EQ(mem().downloadBlock(c.chan, 16, c.inFirst ? s.data() : nullptr, c.inFirst ? nullptr : s.data()), 0)
        << c.name;
    mem().endDownload(c.chan, DWL_END_LAST);
    // Unit 2062 is the first data unit after the prefix at 2061, so its halves show where the 16
    // samples went.
    const auto m = units(0, 2062);
    for (w32 w = 0; w < 32; ++w) {
      const bool data = w < 16 ? c.low : c.high;
      EXPECT_EQ(m[w], data ? s[w % 16] : 0x0800) << c.name << " word " << w;
    }
  }
}

TEST_F(SegWritersTest, CloseCodeWritesTheJumpTableOnlyWhenDue) {
  CsegInf& table = img().m_segInf[0];
  struct {
    bool mustWrite;
    w16 funcMode;
    w16 jumpSource;
    bool written;
  } cases[] = {{true, 1, 1, true}, {false, 1, 1, false}, {true, 0, 1, false}, {true, 1, 0, false}};
  for (const auto& c : cases) {
    table.setMustWriteExtMem(c.mustWrite ? 1 : 0);
    img().m_operatingMode[0].setFuncModeVal(c.funcMode);
    table.setJumpSource(c.jumpSource);
    ASSERT_EQ(mem().prepareDownloadSeg(1, 3, 192, DWM_DUPLICATE), 0);
    // Clearing after the prepare counts only the records that endDownload writes.
    rig.fpga.clearLog();
    mem().endDownload(1, DWL_END_CLOSE);
    std::size_t jumps = 0;
    for (const auto& r : rig.fpga.tableRecords(0)) jumps += r.kind == RecordKind::ExtJumpSegment ? 1 : 0;
    // The 256 jump records appear only when all three settings are 1, and the must-write flag is
    // then cleared; otherwise the flag keeps its value.
    EXPECT_EQ(jumps, c.written ? 256u : 0u);
    EXPECT_EQ(table.getMustWriteExtMem(), c.written ? 0 : (c.mustWrite ? 1 : 0));
    EXPECT_EQ(uw().getDownloadStatus(), CUserExtWave::kIdle);
  }
}

}  // namespace
