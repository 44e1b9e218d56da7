// The standard-waveform manager: period lengths, settings, builds into the simulated
// memory and short-wave bursts.
#include <gtest/gtest.h>

#include <cmath>

#include "firmware/hardware/CSclk.h"
#include "firmware/waveunits/tests/stdwave/StdWaveFixture.h"
#include "platform/fpga/table_port.h"

namespace {

using stdwave_test::StdWaveTest;

// The period length and the resulting sample clock n × f for each frequency. Examples: 10 MHz
// gives 224 × 10e6 = 2.24e9; 12 MHz gives 190 × 12e6 = 2.28e9; 300 kHz gives 7664 × 300e3 =
// 2.2992e9; 10 kHz is capped at 8192, giving 81.92e6.
TEST(StdWaveLength, PinnedFrequencies) {
  const std::pair<double, std::uint32_t> cases[] = {
      {1e9, 2},      {100e6, 22},  {12e6, 190}, {11.9e6, 192}, {10e6, 224},
      {300e3, 7664}, {10e3, 8192}, {101e6, 22}, {500e6, 4},    {40e6, 56},
  };
  for (const auto& [f, n] : cases) EXPECT_EQ(CStdWaveManag::setStdWaveLen(f), n) << f;
}

TEST(StdWaveLength, SweepKeepsTheRules) {
  // Geometric steps of about 1.37 % cover 10 kHz to 1 GHz in roughly 1200 frequencies.
  for (double f = 10e3; f <= 1e9; f *= 1.0137) {
    const std::uint32_t n = CStdWaveManag::setStdWaveLen(f);
    ASSERT_EQ(n % 2, 0u) << f;
    ASSERT_LE(n, 8192u) << f;
    ASSERT_GE(n, 2u) << f;
    if (n >= 192) {
      ASSERT_EQ(n % 16, 0u) << f;
    }
    const double sclk = n * f;
    // The sample clock n × f must stay between 75 MHz and 2.3 GHz for every length chosen.
    ASSERT_GE(sclk, 75e6) << f;
    ASSERT_LE(sclk, 2.3e9) << f;
  }
}

TEST(StdWaveSettings, RangesAndFlags) {
  CStdWaveManag m;
  EXPECT_EQ(m.getFreq(), 10e6);
  // Frequencies outside 10 kHz to 1 GHz, and NaN, are refused with 2.
  EXPECT_EQ(m.setFreq(5e3), 2);
  EXPECT_EQ(m.setFreq(1.1e9), 2);
  EXPECT_EQ(m.setFreq(std::nan("")), 2);
  // 10 MHz equals the initial frequency, so the result is 0 and no flag is raised.
  EXPECT_EQ(m.setFreq(10e6), 0);
  EXPECT_EQ(m.getUpdateFlags(), 0);
  EXPECT_EQ(m.setFreq(20e6), 1);
  EXPECT_EQ(m.getUpdateFlags(), CStdWaveManag::kFreqChanged);
  // Shape index 9 is refused; 8 is the DC shape.
  EXPECT_EQ(m.setActiveWaveShape(9, 0), 2);
  EXPECT_EQ(m.setActiveWaveShape(0, 1), 0);
  // Switching to or from DC marks the channel so its amplitude and offset are restored; a change
  // between two non-DC shapes does not mark it.
  EXPECT_EQ(m.setActiveWaveShape(8, 1), 1);  // sine -> DC
  EXPECT_EQ(m.getNeedRestoreAmplOffsValue(1), 1);
  EXPECT_EQ(m.getNeedRestoreAmplOffsValue(0), 0);
  EXPECT_EQ(m.getUpdateFlags(), CStdWaveManag::kFreqChanged | CStdWaveManag::kRebuildCh1);
  m.resetNeedRestoreAmplOffsValue(1);
  EXPECT_EQ(m.setActiveWaveShape(0, 1), 1);  // DC -> sine
  EXPECT_EQ(m.getNeedRestoreAmplOffsValue(1), 1);
  EXPECT_EQ(m.setActiveWaveShape(3, 0), 1);  // neither is DC
  EXPECT_EQ(m.getNeedRestoreAmplOffsValue(0), 0);
  m.setUpdateFlags(0x06);
  EXPECT_EQ(m.getUpdateFlags(), 0x06);
  m.addUpdateFlags(0x01);
  EXPECT_EQ(m.getUpdateFlags(), 0x07);
  // init: frequency, shapes, flags, wave length and burst back; the restore flags stay.
  m.init();
  EXPECT_EQ(m.getFreq(), 10e6);
  EXPECT_EQ(m.getActiveWaveShape(0), 0);
  EXPECT_EQ(m.getUpdateFlags(), 0);
  EXPECT_EQ(m.getNeedRestoreAmplOffsValue(1), 1);
  EXPECT_EQ(m.getWaveLen(), 0u);
  EXPECT_EQ(m.isStdShortWave(0), 0);
}

TEST_F(StdWaveTest, DefaultSineOnBothParts) {
  for (std::uint16_t part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    // 0x06 asks for both channels of the part to be rebuilt.
    mgr(part).setUpdateFlags(0x06);
    mgr(part).createStdWaveForm(part, &img());
    EXPECT_EQ(mgr(part).getWaveLen(), 224u);
    EXPECT_EQ(mgr(part).getSegLen(), 224u);
    // 224 points × 10 MHz = 2.24e9.
    EXPECT_DOUBLE_EQ(mgr(part).getSclk(), 2.24e9);
    EXPECT_EQ(mgr(part).isStdShortWave(0), 0);
    EXPECT_EQ(mgr(part).getUpdateFlags(), 0);
    ASSERT_EQ(startOf(part, 0), 0u);
    // Only short waves, where the segment is longer than one period, define segments 1 and 2.
    EXPECT_EQ(lengthOf(part, 1), 0u);  // segments 1 and 2 only for short waves
    // Unit 0: the prefix, 32 words of the first sample.
    for (auto w : rig.fpga.memoryUnits(part, 0, 1)) EXPECT_EQ(w & 0x0FFF, 2048);
    for (std::uint16_t chan = 0; chan < 2; ++chan) {
      const auto s = segmentSamples(part, 0, 224, chan);
      EXPECT_EQ(s, periods(img().m_sine, 224, 0));
      EXPECT_EQ(s[0], 2048);
      EXPECT_EQ(s[56], 4094);
      EXPECT_EQ(s[168], 1);
    }
    // The DDS numbers of the standard wave.
    _SSCLK_COMPUTE_2_ nb;
    // The DDS numbers stored for the part must equal those CSclk computes for the 2.24e9 sample
    // clock.
    CSclk::computeDDSNb(2.24e9, &nb);
    EXPECT_EQ(*img().m_dds.getStandardDDSnb(part), nb);
    // The marker-control entries are defined from the segment-0 write.
    EXPECT_EQ(img().m_segInf[part].GetRamSegEntry(32006)->getStatus(), CRAMSegEntry::kDefined);
    EXPECT_EQ(img().m_segInf[part].GetRamSegEntry(32007)->getStatus(), CRAMSegEntry::kDefined);
  }
}

TEST_F(StdWaveTest, ShortWaveOf100MHz) {
  build(0, 100e6);
  // 100 MHz gives 22 points, and setSegLen pads them to 352 = 16 periods.
  EXPECT_EQ(mgr(0).getWaveLen(), 22u);
  EXPECT_EQ(mgr(0).getSegLen(), 352u);
  EXPECT_DOUBLE_EQ(mgr(0).getSclk(), 2.2e9);
  EXPECT_EQ(mgr(0).isStdShortWave(0), 1);
  EXPECT_EQ(mgr(0).isStdShortWave(1), 0);
  // Segment 0: 16 periods in units 0 .. 22; segment 1 at unit 23: one period, then 330
  // copies of its first sample; segment 2 defined with 704 points.
  EXPECT_EQ(startOf(0, 0), 0u);
  // 352 / 16 = 22 data units plus the prefix fill units 0 to 22, so segment 1 begins at unit 23.
  EXPECT_EQ(startOf(0, 1), 23u);
  // Segment 2 is twice the segment length, 704 points; it is filled later by setShortWaveBurst.
  EXPECT_EQ(lengthOf(0, 2), 704u);
  const auto period = periods(img().m_sine, 22, 0);
  EXPECT_EQ(segmentSamples(0, 0, 352, 1), periods(img().m_sine, 22, 0, 16));
  auto single = period;
  // After one period, the rest of segment 1 holds the period's first sample.
  single.resize(352, period[0]);
  EXPECT_EQ(segmentSamples(0, 23, 352, 0), single);
  EXPECT_EQ(segmentSamples(0, 23, 352, 1), single);
}

TEST_F(StdWaveTest, OneGigahertzIsTwoPointsForEveryShape) {
  for (std::uint16_t shape = 0; shape < 9; ++shape) {
    SCOPED_TRACE(shape);
    ASSERT_NE(mgr(0).setActiveWaveShape(shape, 0), 2);
    // The manager's channel-0 pointer must be switched to the selected shape object, or it keeps
    // building the previous shape.
    mgr(0).setWaveShapePtr(0, img().setActiveWavePtr(shape));
    mgr(0).setUpdateFlags(0x06);
    build(0, 1e9);
    EXPECT_EQ(mgr(0).getWaveLen(), 2u);
    EXPECT_EQ(mgr(0).getSegLen(), 192u);
    EXPECT_DOUBLE_EQ(mgr(0).getSclk(), 2.0e9);
    std::vector<std::uint16_t> want;
    // At 2 points a period every shape must give 0x0000 then 0x0FFF, repeated 96 times to fill 192
    // points.
    for (int i = 0; i < 96; ++i) want.insert(want.end(), {0x0000, 0x0FFF});
    EXPECT_EQ(segmentSamples(0, 0, 192, 0), want);
  }
}

TEST_F(StdWaveTest, OnlyTheChangedChannelIsRecomputed) {
  mgr(0).setUpdateFlags(0x06);
  build(0, 10e6);
  // Channel 1's shape object changes behind the manager's back: not recomputed unless
  // flagged; channel 0's phase changes and is flagged.
  ASSERT_EQ(img().m_sine.setPhase(90.0f, 1), 1);  // firmware channel 1 = part 0, channel 1
  // Only channel 1 is flagged; channel 0 is written from the samples already held.
  mgr(0).addUpdateFlags(CStdWaveManag::kRebuildCh1);
  rig.fpga.clearLog();
  mgr(0).createStdWaveForm(0, &img());
  EXPECT_EQ(segmentSamples(0, 0, 224, 1), periods(img().m_sine, 224, 1));
  EXPECT_EQ(segmentSamples(0, 0, 224, 0), periods(img().m_sine, 224, 0));
  // Confirms the phase change really altered channel 1, so the first comparison is meaningful.
  EXPECT_NE(periods(img().m_sine, 224, 1), periods(img().m_sine, 224, 0));
  // Both channels were written in one burst.
  EXPECT_FALSE(rig.fpga.bursts(0).empty());
}

TEST_F(StdWaveTest, CoupledPartOneTakesPartZerosFrequency) {
  ASSERT_EQ(mgr(0).setFreq(100e6), 1);
  ASSERT_EQ(mgr(1).setFreq(20e6), 1);
  // In coupled state 1, part 1 builds at part 0's 100 MHz and so gets its 22-point period.
  img().m_couple.setState(1);
  mgr(1).createStdWaveForm(1, &img());
  EXPECT_EQ(mgr(1).getWaveLen(), 22u);
  img().m_couple.setState(0);
  mgr(1).createStdWaveForm(1, &img());
  EXPECT_EQ(mgr(1).getWaveLen(), CStdWaveManag::setStdWaveLen(20e6));
}

TEST_F(StdWaveTest, ResettingTheUserAreaKeepsTheStandardSegments) {
  build(0, 100e6);
  const auto seg0 = segmentSamples(0, 0, 352, 0);
  // Resets part 0's user table; the standard segments must survive it.
  img().m_segInf[0].initUserTable(4);
  // 101 MHz has the same period length: nothing recomputed, segments 0 and 1 rewritten
  // at their places.
  ASSERT_EQ(mgr(0).setFreq(101e6), 1);
  rig.fpga.clearLog();
  mgr(0).createStdWaveForm(0, &img());
  EXPECT_EQ(mgr(0).getWaveLen(), 22u);
  EXPECT_EQ(segmentSamples(0, 0, 352, 0), seg0);
  const auto bursts = rig.fpga.bursts(0);
  // Segments 0 and 1 are written again at units 0 and 23, even though the samples are not
  // recomputed.
  ASSERT_EQ(bursts.size(), 2u);
  EXPECT_EQ(bursts[0].startUnit, 0u);
  EXPECT_EQ(bursts[1].startUnit, 23u);
}

TEST_F(StdWaveTest, BurstStatesOfAShortWave) {
  // With 16 periods per segment: a count of 16 gives state 1; 48, an exact multiple, gives state 2
  // with 48 / 16 = 3; 21 gives state 3 and keeps 21; and 53 gives state 4 with 53 / 16 − 1 = 2.
  build(0, 100e6);  // 16 periods per segment
  struct Case {
    std::uint32_t count;
    std::uint16_t state;
    std::uint32_t burstCount;
  };
  // State 3 keeps the count it found.
  const Case cases[] = {{16, 1, 0}, {48, 2, 3}, {21, 3, 3}, {53, 4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    rig.fpga.clearLog();
    mgr(0).setShortWaveBurst(0, c.count, &img());
    EXPECT_EQ(mgr(0).getShortWaveBurstStatus(), c.state);
    EXPECT_EQ(mgr(0).getShortWaveBurstCount(), c.burstCount);
    const auto bursts = rig.fpga.bursts(0);
    if (c.state < 3) {
      EXPECT_TRUE(bursts.empty());
      continue;
    }
    // Segment 2 (704 points): the remaining periods, then the first sample.
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].startUnit, startOf(0, 2));
    // State 3 puts all 21 periods (462 samples) into segment 2; state 4 puts the remainder 53 % 16
    // = 5 there.
    const std::uint32_t tail = c.state == 3 ? c.count : c.count % 16;
    auto want = periods(img().m_sine, 22, 0, tail);
    want.resize(704, want[0]);
    EXPECT_EQ(segmentSamples(0, startOf(0, 2), 704, 0), want);
  }
}

TEST_F(StdWaveTest, BurstSequenceLines) {
  build(0, 100e6);
  struct Case {
    std::uint32_t count;  // gives the burst count c
    std::uint32_t repeats;
    std::uint16_t flags;
  };
  // c = 1, 2, 3, 4 (count = (c + 1) x 16 + 5).
  const Case cases[] = {{37, 1, 0x04}, {53, 0, 0x24}, {69, 0, 0x84}, {85, 5, 0x0C}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    CseqInf& seq = img().m_seqInf[0];
    // Marks the last sequence as written, so the test can see the burst set it back to
    // SEQ_NEVER_WRITE.
    seq.getSeqStatus(seq.getLastWriteSeq()).setStatus(SEQ_WRITTEN);
    rig.fpga.clearLog();
    mgr(0).setShortWaveBurst(0, c.count, &img());
    ASSERT_EQ(mgr(0).getShortWaveBurstStatus(), 4);
    std::vector<platform::fpga::TableRecord> lines;
    for (const auto& r : rig.fpga.tableRecords(0)) {
      if (r.kind == platform::fpga::RecordKind::SequenceLine) lines.push_back(r);
    }
    ASSERT_EQ(lines.size(), 3u);
    const std::uint32_t stop0 = 22 - 1;  // segment 0: units 0 .. 22, data 1 .. 22
    const std::uint32_t start2 = startOf(0, 2);
    EXPECT_EQ(lines[0].start(), 0u);
    EXPECT_EQ(lines[0].stop(), stop0);
    EXPECT_EQ(lines[0].count(), 1u);
    EXPECT_EQ(lines[0].flags(), 0x40);
    EXPECT_EQ(lines[1].count(), c.repeats);
    EXPECT_EQ(lines[1].flags(), c.flags);
    EXPECT_EQ(lines[2].start(), start2);
    // 704 / 16 = 44 units, so segment 2 stops 43 units after its start.
    EXPECT_EQ(lines[2].stop(), start2 + 704 / 16 - 1);
    EXPECT_EQ(lines[2].count(), 1u);
    EXPECT_EQ(lines[2].flags(), 0x00);
    // The sequencer's start line 0xBFFC went out before them.
    bool startLine = false;
    for (const auto& r : rig.fpga.tableRecords(0)) {
      if (r.kind == platform::fpga::RecordKind::StartRecord && r.startLine() == 0xBFFC) startLine = true;
    }
    EXPECT_TRUE(startLine);
    // The last written sequence must be written again.
    EXPECT_EQ(seq.getSeqStatus(seq.getLastWriteSeq()).getStatus(), SEQ_NEVER_WRITE);
  }
}

TEST_F(StdWaveTest, BurstWithoutAWaveOnlyWarns) {
  testing::internal::CaptureStdout();
  // Part 1 was never built, so its wave length is 0. The call only prints the warning, leaves the
  // burst state at 0 and writes nothing.
  mgr(1).setShortWaveBurst(1, 40, &img());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WRN: CStdWaveManag::setShortWaveBurst() (line "), std::string::npos);
  EXPECT_NE(out.find("cannot execute because waveLen is zero! (activePart=1, burstCount=40, segLen=0)."),
            std::string::npos);
  EXPECT_EQ(mgr(1).getShortWaveBurstStatus(), 0);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

TEST_F(StdWaveTest, DummySegment) {
  for (std::uint16_t part = 0; part < 2; ++part) {
    mgr(part).CreateDummyWave(part, &img());
    // 192 points need 12 data units; the 13 units read include the prefix, and all of them hold
    // the mid code 0x0800.
    EXPECT_EQ(lengthOf(part, 32009), 192u);
    const std::uint32_t start = startOf(part, 32009);
    EXPECT_EQ(start, 2048u);
    for (auto w : rig.fpga.memoryUnits(part, start, 13)) ASSERT_EQ(w & 0x0FFF, 0x0800);
  }
}

}  // namespace
