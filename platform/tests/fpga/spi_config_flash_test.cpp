// The SPI controller model: erase, byte writes that AND into the flash, read bursts,
// the busy status, reloads, reads without the read select, and the test hooks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fpga/simulated_fpga.h"
#include "platform/fpga/spi_config_flash.h"

namespace platform::fpga {
namespace {

using F = SpiConfigFlash;

// Drives one controller as the programmer does: every read after the read select.
struct Driver {
  F& f;
  std::uint64_t seq = 0;
  void w(std::uint16_t reg, std::uint16_t v) { f.write(++seq, reg, v); }
  std::uint16_t r(std::uint16_t reg) {
    f.onReadSelect();
    return f.read(reg);
  }
  void address(std::uint32_t a) {
    w(F::kAddress2, (a >> 16) & 0xFF);
    w(F::kAddress1, (a >> 8) & 0xFF);
    w(F::kAddress0, a & 0xFF);
  }
  int waitReady() {
    int reads = 0;
    while ((r(F::kStatus) & 3) != 2 && reads < 100) ++reads;
    return reads;
  }
  void writeByte(std::uint32_t a, std::uint8_t b) {
    address(a);
    w(F::kWritePort, static_cast<std::uint16_t>(0x200 | b));
    waitReady();
  }
  std::vector<std::uint8_t> readBurst(std::uint32_t a, int count) {
    address(a);
    w(F::kLength, static_cast<std::uint16_t>(count - 1));
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) {
      w(F::kControl, 0x08);
      out.push_back(static_cast<std::uint8_t>(r(F::kReadPort)));
      w(F::kControl, 0x00);
    }
    return out;
  }
};

TEST(SpiConfigFlash, EraseWriteReadAndReload) {
  char tmpl[] = "/tmp/arb-spi-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path file = std::filesystem::path(tmpl) / "config-flash-a.bin";
  {
    F flash(0, file.string());
    EXPECT_EQ(std::filesystem::file_size(file), F::kSize);
    Driver d{flash};
    d.writeByte(0x000010, 0x5A);
    d.writeByte(0x010203, 0xF0);
    d.writeByte(0x010203, 0x3C);  // bits only clear: 0xF0 & 0x3C
    EXPECT_EQ(d.readBurst(0x00000F, 3), (std::vector<std::uint8_t>{0xFF, 0x5A, 0xFF}));
    EXPECT_EQ(d.readBurst(0x010203, 1), (std::vector<std::uint8_t>{0x30}));
    d.w(F::kControl, 0x10);
    ASSERT_EQ(flash.reloads().size(), 1u);
    EXPECT_EQ(flash.reloads()[0].bytes, 0x010204u);
    EXPECT_EQ(flash.unselectedReads(), 0u);
    flash.read(F::kStatus);  // a read without the select is counted
    EXPECT_EQ(flash.unselectedReads(), 1u);
  }
  {
    // The content stays in the file; opcode 5 then 2 erases it all.
    F again(0, file.string());
    Driver d{again};
    EXPECT_EQ(d.readBurst(0x000010, 1), (std::vector<std::uint8_t>{0x5A}));
    d.w(F::kOpcode, 5);
    d.waitReady();
    d.w(F::kOpcode, 2);
    EXPECT_GT(d.waitReady(), 0);  // busy for a while after the erase
    EXPECT_EQ(again.erases(), 1u);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), static_cast<char>(0xFF)), static_cast<long>(F::kSize));
  std::filesystem::remove_all(tmpl);
}

TEST(SpiConfigFlash, FaultHooks) {
  F flash(1, "");
  Driver d{flash};
  flash.flipBitWrittenAt(7);
  d.writeByte(7, 0xFE);
  EXPECT_EQ(d.readBurst(7, 1), (std::vector<std::uint8_t>{0xFE ^ 0x01}));
  flash.setNeverReady(true);
  EXPECT_EQ(d.waitReady(), 100);
}

TEST(SpiConfigFlash, TheSimulatedFpgaRoutesBothControllersAndTellsTheReadSelectFromATrainStrobe) {
  char tmpl[] = "/tmp/arb-spi-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir(tmpl);
  SimulatedFpgaConfig cfg;
  cfg.configFlashFiles = {(dir / "a.bin").string(), (dir / "b.bin").string()};
  {
    SimulatedFpga fpga(cfg);
    EXPECT_EQ(std::filesystem::file_size(dir / "a.bin"), F::kSize);  // made erased at once
    EXPECT_EQ(std::filesystem::file_size(dir / "b.bin"), F::kSize);
    // Part B: one byte written at 0x20, read back in a burst, then a reload.
    fpga.write(0x1800 + F::kAddress2, 0);
    fpga.write(0x1800 + F::kAddress1, 0);
    fpga.write(0x1800 + F::kAddress0, 0x20);
    fpga.write(0x1800 + F::kWritePort, 0x200 | 0x42);
    fpga.write(0x1800 + F::kLength, 0);
    fpga.write(0x1800 + F::kControl, 0x08);
    fpga.write(0x1008, 0x000C);
    EXPECT_EQ(fpga.read(0x1800 + F::kReadPort), 0x42);
    fpga.write(0x1800 + F::kControl, 0x10);
    EXPECT_EQ(fpga.configFlash(1)[0x20], 0x42);
    EXPECT_EQ(fpga.configFlash(0)[0x20], 0xFF);
    ASSERT_EQ(fpga.configReloads().size(), 1u);
    EXPECT_EQ(fpga.configReloads()[0].bank, 1);
    EXPECT_EQ(fpga.configReloads()[0].bytes, 0x21u);
    EXPECT_EQ(fpga.configUnselectedReads(), 0u);
    fpga.read(0x1400 + F::kStatus);  // no read select before it
    EXPECT_EQ(fpga.configUnselectedReads(), 1u);
    // The controller reads are logged, so a trace holds them.
    std::size_t reads = 0;
    for (const auto& a : fpga.log()) reads += a.kind == Access::Kind::Read ? 1 : 0;
    EXPECT_EQ(reads, 2u);
    // Right after a controller access 0x000C to 0x1008 is the read select; otherwise
    // 0x1008 strobes the bits of a trimmer train.
    fpga.write(SerialTrainMonitor::kChipSelectRegister, SerialTrainMonitor::kChipSelectMask);
    for (int i = 0; i < 16; ++i) fpga.write(0x24, static_cast<std::uint16_t>(i & 1));
    fpga.write(0x1008, 0x000C);
    fpga.write(SerialTrainMonitor::kChipSelectRegister, 0);
    ASSERT_EQ(fpga.trains().size(), 1u);
    EXPECT_EQ(fpga.trains()[0].strobe, 0x1008);
  }
  {
    SimulatedFpga again(cfg);  // the flash keeps its content
    EXPECT_EQ(again.configFlash(1)[0x20], 0x42);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::fpga
