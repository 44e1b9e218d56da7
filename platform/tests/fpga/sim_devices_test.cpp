/*
 * Tests the simulated FPGA's devices by driving their registers the way firmware does. It covers
 * 16-bit register slots and the access log, version words, and the serially read temperature
 * sensor. It also covers a MicroWire EEPROM backed by a file, with its locking, fault modes and
 * factory images, and the recording of serial bit trains with their strobes. Helper routines
 * bit-bang the sensor and the EEPROM, and the EEPROM fixture gives each test its own temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/fpga/eeprom_image.h"
#include "platform/fpga/serial_trains.h"
#include "platform/fpga/simulated_fpga.h"

namespace {

using platform::fpga::Access;
using platform::fpga::EepromFault;
using platform::fpga::SimulatedFpga;

TEST(SimRegistersTest, SlotAliasingStoresSixteenBitsAndLogsInOrder) {
  SimulatedFpga fpga;
  // 0x1400 and 0x1402 share one slot, so a value written through one reads back through the other;
  // 0x1012 and 0x1010 share one too. The log keeps both writes but only the read of the read-back
  // register 0x1454, whose default value is the 0x0019 checked below.
  fpga.write(0x1400, 0xBEEF);
  EXPECT_EQ(fpga.read(0x1402), 0xBEEF);
  fpga.write(0x1012, 0x00FF);
  EXPECT_EQ(fpga.slot(0x1010), 0x00FF);
  fpga.read(0x1454);  // a read-back register: logged
  fpga.read(0x1010);  // plain register: not logged
  const auto log = fpga.log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].address, 0x1400);
  EXPECT_EQ(log[1].address, 0x1010);
  EXPECT_EQ(log[2].kind, Access::Kind::Read);
  EXPECT_EQ(log[2].value, 0x0019);
  EXPECT_LT(log[0].seq, log[1].seq);
  fpga.clearLog();
  EXPECT_TRUE(fpga.log().empty());
}

TEST(SimRegistersTest, VersionWordsAnswerConfiguredConstants) {
  platform::fpga::SimulatedFpgaConfig cfg;
  cfg.versionWords = {0x0082, 0x0019, 0x0002};
  SimulatedFpga fpga(cfg);
  // The three version words answer at 0x1454, 0x1854 and 0x0154 in that order, and
  // setVersionWord(1, ...) changes the second of them.
  EXPECT_EQ(fpga.read(0x1454), 0x0082);
  EXPECT_EQ(fpga.read(0x1854), 0x0019);
  EXPECT_EQ(fpga.read(0x0154), 0x0002);
  fpga.setVersionWord(1, 0x0030);
  EXPECT_EQ(fpga.read(0x1854), 0x0030);
}

// --- temperature sensor ---

std::uint16_t readSensorWord(SimulatedFpga& fpga) {
  fpga.write(0x1064, 0x0000);  // select (falling edge reloads)
  std::uint16_t raw = 0;
  // Bit 0 of each of the 16 reads of 0x1068 is shifted in most significant bit first: read i sets
  // bit 15 - i.
  for (int i = 0; i < 16; ++i) {
    if (fpga.read(0x1068) & 1u) raw = static_cast<std::uint16_t>(raw | (1u << (15 - i)));
  }
  // Sixteen writes of 0, then 0x0004 to 0x1064, end the cycle the way the warm-up below does.
  for (int i = 0; i < 16; ++i) fpga.write(0x1068, 0);
  fpga.write(0x1064, 0x0004);
  return raw;
}

TEST(SimTemperatureTest, WarmUpDoesNotDisturbTheNextReading) {
  SimulatedFpga fpga;
  fpga.setTemperatureRaw(0xFF80);
  // Warm-up: select, 16 reads, 16 writes of 0, deselect.
  fpga.write(0x1064, 0x0000);
  for (int i = 0; i < 16; ++i) fpga.read(0x1068);
  for (int i = 0; i < 16; ++i) fpga.write(0x1068, 0);
  fpga.write(0x1064, 0x0004);
  EXPECT_EQ(readSensorWord(fpga), 0xFF80);
  EXPECT_EQ(readSensorWord(fpga), 0xFF80);
  // 0xFF80 as a signed 16-bit value is -128. Shifted right by 5 that gives -4 quarter degrees,
  // which is -1.0 degree, the same conversion the limits test applies.
  EXPECT_DOUBLE_EQ(fpga.temperature(), -1.0);
  fpga.setTemperature(25.0);
  // 25.0 degrees is 100 quarter degrees; shifted left by 5 that is 3200, or 0x0C80.
  EXPECT_EQ(readSensorWord(fpga), 0x0C80);
  fpga.setTemperature(-40.25);
  EXPECT_DOUBLE_EQ(fpga.temperature(), -40.25);
}

// The word has room for -256 .. 255.75 degrees; a setting beyond is held at the limit
// rather than wrapping into a wrong sign.
TEST(SimTemperatureTest, SettingsBeyondTheWordAreHeldAtItsLimits) {
  SimulatedFpga fpga;
  const struct {
    double set, reads;
  } cases[] = {{255.75, 255.75}, {300.0, 255.75}, {1000.0, 255.75}, {-256.0, -256.0}, {-300.0, -256.0}};
  for (const auto& c : cases) {
    fpga.setTemperature(c.set);
    EXPECT_DOUBLE_EQ(fpga.temperature(), c.reads) << c.set;
    EXPECT_DOUBLE_EQ((static_cast<std::int16_t>(readSensorWord(fpga)) >> 5) * 0.25, c.reads) << c.set;
  }
}

TEST(SimTemperatureTest, DeselectedSensorReadsZero) {
  SimulatedFpga fpga;
  fpga.setTemperatureRaw(0xFFFF);
  // The sensor starts deselected, and a deselected sensor answers 0 whatever raw value is set.
  EXPECT_EQ(fpga.read(0x1068), 0u);  // power-up: deselected
}

// --- MicroWire EEPROM, driven the way the firmware's driver drives it ---

class MicrowireRig {
 public:
  explicit MicrowireRig(SimulatedFpga& f) : fpga(f) {}
  void bits(std::uint32_t value, int count) {
    // Each bit goes out most significant first as two writes to 0x1088: 4 plus the data bit, then
    // 6 plus the data bit. The second write adds bit 1 while bit 0 holds the data.
    for (int k = count - 1; k >= 0; --k) {
      const std::uint16_t d = (value >> k) & 1u;
      fpga.write(0x1088, static_cast<std::uint16_t>(4 + d));
      fpga.write(0x1088, static_cast<std::uint16_t>(6 + d));
    }
  }
  void enable(bool on) {
    fpga.write(0x1088, 4);
    // A three-bit opcode of 4 followed by an address field of 0xC0 enables writes, and 0x00
    // disables them. writeWord sends opcode 5 with an address and 16 data bits, and readWord sends
    // 6 with an address.
    bits(4, 3);
    bits(on ? 0xC0 : 0x00, 8);
    fpga.write(0x1088, 0);
  }
  void writeWord(std::uint8_t addr, std::uint16_t value) {
    fpga.write(0x1088, 4);
    bits(5, 3);
    bits(addr, 8);
    bits(value, 16);
    fpga.write(0x1088, 0);
  }
  // Returns the dummy bit and the word.
  std::pair<int, std::uint16_t> readWord(std::uint8_t addr) {
    fpga.write(0x1088, 4);
    bits(6, 3);
    bits(addr, 8);
    fpga.write(0x1088, 4);
    // After the address, bit 3 of 0x1088 carries the dummy bit before any clock. Each of the 16
    // following clock cycles (write 6, read, write 4) yields one data bit, most significant first.
    const int dummy = (fpga.read(0x1088) >> 3) & 1;
    std::uint16_t v = 0;
    for (int i = 0; i < 16; ++i) {
      fpga.write(0x1088, 6);
      if (fpga.read(0x1088) & 0x8) v = static_cast<std::uint16_t>(v | (0x8000u >> i));
      fpga.write(0x1088, 4);
    }
    fpga.write(0x1088, 0);
    return {dummy, v};
  }
  SimulatedFpga& fpga;
};

class SimEepromTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name joins the run's random seed with the test's name, so each test starts
    // from its own empty directory, which TearDown removes.
    dir = std::filesystem::temp_directory_path() /
          ("hfpga-eeprom-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    file = (dir / "sim" / "eeprom.bin").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  platform::fpga::SimulatedFpgaConfig config() const {
    platform::fpga::SimulatedFpgaConfig c;
    c.eepromFile = file;
    return c;
  }
  std::filesystem::path dir;
  std::string file;
};

TEST_F(SimEepromTest, NewFileIsBlankAndWritesNeedWriteEnable) {
  SimulatedFpga fpga(config());
  MicrowireRig mw(fpga);
  // A missing file gives an all-0xFFFF image, and a read returns dummy bit 0 with the word. A
  // write before write enable is dropped and counted.
  EXPECT_EQ(mw.readWord(10), std::make_pair(0, std::uint16_t{0xFFFF}));
  mw.writeWord(10, 0x1234);  // without EWEN: ignored
  EXPECT_EQ(mw.readWord(10).second, 0xFFFF);
  EXPECT_EQ(fpga.eepromRefusedWrites(), 1u);
  mw.enable(true);
  EXPECT_TRUE(fpga.eepromWriteEnabled());
  mw.writeWord(10, 0x1234);
  mw.enable(false);
  mw.writeWord(11, 0x5678);  // disabled again
  EXPECT_EQ(mw.readWord(10).second, 0x1234);
  EXPECT_EQ(mw.readWord(11).second, 0xFFFF);
}

TEST_F(SimEepromTest, ContentSurvivesARestartOfTheSimulation) {
  {
    SimulatedFpga fpga(config());
    MicrowireRig mw(fpga);
    mw.enable(true);
    mw.writeWord(0, 0x04D2);
    mw.writeWord(255, 0xA55A);
  }
  SimulatedFpga again(config());
  MicrowireRig mw(again);
  EXPECT_EQ(mw.readWord(0).second, 0x04D2);
  EXPECT_EQ(mw.readWord(255).second, 0xA55A);
  // Word 1 was never written, so after the reload it still has the blank value 0xFFFF.
  EXPECT_EQ(again.eepromWords()[1], 0xFFFF);
}

// The instrument keeps the EEPROM in memory and writes all of it back at every change: a
// writer from outside is refused while an FPGA holds the file, and served once it ended.
TEST_F(SimEepromTest, AWriterIsRefusedWhileAnInstrumentHoldsTheFile) {
  using platform::fpga::EepromFileLock;
  {
    SimulatedFpga fpga(config());
    SimulatedFpga second(config());  // two holders in one process (tests) do not block each other
    const EepromFileLock writer(file, EepromFileLock::Kind::Writer);
    EXPECT_FALSE(writer.held());
    EXPECT_EQ(writer.error(), EWOULDBLOCK);
  }
  const EepromFileLock writer(file, EepromFileLock::Kind::Writer);
  EXPECT_TRUE(writer.held());
  EXPECT_EQ(writer.error(), 0);
}

// A file that is there but is no image (cut short, say) holds what may be the only copy of
// an identity: it is moved aside, never overwritten by the new image.
TEST_F(SimEepromTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string shortImage(300, '\x5A');
  std::ofstream(file, std::ios::binary) << shortImage;
  testing::internal::CaptureStderr();
  SimulatedFpga fpga(config());
  const std::string err = testing::internal::GetCapturedStderr();
  // 300 bytes is not a 512-byte image, so the file is renamed with ".bad" appended and the
  // simulation starts from a blank image, which it writes to the file, so the file loads again.
  EXPECT_NE(err.find("is not a 512-byte image; moved to " + file + ".bad"), std::string::npos);
  EXPECT_EQ(fpga.eepromWords(), platform::fpga::blankEeprom());
  std::ifstream kept(file + ".bad", std::ios::binary);
  const std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(keptBytes, shortImage);
  EXPECT_TRUE(platform::fpga::loadEepromFile(file).has_value());
}

// A commit that cannot reach the file is said on stderr: the value would be gone at the
// next start of the simulated instrument.
TEST_F(SimEepromTest, ACommitThatCannotBeStoredIsReported) {
  SimulatedFpga fpga(config());
  std::filesystem::remove_all(dir / "sim");
  // Replacing the "sim" directory with a plain file makes the commit fail after the simulation has
  // started. The word still reads back from memory.
  std::ofstream(dir / "sim") << "not a folder";
  MicrowireRig mw(fpga);
  mw.enable(true);
  testing::internal::CaptureStderr();
  mw.writeWord(3, 0x1234);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERR: simulated EEPROM: cannot write " + file), std::string::npos);
  EXPECT_EQ(mw.readWord(3).second, 0x1234);
}

TEST_F(SimEepromTest, FaultsAreSeenOnTheDataLine) {
  SimulatedFpga fpga(config());
  MicrowireRig mw(fpga);
  mw.enable(true);
  mw.writeWord(4, 0x3130);

  fpga.setEepromFault(EepromFault::DoStuckHigh);
  // With the data line stuck high every bit reads 1, the dummy bit included, and Absent reads the
  // same. Neither the write made under Absent nor the enabled write made under WritesDoNotTake
  // takes effect, so clearing the fault shows the original 0x3130.
  EXPECT_EQ(mw.readWord(4), std::make_pair(1, std::uint16_t{0xFFFF}));
  fpga.setEepromFault(EepromFault::Absent);
  mw.writeWord(4, 0x0000);
  EXPECT_EQ(mw.readWord(4), std::make_pair(1, std::uint16_t{0xFFFF}));
  fpga.setEepromFault(EepromFault::WritesDoNotTake);
  mw.enable(true);
  mw.writeWord(4, 0x0000);
  fpga.setEepromFault(EepromFault::None);
  EXPECT_EQ(mw.readWord(4), std::make_pair(0, std::uint16_t{0x3130}));
}

TEST_F(SimEepromTest, FactoryImageCarriesTheIdentity) {
  platform::fpga::FactoryIdentity id;
  id.serialNumber = 1234;
  id.hwVersion = "B";
  id.memoryOption = '1';
  id.digitalOption = '1';
  id.deviceOptions = 3;
  id.calibrationDate = std::array<std::uint16_t, 3>{14, 12, 2026};
  const auto w = platform::fpga::factoryEeprom(id);
  EXPECT_EQ(w[0], 1234);
  EXPECT_EQ(w[1], 0);
  // Word 4 holds the memory and digital options '1' and '1' as 0x3131. Word 6 holds the complement
  // of device options 3, which is 0xFFFC. The date 14, 12, 2026 becomes the year in word 8 and (14
  // << 8) | 12 in word 9. A two-character hardware version such as "C-" is rejected.
  EXPECT_EQ(w[2], 0x0042);  // 'B', second byte 0
  EXPECT_EQ(w[4], 0x3131);
  EXPECT_EQ(w[6], 0xFFFC);
  EXPECT_EQ(w[8], 2026);
  EXPECT_EQ(w[9], (14 << 8) | 12);
  EXPECT_EQ(w[10], 0xFFFF);  // calibration block left for the first start
  id.hwVersion = "C-";
  EXPECT_THROW(platform::fpga::factoryEeprom(id), std::invalid_argument);

  ASSERT_TRUE(platform::fpga::saveEepromFile(file, w));
  SimulatedFpga fpga(config());
  EXPECT_EQ(MicrowireRig(fpga).readWord(2).second, 0x0042);
}

// --- serial trains ---

TEST(SimTrainsTest, A130BitTrainDecodesToItsStrobe) {
  SimulatedFpga fpga;
  std::vector<std::uint8_t> sent;
  // Writing 0x20 to 0x20 opens a train, each write to 0x24 appends its value as one bit, and the
  // write to 0x1000 strobes and closes the train.
  fpga.write(0x20, 0x20);
  for (int i = 0; i < 130; ++i) {
    const std::uint8_t bit = (i % 3 == 0 || i == 129) ? 1 : 0;
    sent.push_back(bit);
    fpga.write(0x24, bit);
  }
  fpga.write(0x1000, 0);
  fpga.write(0x20, 0);
  // A pod train: data in bit 1 of 0x194, strobe 0x198.
  fpga.write(0x20, 0x20);
  // The pod values 2, 0, 2, 2 carry bits 1, 0, 1, 1: read most significant bit first that is
  // 0b1011 = 0xB, and least significant bit first 0b1101 = 0xD.
  for (std::uint16_t v : {2, 0, 2, 2}) fpga.write(0x194, v);
  fpga.write(0x198, 0);
  fpga.write(0x20, 0);
  // Select dropped without a strobe.
  fpga.write(0x20, 0x20);
  fpga.write(0x24, 1);
  fpga.write(0x20, 0);
  // A data write outside any select starts no train and is counted as a stray bit.
  fpga.write(0x24, 1);  // no select: stray

  const auto trains = fpga.trains();
  ASSERT_EQ(trains.size(), 3u);
  EXPECT_EQ(trains[0].dataRegister, 0x24);
  EXPECT_EQ(trains[0].strobe, 0x1000);
  EXPECT_TRUE(trains[0].strobed);
  EXPECT_EQ(trains[0].bits, sent);
  EXPECT_EQ(trains[1].strobe, 0x198);
  EXPECT_EQ(platform::fpga::bitsMsbFirst(trains[1].bits, 0, 4), 0xBu);
  EXPECT_EQ(platform::fpga::bitsLsbFirst(trains[1].bits, 0, 4), 0xDu);
  EXPECT_FALSE(trains[2].strobed);
  EXPECT_EQ(fpga.strayTrainBits(), 1u);
  // fieldsMsbFirst splits the bits into consecutive fields of the given widths, matching
  // bitsMsbFirst at offsets 0 and 10.
  const auto fields = platform::fpga::fieldsMsbFirst(trains[0].bits, {10, 16});
  EXPECT_EQ(fields[0], platform::fpga::bitsMsbFirst(sent, 0, 10));
  EXPECT_EQ(fields[1], platform::fpga::bitsMsbFirst(sent, 10, 16));
}

}  // namespace
