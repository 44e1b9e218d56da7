// The USB-TMC interface in front of the real translator and executor: the test plays
// the USB host of the stand-in driver; the interface is registered with the manager and
// started as start-up does.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "firmware/foundation/TextPattern.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/withexec/ExecRig.h"
#include "platform/usbtmc/usbtmc.h"

namespace {

namespace usb = platform::usbtmc;

const TextPattern kIdn(R"(Kavor Electronics,RV5730D,\d{10},2\.25)");

class UsbExecTest : public remote_test::ExecRig {
 protected:
  void SetUp() override {
    ExecRig::SetUp();
    m_host = &usb::attachHost();
    tREMINTR_DevAPIList_struct dev;
    dev.getDevBitsOpts = &GetDevBitsOpts;
    m_manager->setDeviceAPIs(&dev);
    m_usb = std::make_unique<CUsbIntf>("Kavor Electronics", "RV5730D", "0000004711", 0x71C35730, nullptr,
                                       m_manager.get());
    ASSERT_EQ(m_manager->add(m_usb.get()), 0);
    ASSERT_EQ(m_manager->startup(IFC_TYPE_USB), IF_SUCCESS);
    startLoop();
  }
  void TearDown() override {
    SetDevOpts(0);
    ExecRig::TearDown();  // the manager closes the interface
    usb::detachHost();
  }
  std::string query(const std::string& q) {
    EXPECT_TRUE(m_host->send(q + "\n"));
    return m_host->receive(20000).value_or("<no answer>");
  }

  usb::Host* m_host = nullptr;
  std::unique_ptr<CUsbIntf> m_usb;
};

TEST_F(UsbExecTest, IdentityAndAnswers) {
  const usb::Host::Identity id = m_host->identity();
  EXPECT_EQ(id.manufacturer, "Kavor Electronics");
  EXPECT_EQ(id.model, "RV5730D");
  EXPECT_EQ(id.serial, "0000004711");
  EXPECT_EQ(id.usbId, 0x71C35730u);
  EXPECT_TRUE(id.connected);
  const std::string idn = query("*IDN?");
  EXPECT_TRUE(kIdn.matches(idn)) << idn;  // no terminator added
  // An error waits; "*CLS" (first line) empties the queue that ":SYST:ERR?" (second) reads.
  ASSERT_TRUE(m_host->send(":NO:SUCH:COMMAND\n"));
  ASSERT_TRUE(m_host->send("*CLS\r\n  :SYST:ERR?\n"));
  EXPECT_EQ(m_host->receive(20000).value_or(""), "0, No error");
  EXPECT_EQ(m_host->receive(50), std::nullopt);
}

TEST_F(UsbExecTest, BlockInTwoSlicesThenTheNextMessage) {
  m_host->setSliceSize(512);
  m_host->clearLog();
  std::string block = ":TRAC:DATA #41000";
  for (int i = 0; i < 1000; ++i) block.push_back(static_cast<char>(i % 256));
  ASSERT_TRUE(m_host->send(block));
  EXPECT_TRUE(kIdn.matches(query("*IDN?")));
  EXPECT_EQ(m_host->sliceAcks(), (std::vector<std::uint32_t>{1, 1, 0x11}));
  // The block went to its target whole (this rig's image has no segment for it, so the
  // download reports its refusal), and none of its bytes ran as commands.
  int rows = 0;
  std::string error;
  while ((error = query(":SYST:ERR?")) != "0, No error" && rows < 10) {
    ++rows;
    EXPECT_NE(error, "-100, Command error");
  }
  EXPECT_LE(rows, 3);
}

TEST_F(UsbExecTest, OverlongLineIsReportedOnceAndNothingOfItRuns) {
  const std::string before = query(":FREQ:RAST?");
  std::string line = ":FREQ:RAST 1.5e9";
  while (line.size() < 300) line += ";:FREQ:RAST 1.5e9";
  ASSERT_TRUE(m_host->send(line + "\n"));
  EXPECT_EQ(query(":SYST:ERR?"), "-234, remote-interface err");
  EXPECT_EQ(query(":SYST:ERR?"), "0, No error");
  EXPECT_EQ(query(":FREQ:RAST?"), before);
}

TEST_F(UsbExecTest, DriverErrorRestartsTheInterfaceOnlyWithTheOption) {
  m_host->raiseError(0x21);
  EXPECT_TRUE(kIdn.matches(query("*IDN?")));
  query(":SYST:ERR?");  // the reported driver error

  SetDevOpts(CUsbIntf::kOptResetOnStatusErr);
  m_host->clearLog();
  m_host->raiseError(0x22);
  // The manager restarts the interface: the device is opened again, and answers.
  ASSERT_TRUE(remote_test::WaitUntil([&] {
    const std::vector<unsigned long> r = m_host->requests();
    return std::count(r.begin(), r.end(), usb::kConnect) == 1 && m_host->identity().connected;
  }));
  EXPECT_TRUE(kIdn.matches(query("*IDN?")));
}

}  // namespace
