// The store/recall manager's selections and execute operations.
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
  writeFile(backup("SETUP0/INFO.TXT"), "DATA_TYPE: Wave\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(s.PwrUpRecall(), 0);  // no script or sequence file in it: nothing to replay
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(backup("SETUP0")));
}

}  // namespace
