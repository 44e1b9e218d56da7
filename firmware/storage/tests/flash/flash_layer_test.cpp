// The flash device layer on the NOR flash model, and the tools' own reader of records.
#include "firmware/storage/flash_mtd.h"
#include "firmware/storage/tests/flash/FlashFixture.h"
#include "platform/sim_flash_records.h"

namespace flash_test {
namespace {

class FlashLayerTest : public FlashTest {
 protected:
  void TearDown() override {
    flash_mtd_close();
    FlashTest::TearDown();
  }
};

TEST_F(FlashLayerTest, NorFlashClearsBitsAndErasesWholeBlocks) {
  ASSERT_EQ(flash_init(), 0);
  EXPECT_EQ(bytes(), std::vector<std::uint8_t>(platform::NorFlashSim::kSize, 0xFF));  // a new file is erased
  EXPECT_EQ(flash_partition_size(), platform::NorFlashSim::kSize);
  EXPECT_EQ(flash_erase_block_size(), platform::NorFlashSim::kEraseSize);

  const unsigned char a[40] = {0x0F, 0xF0, 0x55};
  int count = 0;
  EXPECT_EQ(flash_write(0x100, 40, &count, a), 0);
  EXPECT_EQ(count, 40);
  unsigned char back[40] = {};
  EXPECT_EQ(flash_read(0x100, 40, &count, back), 0);
  EXPECT_EQ(std::memcmp(a, back, 40), 0);
  // Writing over used cells gives the AND: the read-back compare catches it.
  const unsigned char b[3] = {0xF0, 0xFF, 0xAA};
  std::string out;
  out = quiet([&] { EXPECT_EQ(flash_write(0x100, 3, nullptr, b), 1); });
  EXPECT_NE(out.find("flash_write: ERROR - The verifying at data into 0x00000100 address is failed."),
            std::string::npos)
      << out;
  EXPECT_EQ(bytes()[0x100], 0x00);
  EXPECT_EQ(bytes()[0x102], 0x00);

  // An erase of a few bytes takes the whole 64 KiB block around them.
  EXPECT_EQ(flash_write(0x10000, 3, nullptr, a), 0);
  EXPECT_EQ(flash_erase(0x120, 10), 0);
  auto now = bytes();
  EXPECT_EQ(now[0x100], 0xFF);
  EXPECT_EQ(now[0xFFFF], 0xFF);
  EXPECT_EQ(now[0x10000], 0x0F);
  EXPECT_EQ(flash_erase(0xFFF0, 0x20), 0);  // crosses into the second block
  EXPECT_EQ(bytes()[0x10000], 0xFF);
  // Beyond the partition.
  EXPECT_EQ(flash_read(platform::NorFlashSim::kSize - 16, 32, nullptr, back), 1);
  EXPECT_EQ(flash_mtd_read(platform::NorFlashSim::kSize + 64, back, 4), -1);
  quiet([&] { EXPECT_EQ(flash_erase(platform::NorFlashSim::kSize, 1), 1); });
}

TEST_F(FlashLayerTest, MissingOrInvalidDevice) {
  std::filesystem::create_directory(dir / "notaflash");
  platform::NorFlashSim directory((dir / "notaflash").string());
  platform::ScopedMtdDevice use(directory);
  std::string out = quiet([] { EXPECT_EQ(flash_init(), 1); });
  EXPECT_NE(out.find("flash_init: Opening the /dev/mtd3 is fail."), std::string::npos) << out;
  unsigned char spot[32];
  EXPECT_EQ(flash_read(0, 32, nullptr, spot), -1);
  EXPECT_EQ(flash_write(0, 32, nullptr, spot), 1);
  // The store still comes up, with its defaults and nothing written.
  CFlashData s;
  char buf[8];
  EXPECT_EQ(s.GetField('M', buf, sizeof buf), 2);
  quiet([&] { EXPECT_EQ(s.SetField('H', "x"), -1); });
}

TEST_F(FlashLayerTest, PowerCutEndsTheProcessAfterItsStep) {
  ASSERT_EQ(flash_init(), 0);
  model->cutPowerAfter(2);
  const unsigned char rec[32] = {'H', 'a'};
  EXPECT_EXIT(
      {
        flash_write(0, 32, nullptr, rec);
        flash_write(32, 32, nullptr, rec);
        flash_write(64, 32, nullptr, rec);
        std::exit(0);
      },
      testing::ExitedWithCode(platform::NorFlashSim::kPowerCutExitCode), "");
  model->cutPowerAfter(0);
  const auto b = bytes();
  EXPECT_EQ(b[32], 'H');  // the second write reached the file
  EXPECT_EQ(b[64], 0xFF);
}

TEST_F(FlashLayerTest, ToolRecordsReadBack) {
  blank();
  ASSERT_TRUE(platform::appendFlashRecords(file, {{'H', "old"}, {'a', "10.1.2.3"}, {'H', "lab-7"}}));
  EXPECT_FALSE(platform::appendFlashRecords(file, {{'X', "no field"}}));
  EXPECT_FALSE(platform::appendFlashRecords(file, {{'H', std::string(31, 'x')}}));
  auto b = bytes();
  putRecord(b, 10, 'E', std::string("\x01\xff", 2));
  setBytes(b);
  // The store reads the same records.
  CFlashData& s = open();
  char buf[32];
  s.GetField('H', buf, sizeof buf);
  EXPECT_STREQ(buf, "lab-7");
  store.reset();
  b = bytes();
  putRecord(b, 4096, '~', "");
  setBytes(b);
  const auto view = platform::readFlashFile(file);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->fields, (std::map<char, std::string>{{'H', "lab-7"}, {'A', "10.1.2.3"}, {'E', "\x01\xff"}}));
  EXPECT_EQ(view->spotsInUse, 4u);
  EXPECT_EQ(view->regionBSpots, 1u);
  EXPECT_TRUE(view->regionBCommitted);
}

}  // namespace
}  // namespace flash_test
