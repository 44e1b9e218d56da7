// The GPIB interface in front of the real translator and executor: the test plays the
// bus controller of the stand-in GPIB board, the interface sits at address 9.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "firmware/foundation/TextPattern.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/tests/withexec/ExecRig.h"
#include "platform/gpib/gpib.h"

namespace {

constexpr int kPad = 9;

class GpibExecTest : public remote_test::ExecRig {
 protected:
  void SetUp() override {
    ExecRig::SetUp();
    m_bus = &platform::gpib::attachController();
    m_gpib = std::make_unique<CGpibIntf>(kPad, nullptr, m_manager.get());
    ASSERT_EQ(m_manager->add(m_gpib.get()), 0);
    ASSERT_EQ(m_manager->startup(IFC_TYPE_GPIB), IF_SUCCESS);
    startLoop();
  }
  void TearDown() override {
    ExecRig::TearDown();  // the manager closes the interface
    platform::gpib::detachController();
  }
  // Writes a query and returns its answer; answers left over from earlier queries are
  // skipped until the status byte shows a new one.
  std::string query(const std::string& q) {
    EXPECT_TRUE(m_bus->write(kPad, q + "\n"));
    return m_bus->read(kPad).value_or("<no answer>");
  }
  void send(const std::string& m) { ASSERT_TRUE(m_bus->write(kPad, m)); }
  bool statusByteBecomes(std::uint8_t value) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_bus->serialPoll(kPad) != value) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  platform::gpib::Controller* m_bus = nullptr;
  std::unique_ptr<CGpibIntf> m_gpib;
};

TEST_F(GpibExecTest, QueryAnswerAndStatusByte) {
  send("*IDN?\n");
  ASSERT_TRUE(statusByteBecomes(0x10));
  const std::optional<std::string> answer = m_bus->read(kPad);
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(TextPattern(R"(Kavor Electronics,RV5730D,\d{10},2\.25\n)").matches(*answer)) << *answer;
  EXPECT_EQ(m_bus->serialPoll(kPad), 0);
}

TEST_F(GpibExecTest, BlockKeepsTheInterfaceInStep) {
  send("*CLS\n");
  std::string block = ":TRAC:DATA #41024";
  for (int i = 0; i < 1024; ++i) block.push_back(static_cast<char>(i % 256));
  block += "\n";
  send(block);
  EXPECT_TRUE(TextPattern(R"(Kavor Electronics,RV5730D,\d{10},2\.25\n)").matches(query("*IDN?")));
  // The block was refused once by its target; none of its bytes ran as commands.
  int refusals = 0;
  std::string error;
  while ((error = query(":SYST:ERR?")) == "-891, not implemented\n") ++refusals;
  EXPECT_EQ(error, "0, No error\n");
  EXPECT_LE(refusals, 1);
}

TEST_F(GpibExecTest, MalformedHeadersAreCommandErrorsAndTheNextMessageRuns) {
  for (const char* bad : {"#0", ":TRAC:DATA #4AB12"}) {
    SCOPED_TRACE(bad);
    send("*CLS\n");
    send(bad);
    EXPECT_EQ(query(":SYST:ERR?"), "-100, Command error\n");
    EXPECT_EQ(query(":SYST:ERR?"), "0, No error\n");
  }
  // A '#' inside a quoted string is text.
  send(":SYST:IP:HOST \"ab#1cd\"\n");
  EXPECT_NE(query(":SYST:ERR?"), "-100, Command error\n");
  EXPECT_EQ(query("*OPC?"), "1\n");
}

TEST_F(GpibExecTest, DeviceClearDropsTheAnswerAndTheWaitingMessages) {
  send("*IDN?\n");
  ASSERT_TRUE(statusByteBecomes(0x10));
  m_bus->deviceClear(kPad);
  ASSERT_TRUE(statusByteBecomes(0));
  EXPECT_EQ(m_bus->read(kPad, 100), std::nullopt);
  // Held in the queue while the main loop is busy, then cleared: none of them runs.
  stopLoop();
  send("*CLS\n");
  send(":NO:SUCH:HEADER\n");
  send("*IDN?\n");
  m_bus->deviceClear(kPad);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((m_gpib->GetState() & IFC_RECV_MSG) != 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  startLoop();
  EXPECT_EQ(m_bus->read(kPad, 100), std::nullopt);
  EXPECT_EQ(query(":SYST:ERR?"), "0, No error\n");
}

TEST_F(GpibExecTest, OverlongMessageIsAnInterfaceError) {
  send("*CLS\n");
  send(std::string(300, 'A') + "\n");
  EXPECT_EQ(query(":SYST:ERR?"), "-234, remote-interface err\n");
  EXPECT_EQ(query(":SYST:ERR?"), "0, No error\n");
}

}  // namespace
