// Setting the value of a calibration point: the range of each point, where the value is
// stored and what it does to the hardware at once.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "firmware/hardware/tests/calib/CalibRig.h"
#include "platform/fpga/serial_trains.h"

namespace {

using platform::fpga::bitsMsbFirst;

struct FakeProgrammer : IDeviceProgrammer {
  void setDevice(CImageInstr* image, std::uint16_t bank) override { calls.emplace_back(image, bank); }
  std::vector<std::pair<CImageInstr*, std::uint16_t>> calls;
};

using PodCall = std::tuple<std::uint16_t, int, int, std::uint16_t>;  // value, bit, mode, pod

struct FakePods : IDigitalPodCalib {
  void setCalValue(std::uint16_t value, std::uint8_t bit, std::uint8_t mode, std::uint16_t pod) override {
    calls.emplace_back(value, bit, mode, pod);
  }
  std::vector<PodCall> calls;
};

class CalibPointTest : public CalibRigTest {
 protected:
  void SetUp() override {
    CalibRigTest::SetUp();
    ASSERT_EQ(calib.readCalibValues(), 0);  // blank EEPROM: defaults
    calib.setStatus(1);
    calib.connectDeviceProgrammer(&programmer);
    calib.connectDigitalPods(&pods);
    rig.fpga.clearLog();
  }
  // Selects the point and the user channel, then sets the value.
  std::uint16_t set(std::uint16_t point, std::uint16_t userChannel, std::int16_t v) {
    EXPECT_NE(calib.setCalNb(point), 2);
    EXPECT_NE(image.setActiveChannel(userChannel), 2);
    return calib.setCalibValue(v, &image);
  }

  FakeProgrammer programmer;
  FakePods pods;
};

TEST_F(CalibPointTest, RangesOfThePoints) {
  struct Case {
    std::uint16_t point;
    std::int16_t v;
    bool accepted;
  };
  const Case cases[] = {
      {1, 0, true},       {1, 255, true},     {1, 256, false},   {1, -1, false},    {2, 256, false},
      {4, 255, true},     {6, -1, false},     {14, 255, true},   {15, 0, false},    {16, 1, false},
      {17, 0, false},     {18, 256, false},   {19, -256, true},  {19, 256, true},   {19, 257, false},
      {19, -257, false},  {20, 256, true},    {30, -257, false}, {31, -256, true},  {31, 257, false},
      {32, 0, false},     {33, 256, false},   {34, -256, true},  {34, 257, false},  {35, 0, true},
      {35, 600, true},    {35, -1, false},    {35, 601, false},  {36, 600, true},   {36, 601, false},
      {37, 255, true},    {64, 256, false},   {64, -1, false},   {67, 99, false},   {67, 100, true},
      {67, 2300, true},   {67, 2301, false},
  };
  for (const Case& k : cases) {
    const CCalib_buffer before = calib.buffer(1);
    rig.fpga.clearLog();
    const std::uint16_t r = set(k.point, 1, k.v);
    EXPECT_EQ(r, k.accepted ? 0 : CCalib::kRowIllegalArgument) << "point " << k.point << " value " << k.v;
    if (!k.accepted) {
      EXPECT_EQ(calib.buffer(1), before) << "point " << k.point;
      EXPECT_TRUE(rig.fpga.trains().empty()) << "point " << k.point;
    } else {
      EXPECT_EQ(calib.getCalibValues(1), k.v) << "point " << k.point;
    }
  }
  EXPECT_EQ(calib.buffer(0).bytes(), eepromBlock());  // the stored values never moved
}

TEST_F(CalibPointTest, CheckPointsOfTheDigitalOutputTakeAnyValueAndStoreNothing) {
  for (std::uint16_t point : {65, 66}) {
    for (std::int16_t v : {std::int16_t{-32768}, std::int16_t{0}, std::int16_t{32767}}) {
      const CCalib_buffer before = calib.buffer(1);
      pods.calls.clear();
      EXPECT_EQ(set(point, 2, v), 0);
      EXPECT_EQ(calib.buffer(1), before);
      EXPECT_EQ(pods.calls, (std::vector<PodCall>{{0, 1, 0, 0}, {0, 1, 0, 1}}));
    }
  }
}

// What each point does at once, by the serial chains it drives and the calls it makes.
TEST_F(CalibPointTest, EachPointsAction) {
  using S = std::vector<std::uint16_t>;
  struct Case {
    std::uint16_t point, userChannel;
    std::int16_t v;
    S strobes;
    std::vector<std::uint16_t> banks;
    std::vector<PodCall> podCalls;
  };
  const Case cases[] = {
      {1, 3, 17, {0x1008}, {}, {}},
      {2, 1, 17, {0x1000}, {}, {}},
      {2, 3, 17, {0x1004}, {}, {}},
      {3, 2, 17, {0x1030}, {}, {}},
      {3, 1, 17, {0x1034}, {}, {}},
      {4, 4, 17, {0x1048}, {}, {}},
      {4, 3, 17, {0x104C}, {}, {}},
      {5, 1, 200, {0x1000, 0x1038}, {}, {}},  // DAC numbers, then the smaller attenuator step
      {6, 4, 200, {0x1004, 0x103C}, {}, {}},
      {7, 2, 17, {0x1000}, {}, {}},
      {14, 3, 17, {0x1004}, {}, {}},
      {18, 2, 17, {0x1008}, {}, {}},
      {18, 4, 17, {0x100C}, {}, {}},
      {19, 1, 22, {0x1044, 0x1044, 0x1044, 0x1044}, {}, {}},  // slews 0 -> 10 -> 20
      {19, 3, -11, {0x1078, 0x1078}, {}, {}},
      {20, 1, 21, {0x1028, 0x1028}, {}, {}},
      {30, 4, 0, {0x1070, 0x1070}, {}, {}},
      {31, 2, 5, {0x1040, 0x1040}, {}, {}},
      {31, 4, 5, {0x1074, 0x1074}, {}, {}},
      {33, 1, 17, {0x100C}, {}, {}},
      {34, 1, 11, {0x106C, 0x106C}, {}, {}},
      {35, 4, 100, {}, {3}, {}},
      {36, 1, 600, {}, {3}, {}},
      {37, 1, 9, {}, {}, {{9, 1, 1, 0}}},
      {50, 3, 8, {}, {}, {{8, 14, 1, 0}}},
      {51, 1, 7, {}, {}, {{7, 1, 1, 1}}},
      {64, 1, 255, {}, {}, {{255, 14, 1, 1}}},
      {65, 1, 3, {}, {}, {{0, 1, 0, 0}, {0, 1, 0, 1}}},
      {66, 1, 3, {}, {}, {{0, 1, 0, 0}, {0, 1, 0, 1}}},
      {67, 1, 2000, {}, {0}, {}},
  };
  for (const Case& k : cases) {
    // A fresh image state for the lines, so each slew starts at 0.
    for (auto* line : {&image.m_skewDelay[0], &image.m_skewDelay[1], &image.m_coupleSkewDelay}) line->setDelayNb(0);
    for (std::uint8_t c = 0; c < 4; ++c) image.m_output[c].init(c);
    rig.fpga.clearLog();
    programmer.calls.clear();
    pods.calls.clear();
    EXPECT_EQ(set(k.point, k.userChannel, k.v), 0) << "point " << k.point;
    EXPECT_EQ(strobes(), k.strobes) << "point " << k.point << " channel " << k.userChannel;
    std::vector<std::uint16_t> banks;
    for (const auto& [img, bank] : programmer.calls) {
      EXPECT_EQ(img, &image);
      banks.push_back(bank);
    }
    EXPECT_EQ(banks, k.banks) << "point " << k.point;
    EXPECT_EQ(pods.calls, k.podCalls) << "point " << k.point;
  }
}

TEST_F(CalibPointTest, WhatTheActionsSend) {
  // Trimmer train bytes go out most significant bit first, trimmer 0 first.
  ASSERT_EQ(set(1, 1, 0x81), 0);
  ASSERT_EQ(set(18, 1, 0x42), 0);
  auto t = trainsTo(0x1008);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(bitsMsbFirst(t[1].bits, 0, 8), 0x81u);
  EXPECT_EQ(bitsMsbFirst(t[1].bits, 8, 8), 0x42u);
  ASSERT_EQ(set(18, 3, 0x24), 0);
  ASSERT_EQ(set(33, 3, 0x18), 0);
  t = trainsTo(0x100C);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(bitsMsbFirst(t[1].bits, 0, 8), 0x24u);
  EXPECT_EQ(bitsMsbFirst(t[1].bits, 8, 8), 0x18u);
  EXPECT_EQ(calib.getCalibValues(1, 17), 0x42);
  EXPECT_EQ(calib.getCalibValues(3, 17), 0x24);

  // Preamplifier trimmer: one 8-bit word, most significant bit first.
  ASSERT_EQ(set(4, 4, 0xC5), 0);
  t = trainsTo(0x1048);
  ASSERT_EQ(t.size(), 1u);
  ASSERT_EQ(t[0].bits.size(), 8u);
  EXPECT_EQ(bitsMsbFirst(t[0].bits, 0, 8), 0xC5u);

  // Amplitude calibration: the numbers of the active channel's output with the new byte.
  image.setActiveChannel(4);  // firmware channel 2: part 1, first channel of the part
  COutput expected = image.m_output[2];
  expected.computeAmplOffsNumbers(77);
  ASSERT_EQ(set(6, 4, 77), 0);
  EXPECT_EQ(image.m_output[2].hardData().amplDacNb, expected.hardData().amplDacNb);
  EXPECT_EQ(image.m_output[2].hardData().attnStep, expected.hardData().attnStep);
  EXPECT_EQ(image.m_output[2].hardData().attnChange, 0);  // written

  // Clock compensation: the number goes out at once and becomes the line's number.
  ASSERT_EQ(set(21, 1, 21), 0);  // band 2: -170 + 10 = -160, number R(-145.45) = -145
  EXPECT_EQ(image.m_clkCompDelay[0].getDelayNb(), -145);
  ASSERT_EQ(set(22, 3, 0), 0);  // band 3 of part 1: basis -135, number R(-122.7) = -123
  EXPECT_EQ(image.m_clkCompDelay[1].getDelayNb(), -123);
  EXPECT_EQ(calib.buffer(1).get16(57 + 24 + 2 * 3), 0);
  EXPECT_EQ(calib.buffer(1).get16(57 + 2 * 2), 21);

  // Skew and coupled-skew zero points move their lines to the computed number.
  ASSERT_EQ(set(19, 2, -256), 0);
  EXPECT_EQ(image.m_skewDelay[0].getDelayNb(), CDelays::computeDelayNumber(std::int16_t{0}, std::int16_t{-256}));
  ASSERT_EQ(set(34, 1, 100), 0);
  EXPECT_EQ(image.m_coupleSkewDelay.getDelayNb(), 91);

  // Sample clocks of the clock-compensation and digital-output points.
  ASSERT_EQ(set(35, 1, 250), 0);
  EXPECT_EQ(image.m_sampleClock.getSclkVal(0), 750e6);
  ASSERT_EQ(set(67, 1, 2300), 0);
  EXPECT_EQ(image.m_sampleClock.getSclkVal(0), 2.3e9);
}

TEST_F(CalibPointTest, TheBufferInUseTakesTheValue) {
  ASSERT_EQ(set(19, 3, -100), 0);  // status 1: the working buffer
  EXPECT_EQ(calib.buffer(1).get16(107), -100);
  EXPECT_EQ(calib.buffer(0).get16(107), 60);
  EXPECT_EQ(calib.getCalibValues(3), -100);
  EXPECT_EQ(calib.getCalibValues(2, 18), -100);
  EXPECT_EQ(calib.getCalibValues(1, 18), 60);
  calib.setStatus(0);
  EXPECT_EQ(calib.getCalibValues(3), 60);
  EXPECT_EQ(calib.getBlockByte(107), 60);
  ASSERT_EQ(calib.setCalibValue(-5, &image), 0);  // status 0: the stored buffer
  EXPECT_EQ(calib.buffer(0).get16(107), -5);
  EXPECT_EQ(calib.buffer(1).get16(107), -100);
  EXPECT_EQ(calib.getBlockByte(148), 0xFF);
}

TEST_F(CalibPointTest, BaselineTrimmerOfTheVoltageLimit) {
  ASSERT_EQ(set(3, 3, 0x31), 0);  // firmware channel 3
  ASSERT_EQ(set(4, 3, 0x4D), 0);
  rig.fpga.clearLog();
  calib.writeAmplBaseLineTrimmerValue(3, 1, &image);
  calib.writeAmplBaseLineTrimmerValue(3, 2, &image);
  calib.writeAmplBaseLineTrimmerValue(0, 1, &image);
  auto t = trainsTo(0x104C);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(bitsMsbFirst(t[0].bits, 0, 8), 0x31u);
  EXPECT_EQ(bitsMsbFirst(t[1].bits, 0, 8), 0x4Du);
  t = trainsTo(0x1030);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(bitsMsbFirst(t[0].bits, 0, 8), 128u);
  // Selector 0 would send point 2's offset trimmer byte; channel 4 is past the last.
  rig.fpga.clearLog();
  testing::internal::CaptureStderr();
  calib.writeAmplBaseLineTrimmerValue(3, 0, &image);
  calib.writeAmplBaseLineTrimmerValue(3, 3, &image);
  calib.writeAmplBaseLineTrimmerValue(4, 1, &image);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(rig.fpga.trains().empty());
}

TEST_F(CalibPointTest, NoImageNoValue) {
  ASSERT_EQ(calib.setCalNb(1), 1);
  EXPECT_EQ(calib.setCalibValue(5, nullptr), CCalib::kRowIllegalArgument);
  EXPECT_EQ(calib.getCalibValues(1), 128);
}

}  // namespace
