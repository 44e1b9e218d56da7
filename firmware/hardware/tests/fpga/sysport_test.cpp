/*
 * Tests sysport, which maps windows of physical memory through an IPhysMem for register access,
 * running against the simulated FPGA. ScopedPhysMem installs FaultyPhysMem in front of the
 * simulator, so cases can make the device's open or map fail and can count opens and closes. The
 * fixture opens and closes one window before each case and clears the log. The cases cover the
 * four-window limit and slot reuse, the failure messages, CCntrlReg's behaviour after its window
 * fails to open, accesses outside a window, the bus-width setting, and DevMem on a plain file.
 */
#include "firmware/hardware/sysport.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "firmware/hardware/CCntrlReg.h"
#include "platform/fpga/sim_rig.h"
#include "platform/phys_mem.h"

namespace {

// A memory device that fails on request, in front of the simulated FPGA.
class FaultyPhysMem final : public platform::IPhysMem {
 public:
  // Forwards every call to the wrapped memory, failing open or map on request and counting opens
  // and closes.
  explicit FaultyPhysMem(platform::IPhysMem& inner) : inner_(inner) {}
  int openDevice() override {
    ++opens;
    // Fails as open(2) does, returning -1 with ENOENT, which the message then prints as error code
    // 2.
    if (failOpen) {
      errno = ENOENT;
      return -1;
    }
    return inner_.openDevice();
  }
  void* map(int fd, std::uint32_t physical, std::uint32_t length) override {
    // Map requests fail with MAP_FAILED and EINVAL except at physical address 0x80080000, which is
    // still forwarded.
    if (failMap && physical != 0x80080000) {
      errno = EINVAL;
      return MAP_FAILED;
    }
    return inner_.map(fd, physical, length);
  }
  int unmap(void* base, std::uint32_t length) override { return inner_.unmap(base, length); }
  int closeDevice(int fd) override {
    ++closes;
    return inner_.closeDevice(fd);
  }
  void store32(void* base, std::uint32_t offset, std::uint32_t value) override { inner_.store32(base, offset, value); }
  std::uint32_t load32(void* base, std::uint32_t offset) override { return inner_.load32(base, offset); }

  bool failOpen = false;
  bool failMap = false;
  // The counters let cases check that the device was never opened, or that a failed map closed it
  // again.
  int opens = 0;
  int closes = 0;

 private:
  platform::IPhysMem& inner_;
};

class SysportTest : public ::testing::Test {
 protected:
  // The first open of the process also sets the bus width; get it done before the cases.
  void SetUp() override {
    SYSPORT_HANDLE h = nullptr;
    ASSERT_EQ(sysport_open(0x20000000, 40960, &h), 0);
    // After this warm-up open and close, none of the four window slots is in use when a case
    // starts.
    sysport_close(h);
    fpga.clearLog();
  }

  platform::fpga::SimulatedFpga fpga;
  platform::fpga::SimPhysMem sim{fpga};
  FaultyPhysMem mem{sim};
  platform::ScopedPhysMem scope{mem};
};

TEST_F(SysportTest, FourWindowsAtMostAndSlotsAreReused) {
  SYSPORT_HANDLE h[4] = {};
  // All four windows map the same base and length, each in its own slot.
  for (auto& handle : h) ASSERT_EQ(sysport_open(0x20000000, 40960, &handle), 0);
  const int opensBefore = mem.opens;
  SYSPORT_HANDLE fifth = nullptr;
  testing::internal::CaptureStdout();
  EXPECT_EQ(sysport_open(0x20000000, 40960, &fifth), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sysport_open: sysport module is limited to 4 ports only\n");
  EXPECT_EQ(mem.opens, opensBefore);  // the device was not touched
  EXPECT_EQ(fifth, nullptr);

  // Closing clears the slot's base, fd and length, and the next open reuses that same slot, so the
  // handle pointer equals h[2].
  sysport_close(h[2]);
  EXPECT_EQ(h[2]->base, nullptr);
  EXPECT_EQ(h[2]->fd, 0);
  EXPECT_EQ(h[2]->length, 0u);
  SYSPORT_HANDLE again = nullptr;
  ASSERT_EQ(sysport_open(0x20000000, 40960, &again), 0);
  EXPECT_EQ(again, h[2]);
  // Offset 0x1052 shares the 4-byte slot at 0x1050 in the simulator.
  sysport_outw(again, 0x1234, 0x1052);
  EXPECT_EQ(fpga.slot(0x1050), 0x1234);
  EXPECT_EQ(sysport_inw(h[0], 0x1050), 0x1234);  // every window sees the same FPGA
  for (auto& handle : h) sysport_close(handle);
  // A null handle must be ignored without a crash.
  sysport_close(nullptr);
  // Every descriptor that was opened has been closed again.
  EXPECT_EQ(sim.openDescriptors(), 0);
}

TEST_F(SysportTest, FailedOpenAndMapPrintTheirMessages) {
  SYSPORT_HANDLE h = nullptr;
  mem.failOpen = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(sysport_open(0x20000000, 40960, &h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sysport_open: open() returned NULL\nError Code: 2\n");
  ASSERT_NE(h, nullptr);  // the handle is filled before the open fails
  EXPECT_EQ(h->base, nullptr);

  mem.failOpen = false;
  mem.failMap = true;
  const int closesBefore = mem.closes;
  testing::internal::CaptureStdout();
  // When the map fails, the device is closed again (one more close), and the slot's base and fd
  // stay cleared.
  EXPECT_EQ(sysport_open(0x20000000, 40960, &h), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sysport_open: mmap() returned NULL\nError Code: 22\n");
  EXPECT_EQ(h->base, nullptr);  // the slot stays free
  EXPECT_EQ(h->fd, 0);
  EXPECT_EQ(mem.closes, closesBefore + 1);
}

// After a failed open the register layer keeps running: writes are dropped and reads
// answer an empty bus, so start-up can report the failure instead of crashing.
TEST_F(SysportTest, RegisterAccessAfterAFailedWindowOpenIsHarmless) {
  // Every map fails from here on, so CCntrlReg cannot get its window.
  mem.failMap = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(CCntrlReg::initMsgBasePort(), -1);
  testing::internal::GetCapturedStdout();
  // The flag and the handle are still set although nothing is mapped, so later register calls take
  // the unmapped path rather than failing.
  EXPECT_EQ(CCntrlReg::initialized, 1);
  EXPECT_NE(CCntrlReg::getSysPortHandle(), nullptr);
  EXPECT_FALSE(CCntrlReg::isWindowOpen());
  const auto before = sysport_unmapped_accesses();
  testing::internal::CaptureStderr();
  CCntrlReg::writeWord(0x1050, 1);
  std::uint16_t v = 0;
  CCntrlReg r;
  r.readWord(0x1454, &v);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, 0xFFFF);
  // Both unmapped accesses are counted and neither reaches the bus; the read returns 0xFFFF.
  EXPECT_EQ(sysport_unmapped_accesses(), before + 2);
  EXPECT_TRUE(fpga.log().empty());
  CCntrlReg::closeMsgBasePort();
  // Closing resets both the flag and the handle, so the next init starts clean.
  EXPECT_EQ(CCntrlReg::initialized, 0);
  EXPECT_EQ(CCntrlReg::getSysPortHandle(), nullptr);

  mem.failMap = false;
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
  EXPECT_TRUE(CCntrlReg::isWindowOpen());
  // The window spans ten pages of the running system's page size.
  EXPECT_EQ(CCntrlReg::getSysPortHandle()->length, 10u * static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(GetSysPortHandle(), CCntrlReg::getSysPortHandle());
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);  // an open window is closed first
  CCntrlReg::closeMsgBasePort();
  EXPECT_EQ(sim.openDescriptors(), 0);
}

TEST_F(SysportTest, AccessOutsideTheWindowIsDropped) {
  SYSPORT_HANDLE h = nullptr;
  // The window is 0x2000 bytes, so offsets 0x2000 and 0x3000 both lie past its end.
  ASSERT_EQ(sysport_open(0x20000000, 0x2000, &h), 0);
  testing::internal::CaptureStderr();
  sysport_outw(h, 7, 0x2000);
  // The out-of-range write is dropped, and the read answers 0xFFFF; diagnostics go to stderr and
  // nothing reaches the simulated bus.
  EXPECT_EQ(sysport_inw(h, 0x3000), 0xFFFF);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fpga.log().empty());
  sysport_close(h);
}

TEST_F(SysportTest, BusWidthOfTheStaticMemoryController) {
  EXPECT_EQ(ep93xx_smc_set_bus_width(), 0);
  // The simulator records the value written to the static memory controller's configuration.
  EXPECT_EQ(fpga.smcConfig(), 0x200005E0u);
  mem.failOpen = true;
  testing::internal::CaptureStdout();
  // Without the device, the call returns -1 and prints a message in the same form as sysport_open.
  EXPECT_EQ(ep93xx_smc_set_bus_width(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ep93xx_smc_set_bus_width: open() returned NULL\nError Code: 2\n");
}

// The instrument's backend maps whatever device it is given; here a plain file stands in
// for the memory device (a PC never opens "/dev/mem").
TEST(DevMemTest, MapsAFileAndReportsAMissingDevice) {
  // One zero-filled page, large enough for the 4096-byte map below.
  const auto path = std::filesystem::temp_directory_path() / "hfpga-devmem-test.bin";
  {
    std::ofstream f(path, std::ios::binary);
    const std::string page(4096, '\0');
    f.write(page.data(), static_cast<std::streamsize>(page.size()));
  }
  platform::DevMem dev(path.string());
  const int fd = dev.openDevice();
  ASSERT_GE(fd, 0);
  void* base = dev.map(fd, 0, 4096);
  ASSERT_NE(base, MAP_FAILED);
  // store32 and load32 go through the mapping at byte offset 8.
  dev.store32(base, 8, 0xCAFEF00D);
  EXPECT_EQ(dev.load32(base, 8), 0xCAFEF00Du);
  EXPECT_EQ(dev.map(fd, 1, 4096), MAP_FAILED);  // unaligned physical address
  EXPECT_EQ(dev.unmap(base, 4096), 0);
  EXPECT_EQ(dev.closeDevice(fd), 0);
  std::filesystem::remove(path);
  platform::DevMem missing("/nonexistent/mem");
  // Opening a path that does not exist returns -1.
  EXPECT_EQ(missing.openDevice(), -1);
}

}  // namespace
