/*
 * Tests the simulated physical-memory backend. A SimPhysMem over a SimulatedFpga opens a device
 * and maps only the FPGA window at kFpgaPhysicalBase and the page at kSmcPhysicalBase, then passes
 * 32-bit loads and stores through to the FPGA's registers. Every other mapping fails with ENXIO.
 * The file also checks that SimRig installs its own backend as physMem(), and that a trace written
 * through the FPGA observer replays into a fresh FPGA with the same serial train.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <filesystem>

#include "platform/fpga/sim_rig.h"
#include "platform/fpga/trace_file.h"

namespace {

using namespace platform::fpga;

TEST(SimPhysMemTest, MapsOnlyTheFpgaWindowAndTheMemoryControllerPage) {
  SimulatedFpga fpga;
  SimPhysMem mem(fpga);
  const int fd = mem.openDevice();
  ASSERT_GT(fd, 0);
  // 40960 bytes is ten 4096-byte pages, and stores at offsets at or beyond that length are
  // dropped.
  void* window = mem.map(fd, kFpgaPhysicalBase, 40960);
  ASSERT_NE(window, MAP_FAILED);
  mem.store32(window, 0x1050, 0x12345);  // the FPGA keeps 16 bits
  EXPECT_EQ(fpga.slot(0x1050), 0x2345);
  EXPECT_EQ(mem.load32(window, 0x1454), 0x0019u);
  mem.store32(window, 40960, 1);  // past the mapping: dropped
  void* smc = mem.map(fd, kSmcPhysicalBase, 4096);
  ASSERT_NE(smc, MAP_FAILED);
  mem.store32(smc, 8, 0x200005E0);
  EXPECT_EQ(mem.load32(smc, 8), 0x200005E0u);
  EXPECT_EQ(fpga.smcConfig(), 0x200005E0u);
  // A base outside both windows is refused, and errno tells why.
  EXPECT_EQ(mem.map(fd, 0x30000000, 4096), MAP_FAILED);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_EQ(mem.unmap(window, 40960), 0);
  // The window is already gone, so a second unmap of the same range fails.
  EXPECT_EQ(mem.unmap(window, 40960), -1);
  EXPECT_EQ(mem.unmap(smc, 4096), 0);
  EXPECT_EQ(mem.closeDevice(fd), 0);
  // Closing the device must leave no descriptor counted as open.
  EXPECT_EQ(mem.openDescriptors(), 0);
}

// The window is 10 host pages: a host with 64 KB pages maps 640 KB and still reaches
// every register; accesses past the registers write nothing and read 0xFFFF.
TEST(SimPhysMemTest, WindowOfTenLargePagesMaps) {
  SimulatedFpga fpga;
  SimPhysMem mem(fpga);
  const int fd = mem.openDevice();
  void* window = mem.map(fd, kFpgaPhysicalBase, 10 * 65536);
  ASSERT_NE(window, MAP_FAILED);
  mem.store32(window, 0x1050, 0x0003);
  EXPECT_EQ(fpga.slot(0x1050), 0x0003);
  mem.store32(window, 0x20000, 0x1234);
  EXPECT_EQ(mem.load32(window, 0x20000) & 0xFFFF, 0xFFFFu);
  // Even at the right base, a length past kFpgaMapLimit is refused.
  EXPECT_EQ(mem.map(fd, kFpgaPhysicalBase, kFpgaMapLimit + 4096), MAP_FAILED);
  EXPECT_EQ(mem.unmap(window, 10 * 65536), 0);
  EXPECT_EQ(mem.closeDevice(fd), 0);
}

TEST(SimPhysMemTest, RigReplacesTheProcessBackend) {
  SimRig rig;
  EXPECT_EQ(&platform::physMem(), &rig.mem);
}

TEST(SimTraceTest, TraceReplaysIntoTheSameState) {
  const auto path = std::filesystem::temp_directory_path() / "hfpga-trace-test.bin";
  {
    // The inner scope destroys the FPGA and the writer before the file is read back.
    TraceWriter writer(path.string());
    ASSERT_TRUE(writer.ok());
    SimulatedFpgaConfig cfg;
    cfg.observer = [&](const Access& a) { writer.append(a); };
    SimulatedFpga fpga(cfg);
    fpga.write(0x20, 0x20);
    for (int i = 0; i < 24; ++i) fpga.write(0x24, i & 1);
    fpga.write(0x107C, 0);
    fpga.write(0x20, 0);
    fpga.write(0x1064, 0);
    fpga.read(0x1068);
  }
  const auto accesses = readTrace(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(accesses.has_value());
  // 29 accesses are one select write, 24 bit writes, the strobe, the select release, the 0x1064
  // write and the final read.
  ASSERT_EQ(accesses->size(), 29u);
  EXPECT_EQ(accesses->back().kind, Access::Kind::Read);
  SimulatedFpga again;
  // The replaying FPGA has no observer; only the 0x20/0x24/0x107C sequence forms a train, while
  // the 0x1064 write and 0x1068 read add none.
  replay(again, *accesses);
  const auto trains = again.trains();
  ASSERT_EQ(trains.size(), 1u);
  EXPECT_EQ(trains[0].strobe, 0x107C);
  EXPECT_EQ(trains[0].bits.size(), 24u);
  // An unreadable file yields no value rather than an empty list.
  EXPECT_FALSE(readTrace("/nonexistent/trace").has_value());
}

}  // namespace
