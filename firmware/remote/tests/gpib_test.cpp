// GPIB device interface on the stand-in bus: the receive steps over the controller's
// writes, answers and the status byte, device clear, the primary address, blocks and
// their cancel, a full queue and a crashed thread. The manager is polled by a thread that
// stands for the main loop; the test plays the controller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firmware/foundation/GccWarnings.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/clock.h"
#include "platform/gpib/gpib.h"

using namespace remote_test;

namespace {

constexpr int kPad = 9;

class GpibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::Reset();
    DevLog::Reset();
    DevLog::Install(mgr);
    bus = &platform::gpib::attachController();
  }
  void TearDown() override {
    stopLoop();
    mgr.Shutdown();
    platform::gpib::detachController();
  }
  // A registered, started interface at `pad`, and the loop polling the manager.
  void start(int pad = kPad, bool loop = true) {
    intf = std::make_unique<CGpibIntf>(pad, nullptr, &mgr);
    ASSERT_EQ(mgr.add(intf.get()), 0);
    ASSERT_EQ(mgr.startup(IFC_TYPE_GPIB), IF_SUCCESS);
    if (loop) startLoop();
  }
  void startLoop() {
    stop = false;
    loop = std::thread([this] {
      while (!stop) {
        mgr.poll();
        if (!mgr.lastTurnHadWork()) mgr.waitForEvent(20);
      }
    });
  }
  void stopLoop() {
    if (!loop.joinable()) return;
    stop = true;
    mgr.signalEvent();
    loop.join();
  }
  // Every message written before has been executed once this query is answered.
  // Answers of earlier queries that were not read may come first.
  void sync() {
    ASSERT_TRUE(bus->write(kPad, "SYNC?"));
    std::optional<std::string> answer;
    for (int i = 0; i < 100 && answer != "ANS:SYNC?\n"; ++i) answer = bus->read(kPad);
    ASSERT_EQ(answer, "ANS:SYNC?\n");
  }
  // The texts executed, without the sync queries.
  std::vector<std::string> executed() {
    std::vector<std::string> out;
    for (const std::string& t : CallbackLog::texts()) {
      if (t != "SYNC?") out.push_back(t);
    }
    return out;
  }

  FakeBuffer memBuffer;
  FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  // Outlives the manager, which closes it when it ends.
  std::unique_ptr<CGpibIntf> intf;
  CRemIntf mgr{&CallbackLog::Callback, buffers};
  platform::gpib::Controller* bus = nullptr;
  std::atomic<bool> stop{false};
  std::thread loop;
};

using Errors = std::vector<std::pair<unsigned short, long>>;

// Each case is the controller's writes (one read each at the device); what ran, what
// reached the block buffer and which interface errors were reported.
TEST_F(GpibTest, ReadsBecomeMessagesBlocksAndErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::vector<std::string> ran;
    std::string block;
    Errors errors;
  };
  const std::string a255(255, 'A'), a256(256, 'A'), a511(511, 'A'), a512(512, 'A'), x260(260, 'X');
  const Case cases[] = {
      {"line feed kept", {"*IDN?\n"}, {"*IDN?\n"}, "", {}},
      {"no line feed", {"ABC"}, {"ABC"}, "", {}},
      {"block in one read", {":TRAC:DATA #15HELLO\n"}, {}, "HELLO", {}},
      {"line ends only", {"\r\n"}, {}, "", {}},
      {"block across three reads", {":TRAC:DATA #210AB", "CDEFG", "HIJ*OPC?\n"}, {"*OPC?\n"}, "ABCDEFGHIJ", {}},
      {"255 bytes", {a255}, {a255}, "", {}},
      {"256 bytes", {a256, "NEXT"}, {"NEXT"}, "", {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
      {"511 bytes", {a511, "NEXT"}, {"NEXT"}, "", {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
      {"512 bytes (cache)", {a512, "NEXT"}, {"NEXT"}, "", {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
      {"#0", {"#0", "NEXT"}, {"NEXT"}, "", {{IFC_TYPE_GPIB, IF_ERROR_INV_BIN_HEADER_FORMAT}}},
      {"#4AB12", {":TRAC:DATA #4AB12", "NEXT"}, {"NEXT"}, "", {{IFC_TYPE_GPIB, IF_ERROR_INV_BIN_HEADER_FORMAT}}},
      {"# inside quotes", {":SYST:IP:HOST \"ab#1cd\"\n"}, {":SYST:IP:HOST \"ab#1cd\"\n"}, "", {}},
      {"# not followed by a digit", {"A#B"}, {"A#B"}, "", {}},
      {"header beyond the queue", {x260 + ":TRAC:DATA #15HELLO*OPC?\n"}, {"*OPC?\n"}, "",
       {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackLog::texts().clear();
    DevLog::errors().clear();
    memBuffer.Clear();
    for (const std::string& w : c.writes) ASSERT_TRUE(bus->write(kPad, w));
    sync();
    EXPECT_EQ(executed(), c.ran);
    EXPECT_EQ(memBuffer.bytes, c.block);
    EXPECT_EQ(DevLog::errors(), c.errors);
    EXPECT_EQ(intf->GetReceiveMode(), CBinaryBlockFormat::RECV_ASCII);
  }
}

// A GPIB message ends with the read that carries END, and may take several reads (one
// read holds at most 32768 bytes): it is queued whole, or refused whole up to its END. A
// block ends short at a line feed with END. Each case is one controller write.
TEST_F(GpibTest, MessageEndsWithEnd) {
  struct Case {
    const char* name;
    std::string write;
    std::vector<std::string> ran;
    std::string block;
    Errors errors;
  };
  const long read = CGpibIntf::kReadSize;
  const std::string header = ":TRAC:DATA #5" + std::to_string(read - 20);
  const std::string data(static_cast<std::size_t>(read - 20), 'd');
  const Case cases[] = {
      // The read ends inside "*OPC?": the text goes on in the next read.
      {"text split by the read size", header + data + "*OPC?\n", {"*OPC?\n"}, data, {}},
      {"a refused message and its tail", std::string(static_cast<std::size_t>(read), 'A') + ";TAIL?\n", {}, "",
       {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
      {"a malformed header and the rest of its message",
       ":TRAC:DATA #4A" + std::string(static_cast<std::size_t>(read), 'B') + ";TAIL?\n", {}, "",
       {{IFC_TYPE_GPIB, IF_ERROR_INV_BIN_HEADER_FORMAT}}},
      {"a block cut short by its message", ":TRAC:DATA #210AB\n", {}, "AB\n", {{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackLog::texts().clear();
    DevLog::errors().clear();
    memBuffer.Clear();
    ASSERT_TRUE(bus->write(kPad, c.write));
    ASSERT_TRUE(bus->write(kPad, "NEXT"));
    sync();
    std::vector<std::string> ran = c.ran;
    ran.push_back("NEXT");
    EXPECT_EQ(executed(), ran);
    EXPECT_EQ(memBuffer.bytes, c.block);
    EXPECT_EQ(DevLog::errors(), c.errors);
    EXPECT_EQ(intf->GetReceiveMode(), CBinaryBlockFormat::RECV_ASCII);
  }
}

TEST_F(GpibTest, AnswerRaisesTheStatusByteUntilItIsRead) {
  start();
  ASSERT_TRUE(bus->write(kPad, "*IDN?\n"));
  ASSERT_TRUE(WaitUntil([&] { return bus->serialPoll(kPad) == 0x10; }));
  EXPECT_EQ(bus->read(kPad), "ANS:*IDN?\n\n");
  EXPECT_EQ(bus->serialPoll(kPad), 0);
  // Nothing waits now: a read gets nothing, and a setting has no answer.
  EXPECT_EQ(bus->read(kPad, 50), std::nullopt);
  ASSERT_TRUE(bus->write(kPad, "*CLS"));
  sync();
  EXPECT_EQ(bus->read(kPad, 50), std::nullopt);
}

TEST_F(GpibTest, WriteChecksItsArguments) {
  start(kPad, false);
  EXPECT_EQ(intf->Write(nullptr, 5), IF_ERROR_INV_PARAMETER);
  EXPECT_EQ(intf->Write("x", 0), 0);
  EXPECT_EQ(bus->serialPoll(kPad), 0);
  EXPECT_EQ(intf->Write(std::string(1023, 'b').c_str(), 1023), IF_ERROR_INV_LENGTH);
  const std::string longest(1022, 'a');
  EXPECT_EQ(intf->Write(longest.c_str(), longest.size()), 0);
  EXPECT_EQ(bus->serialPoll(kPad), 0x10);
  EXPECT_EQ(bus->read(kPad), longest + "\n");
  EXPECT_EQ(bus->serialPoll(kPad), 0);
  // An answer not read is replaced by the next one.
  EXPECT_EQ(intf->Write("first", 5), 0);
  EXPECT_EQ(intf->Write("second", 6), 0);
  EXPECT_EQ(bus->read(kPad), "second\n");
  intf->Close();
  EXPECT_EQ(intf->Write("x", 1), IF_FAILED);
}

TEST_F(GpibTest, PrimaryAddress) {
  CGpibIntf unopened(0, nullptr, &mgr);
  EXPECT_EQ(unopened.GetPrimaryAddress(), 4);
  struct Case {
    int address, result, kept;
  };
  for (const Case& c : {Case{0, -1, 4}, Case{1, 0, 1}, Case{30, 0, 30}, Case{31, -1, 30}}) {
    EXPECT_EQ(unopened.SetPrimaryAddress(c.address), c.result) << c.address;
    EXPECT_EQ(unopened.GetPrimaryAddress(), c.kept) << c.address;
  }
  // On an open board the new address takes effect at once.
  start();
  EXPECT_EQ(intf->SetPrimaryAddress(12), 0);
  EXPECT_FALSE(bus->write(kPad, "*IDN?\n", 100));
  ASSERT_TRUE(bus->write(12, "*IDN?\n"));
  EXPECT_EQ(bus->read(12), "ANS:*IDN?\n\n");
}

TEST_F(GpibTest, InitFailsWithoutABoard) {
  platform::gpib::detachController();
  CGpibIntf gpib(kPad, nullptr, &mgr);
  EXPECT_EQ(gpib.Init(), IF_FAILED);
  EXPECT_EQ(gpib.Write("x", 1), IF_FAILED);
  bus = &platform::gpib::attachController();
  EXPECT_EQ(gpib.Init(), IF_SUCCESS);
}

TEST_F(GpibTest, DeviceClearDropsTheAnswerAndTheQueuedMessages) {
  start();
  ASSERT_TRUE(bus->write(kPad, "*IDN?\n"));
  ASSERT_TRUE(WaitUntil([&] { return bus->serialPoll(kPad) == 0x10; }));
  bus->deviceClear(kPad);
  ASSERT_TRUE(WaitUntil([&] { return bus->serialPoll(kPad) == 0; }));
  EXPECT_EQ(bus->read(kPad, 100), std::nullopt);
  // Messages that wait while the main loop is busy are dropped as well.
  stopLoop();
  CallbackLog::texts().clear();
  for (const char* m : {"ONE", "TWO", "THREE?"}) ASSERT_TRUE(bus->write(kPad, m));
  bus->deviceClear(kPad);
  ASSERT_TRUE(WaitUntil([&] { return (intf->GetState() & IFC_RECV_MSG) == 0; }));
  startLoop();
  sync();
  EXPECT_EQ(executed(), std::vector<std::string>{});
}

TEST_F(GpibTest, DeviceClearEndsABlockInProgress) {
  start();
  ASSERT_TRUE(bus->write(kPad, ":TRAC:DATA #210ABC"));
  ASSERT_TRUE(WaitUntil([&] { return memBuffer.bytes == "ABC"; }));
  bus->deviceClear(kPad);
  ASSERT_TRUE(bus->write(kPad, "*OPC?\n"));
  EXPECT_EQ(bus->read(kPad), "ANS:*OPC?\n\n");
  EXPECT_EQ(intf->GetReceiveMode(), CBinaryBlockFormat::RECV_ASCII);
  // The short block is never committed and reported once.
  EXPECT_EQ(memBuffer.ends, 0);
  EXPECT_EQ(DevLog::errors(), (Errors{{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}));
}

TEST_F(GpibTest, CancelOfABlock) {
  start(kPad, false);
  // No block: at once.
  EXPECT_EQ(intf->CancelBinDatMode(5), 0);
  // The thread sees the request and leaves block mode.
  EXPECT_EQ(intf->SetBuffer(10), 0);
  EXPECT_EQ(intf->CancelBinDatMode(5), 0);
  EXPECT_NE(intf->GetState() & IFC_BBF_DONE, 0u);
}

TEST_F(GpibTest, CancelTimesOutWhenNoThreadLeavesTheBlock) {
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  CGpibIntf gpib(kPad, nullptr, &mgr);  // never started
  EXPECT_EQ(gpib.SetBuffer(10), 0);
  EXPECT_EQ(gpib.CancelBinDatMode(5), -2);
  EXPECT_GE(clock.nowMs(), 5000u);
  EXPECT_LT(clock.nowMs(), 5100u);
}

// The thread waits for room without the library mutex, so the main thread can answer
// meanwhile; nothing is lost and the order stays.
TEST_F(GpibTest, FullQueueLosesNothing) {
  start(kPad, false);
  std::vector<std::string> sent;
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int i = 0; i < 3 * CGpibIntf::kQueueSize; ++i) sent.push_back("Q" + std::to_string(i) + "?");
  ARB_GCC_IGNORE_END
  std::thread controller([&] {
    for (const std::string& m : sent) EXPECT_TRUE(bus->write(kPad, m, 20000));
  });
  ASSERT_TRUE(WaitUntil([&] { return (intf->GetState() & IFC_RECV_MSG) != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  startLoop();
  controller.join();
  sync();
  EXPECT_EQ(executed(), sent);
}

TEST_F(GpibTest, ThreadCrashAsksForARestartOnceAndKeepsTheQueue) {
  start(kPad, false);
  ASSERT_TRUE(bus->write(kPad, "KEPT"));
  bus->failNextDeviceCall("bus fault");
  ASSERT_TRUE(WaitUntil([&] { return intf->ThreadState() != kOSThreadStartedSuccessfully; }));
  EXPECT_EQ(intf->GetState(), IFC_RECV_MSG | IFC_BBF_DONE | IFC_NEED_RESTART);
  EXPECT_EQ(intf->GetState(), IFC_RECV_MSG | IFC_BBF_DONE);
  // A restart (the manager's answer to the request) and the kept message still runs.
  EXPECT_EQ(mgr.Restart(false), IF_SUCCESS);
  startLoop();
  sync();
  EXPECT_EQ(executed(), std::vector<std::string>{"KEPT"});
}

TEST_F(GpibTest, ErrorTexts) {
  EXPECT_STREQ(CGpibIntf::iberrToStr(6), "EABO: aborted read or write");
  EXPECT_STREQ(CGpibIntf::iberrToStr(20), "ETAB:  ibevent() / FindLstn() / FindRQS() failed");
  EXPECT_STREQ(CGpibIntf::iberrToStr(9), "??");
}

}  // namespace
