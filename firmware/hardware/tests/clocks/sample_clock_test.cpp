/*
 * Checks the sample-clock settings kept by CSclk and the programming sequences CDDSInf sends. The
 * setter tests use a bare CSclk and read its return codes: 1 for changed, 0 for unchanged, 2 for
 * rejected. The static searches for divider step, DDS numbers, range and band are checked at their
 * edges. DdsTest uses the image rig to read the DDS words back by strobe, in the order they were
 * sent, and uses the virtual clock to count the pauses.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "firmware/hardware/CDDSInf.h"
#include "firmware/hardware/CSclk.h"
#include "firmware/hardware/tests/clocks/ImageRig.h"
#include "platform/fpga/serial_trains.h"

namespace {

using platform::fpga::bitsMsbFirst;

TEST(SampleClockSetters, RangesAndPendingValues) {
  CSclk s;
  EXPECT_EQ(s.getSclkVal(0), 1e9);
  // The accepted span is 75e6 to 2.3e9 inclusive, for indexes 0 and 1 only. NaN and index 2 are
  // rejected without changing anything.
  EXPECT_EQ(s.setSclkVal(75e6, 0), 1);
  EXPECT_EQ(s.setSclkVal(2.3e9, 1), 1);
  EXPECT_EQ(s.setSclkVal(2.3e9, 1), 0);
  EXPECT_EQ(s.setSclkVal(75e6 - 1, 0), 2);
  EXPECT_EQ(s.setSclkVal(2.3e9 + 1, 0), 2);
  EXPECT_EQ(s.setSclkVal(1e9, 2), 2);
  EXPECT_EQ(s.setSclkVal(std::nan(""), 0), 2);
  EXPECT_EQ(s.getSclkVal(0), 75e6);
  // setCalSclkVal skips the range check, since 10e6 is kept. With index 2 it leaves both stored
  // clocks as they were.
  s.setCalSclkVal(10e6, 0);
  EXPECT_EQ(s.getSclkVal(0), 10e6);
  s.setCalSclkVal(5e6, 2);  // nothing happens
  EXPECT_EQ(s.getSclkVal(1), 2.3e9);

  EXPECT_EQ(s.setTempRasterDivider(3), 2);
  EXPECT_EQ(s.setTempRasterDivider(16), 1);
  EXPECT_EQ(s.setTempRasterDivider(16), 0);
  EXPECT_EQ(s.setTempExtSclkVal(74e6), 2);
  s.setExtVal(500e6, 8);
  // Divider 8 gives index 3 and divider 2 gives index 1. setTempExtVal moves the index as well as
  // the temporary divider.
  EXPECT_EQ(s.getRasterDividerIndex(), 3);
  s.setExtVal(500e6, 5);  // not a divider: the index stays
  EXPECT_EQ(s.getRasterDividerIndex(), 3);
  s.setTempExtVal(600e6, 2);
  EXPECT_EQ(s.getTempRasterDivider(), 2);
  EXPECT_EQ(s.getRasterDividerIndex(), 1);
}

TEST(SampleClockSetters, ReferenceSelection) {
  CSclk s;
  EXPECT_EQ(s.getDDSrefVal(), 3);
  EXPECT_EQ(s.setExtRefValue(2), 1);
  EXPECT_EQ(s.setExtRefValue(4), 2);
  EXPECT_EQ(s.getDDSrefVal(), 3);
  // setRefOsc changes the reference at once: 1 gives reference 2 and 0 gives 3. setExtRefValue
  // only records its value until setDDSRefVal applies it.
  EXPECT_EQ(s.setRefOsc(1), 1);
  EXPECT_EQ(s.getDDSrefVal(), 2);
  EXPECT_EQ(s.setExtRefValue(1), 1);
  EXPECT_EQ(s.getDDSrefVal(), 2);  // reaches the reference only through setDDSRefVal
  s.setDDSRefVal();
  EXPECT_EQ(s.getDDSrefVal(), 1);
  EXPECT_EQ(s.setRefOsc(0), 1);
  EXPECT_EQ(s.getDDSrefVal(), 3);
  EXPECT_EQ(s.setRefOsc(2), 2);
}

TEST(SampleClockArithmetic, DividerStep) {
  struct Case {
    double f;
    std::uint8_t step;
  };
  // The lower edge of step n is 2.3e9 / 2^n and belongs to that step. So 1.15e9 is still step 1
  // while 1.1499e9 is step 2, and anything below 71.875e6 is step 6.
  for (const Case c : {Case{2.3e9, 1}, Case{1.15e9, 1}, Case{1.1499e9, 2}, Case{575e6, 2}, Case{574.9e6, 3},
                       Case{287.5e6, 3}, Case{143.75e6, 4}, Case{143.7e6, 5}, Case{75e6, 5}, Case{71.875e6, 5},
                       Case{71e6, 6}}) {
    EXPECT_EQ(CSclk::searchSclkDivider(c.f), c.step) << c.f;
  }
}

TEST(SampleClockArithmetic, DdsNumbers) {
  _SSCLK_COMPUTE_2_ nb;
  CSclk::computeDDSNb(1e9, &nb);
  EXPECT_EQ(nb.dividerStep, 2);
  EXPECT_EQ(nb.ddsNbInt, 429496729u);
  EXPECT_EQ(nb.ddsNbFrac, 600000000u);
  // The whole and fractional parts of the DDS number are kept in separate fields, and the fraction
  // is 0 when the number is whole.
  CSclk::computeDDSNb(2.5e9 / 2, &nb);  // exactly 2^29
  EXPECT_EQ(nb.ddsNbInt, 536870912u);
  EXPECT_EQ(nb.ddsNbFrac, 0u);
  CSclk::computeDDSNb(75e6, &nb);
  EXPECT_EQ(nb.dividerStep, 5);
  EXPECT_EQ(nb.ddsNbFrac & 0xFFu, 0u);
}

TEST(SampleClockArithmetic, RangesAndBands) {
  struct Case {
    double f;
    std::uint8_t range;
    std::uint16_t band;
    double fraction;
  };
  const Case cases[] = {
      {799e6, 0, 0, 0.0},  {800e6, 0, 1, 0.0},  {900e6, 0, 1, 0.5},   {1e9, 0, 2, 0.0},   {1.25e9, 0, 4, 0.5},
      {1.399e9, 0, 5, 0.99}, {1.4e9, 0, 6, 0.0}, {1.5e9, 1, 6, 0.5},  {1.999e9, 1, 8, 0.995}, {2e9, 2, 9, 0.0},
      {2.2e9, 2, 10, 0.0}, {2.25e9, 2, 10, 0.5}, {2.3e9, 2, 11, 0.0},
  };
  // Each listed edge starts its band with fraction 0, and anything below 800 MHz is band 0 with
  // fraction 0. For every case the fraction must also stay within [0, 1).
  for (const Case& c : cases) {
    _SSCLK_RANGE_ r;
    CSclk::searchSclkRanges(c.f, &r);
    EXPECT_EQ(r.cs10RangeVal, c.range) << c.f;
    EXPECT_EQ(r.bandIndex, c.band) << c.f;
    EXPECT_NEAR(r.bandFraction, c.fraction, 1e-9) << c.f;
    EXPECT_GE(r.bandFraction, 0.0);
    EXPECT_LT(r.bandFraction, 1.0);
  }
}

class DdsTest : public ImageRigTest {};

TEST_F(DdsTest, ProgrammingWordsAndOrder) {
  _SSCLK_COMPUTE_2_ nb;
  CSclk::computeDDSNb(1e9, &nb);
  CDDSInf& dds = image.m_dds;
  const std::uint64_t before = clock.nowMs();
  dds.updateDDSNb(0, &nb, 0, 0, &image);
  EXPECT_EQ(clock.nowMs() - before, 1u);  // one pause, after the first word
  EXPECT_EQ(dds.getDDSPowerMode(0), 1);

  const auto words = trainsTo(0x1014);
  ASSERT_EQ(words.size(), 8u);
  // The sixth and eighth words carry ddsNbInt and ddsNbFrac from computeDDSNb in their low 32
  // bits. The other words are fixed patterns.
  const std::uint64_t expected[8] = {0x0301052120, 0x0300052120, 0x0000010002, 0x0100090900,
                                     0x020000191C, 0x0400000000 | 429496729u, 0x053B9ACA00,
                                     0x0600000000 | 600000000u};
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(words[i].bits.size(), 40u);
    EXPECT_TRUE(words[i].strobed);
    EXPECT_EQ(bitsMsbFirst(words[i].bits, 0, 40), expected[i]) << i;
  }
  // Part train with the source, then the DDS words, then the divider (step 2 -> row 1).
  const auto all = strobes();
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all.front(), 0x1000);
  EXPECT_EQ(all.back(), 0x1000);
  EXPECT_EQ(image.m_trainPartA.word(8) >> 12, 8);
  // Reset strobe written once; the DDS chip select raised at the end.
  EXPECT_EQ(rig.fpga.writesTo(0x1080), std::vector<std::uint16_t>{0});
  EXPECT_EQ(image.m_parallel.tempDds().getValue() & 0x0050, 0x0040);
}

TEST_F(DdsTest, PowerUpOnlyOnceAndPartOneUsesItsOwnTrain) {
  _SSCLK_COMPUTE_2_ nb;
  CSclk::computeDDSNb(2.3e9, &nb);
  image.m_parallel.setDDSPowerDown(1);
  rig.fpga.clearLog();
  image.m_dds.updateDDSNb(1, &nb, 1, 0, &image);
  const auto first = rig.fpga.writesTo(0x1064).size();
  rig.fpga.clearLog();
  image.m_dds.updateDDSNb(1, &nb, 1, 0, &image);
  // The second call only drops and raises the DDS chip select.
  EXPECT_EQ(rig.fpga.writesTo(0x1064).size(), first - 1);
  // Part 1 uses its own strobes throughout: 0x1018 for the DDS words, 0x1084 for the reset and
  // 0x1004 for its train.
  EXPECT_EQ(trainsTo(0x1018).size(), 8u);
  EXPECT_EQ(rig.fpga.writesTo(0x1084), std::vector<std::uint16_t>{0});
  EXPECT_EQ(trainsTo(0x1004).size(), 2u);  // source, then divider
  EXPECT_TRUE(trainsTo(0x1000).empty());    // the reference bit of part 0's train is not sent
  EXPECT_EQ(image.m_trainPartA.word(3) & 0x8000, 0);
}

TEST_F(DdsTest, ReferenceWords) {
  image.m_dds.setDDSRef(1, 0, &image);
  const auto w = trainsTo(0x1060);
  ASSERT_EQ(w.size(), 4u);
  const std::uint32_t expected[4] = {0x5FF8D3, 0x5FF8D2, 0x100004, 0x000F29};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(w[i].bits.size(), 24u);
    EXPECT_EQ(bitsMsbFirst(w[i].bits, 0, 24), expected[i]);
  }
  rig.fpga.clearLog();
  // Selector 3 of the other part goes to strobe 0x107C and changes only the last of its four
  // words. With 4, no write reaches the FPGA at all.
  image.m_dds.setDDSRef(0, 3, &image);
  ASSERT_EQ(trainsTo(0x107C).size(), 4u);
  EXPECT_EQ(bitsMsbFirst(trainsTo(0x107C)[3].bits, 0, 24), 0x000309u);
  rig.fpga.clearLog();
  image.m_dds.setDDSRef(0, 4, &image);
  EXPECT_TRUE(rig.fpga.writes().empty());
}

}  // namespace
