// Event lines of what the firmware did to the simulated FPGA, and the trace file written
// through so a reader sees every access at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fpga/simulated_fpga.h"
#include "platform/fpga/trace_events.h"
#include "platform/fpga/trace_file.h"

namespace {

using namespace platform::fpga;

// A 24-bit word sent msb first on the common train registers to a strobe.
void sendTrain(SimulatedFpga& fpga, std::uint16_t strobe, std::uint32_t word, int bits) {
  fpga.write(0x20, 0x20);
  for (int i = bits - 1; i >= 0; --i) fpga.write(0x24, static_cast<std::uint16_t>((word >> i) & 1u));
  fpga.write(strobe, 0);
  fpga.write(0x20, 0);
}

TEST(TraceEvents, FoldsTrainsAndDataAndHidesTheEepromAndTheSensor) {
  SimulatedFpga fpga;
  WaitRecorder clock(fpga);
  clock.sleepMs(2);                   // before the first access
  fpga.write(0x1400 + 0x08, 0x0100);  // bank 0 register
  fpga.write(0x1088, 0x0003);         // EEPROM port: hidden
  clock.sleepUs(5);                   // a wait of the EEPROM driver: hidden with it
  sendTrain(fpga, 0x107C, 0x5FF8A3, 24);
  clock.sleepMs(1);
  fpga.write(0x1064, 0x0000);  // temperature sensor selected ...
  fpga.read(0x1068);
  fpga.write(0x1064, 0x0004);  // ... and released: both hidden
  for (int i = 0; i < 3; ++i) fpga.write(0x1800 + 0x04, 0x0800);
  fpga.write(0x1064, 0x0004);  // a plain write of the same register is shown
  fpga.write(0x0100 + 0x04, 1);

  const std::vector<std::string> want = {
      "wait 2 ms",
      "write bank0+0x08 = 0x0100",
      "train 0x107C reference part0 0x5FF8A3",
      "wait 1 ms",
      "data bank1 3 words",
      "write 0x1064 = 0x0004",
      "data bank2 1 words",
  };
  EXPECT_EQ(formatEvents(fpga.log(), clock.waits()), want);
}

// The instrument reads its sensor between messages, so a trace cut at a message's start
// can begin inside a reading: its clocking writes and its release show nothing.
TEST(TraceEvents, ACutInsideASensorReadingShowsNothingOfIt) {
  SimulatedFpga fpga;
  for (int i = 0; i < 16; ++i) fpga.write(0x1068, 0);
  fpga.write(0x1064, 0x0044);  // released
  fpga.write(0x1064, 0x0000);  // a whole reading: selected, read, clocked, released
  fpga.read(0x1068);
  for (int i = 0; i < 16; ++i) fpga.write(0x1068, 0);
  fpga.write(0x1064, 0x0004);
  fpga.write(0x1010, 0x00FF);
  fpga.write(0x1064, 0x0044);  // a plain write after the reading is shown

  const std::vector<std::string> want = {"write 0x1010 = 0x00FF", "write 0x1064 = 0x0044"};
  EXPECT_EQ(formatEvents(fpga.log()), want);
}

TEST(TraceEvents, RegisterNames) {
  EXPECT_EQ(registerName(0x1400), "bank0+0x00");
  EXPECT_EQ(registerName(0x1870), "bank1+0x70");
  EXPECT_EQ(registerName(0x0154), "bank2+0x54");
  EXPECT_EQ(registerName(0x1064), "0x1064");
}

TEST(TraceEvents, TraceFileHoldsEveryAccessAtOnce) {
  const auto path = std::filesystem::temp_directory_path() / "trace-events-test.bin";
  TraceWriter writer(path.string());
  ASSERT_TRUE(writer.ok());
  SimulatedFpgaConfig cfg;
  cfg.observer = [&](const Access& a) { writer.append(a); };
  SimulatedFpga fpga(cfg);
  sendTrain(fpga, 0x1060, 0x000309, 24);
  // Read while the writer is still open.
  const auto accesses = readTrace(path.string());
  ASSERT_TRUE(accesses.has_value());
  EXPECT_EQ(accesses->size(), 27u);
  EXPECT_EQ(formatEvents(*accesses), (std::vector<std::string>{"train 0x1060 reference part1 0x000309"}));
  std::filesystem::remove(path);
}

}  // namespace
