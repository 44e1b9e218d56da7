// The flash protocol on the simulated SPI controllers: what goes over the register
// window per written byte and per read burst, and the ready time-out.
#include <gtest/gtest.h>

#include "firmware/storage/tests/fpga/FpgaProgrammerFixture.h"

namespace {

using platform::fpga::Access;

// Uses the programmer fixture for its simulated controllers, register objects and clock.
class SpiFlashTest : public FpgaProgrammerTest {};

TEST_F(SpiFlashTest, EveryWrittenByteSetsItsAddressWritesWithTheStrobeAndWaitsForReady) {
  CSpiFlash flash(regs[0].get());
  const std::uint8_t data[] = {0xA5, 0x3C};
  // Cleared so that the log holds only the accesses made by this Write.
  rig.fpga.clearLog();
  ASSERT_EQ(flash.Write(0x0102FF, data, 2), 0);

  const auto log = rig.fpga.log();
  // Every register read follows the read select at once.
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].kind != Access::Kind::Read) continue;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(log[i - 1].kind, Access::Kind::Write);
    EXPECT_EQ(log[i - 1].address, 0x1008);
    EXPECT_EQ(log[i - 1].value, 0x000C);
  }
  EXPECT_EQ(rig.fpga.configUnselectedReads(), 0u);
  // The bytes after the erase: address 23-16, 15-8, 7-0, the byte with 0x200, then the
  // status polled until ready.
  std::size_t at = 0;
  while (at < log.size() && log[at].address != 0x1460) ++at;
  // The second address carries over from 0x0102FF to 0x010300, so bits 23-16 stay 0x01, bits 15-8
  // go from 0x02 to 0x03 and bits 7-0 from 0xFF to 0x00. All three address registers are written
  // again for each byte.
  const std::uint32_t addresses[] = {0x0102FF, 0x010300};
  for (int b = 0; b < 2; ++b) {
    ASSERT_LT(at + 3, log.size());
    EXPECT_EQ(log[at].address, 0x1460);
    EXPECT_EQ(log[at].value, (addresses[b] >> 16) & 0xFF);
    EXPECT_EQ(log[at + 1].address, 0x145C);
    EXPECT_EQ(log[at + 1].value, (addresses[b] >> 8) & 0xFF);
    EXPECT_EQ(log[at + 2].address, 0x1458);
    EXPECT_EQ(log[at + 2].value, addresses[b] & 0xFF);
    EXPECT_EQ(log[at + 3].address, 0x1468);
    EXPECT_EQ(log[at + 3].value, 0x200 | data[b]);
    at += 4;
    int statusReads = 0;
    // The status poll is a read-select write to 0x1008 followed by a read of 0x147C, repeated
    // until the controller reports ready.
    while (at < log.size() && (log[at].address == 0x1008 || log[at].address == 0x147C)) {
      if (log[at].kind == Access::Kind::Read) ++statusReads;
      ++at;
    }
    EXPECT_GE(statusReads, 1);
  }
  // Nothing follows the second byte's poll.
  EXPECT_EQ(at, log.size());
  const auto content = rig.fpga.configFlash(0);
  EXPECT_EQ(content[0x0102FF], 0xA5);
  EXPECT_EQ(content[0x010300], 0x3C);
  EXPECT_EQ(rig.fpga.configErases(0), 1u);
}

TEST_F(SpiFlashTest, ReadsGoInBurstsOfAtMost256Bytes) {
  CSpiFlash flash(regs[1].get());
  const std::string image = randomBytes(300, 3);
  ASSERT_EQ(flash.Write(0x100, reinterpret_cast<const std::uint8_t*>(image.data()), 300), 0);
  rig.fpga.clearLog();
  std::vector<std::uint8_t> back(300);
  ASSERT_EQ(flash.Read(0x100, back.data(), 300), 0);
  // 300 bytes from 0x100 go in bursts of 256 and 44 bytes, written as 255 and 43: each value is
  // one less than its burst length.
  EXPECT_EQ(rig.fpga.writesTo(0x1864), (std::vector<std::uint16_t>{255, 43}));
  EXPECT_EQ(std::string(back.begin(), back.end()), image);
  EXPECT_EQ(rig.fpga.configUnselectedReads(), 0u);
}

TEST_F(SpiFlashTest, AControllerThatNeverGetsReadyTimesOutAfter3000Milliseconds) {
  CSpiFlash flash(regs[0].get());
  // Bank 0 never reports ready, and BulkErase waits for it, so the erase can only end by timing
  // out.
  rig.fpga.setConfigNeverReady(0, true);
  const std::uint64_t t0 = clock.nowMs();
  testing::internal::CaptureStderr();
  EXPECT_EQ(flash.BulkErase(), CSpiFlash::kTimeout);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GT(clock.nowMs() - t0, 3000u);
  // The wait ends within 2 ms after the time-out on the fixture's clock, with no retry.
  EXPECT_LE(clock.nowMs() - t0, 3002u);
  // Both the ready check and the erase write an error line to stderr.
  EXPECT_NE(err.find("CSpiFlash::isReady()"), std::string::npos) << err;
  EXPECT_NE(err.find("CSpiFlash::BulkErase()"), std::string::npos) << err;
}

TEST_F(SpiFlashTest, WithoutTheRegisterWindowEveryOperationFails) {
  CSpiFlash flash(regs[0].get());
  CCntrlReg::closeMsgBasePort();
  std::uint8_t byte = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(flash.reset(), -4);
  EXPECT_EQ(flash.BulkErase(), -4);
  EXPECT_EQ(flash.Read(0, &byte, 1), -4);
  EXPECT_EQ(flash.Write(0, &byte, 1), -4);
  EXPECT_EQ(flash.Reload(), -4);
  // A flash without a register object fails with -2 even while the window is closed, so the
  // missing object is checked before the window.
  CSpiFlash unbound(nullptr);
  EXPECT_EQ(unbound.GetId(), -2);
  EXPECT_EQ(unbound.Write(0, &byte, 1), -2);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
}

}  // namespace
