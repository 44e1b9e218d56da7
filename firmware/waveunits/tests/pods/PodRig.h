#pragma once
// An instrument image on a simulated FPGA whose calibration gives the digital pods'
// delay trims a test chooses, with the pod trains read back and decoded.
#include <array>
#include <cstdint>
#include <vector>

#include "firmware/hardware/ICalibData.h"
#include "firmware/hardware/tests/clocks/ImageRig.h"
#include "platform/fpga/pod_trains.h"

// Calibration data with chosen pod trims (numbers 36 .. 63); every other point 0.
class PodTrimCalib : public ICalibData {
 public:
  std::uint8_t getStatus() const override { return 0; }
  std::uint16_t getCalNb() const override { return 0; }
  std::uint8_t getBlockByte(std::uint16_t) const override { return 0; }
  std::int16_t getCalibValues(std::uint16_t, std::uint16_t n) const override {
    return n >= 36 && n <= 63 ? trims[n - 36] : 0;
  }
  int getClkxCompINT(std::uint16_t, std::uint16_t) const override { return 0; }

  // trims[0 .. 13] lines 1 .. 14 of the first pod, trims[14 .. 27] of the second.
  std::array<std::int16_t, 28> trims{};
};

class PodRigTest : public ImageRigTest {
 protected:
  void SetUp() override {
    ImageRigTest::SetUp();
    image.connectCalibData(&calib);
  }

  // The decoded trains of one kind (and attenuator) of one pod, oldest first.
  std::vector<platform::fpga::SerialTrain> podTrains(int pod, platform::fpga::PodTrainKind kind,
                                                     int attenuator = 0) const {
    return trainsTo(platform::fpga::podTrainStrobe({pod, kind, attenuator}));
  }
  platform::fpga::PodDelayTrain lastDelay(int pod) const {
    const auto t = podTrains(pod, platform::fpga::PodTrainKind::Delay);
    EXPECT_FALSE(t.empty());
    return t.empty() ? platform::fpga::PodDelayTrain{} : platform::fpga::decodePodDelayTrain(t.back());
  }
  std::vector<platform::fpga::PodAttenTrain> atten(int pod, int which) const {
    std::vector<platform::fpga::PodAttenTrain> out;
    for (const auto& t : podTrains(pod, platform::fpga::PodTrainKind::Attenuator, which)) {
      out.push_back(platform::fpga::decodePodAttenTrain(t));
    }
    return out;
  }
  std::vector<platform::fpga::PodOffsetTrain> offsets(int pod) const {
    std::vector<platform::fpga::PodOffsetTrain> out;
    for (const auto& t : podTrains(pod, platform::fpga::PodTrainKind::Offset)) {
      out.push_back(platform::fpga::decodePodOffsetTrain(t));
    }
    return out;
  }
  // Values written to a register, oldest first.
  std::vector<std::uint16_t> writesTo(std::uint16_t address) const { return rig.fpga.writesTo(address); }

  PodTrimCalib calib;
};
