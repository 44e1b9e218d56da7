// The PC's firmware-callback table: each entry against the published manager's link.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/tests/manager/ManagerFixture.h"

namespace pctest {
namespace {

class FwCallbacksTest : public ManagerTest {
 protected:
  // Binding comes first so that the table taken next belongs to the bound manager. No channel is
  // attached at this point.
  void SetUp() override {
    bind();  // published, no channel
    fw = manager.GetFwCallbacks();
  }
  // This stays null until SetUp fills it. The tests dereference it without a check.
  const FwCB* fw = nullptr;
};

// Without a channel the type reads 0, and setting 0 is the only call that returns 0. After
// rebinding on a channel the type reads 2, and only 2 is accepted. Any other value, such as 16,
// returns 18. Saving returns 116 in both states.
TEST_F(FwCallbacksTest, InterfaceTypeFollowsTheChannel) {
  EXPECT_EQ(fw->GetRemoteIntfType(), 0);
  EXPECT_EQ(fw->SetRemoteIntfType(0), 0);
  EXPECT_EQ(fw->SetRemoteIntfType(2), 18);
  EXPECT_EQ(fw->SaveRemoteIntfSettings(), 116);

  // Exit unbinds the manager so that bindOn can bind it again, this time with a channel.
  manager.Exit();
  ASSERT_TRUE(bindOn());
  EXPECT_EQ(fw->GetRemoteIntfType(), 2);
  EXPECT_EQ(fw->SetRemoteIntfType(2), 0);
  EXPECT_EQ(fw->SetRemoteIntfType(0), 18);
  EXPECT_EQ(fw->SetRemoteIntfType(16), 18);
  EXPECT_EQ(fw->SaveRemoteIntfSettings(), 116);
}

// The flag is a stored value: locking and unlocking read back as 1 and 0 with no channel attached.
TEST_F(FwCallbacksTest, TheRemoteLockFlagIsKeptOnThePc) {
  EXPECT_EQ(fw->IsRemoteIntfLocked(), 0);
  fw->LockRemoteIntf(true);
  EXPECT_EQ(fw->IsRemoteIntfLocked(), 1);
  fw->LockRemoteIntf(false);
  EXPECT_EQ(fw->IsRemoteIntfLocked(), 0);
}

TEST_F(FwCallbacksTest, LastResultAndDeviceStateComeFromTheLink) {
  // Without a channel a write fails with 124, which stays the last result for every
  // sender.
  const _ALL_TYPE_ on = value<std::uint8_t>(1);
  const S_SetAttArgs args{1045, SENDER_GUI, &on, 1};
  EXPECT_EQ(fw->SetAttribute(&args), 124);
  EXPECT_EQ(fw->GetLastCmdErr(SENDER_GUI), 124);
  EXPECT_EQ(fw->GetLastCmdErr(SENDER_REMOTE), 124);

  // The device-state word of the last read-back (1: a firmware status is pending).
  ScriptedChannel channel;
  channel.script(kDevStateQuery, {"AQAAAA=="});
  // Attach returns 0 on success. Detach afterwards leaves the manager without a channel again.
  ASSERT_EQ(manager.GetCore().Attach(&channel, nullptr), 0);
  EXPECT_EQ(fw->GetFwStatus(), 1);
  manager.GetCore().Detach();
}

// Rows map to table rows before the lookup. All-ones and 200 both go to 125, 7 stays 7, and row 0
// reports not shown. The outputs must equal what GetErrDrawInf gives for the mapped row.
TEST_F(FwCallbacksTest, ErrorDisplayParametersByRow) {
  struct Case {
    std::uint32_t row;
    std::uint32_t tableRow;
    bool shown;
  };
  for (const Case c : {Case{0xFFFFFFFFu, 125, true}, Case{0, 0, false}, Case{7, 7, true}, Case{200, 125, true}}) {
    // Both sides start from the same sentinels, so a field that neither call writes still compares
    // equal.
    std::int32_t kind = -5, expectedKind = -5;
    std::uint32_t ms = 1, expectedMs = 1;
    std::uint8_t symbol = 9, expectedSymbol = 9;
    GetErrDrawInf(c.tableRow, &expectedKind, &expectedMs, &expectedSymbol);
    EXPECT_EQ(fw->GetErrDispParams(c.row, &kind, &ms, &symbol), c.shown) << c.row;
    EXPECT_EQ(kind, expectedKind) << c.row;
    EXPECT_EQ(ms, expectedMs) << c.row;
    EXPECT_EQ(symbol, expectedSymbol) << c.row;
    // Null out-pointers are accepted, and the shown result stays the same.
    EXPECT_EQ(fw->GetErrDispParams(c.row, nullptr, nullptr, nullptr), c.shown) << c.row;
  }
}

TEST_F(FwCallbacksTest, DigitalPodReadOffsetIsKept) {
  EXPECT_EQ(fw->GetDPodGuiRdOffset(), 0u);
  fw->SetDPodGuiRdOffset(4096);
  EXPECT_EQ(fw->GetDPodGuiRdOffset(), 4096u);
  // The offset set through the callbacks is held by the core, which reads back the same value.
  EXPECT_EQ(manager.GetCore().GetDPodRdOffset(), 4096u);
}

// The buffer is prefilled with 'x' so that any byte left unwritten would show. The count returned
// must equal the text length, and the last byte must be a terminator.
TEST_F(FwCallbacksTest, FlashParametersEmptyTheBufferFirst) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  const std::int32_t n = fw->ReadFlashParam('I', buffer, sizeof buffer);
  ASSERT_GE(n, 0);
  EXPECT_EQ(std::strlen(buffer), static_cast<std::size_t>(n));
  EXPECT_EQ(buffer[sizeof buffer - 1], '\0');
}

}  // namespace
}  // namespace pctest
