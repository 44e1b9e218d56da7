#include <gtest/gtest.h>

#include "platform/fpga/pod_trains.h"
#include "platform/fpga/simulated_fpga.h"

namespace {

using namespace platform::fpga;

// Shifts bits through the simulated FPGA as the firmware does: select, one write per
// bit into the pod's data register, strobe, select dropped.
SerialTrain shift(SimulatedFpga& fpga, int pod, std::uint16_t strobe, const std::vector<std::uint8_t>& bits) {
  const std::uint16_t dataBit = pod == 0 ? 0 : 1;
  fpga.write(0x20, 0x20);
  for (auto b : bits) fpga.write(podDataRegister(pod), static_cast<std::uint16_t>(b << dataBit));
  fpga.write(strobe, 0);
  fpga.write(0x20, 0);
  const auto trains = fpga.trains();
  return trains.back();
}

TEST(SimPodTrains, StrobesNameTheTrains) {
  EXPECT_EQ(podTrainOf(0x184)->kind, PodTrainKind::Delay);
  EXPECT_EQ(podTrainOf(0x198)->pod, 1);
  EXPECT_EQ(podTrainOf(0x190)->attenuator, 1);
  EXPECT_EQ(podTrainOf(0x1A0)->kind, PodTrainKind::Offset);
  EXPECT_FALSE(podTrainOf(0x1000).has_value());
  EXPECT_EQ(podTrainStrobe({1, PodTrainKind::Attenuator, 1}), 0x1A4);
  EXPECT_EQ(podTrainStrobe({0, PodTrainKind::Offset, 0}), 0x18C);
}

TEST(SimPodTrains, DecodesEachKindFromTheSecondPodsBit) {
  SimulatedFpga fpga;
  // Delay: clock bit set, line 14 (bits 1..10) = 887, line 1 (bits 111..120) = 444.
  std::vector<std::uint8_t> delay(141, 0);
  delay[0] = 1;
  for (int i = 0; i < 10; ++i) delay[1 + i] = (887 >> i) & 1;
  for (int i = 0; i < 10; ++i) delay[111 + i] = (444 >> i) & 1;
  const SerialTrain d = shift(fpga, 1, 0x198, delay);
  EXPECT_EQ(d.dataRegister, 0x194);
  const PodDelayTrain dd = decodePodDelayTrain(d);
  EXPECT_EQ(dd.clockRate, 1);
  EXPECT_EQ(dd.codes[13], 887);
  EXPECT_EQ(dd.codes[0], 444);
  EXPECT_EQ(dd.codes[5], 0);

  // Attenuator: 0x148 least significant bit first, then four zero bits.
  std::vector<std::uint8_t> atten(16, 0);
  for (int i = 0; i < 12; ++i) atten[i] = (0x148 >> i) & 1;
  const PodAttenTrain a = decodePodAttenTrain(shift(fpga, 1, 0x1A4, atten));
  EXPECT_EQ(a.code, 72);
  EXPECT_EQ(a.channel, 1);

  // Offset: frame A command 3 address 1 data 450, frame B command 15 address 15 data 0.
  std::vector<std::uint8_t> offs(64, 0);
  const auto put = [&](int first, int width, unsigned v) {
    for (int i = 0; i < width; ++i) offs[first + i] = (v >> (width - 1 - i)) & 1;
  };
  put(8, 4, 3);
  put(12, 4, 1);
  put(16, 12, 450);
  put(40, 4, 15);
  put(44, 4, 15);
  const SerialTrain o = shift(fpga, 0, 0x18C, offs);
  EXPECT_EQ(o.dataRegister, 0x180);
  const PodOffsetTrain od = decodePodOffsetTrain(o);
  EXPECT_EQ(od.a.command, 3);
  EXPECT_EQ(od.a.address, 1);
  EXPECT_EQ(od.a.data, 450);
  EXPECT_EQ(od.b.command, 15);
  EXPECT_EQ(od.b.address, 15);
  EXPECT_EQ(od.b.data, 0);
  EXPECT_EQ(*describePodTrain(o),
            "pod 0 offset DACs: frame A command 3 address 1 data 450, frame B command 15 address 15 data 0");
}

}  // namespace
