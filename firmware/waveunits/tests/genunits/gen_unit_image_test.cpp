// Generator-unit builds through the real instrument image on the simulated FPGA: the
// segment table, the waveform memory and the table-port records read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/instrument/tests/cmds/CmdsFixture.h"
#include "firmware/wavemem/CHardSeqMem.h"
#include "firmware/waveunits/tests/genunits/GenUnitTestUnits.h"

namespace genunit_test {
namespace {

using platform::fpga::RecordKind;
using platform::fpga::TableRecord;

// Runs units against the instrument image img() and the simulated FPGA in rig, both from the
// command-test fixture.
class GenUnitImageTest : public cmds_test::CmdsTest {
 protected:
  // The data units of a segment of len points that starts (prefix unit) at `start`.
  std::vector<uint16_t> segmentUnits(int bank, uint32_t start, uint32_t len) {
    // A unit here is 32 words that hold 16 points twice. len/16 + 1 units cover the lead-in unit
    // plus the data, so 192 points take 13 units.
    return rig.fpga.memoryUnits(bank, start, len / 16 + 1);
  }
  // Keeps only the sequence-line records of the bank's table-port log, in their original order.
  std::vector<TableRecord> seqLines(int bank) const {
    std::vector<TableRecord> out;
    for (const TableRecord& r : rig.fpga.tableRecords(bank)) {
      if (r.kind == RecordKind::SequenceLine) out.push_back(r);
    }
    return out;
  }
  wg::CBaseConsts consts;
};

TEST_F(GenUnitImageTest, SequencedDesignOnPartOne) {
  ModUnit unit;
  InitModShare(unit, 1, consts);
  FakeGen& g = unit.Gen();
  const std::vector<uint32_t> lengths = {192, 1040, 400};
  Fill(g.single, lengths);
  g.single.lines = {{0, 1, 0}, {1, 5, 0}, {2, 2, 0}};
  g.single.sequencer = true;
  // Channel 3 belongs to part 1, which matches the Init above.
  ASSERT_EQ(unit.CreateWave(3, img(), 0, 1, 1), 0);

  // Entries 32010-32012 of part 1, laid out from unit 2061.
  uint32_t start = 2061;
  // Each segment starts where the previous one ended: 2061 + 13 = 2074 for the second segment, and
  // 2074 + 66 = 2140 for the third.
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < lengths.size(); ++i) {
    const CRAMSegEntry* e = img().m_segInf[1].GetRamSegEntry(32010 + i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getLength(), lengths[i]) << i;
    EXPECT_EQ(e->getStartAdd(), start) << i;
    starts.push_back(start);
    // A 16-point lead-in of the first sample, then the samples; both halves alike.
    const auto m = segmentUnits(1, start, lengths[i]);
    const auto& s = g.single.segs[i];
    for (uint32_t w = 0; w < 32; ++w) ASSERT_EQ(m[w], s[0]) << "lead-in of segment " << i << " word " << w;
    for (uint32_t p = 0; p < lengths[i]; ++p) {
      // Point p sits in unit p/16 + 1, after the lead-in, at word p%16 and again 16 words later.
      // For example, p = 17 lands at words 65 and 81.
      const uint32_t unitWord = 32 * (p / 16 + 1) + p % 16;
      ASSERT_EQ(m[unitWord], s[p]) << "segment " << i << " point " << p << " words 0-15";
      ASSERT_EQ(m[unitWord + 16], s[p]) << "segment " << i << " point " << p << " words 16-31";
    }
    start += lengths[i] / 16 + 1;
  }
  EXPECT_TRUE(rig.fpga.memoryRanges(0).empty()) << "part 0's memory untouched";

  // Three sequence lines on bank 0x1800 naming the segments with the script's repeats.
  const auto lines = seqLines(1);
  ASSERT_EQ(lines.size(), 3u);
  const uint32_t repeats[] = {1, 5, 2};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].start(), starts[i]) << i;
    // Stop addresses and line counts are compared with the CsegInf and CHardSeqMem helpers rather
    // than with fixed numbers.
    EXPECT_EQ(lines[i].stop(), CsegInf::computeStopAddr(starts[i], lengths[i])) << i;
    EXPECT_EQ(lines[i].count(), CHardSeqMem::seqLineCount(repeats[i]).count) << i;
  }
  EXPECT_TRUE(seqLines(0).empty());
}

TEST_F(GenUnitImageTest, IqPairOutOfSyncPlaysTheIScriptAloneOnChannelOne) {
  ModUnit unit;
  InitModShare(unit, 0, consts);
  FakeGen& g = unit.Gen();
  g.iq = true;
  Fill(g.scriptI, {208});
  Fill(g.scriptQ, {208});
  g.scriptI.sequencer = g.scriptQ.sequencer = false;
  g.scriptQ.sclk = 2e9;
  // Warnings go to stdout, so stdout is the stream captured here.
  testing::internal::CaptureStdout();
  ASSERT_EQ(unit.CreateWave(1, img(), 0, 1, 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WRN: CWavGenUnit::CreateWave() (line="), std::string::npos) << out;
  const auto m = segmentUnits(0, 2061, 208);
  const auto& s = g.scriptI.segs[0];
  for (uint32_t p = 0; p < 208; ++p) {
    const uint32_t unitWord = 32 * (p / 16 + 1) + p % 16;
    ASSERT_EQ(m[unitWord + 16], s[p]) << "point " << p << ": user channel 1 in words 16-31";
    ASSERT_EQ(m[unitWord], 0x0800) << "point " << p << ": user channel 2 at mid-scale";
  }
}

TEST_F(GenUnitImageTest, AThousandSegmentsThroughTheSegmentTable) {
  PulseUnit unit;
  InitModShare(unit, 0, consts);
  Fill(unit.Gen().single, std::vector<uint32_t>(1000, 192));
  unit.Gen().single.sequencer = false;
  ASSERT_EQ(unit.CreateWave(2, img(), 0, 1, 1), 0);
  const CRAMSegEntry* last = img().m_segInf[0].GetRamSegEntry(33009);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->getLength(), 192u);
  // Each 192-point segment takes 13 units, so entry 33009, the 1000th entry, starts at 2061 + 999
  // * 13 = 15048.
  EXPECT_EQ(last->getStartAdd(), 2061u + 999u * 13u);
  const auto m = segmentUnits(0, last->getStartAdd(), 192);
  EXPECT_EQ(m[32], unit.Gen().single.segs[999][0]);
  // Point 191 is in unit 12 at word 15, which is word 399 of the range.
  EXPECT_EQ(m[32 * (191 / 16 + 1) + 191 % 16], unit.Gen().single.segs[999][191]);
}

TEST_F(GenUnitImageTest, PatternShareIsTheInstalledMemory) {
  // The same construction in the manager test reports 0; under this fixture the pattern share
  // reads 16000000.
  CWavGenUnitManag<PattUnit, kPattUnitShare> patterns(consts, nullptr);
  uint32_t memory = 0;
  patterns[1].GetArbMemProps(&memory, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(memory, 16000000u);
}

}  // namespace
}  // namespace genunit_test
