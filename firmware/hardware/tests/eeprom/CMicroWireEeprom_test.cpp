/*
 * Drives a Microwire serial EEPROM through the single port 0x1088 of the simulated FPGA, with one
 * write per clock edge and a read per sampled bit. Byte, word and double-word accesses map onto
 * 16-bit EEPROM words. Fixed pauses run on the virtual clock, so they can be counted exactly.
 * Faults the rig injects must show up as status codes and a stderr message, and concurrent drivers
 * must not mix their port sequences. The last test reopens the simulated FPGA on a file to show
 * that written values persist.
 */
#include "firmware/hardware/CMicroWireEeprom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "firmware/hardware/tests/fpga/HwWindowFixture.h"
#include "platform/fpga/eeprom_image.h"

namespace {

using platform::fpga::Access;
using platform::fpga::EepromFault;

class MicroWireTest : public HwWindowTest {
 protected:
  void SetUp() override {
    HwWindowTest::SetUp();
    auto words = platform::fpga::blankEeprom();
    // Words 0 to 31 hold 0x1100 plus their address, so the low byte of anything read shows which
    // word was reached. Words from 32 up stay erased at 0xFFFF.
    for (std::uint16_t i = 0; i < 32; ++i) words[i] = static_cast<std::uint16_t>(0x1100 + i);
    rig.fpga.setEepromWords(words);
    rig.fpga.clearLog();
  }
  std::vector<std::uint16_t> portWrites() const { return rig.fpga.writesTo(0x1088); }
  CMicroWireEeprom eeprom;
};

TEST_F(MicroWireTest, ClockingOutBits) {
  eeprom.seepromWriteInf(6, 3);
  // Each bit costs two writes, the second adding 2 (the clock), and bit 0 carries the data. Sent
  // most significant first, 6 in three bits is 1, 1, 0, giving 5, 7, 5, 7, 4, 6.
  EXPECT_EQ(portWrites(), (std::vector<std::uint16_t>{5, 7, 5, 7, 4, 6}));
  rig.fpga.clearLog();
  eeprom.seepromWriteInf(0xFFFF, 18);  // bits 17 and 16 are 0
  const auto w = portWrites();
  ASSERT_EQ(w.size(), 36u);
  EXPECT_EQ(w[0], 4);
  EXPECT_EQ(w[2], 4);
  EXPECT_EQ(w[4], 5);
}

TEST_F(MicroWireTest, ReadSamplesTheDummyBitWithoutAnExtraWrite) {
  EXPECT_EQ(eeprom.seepromReadWord(3), 0x1103);
  EXPECT_TRUE(eeprom.ok());
  const auto log = rig.fpga.log();
  int writes = 0, reads = 0;
  for (const auto& a : log) (a.kind == Access::Kind::Write ? writes : reads)++;
  // The 17 reads are the dummy bit and the 16 data bits. The writes count two per data bit and
  // nothing extra for the dummy sample.
  EXPECT_EQ(writes, 1 + 6 + 16 + 1 + 16 * 2 + 1);
  EXPECT_EQ(reads, 17);
  // The dummy sample follows the clock-low write after the address.
  EXPECT_EQ(log[23].kind, Access::Kind::Write);
  EXPECT_EQ(log[23].value, 4);
  EXPECT_EQ(log[24].kind, Access::Kind::Read);
  EXPECT_EQ(log[25].value, 6);
}

TEST_F(MicroWireTest, ByteWordAndDoubleWordAddressing) {
  std::uint8_t b = 0;
  EXPECT_EQ(eeprom.EEPROMReadByte(11, &b), 0x110A);  // byte 11: high byte of word 10
  EXPECT_EQ(b, 0x11);
  eeprom.EEPROMReadByte(10, &b);
  EXPECT_EQ(b, 0x0A);
  eeprom.EEPROMWriteByte(11, 0xAB);
  // A byte address selects the word at the even address at or below it, with the odd byte being
  // the high half. So byte 11 is the high half of word 10, and word 11 is never touched.
  EXPECT_EQ(rig.fpga.eepromWords()[10], 0xAB0A);  // low byte unchanged
  eeprom.EEPROMWriteDWord(20, 0xCAFEBABE);
  EXPECT_EQ(rig.fpga.eepromWords()[20], 0xBABE);
  EXPECT_EQ(rig.fpga.eepromWords()[21], 0xCAFE);
  // The double word takes words 20 and 21, low half first, and leaves word 22 alone.
  EXPECT_EQ(rig.fpga.eepromWords()[22], 0x1116);
  std::uint32_t d = 0;
  eeprom.EEPROMReadDWord(20, &d);
  EXPECT_EQ(d, 0xCAFEBABEu);
  std::uint16_t w = 0;
  eeprom.EEPROMWriteWord(255, 0x0102);
  eeprom.EEPROMReadWord(255, &w);
  EXPECT_EQ(w, 0x0102);
  std::uint8_t buf[5] = {};
  eeprom.EEPROMReadByteBuff(9, buf, 5);  // words 8, 10, 10, 12, 12
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 5), (std::vector<std::uint8_t>{0x11, 0x0A, 0xAB, 0x0C, 0x11}));
  const std::uint8_t data[3] = {1, 2, 3};
  eeprom.EEPROMWriteByteBuff(30, data, 3);
  EXPECT_EQ(rig.fpga.eepromWords()[30], 0x0201);
  EXPECT_EQ(rig.fpga.eepromWords()[31], 0x111F);  // byte 32 is word 32, not word 16 or 31
  // Bytes 30 and 31 fill word 30. Byte 32 lands in the low half of the erased word 32, which keeps
  // 0xFF on top.
  EXPECT_EQ(rig.fpga.eepromWords()[32], 0xFF03);
  EXPECT_TRUE(eeprom.ok());
}

// The word-wise buffer read gives the bytes of the byte-wise one, in fewer word reads.
TEST_F(MicroWireTest, WordWiseBufferReadMatchesTheByteWiseRead) {
  struct Case {
    std::uint16_t start;
    std::uint32_t length;
    std::uint32_t pauseMs;  // 10 ms per word (and before a last byte after an odd start)
  };
  const Case cases[] = {
      {8, 4, 20}, {8, 5, 20}, {8, 1, 0}, {9, 4, 20}, {9, 5, 20}, {9, 1, 0}, {9, 2, 10}, {0, 64, 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
    // One byte past the length holds 0xEE, so any write beyond the requested bytes shows up.
    std::vector<std::uint8_t> byteWise(c.length + 1, 0xEE);
    std::vector<std::uint8_t> wordWise(c.length + 1, 0xEE);
    eeprom.EEPROMReadByteBuff(c.start, byteWise.data(), c.length);
    const auto t0 = clock.nowMs();
    eeprom.old_EEPROMReadByteBuff(c.start, wordWise.data(), c.length);
    // For 9+4, byte 9 is read alone, word 10 is read whole (10 ms), and the last byte 12 after an
    // odd start costs another 10 ms, giving 20 ms. A length of 64 from byte 0 is 32 whole words,
    // 320 ms.
    EXPECT_EQ(clock.nowMs() - t0, c.pauseMs);
    EXPECT_EQ(wordWise, byteWise);
    EXPECT_EQ(wordWise.back(), 0xEE);  // nothing past the length
  }
  // Bytes 9 to 13: the high byte of word 8, words 10 and 12 whole.
  std::uint8_t five[5] = {};
  eeprom.old_EEPROMReadByteBuff(9, five, 5);
  EXPECT_EQ(std::vector<std::uint8_t>(five, five + 5), (std::vector<std::uint8_t>{0x11, 0x0A, 0x11, 0x0C, 0x11}));
  // Nothing to read: nothing written, no port access.
  rig.fpga.clearLog();
  std::uint8_t none = 0xEE;
  eeprom.old_EEPROMReadByteBuff(9, &none, 0);
  EXPECT_EQ(none, 0xEE);
  EXPECT_TRUE(portWrites().empty());
  EXPECT_TRUE(eeprom.ok());
}

TEST_F(MicroWireTest, FixedPausesGoThroughTheClock) {
  const auto t0 = clock.nowMs();
  std::uint8_t b = 0;
  eeprom.EEPROMWriteByte(4, 0x31);  // 20 ms, 10 ms hold, 20 ms
  EXPECT_EQ(clock.nowMs() - t0, 50u);
  std::uint8_t buf[3];
  eeprom.EEPROMReadByteBuff(0, buf, 3);
  // The byte-wise buffer read costs 20 ms per byte (three bytes, 60 ms), a single byte read costs
  // none, and Sleep(0) still advances the clock by 1 ms.
  EXPECT_EQ(clock.nowMs() - t0, 110u);
  eeprom.EEPROMReadByte(0, &b);
  EXPECT_EQ(clock.nowMs() - t0, 110u);
  CMicroWireEeprom::Sleep(0);
  EXPECT_EQ(clock.nowMs() - t0, 111u);
}

TEST_F(MicroWireTest, DeadChipReadsErasedAndIsReported) {
  rig.fpga.setEepromFault(EepromFault::DoStuckHigh);
  testing::internal::CaptureStderr();
  EXPECT_EQ(eeprom.seepromReadWord(3), 0xFFFF);
  EXPECT_EQ(eeprom.seepromReadWord(4), 0xFFFF);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CMicroWireEeprom::seepromReadWord() (line "), std::string::npos);
  EXPECT_NE(err.find("no answer from the EEPROM (word 3)"), std::string::npos);
  EXPECT_EQ(err.find("(word 4)"), std::string::npos);  // once until it answers again
  // The report comes once per driver until the chip answers again. The failure stays in status()
  // rather than in the returned value, which reads as erased.
  EXPECT_EQ(eeprom.status(), CMicroWireEeprom::kStatusNoAnswer);

  rig.fpga.setEepromFault(EepromFault::Absent);
  CMicroWireEeprom other;
  testing::internal::CaptureStderr();
  std::uint8_t b = 0;
  other.EEPROMReadByte(5, &b);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(b, 0xFF);
  // A fresh driver on an absent chip also reads 0xFF and reports failure through ok().
  EXPECT_FALSE(other.ok());

  rig.fpga.setEepromFault(EepromFault::None);
  CMicroWireEeprom good;
  EXPECT_EQ(good.seepromReadWord(3), 0x1103);
  EXPECT_TRUE(good.ok());
}

TEST_F(MicroWireTest, AWriteThatDoesNotTakeIsReported) {
  rig.fpga.setEepromFault(EepromFault::WritesDoNotTake);
  testing::internal::CaptureStderr();
  eeprom.EEPROMWriteWord(7, 0x5555);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CMicroWireEeprom::seepromWriteWord() (line "), std::string::npos);
  EXPECT_NE(err.find("word 7 reads back 0x1107 after writing 0x5555"), std::string::npos);
  // Each word write is read back. A mismatch leaves the old word, logs both values and sets the
  // write-not-taken status, which stays until clearStatus.
  EXPECT_EQ(eeprom.status(), CMicroWireEeprom::kStatusWriteNotTaken);
  EXPECT_EQ(rig.fpga.eepromWords()[7], 0x1107);
  eeprom.clearStatus();
  rig.fpga.setEepromFault(EepromFault::None);
  eeprom.EEPROMWriteWord(7, 0x5555);
  EXPECT_TRUE(eeprom.ok());
  EXPECT_FALSE(rig.fpga.eepromWriteEnabled());  // every write ends with write disable
}

// A byte write merges into its word; when that word cannot be read (DO stuck high) the
// merge would put 0xFF into the other byte, so nothing is written and the write is reported.
TEST_F(MicroWireTest, ByteWriteOnAChipThatDoesNotAnswerKeepsTheOtherByte) {
  rig.fpga.setEepromFault(EepromFault::DoStuckHigh);
  testing::internal::CaptureStderr();
  eeprom.EEPROMWriteByte(5, 0x31);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: CMicroWireEeprom::EEPROMWriteByte() (line "), std::string::npos);
  EXPECT_NE(err.find("byte 5 not written"), std::string::npos);
  EXPECT_EQ(rig.fpga.eepromWords()[4], 0x1104);
  // Status is tested as a bit here, so this failure can sit alongside other status bits.
  EXPECT_NE(eeprom.status() & CMicroWireEeprom::kStatusWriteNotTaken, 0);
  rig.fpga.setEepromFault(EepromFault::None);
  CMicroWireEeprom good;
  good.EEPROMWriteByte(5, 0x31);
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(rig.fpga.eepromWords()[4], 0x3104);
}

// Accesses from two threads hold the driver's lock, so their register sequences never mix.
TEST_F(MicroWireTest, ConcurrentAccessesDoNotInterleave) {
  std::vector<std::uint16_t> seenA, seenB;
  std::thread writer([&] {
    CMicroWireEeprom e;
    for (std::uint16_t i = 0; i < 20; ++i) e.EEPROMWriteWord(100, static_cast<std::uint16_t>(0xA000 + i));
    EXPECT_TRUE(e.ok());
  });
  std::thread reader([&] {
    CMicroWireEeprom e;
    for (int i = 0; i < 40; ++i) seenB.push_back(e.seepromReadWord(5));
    EXPECT_TRUE(e.ok());
  });
  writer.join();
  reader.join();
  // Every one of the 40 reads must still give 0x1105, and word 100 must end with the last of the
  // 20 writes, 0xA000 + 19. A mixed port sequence would break one of these.
  for (auto v : seenB) EXPECT_EQ(v, 0x1105);
  EXPECT_EQ(rig.fpga.eepromWords()[100], 0xA013);
}

TEST(MicroWireRestartTest, ValuesSurviveARestartOfTheSimulatedFpga) {
  const auto dir = std::filesystem::temp_directory_path() / "hfpga-mw-restart";
  std::filesystem::remove_all(dir);
  platform::fpga::SimulatedFpgaConfig cfg;
  // Pointing both rigs at the same EEPROM file lets the second rig start with what the first one
  // wrote. The directory is removed before and after, so earlier runs cannot supply the value.
  cfg.eepromFile = (dir / "eeprom.bin").string();
  platform::VirtualClock clock;
  platform::ScopedClock clockScope(clock);
  {
    platform::fpga::SimRig rig(cfg);
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    CMicroWireEeprom().EEPROMWriteDWord(0, 1234);
    CCntrlReg::closeMsgBasePort();
  }
  {
    platform::fpga::SimRig rig(cfg);
    ASSERT_EQ(CCntrlReg::initMsgBasePort(), 0);
    std::uint32_t serial = 0;
    CMicroWireEeprom().EEPROMReadDWord(0, &serial);
    EXPECT_EQ(serial, 1234u);
    CCntrlReg::closeMsgBasePort();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
