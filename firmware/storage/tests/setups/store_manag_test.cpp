// The store/recall manager's selections and execute operations.
#include <map>
#include <random>
#include <string>

#include "firmware/instrument/AppState.h"
#include "firmware/storage/tests/setups/SetupsFixture.h"
#include "firmware/storage/CUsbFlashDrive.h"
#include "platform/usb_port.h"

namespace {

using namespace setups_test;
namespace fs = std::filesystem;

class StoreManagTest : public SetupsTest {
 protected:
  CStoreManag& store() { return img().m_storeManag; }
};

TEST_F(StoreManagTest, SelectionsAndTheirLimits) {
  CStoreManag& s = store();
  EXPECT_EQ(s.SetStoreNum(0), 2);
  EXPECT_EQ(s.SetStoreNum(10), 2);
  EXPECT_EQ(s.SetStoreNum(9), 1);
  EXPECT_EQ(s.SetStoreNum(9), 0);
  EXPECT_EQ(s.SetRecallNum(0), 2);
  EXPECT_EQ(s.SetStoreConfig(3), 2);
  EXPECT_EQ(s.SetStoreConfig(1), 1);
  EXPECT_EQ(s.GetStoreConfig(), 1);
  EXPECT_EQ(s.SetPwrupMode(2), 2);
  ASSERT_EQ(s.SetPwrupMode(1), 1);
  EXPECT_EQ(s.SetStoreState(1), 1);
  EXPECT_EQ(s.GetPwrupMode(), 0u);
  ASSERT_EQ(s.SetPwrupMode(1), 1);
  EXPECT_EQ(s.SetStoreState(1), 1);  // already disabled, but the mode changed
  EXPECT_EQ(s.SetStoreState(1), 0);
  EXPECT_EQ(s.SetRecallState(1), 1);
  EXPECT_EQ(s.SetRecallState(1), 1);
  // A disabled store or recall touches nothing.
  EXPECT_EQ(s.Store(0), 119);
  EXPECT_EQ(s.Recall(0), 119);
  EXPECT_TRUE(fs::is_empty(backup("")) || !fs::exists(backup("SETUP9")));

  // Targets: 2 is no target; the drive is needed for 1.
  EXPECT_EQ(s.SetStoreTarget(2), 123);
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.SetStoreTarget(1), 92);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.GetStoreTarget(), 0u);
  ASSERT_TRUE(platform::usb_port::plugUsbStick());
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.SetStoreTarget(1), 0);
  EXPECT_EQ(s.GetStoreTarget(), 1u);
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  EXPECT_EQ(s.GetStoreTarget(), 0u);
  testing::internal::GetCapturedStdout();
  CUsbFlashDrive::close();
}

TEST_F(StoreManagTest, RecallOfAnEmptyCellAndThePowerCycle) {
  CStoreManag& s = store();
  ASSERT_EQ(s.SetRecallNum(4), 1);
  EXPECT_EQ(s.GetRecallConfig(), CStoreManag::kKindEmpty);
  // Nothing recalled is no success: the empty cell answers row 43, the USB target whose
  // drive has gone row 92.
  EXPECT_EQ(s.Recall(0), 43);
  ASSERT_TRUE(platform::usb_port::plugUsbStick());
  testing::internal::CaptureStdout();
  ASSERT_EQ(s.SetRecallSource(1), 0);
  ASSERT_TRUE(platform::usb_port::unplugUsbDevice());
  EXPECT_EQ(s.Recall(0), 92);
  testing::internal::GetCapturedStdout();
  CUsbFlashDrive::close();

  // No power-up archive: nothing recalled, the target back to the internal storage.
  EXPECT_EQ(s.PwrUpRecall(), 0);
  EXPECT_EQ(s.GetStoreTarget(), 0u);
  // Before start-up finished the power-up archive goes, whatever the mode.
  writeFile(backup("SETUP0/INFO.TXT"), "DATA_TYPE: All\n");
  SetMainInitFinished(false);
  ASSERT_LE(s.SetPwrupMode(1), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.PwrDownStore(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(backup("SETUP0")));

  // A power-up archive is consumed by its recall.
  writeFile(backup("SETUP0/INFO.TXT"), "DATA_TYPE: Wave\nWAVE_DATA_FORMAT: U12\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.PwrUpRecall(), 0);  // no script or sequence file in it: nothing to replay
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(backup("SETUP0")));
}

// Every entry below a folder with its kind, size and bytes.
std::map<std::string, std::string> treeOf(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    tree[rel] = e.is_directory() ? "folder" : found3::readFile(e.path().string());
  }
  return tree;
}

// A cell whose setup script, info file or sequence file is damaged is refused before
// anything changes (row 43, as an empty cell), and nothing of it is deleted or moved; the
// power-up setup too, which the start-up then reports.
TEST_F(StoreManagTest, DamagedCellsAreRefusedAndKept) {
  CStoreManag& s = store();
  const auto damage = [](const std::string& file, const std::string& how) {
    const std::string text = found3::readFile(file);
    if (how == "empty") {
      writeFile(file, "");
    } else if (how == "cut") {
      writeFile(file, text.substr(0, text.size() / 2));
    } else if (how == "folder") {
      fs::remove(file);
      fs::create_directories(file);
    } else {
      std::mt19937 bytes(7);
      std::string noise(4000, '\0');
      for (char& b : noise) b = static_cast<char>(bytes() & 0xFF);
      writeFile(file, noise);
    }
  };
  for (const int cell : {5, 0}) {
    for (const char* file : {"SETUP.TXT", "INFO.TXT", "SEQ1.TXT", "SEQ2.TXT"}) {
      for (const char* how : {"empty", "cut", "folder", "random bytes"}) {
        const std::string name = "SETUP" + std::to_string(cell);
        SCOPED_TRACE(name + "/" + file + " " + how);
        fs::remove_all(backup(name));
        ASSERT_EQ(send("*RST;:INST:SEL 1;:SOUR:SQU:DCYC 33;:FREQ:RAST 1.1e9;:TRAC:DEF 2,192;:TRAC:DEF 3,192;"
                       ":SEQ:SEL 1;:SEQ:DEF 1,2,3,0;:SEQ:DEF 2,3,5,0;:INST:SEL 3;:TRAC:DEF 2,192;:SEQ:DEF 1,2,4,0;"
                       ":INST:SEL 1"),
                  "");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_EQ(s.storeRecall().Store(img(), 3, "/media/storage/BACKUP/", static_cast<unsigned short>(cell), nullptr),
                  0);
        damage(backup(name + "/" + file), how);
        ASSERT_EQ(send(":SOUR:SQU:DCYC 66;:FREQ:RAST 1.3e9;:SEQ:DEF 1,3,9,0"), "");
        const auto before = treeOf(backup(""));
        std::uint16_t row = 0;
        if (cell == 0) {
          row = s.PwrUpRecall();
        } else {
          ASSERT_NE(s.SetRecallNum(cell), 2);
          row = s.Recall(0);
        }
        const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(row, 43) << log;
        EXPECT_EQ(send(":SOUR:SQU:DCYC?;:FREQ:RAST?;:SEQ:DEF 1?;:SEQ:DEF 2?"),
                  "66.000;1.30000000000e+09;1,3,9,0;2,3,5,0");
        EXPECT_EQ(send(":INST:SEL 3;:SEQ:DEF 1?;:INST:SEL 1"), "1,2,4,0");
        EXPECT_EQ(treeOf(backup("")), before);
        EXPECT_NE(log.find(std::string("of ") + name + " "), std::string::npos) << log;
        if (cell == 0) {
          EXPECT_NE(log.find("the power-up setup '/media/storage/BACKUP/SETUP0' was not recalled"), std::string::npos)
              << log;
        }
      }
    }
  }
}

// A power-up setup that fails later in its recall (a line that no store writes) is put
// back where it was; the settings it holds are recalled.
TEST_F(StoreManagTest, PowerUpSetupThatFailsLaterIsPutBack) {
  CStoreManag& s = store();
  ASSERT_EQ(send(":SOUR:SQU:DCYC 33"), "");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_EQ(s.storeRecall().Store(img(), 3, "/media/storage/BACKUP/", 0, nullptr), 0);
  writeFile(backup("SETUP0/SETUP.TXT"), found3::readFile(backup("SETUP0/SETUP.TXT")) + ":SYST:INF:SER 99\n");
  const auto before = treeOf(backup("SETUP0"));
  ASSERT_EQ(send("*RST"), "");
  EXPECT_EQ(s.PwrUpRecall(), 91);
  const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(send(":SOUR:SQU:DCYC?;:SYST:INF:SER?"), "33.000;0000000000");
  ASSERT_TRUE(fs::exists(backup("SETUP0")));
  EXPECT_EQ(treeOf(backup("SETUP0")), before);
  EXPECT_NE(log.find("failed to parse: \":SYST:INF:SER 99\""), std::string::npos) << log;
}

}  // namespace
