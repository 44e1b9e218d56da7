/*
 * Covers delay lines and clock compensation. It checks how delay numbers are set and converted,
 * the 11-bit words a delay line sends on its strobe, slewing toward a target number, and the
 * analog and digital compensation bands. The pure arithmetic tests use plain TEST with no rig.
 * DelayLineTest builds on ImageRigTest, so every serial train sent through the image can be read
 * back by strobe and decoded.
 */
#include <gtest/gtest.h>

#include "firmware/hardware/CCompensation.h"
#include "firmware/hardware/CDelays.h"
#include "firmware/hardware/tests/clocks/ImageRig.h"
#include "platform/fpga/serial_trains.h"

namespace {

using platform::fpga::bitsLsbFirst;

TEST(DelayNumbers, Setter) {
  CDelays d(0x1044);
  // Return codes: 1 for a new value, 0 for the same value again, and 2 for a value outside the
  // accepted span. Here -1.01e-10 is accepted but -1.02e-10 and 1.01e-10 are not. A rejected value
  // leaves the stored one, as the final getDelayDouble check shows.
  EXPECT_EQ(d.setDelayDouble(-1.01e-10), 1);
  EXPECT_EQ(d.setDelayDouble(1e-10), 1);
  EXPECT_EQ(d.setDelayDouble(1e-10), 0);
  EXPECT_EQ(d.setDelayDouble(-1.02e-10), 2);
  EXPECT_EQ(d.setDelayDouble(1.01e-10), 2);
  EXPECT_EQ(d.getDelayDouble(), 1e-10);
}

TEST(DelayNumbers, Conversions) {
  EXPECT_EQ(CDelays::computeDelayNumber(std::int16_t{0}, 5.5e-12), 1);
  EXPECT_EQ(CDelays::computeDelayNumber(std::int16_t{11}, 0.0), 10);
  EXPECT_EQ(CDelays::computeDelayNumber(std::int16_t{-11}, -1.1e-11), -11);
  EXPECT_EQ(CDelays::computeDelayNumber(std::int16_t{0}, std::int16_t{-1}), -1);
  // This is the int16 overload. Offset 100 giving 91 is the same number the coupled-skew
  // calibration point expects for its line.
  EXPECT_EQ(CDelays::computeDelayNumber(std::int16_t{0}, std::int16_t{100}), 91);
  EXPECT_EQ(CDelays::computeDelayComp(100, 200, 0.0, 0), 91);
  // Swapping the first two arguments and passing a nonzero last argument still gives 136 at
  // fraction 0.5.
  EXPECT_EQ(CDelays::computeDelayComp(100, 200, 0.5, 0), 136);
  EXPECT_EQ(CDelays::computeDelayComp(200, 100, 0.5, 7), 136);
}

class DelayLineTest : public ImageRigTest {
 protected:
  // Every train to the strobe must be exactly 11 bits long. It is decoded least significant bit
  // first into one word.
  std::vector<std::uint16_t> wordsTo(std::uint16_t strobe) const {
    std::vector<std::uint16_t> out;
    for (const auto& t : trainsTo(strobe)) {
      EXPECT_EQ(t.bits.size(), 11u);
      out.push_back(static_cast<std::uint16_t>(bitsLsbFirst(t.bits, 0, 11)));
    }
    return out;
  }
};

TEST_F(DelayLineTest, SingleAndPairWords) {
  CDelays d(0x1040);
  d.sendHwValue(std::int16_t{-3}, &image);
  d.sendHwValue(std::int16_t{3}, &image);
  d.sendHwValue(std::uint16_t{2}, std::uint16_t{5}, &image);
  d.sendHwValue(std::int16_t{0x201}, &image);  // only the low 9 bits reach the line
  // Bits from bit 2 up carry the magnitude, and bit 0 names the half. So 3 gives 3<<2 = 0x00C,
  // then the zero word 0x001 of the other half. -3 puts 3 into the bit-0-set half (0x00D), then
  // sends 0x000. The pair (2, 5) gives 0x009 and 0x014. For 0x201 only the value 1 survives,
  // giving 0x004 and 0x001.
  EXPECT_EQ(wordsTo(0x1040), (std::vector<std::uint16_t>{0x00D, 0x000, 0x00C, 0x001, 0x009, 0x014, 0x004, 0x001}));
  EXPECT_EQ(d.getDelayNb(), 0);  // sending alone does not move the recorded number
}

TEST_F(DelayLineTest, SlewingInStepsOfTen) {
  CDelays d(0x1078);
  const std::uint64_t t0 = clock.nowMs();
  d.sendNewDelay(25, 0, &image);
  // 10, 20, 25: each as its word and the zero word of the other half, 1 ms after each.
  EXPECT_EQ(wordsTo(0x1078), (std::vector<std::uint16_t>{10 << 2, 1, 20 << 2, 1, 25 << 2, 1}));
  EXPECT_EQ(clock.nowMs() - t0, 3u);
  EXPECT_EQ(d.getDelayNb(), 25);

  rig.fpga.clearLog();
  // Asking again for the number already reached sends nothing when the second argument is 0. With
  // 1 it sends the target once.
  d.sendNewDelay(25, 0, &image);
  EXPECT_TRUE(wordsTo(0x1078).empty());
  d.sendNewDelay(25, 1, &image);
  EXPECT_EQ(wordsTo(0x1078), (std::vector<std::uint16_t>{25 << 2, 1}));

  rig.fpga.clearLog();
  // From 25 the steps of ten run 15, 5, -5, and then -7 as the last short step. The negative
  // numbers use the bit-0-set half, each followed by the zero word 0x000.
  d.sendNewDelay(-7, 0, &image);
  EXPECT_EQ(wordsTo(0x1078), (std::vector<std::uint16_t>{15 << 2, 1, 5 << 2, 1, (5 << 2) | 1, 0, (7 << 2) | 1, 0}));
  EXPECT_EQ(d.getDelayNb(), -7);

  // A second line also starts at number 0, so 7 is within one step and goes out as a single word
  // pair.
  CDelays e(0x101C);
  rig.fpga.clearLog();
  e.sendNewDelay(7, 0, &image);
  EXPECT_EQ(wordsTo(0x101C), (std::vector<std::uint16_t>{7 << 2, 1}));
}

TEST(ClockCompensation, AnalogBands) {
  CCompensation c;
  c.computeRanges(800e6, 900e6);
  EXPECT_EQ(c.getCoarseNb(), 15);
  EXPECT_DOUBLE_EQ(c.getPeriod4(), 5000.0);
  // W = T2 + 4508 ps.
  const double W = 4000.0 / 0.9 + 4508.0;
  EXPECT_DOUBLE_EQ(c.range(0).rangeLow, 6000.0 / W);
  EXPECT_DOUBLE_EQ(c.range(3).rangeHigh, 18000.0 / 5000.0);
  // Below band 0: coarse count only.
  c.computeCompensationValue(500e6);
  EXPECT_EQ(c.getCompensationValue(0), 15);
  EXPECT_EQ(c.getCompensationValue(1), 0);
  // Inside band 0: fine = (6000 / g - 5000) / 35.5, truncated.
  c.computeCompensationValue(1.1e9);
  const auto fine = static_cast<std::uint16_t>((6000.0 / 1.1 - 5000.0) / 35.5);
  EXPECT_EQ(c.getCompensationValue(1), fine);
  EXPECT_EQ(c.getCompensationValue(0), fine + 15);
  // Top of band 0: fine 0.
  c.computeCompensationValue(1.2e9);
  EXPECT_EQ(c.getCompensationValue(1), 0);
  // Above every band: band 3, fine clamped at 0.
  c.computeCompensationValue(4e9);
  EXPECT_EQ(c.getCompensationValue(0), 15);
}

TEST(ClockCompensation, AnalogGap) {
  // Calibrated clocks far apart give narrow bands with gaps between them.
  CCompensation c;
  c.computeRanges(1e9, 2e9);
  EXPECT_EQ(c.getCoarseNb(), 56);
  ASSERT_NE(c.gap(0), 0.0);
  const double g = (c.range(0).rangeHigh + c.range(1).rangeLow) / 2;
  c.computeCompensationValue(g * 1e9);
  // The gap limit (0.789) is below the clock: the full count.
  ASSERT_LT(c.gap(0), g);
  EXPECT_EQ(c.getCompensationValue(0), 127);
  EXPECT_EQ(c.getCompensationValue(1), 127 - 56);
}

TEST(ClockCompensation, DigitalRoundsAndGivesZeroOutsideBands) {
  CCompensation c;
  c.computeRanges(1000e6);  // T = 4 ns, W = 8.5 ns
  EXPECT_DOUBLE_EQ(c.getPeriod4(), 4.0);
  // Band 0 holds 6 / 8.5 .. 1.5 GHz.
  c.computeCompensationValueDig(1.0e9);
  EXPECT_EQ(c.getCompensationValue(0), static_cast<std::uint16_t>((6.0 / 1.0 - 4.0) * 28.17 + 0.5));  // 56.84 -> 56
  c.computeCompensationValueDig(1.2e9);
  EXPECT_EQ(c.getCompensationValue(0), 28);  // (5 - 4) x 28.17 + 0.5 = 28.67
  c.computeCompensationValueDig(0.5e9);       // below band 0
  EXPECT_EQ(c.getCompensationValue(0), 0);
  c.computeCompensationValueDig(7.0e9);  // above band 5 (26 / 4 = 6.5 GHz)
  EXPECT_EQ(c.getCompensationValue(0), 0);
}

}  // namespace
