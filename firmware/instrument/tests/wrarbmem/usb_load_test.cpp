// The USB drive through the device API on the real executor: a sample file lands in the
// active segment through the arbitrary-memory buffer, the catalogue and the names that
// would leave the drive, and the answers without a drive manager.
#include <gtest/gtest.h>


#include <string>

#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/storage/tests/usbdrive/UsbDriveFixture.h"
#include "firmware/wavemem/tests/dwladapter/DwlAdapterFixture.h"

namespace {

using namespace dwladapter_test;
using usbdrive_test::onDrive;

// Row codes that the device API calls return, compared directly against their results in the tests
// below.
constexpr std::uint16_t kRowInvalidPath = 89;
constexpr std::uint16_t kRowTooLong = 120;
constexpr std::uint16_t kRowNoDrive = 121;
constexpr std::uint16_t kRowUndefined = 115;

class UsbLoadTest : public DwlAdapterTest {
 protected:
  // Order matters: the buffer interface must be installed and the stick plugged before polling, or
  // mounted() fails; only then is the global drive pointer set.
  void SetUp() override {
    DwlAdapterTest::SetUp();
    activateUserSegment(kSeg);
    const tBufferDevAPI api = dev_BufferDevAPI();
    SetBufferDevAPI(&api);
    ASSERT_TRUE(platform::usb_port::plugUsbStick());
    drive = std::make_unique<CUsbFlashDrive>();
    drive->setBufferInterface(&buffer);
    drive->poll();
    ASSERT_TRUE(drive->mounted());
    // Teardown clears this global before destroying the drive, so it never points at a freed
    // object; the test without the fixture relies on it being null.
    gb_pUsbFlashDrive = drive.get();
    // Drains the rows left over from setup, so later errors() checks see only the test's own.
    errors();
  }
  void TearDown() override {
    gb_pUsbFlashDrive = nullptr;
    drive.reset();
    SetBufferDevAPI(nullptr);
    DwlAdapterTest::TearDown();
  }

  found3::ScopedRoot root;
  CArbitraryMemoryBuffer buffer;
  std::unique_ptr<CUsbFlashDrive> drive;
};

TEST_F(UsbLoadTest, SampleFileLandsInTheActiveSegmentWithTheOffset) {
  const Words file = random(192);
  usbdrive_test::write(onDrive("a.WAV"), usbdrive_test::words(file));
  ASSERT_EQ(dev_SetDwlDatParams(DDT_NONE, DAT_SRC_PC), 0);
  EXPECT_EQ(dev_LoadUsbFile("a.WAV", "AMEM", 0x2000), 0);
  EXPECT_TRUE(errors().empty());
  Words shifted = file;
  // The offset passed to dev_LoadUsbFile is added to every word, wrapping at 16 bits through the
  // cast.
  for (W16& w : shifted) w = static_cast<W16>(w + 0x2000);
  EXPECT_EQ(units(0, kStart, 13), ExpectedWaveUnits(DWM_DUPLICATE, kDwm14Bit, 0, shifted, 192, {}));
  // The transfer kind is back to what it was.
  W16 type = 0xFFFF;
  dev_GetDwlDatParams(&type, nullptr);
  EXPECT_EQ(type, DDT_NONE);

  char text[16];
  EXPECT_EQ(dev_GetUsbLastFile(text, sizeof text), 0);
  EXPECT_STREQ(text, "'/a.WAV'");
  // "'/a.WAV'" is 8 characters and needs 9 bytes with its terminator, so a buffer of 8 gives
  // kRowTooLong.
  EXPECT_EQ(dev_GetUsbLastFile(text, 8), kRowTooLong);
  EXPECT_EQ(dev_GetUsbWorkDir(text, sizeof text), 0);
  EXPECT_STREQ(text, "'/'");
  // Errors of the drive become rows.
  EXPECT_EQ(dev_LoadUsbFile("a.WAV", "DMEM", 0), 123);
  EXPECT_EQ(dev_LoadUsbFile("none.wav", "AMEM", 0), 43);
}

TEST_F(UsbLoadTest, CatalogueAndNamesOutsideTheDrive) {
  std::filesystem::create_directories(onDrive("d"));
  usbdrive_test::write(onDrive("a.wav"), std::string(4000, '\0'));
  usbdrive_test::write(onDrive("b.txt"), "b");
  usbdrive_test::write(onDrive("c,d.wav"), "cd");
  const std::string outside = platform::instrumentPath("/opt/kavor");
  usbdrive_test::write(outside + "/x", "keep");
  // A link inside the drive pointing outside it, so the catalogue and the path checks below meet a
  // name that would leave the drive.
  std::filesystem::create_directory_symlink(outside, onDrive("out"));

  const std::string entries = usbdrive_test::expectedTopEntries();
  char text[256];
  testing::internal::CaptureStdout();
  EXPECT_EQ(dev_GetUsbCatalog(text, sizeof text), 0);
  // Stdout from the catalogue call is captured only to keep it out of the test output.
  testing::internal::GetCapturedStdout();
  unsigned long long total = 0, avail = 0;
  int used = 0;
  // %n is not counted in the return, so 2 means both sizes parsed, and used marks where the entry
  // list starts.
  ASSERT_EQ(std::sscanf(text, "%llu,%llu%n", &total, &avail, &used), 2) << text;
  EXPECT_EQ(std::string(text + used), entries);

  EXPECT_EQ(dev_SetUsbWorkDir("../.."), kRowInvalidPath);
  EXPECT_EQ(dev_DeleteUsbFile("../../opt/kavor/x"), kRowInvalidPath);
  // The refused delete must leave the file outside the drive untouched.
  EXPECT_EQ(found3::readFile(outside + "/x"), "keep");
  EXPECT_EQ(dev_SetUsbWorkDir(nullptr), kRowUndefined);
  EXPECT_EQ(dev_GetUsbCatalog(nullptr, 100), 0);
}

// Without a drive manager, getters give kRowNoDrive and clear the text, while setters and loads
// give kRowUndefined.
TEST(UsbDevApi, AnswersWithoutTheDriveManager) {
  ASSERT_EQ(gb_pUsbFlashDrive, nullptr);
  char text[16] = "x";
  EXPECT_EQ(dev_GetUsbCatalog(text, sizeof text), kRowNoDrive);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(dev_GetUsbLastFile(text, sizeof text), kRowNoDrive);
  EXPECT_EQ(dev_GetUsbWorkDir(text, sizeof text), kRowNoDrive);
  EXPECT_EQ(dev_SetUsbWorkDir("a"), kRowUndefined);
  EXPECT_EQ(dev_DeleteUsbFile("a"), kRowUndefined);
  EXPECT_EQ(dev_LoadUsbFile("a.wav", "AMEM", 0), kRowUndefined);
}

}  // namespace
