// The control trains of a digital pod as the simulated FPGA decodes them.
#include <gtest/gtest.h>

#include <cmath>

#include "firmware/waveunits/CAttenTrain.h"
#include "firmware/waveunits/CDelayLineTrain.h"
#include "firmware/waveunits/COffsetCntrlTrain.h"
#include "firmware/waveunits/tests/pods/PodRig.h"

namespace {

using platform::fpga::PodTrainKind;

// Adds nothing to PodRigTest; each test uses its rig, image, calibration trims and train-decoding
// helpers as they are.
class PodTrainTest : public PodRigTest {};

TEST_F(PodTrainTest, DelayCodesFollowTheTrimsAndTheDelay) {
  // First pod: trims 10 .. 23 (smallest 10 on line 1, largest 23 on line 14); one
  // value beyond 255 is taken as 255.
  for (int i = 0; i < 14; ++i) calib.trims[i] = static_cast<std::int16_t>(10 + i);
  // trimOf reads this 300 back as 255, as checked below, yet minTrim for the second pod still
  // comes out as 250 from its other thirteen lines.
  calib.trims[14] = 300;  // second pod, line 1
  for (int i = 15; i < 28; ++i) calib.trims[i] = 250;
  CDelayLineTrain first, second, third;
  first.setPwrUpInf(0, &image);
  second.setPwrUpInf(1, &image);
  // With no image the third pod has no trims to read, so its smallest trim is 0.
  third.setPwrUpInf(2, nullptr);
  EXPECT_EQ(first.minTrim(), 10);
  EXPECT_EQ(second.minTrim(), 250);
  EXPECT_EQ(third.minTrim(), 0);
  EXPECT_EQ(second.trimOf(1, &image), 255);

  struct Case {
    double seconds;
    std::uint16_t line;
    std::uint16_t code;
  };
  const std::uint16_t largest = static_cast<std::uint16_t>(std::floor((13 * 2.3e-12 + 2e-9) / 4.5078e-12 + 0.5));
  const Case cases[] = {
      {0.0, 1, 444}, {-2e-9, 1, 0}, {2e-9, 1, 887}, {0.0, 14, largest}, {-1e-9, 1, 222},
  };
  for (const auto& c : cases) {
    // Clearing the log makes lastDelay(0) decode only the train this setDelay sends.
    rig.fpga.clearLog();
    first.setDelay(c.seconds, c.line, 1, &image);
    const auto d = lastDelay(0);
    EXPECT_EQ(d.codes[c.line - 1], c.code) << c.seconds << " on line " << c.line;
  }
  EXPECT_EQ(largest, 450);
  // Without an image no trim applies.
  rig.fpga.clearLog();
  first.setDelay(0.0, 14, 1, nullptr);
  // Traced: (2000 - 23) ps / 4.5078 ps = 438.57, rounded to 439.
  EXPECT_EQ(lastDelay(0).codes[13], 439);  // ten trim steps (23 ps) below code 444
}

TEST_F(PodTrainTest, DataRegisterAndBitPerPod) {
  CDelayLineTrain first, second;
  first.setPwrUpInf(0, &image);
  second.setPwrUpInf(1, &image);
  first.resetInf(&image);
  second.resetInf(&image);
  const auto a = podTrains(0, PodTrainKind::Delay);
  const auto b = podTrains(1, PodTrainKind::Delay);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Each pod sends its train through its own data register.
  EXPECT_EQ(a[0].dataRegister, 0x180);
  EXPECT_EQ(b[0].dataRegister, 0x194);
  EXPECT_EQ(a[0].bits.size(), 141u);
  // The second pod's bits are written as 0 or 2.
  for (auto v : writesTo(0x194)) ASSERT_TRUE(v == 0 || v == 2) << v;
  // The first pod's bits use value 1 of the written word, the second pod's value 2.
  for (auto v : writesTo(0x180)) ASSERT_TRUE(v == 0 || v == 1) << v;
  // After resetInf the second pod's train carries clock rate 1 and code 444 on every line, the
  // same code the delay table gives for 0 s.
  EXPECT_EQ(decodePodDelayTrain(b[0]).clockRate, 1);
  for (auto code : decodePodDelayTrain(b[0]).codes) EXPECT_EQ(code, 444);
  EXPECT_EQ(rig.fpga.strayTrainBits(), 0u);
}

TEST_F(PodTrainTest, ClockRateChangesOnlyBitZeroAndResendsTheWholeTrain) {
  CDelayLineTrain t;
  t.setPwrUpInf(0, &image);
  t.resetInf(&image);
  t.setDelay(1e-9, 7, 0, &image);
  // Clearing after setDelay leaves only the writes of setClkRate to count.
  rig.fpga.clearLog();
  t.setClkRate(0, 1);
  const auto sent = podTrains(0, PodTrainKind::Delay);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].bits.size(), 141u);
  const auto d = decodePodDelayTrain(sent[0]);
  EXPECT_EQ(d.clockRate, 0);
  EXPECT_EQ(d.codes[6], CDelayLineTrain::delayCode(1e-9, 0));
  EXPECT_EQ(d.codes[0], 444);
  // Select, 141 bits, strobe, select: 144 writes.
  EXPECT_EQ(rig.fpga.writes().size(), 144u);
}

TEST_F(PodTrainTest, AttenuatorCodesAndChannels) {
  // The codes fall as the level rises: 0.2 V gives 104, 0.5 V gives 72, 1.0 V gives 48 and 4.0 V
  // gives 0.
  EXPECT_EQ(CAttenTrain::getAttenuatorVal(0.5f), 72);
  EXPECT_EQ(CAttenTrain::getAttenuatorVal(4.0f), 0);
  EXPECT_EQ(CAttenTrain::getAttenuatorVal(0.2f), 104);
  EXPECT_EQ(CAttenTrain::getAttenuatorVal(1.0f), 48);
  CAttenTrain second;
  second.setPwrUpInf(1, 1);
  second.wrAttenValue(0.5f, 5);
  const auto t = podTrains(1, PodTrainKind::Attenuator, 1);
  ASSERT_EQ(t.size(), 1u);
  // The low byte 0x48 of the decoded value is code 72, the code for 0.5 V.
  EXPECT_EQ(decodePodAttenTrain(t[0]).value, 0x148);
  EXPECT_EQ(t[0].bits.size(), 16u);
  // Power-up: 0.5 V on each line of the chip, in line order.
  CAttenTrain first;
  first.setPwrUpInf(0, 0);
  first.resetInf(0);
  std::vector<int> channels;
  for (const auto& a : atten(0, 0)) {
    EXPECT_EQ(a.code, 72);
    channels.push_back(a.channel);
  }
  EXPECT_EQ(channels, (std::vector<int>{2, 3, 6, 7, 0, 1, 4, 5}));
}

TEST_F(PodTrainTest, OffsetFramesPerLine) {
  struct Case {
    float volts;
    std::uint16_t line;
    std::uint16_t code;
    bool frameA;  // the line's frame
    std::uint8_t address;
  };
  // The codes lie about evenly around 2048 for 0 V: -1.3 V is 1598 below it and 1.3 V is 1597
  // above it.
  const Case cases[] = {
      {-1.3f, 1, 450, false, 2}, {0.25f, 5, 2355, true, 1}, {1.3f, 14, 3645, true, 5}, {0.0f, 9, 2048, false, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    rig.fpga.clearLog();
    COffsetCntrlTrain t;
    t.setPwrUpInf(0);
    t.wrOffsetNum(c.volts, c.line);
    const auto o = offsets(0);
    ASSERT_EQ(o.size(), 1u);
    // Each line belongs to one of the two frames. When nothing was sent before, the other frame
    // carries command 15, address 15 and data 0.
    const auto& own = c.frameA ? o[0].a : o[0].b;
    const auto& other = c.frameA ? o[0].b : o[0].a;
    EXPECT_EQ(own.command, 3);
    EXPECT_EQ(own.address, c.address);
    EXPECT_EQ(own.data, c.code);
    EXPECT_EQ(other.command, 15);
    EXPECT_EQ(other.address, 15);
    EXPECT_EQ(other.data, 0);
    // Each single-line offset write costs 67 FPGA writes.
    EXPECT_EQ(rig.fpga.writes().size(), 67u);
  }
  // All lines: command 2 and address 15 in both frames; a later single line keeps the
  // other frame's data.
  rig.fpga.clearLog();
  COffsetCntrlTrain t;
  t.setPwrUpInf(1);
  // initHw sends every line at once: command 2 and address 15 in both frames.
  t.initHw();
  t.wrOffsetNum(-1.3f, 10);
  const auto o = offsets(1);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].a.command, 2);
  EXPECT_EQ(o[0].b.command, 2);
  EXPECT_EQ(o[0].a.address, 15);
  EXPECT_EQ(o[0].b.address, 15);
  EXPECT_EQ(o[0].a.data, 2355);
  EXPECT_EQ(o[0].b.data, 2355);
  EXPECT_EQ(o[1].a.data, 450);
  // Frame B keeps the 2355 that initHw sent while its command drops to 15, so a single-line write
  // resends the other frame's last data.
  EXPECT_EQ(o[1].b.data, 2355);
  EXPECT_EQ(o[1].b.command, 15);
}

}  // namespace
