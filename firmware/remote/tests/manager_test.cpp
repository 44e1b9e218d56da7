// The interface manager: slots, the poll turn, restarts, block routing and the block wait.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "firmware/remote/CRemIntf.h"
#include "platform/clock.h"
#include "firmware/remote/tests/RemoteFakes.h"

using namespace remote_test;

namespace {

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallbackLog::Reset();
    DevLog::Reset();
    DevLog::Install(mgr);
  }
  // Every prepared block was ended or abandoned, exactly once.
  void TearDown() override {
    for (FakeBuffer* b : {&memBuffer, &tableBuffer}) {
      EXPECT_EQ(static_cast<std::size_t>(b->ends + b->aborts), b->prepared.size());
    }
  }
  // An interface owned by the test (not of type TCPIP, so the manager never deletes it).
  FakeIntf* addDevice(uint16_t type = IFC_TYPE_GPIB) {
    devices.push_back(std::make_unique<FakeIntf>(&mgr, type, "GPIB"));
    EXPECT_EQ(mgr.add(devices.back().get()), 0);
    return devices.back().get();
  }
  // A session: owned by the manager once added.
  FakeIntf* addSession(bool* deleted = nullptr) {
    auto* s = new FakeIntf(&mgr, IFC_TYPE_TCPIP, "TCPIP");
    s->deleted = deleted;
    EXPECT_EQ(mgr.add(s), 0);
    return s;
  }

  FakeBuffer memBuffer;
  FakeBuffer tableBuffer;
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  std::vector<std::unique_ptr<FakeIntf>> devices;  // outlive the manager
  CRemIntf mgr{&CallbackLog::Callback, buffers};
};

TEST_F(ManagerTest, IdleTurnOnlyMarksThePoll) {
  EXPECT_EQ(mgr.poll(), 0);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
  addDevice();
  EXPECT_EQ(mgr.poll(), 0);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
  EXPECT_TRUE(CallbackLog::texts().empty());
}

TEST_F(ManagerTest, SeventhInterfaceIsRefused) {
  for (int i = 0; i < CRemIntf::kNumSlots; ++i) addDevice();
  FakeIntf extra(&mgr, IFC_TYPE_USB);
  EXPECT_EQ(mgr.freeSlots(), 0);
  EXPECT_EQ(mgr.add(&extra), -1);
  EXPECT_EQ(mgr.find(nullptr, IFC_TYPE_USB), nullptr);
  EXPECT_EQ(mgr.find(nullptr, IFC_TYPE_GPIB), devices.front().get());
  EXPECT_EQ(mgr.getRemIntfInfoStr(), "Remote Interfaces: GPIB, GPIB, GPIB, GPIB, GPIB, GPIB");
}

// Before the main loop polls (the start-up reset), sessions whose peers left still hold
// their slots: a new connection takes the slot of one of them, never of a live one.
TEST_F(ManagerTest, FullSlotsGiveASessionWhosePeerLeftToANewOne) {
  for (int i = 0; i < 3; ++i) addDevice();
  bool goneDeleted = false, liveDeleted = false;
  FakeIntf* gone = addSession(&goneDeleted);
  addSession(&liveDeleted);
  addSession();
  FakeIntf refused(&mgr, IFC_TYPE_TCPIP, "TCPIP");
  EXPECT_EQ(mgr.add(&refused), -1);
  gone->closed = true;
  auto* fresh = new FakeIntf(&mgr, IFC_TYPE_TCPIP, "TCPIP");
  EXPECT_EQ(mgr.add(fresh), 0);
  EXPECT_TRUE(goneDeleted);
  EXPECT_FALSE(liveDeleted);
  EXPECT_EQ(mgr.freeSlots(), 0);
  EXPECT_EQ(mgr.add(&refused), -1);
}

TEST_F(ManagerTest, MessageIsAnsweredOncePerTurnWithEmptyAnswersToo) {
  FakeIntf* s = addSession();
  s->messages = {"*IDN?", ":OUTP ON"};
  EXPECT_EQ(mgr.poll(), 0);
  EXPECT_EQ(mgr.poll(), 0);
  ASSERT_EQ(s->written.size(), 2u);
  EXPECT_EQ(s->written[0], "ANS:*IDN?");
  EXPECT_EQ(s->written[1], "");  // the interface decides what an empty answer sends
  EXPECT_EQ(CallbackLog::texts(), (std::vector<std::string>{"*IDN?", ":OUTP ON"}));
  EXPECT_EQ(DevLog::locks(), 2);
}

TEST_F(ManagerTest, SessionOutsideTheMaskIsNotServed) {
  FakeIntf* s = addSession();
  s->messages = {"*IDN?"};
  EXPECT_EQ(mgr.startup(IFC_TYPE_GPIB), IF_SUCCESS);
  mgr.poll();
  EXPECT_TRUE(s->written.empty());
  EXPECT_EQ(mgr.exchangeInterface(IFC_TYPE_LXI_TCPIP), IF_SUCCESS);
}

TEST_F(ManagerTest, BlockRouting) {
  struct Case {
    const char* message;
    std::vector<std::string> executed;  // texts handed to the callback
    FakeBuffer* buffer;
    int dataType;
    unsigned short dwlType;  // 0: none set before the block
  };
  const Case cases[] = {
      {":TRAC:DATA #14", {}, &memBuffer, 0, 10},
      {":trac:def 1,1024;:TRAC:SEL 1;:TRAC #14", {":trac:def 1,1024;:TRAC:SEL 1;"}, &memBuffer, 0, 10},
      {":DIG:DATA #14", {}, &memBuffer, 1, 7},
      {":DIGital:DATA #14", {}, &memBuffer, 1, 7},
      {":SYST:FIRMware:DATA #14", {}, &tableBuffer, 1, 0},
      // A setting with "TRAC" before a table command does not send the table to memory.
      {":TRAC:SEL 1;:SEQ:DATA #14", {":TRAC:SEL 1;:SEQ:DATA #"}, &tableBuffer, 0, 0},
      // A '#' in a quoted string is text.
      {":MMEM:NAME \"a#1b\";:TRAC #14", {":MMEM:NAME \"a#1b\";"}, &memBuffer, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    CallbackLog::Reset();
    DevLog::dwl().clear();
    memBuffer.Clear();
    tableBuffer.Clear();
    FakeIntf intf(&mgr, IFC_TYPE_GPIB);
    intf.messages = {c.message};
    intf.blockData = "ABCD";
    EXPECT_EQ(mgr.processFifoCmd(&intf), 0);
    EXPECT_EQ(CallbackLog::texts(), c.executed);
    EXPECT_EQ(c.buffer->bytes, "ABCD");
    EXPECT_EQ(c.buffer->types, std::vector<int>{c.dataType});
    EXPECT_EQ(c.buffer->ends, 1);
    EXPECT_EQ(c.buffer->aborts, 0);
    std::vector<std::pair<unsigned short, unsigned short>> dwl;
    if (c.dwlType != 0) dwl.emplace_back(c.dwlType, 2);
    dwl.emplace_back(0, 2);  // reset after every block
    EXPECT_EQ(DevLog::dwl(), dwl);
    EXPECT_EQ(mgr.getActIOBuff(), nullptr);
  }
}

// A NUL byte would end the callback's text, while the session framed the block on all
// the bytes. Read as a space it keeps both in step: the block is received, never left to
// a session that waits for its buffer for ever; and dropping it instead would make
// "#", NUL, "1" a header the session never saw.
TEST_F(ManagerTest, NulBytesOfAMessageAreReadAsSpaces) {
  FakeIntf* s = addSession();
  s->messages.push_back(std::string(":TRAC\0:DATA #14", 16));
  s->blockData = "ABCD";
  mgr.poll();
  EXPECT_EQ(s->setBufferSizes, std::vector<unsigned long>{4});
  EXPECT_EQ(memBuffer.bytes, "ABCD");
  EXPECT_TRUE(CallbackLog::texts().empty());

  s->messages.push_back(std::string("*RST#\0" "1;:TRAC #14", 17));
  s->messages.push_back(std::string("*IDN\0?", 6));
  mgr.poll();
  mgr.poll();
  EXPECT_EQ(s->setBufferSizes, (std::vector<unsigned long>{4, 4}));
  EXPECT_EQ(CallbackLog::texts(), (std::vector<std::string>{"*RST# 1;", "*IDN ?"}));
}

TEST_F(ManagerTest, ZeroLengthHeaderReceivesNothingButAnswers) {
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  intf.messages = {"*IDN?;:SEQ:DATA #0"};
  EXPECT_EQ(mgr.processFifoCmd(&intf), 0);
  EXPECT_TRUE(intf.setBufferSizes.empty());
  EXPECT_EQ(intf.written, std::vector<std::string>{"ANS:*IDN?;:SEQ:DATA #"});
  EXPECT_EQ(mgr.getActIOBuff(), nullptr);
}

TEST_F(ManagerTest, FirmwareBlockEndsTheTurnWith100) {
  FakeIntf* s = addSession();
  tableBuffer.endResult = 100;
  s->messages = {"*OPC?;:SYST:FIRM:DATA #14"};
  s->blockData = "ABCD";
  EXPECT_EQ(mgr.poll(), 100);
  EXPECT_TRUE(s->written.empty());  // the answer is suppressed
}

TEST_F(ManagerTest, ShortBlockCommitsNothingAndIsReportedOnce) {
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  intf.deliverBytes = 2;  // the interface reports the block done after two bytes
  EXPECT_EQ(mgr.processFifoCmd(&intf), IF_ERROR_INV_LENGTH);
  EXPECT_EQ(memBuffer.bytes, "AB");
  EXPECT_EQ(memBuffer.ends, 0);
  EXPECT_EQ(memBuffer.aborts, 1);
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}));
}

TEST_F(ManagerTest, RefusedBufferConsumesTheBlockWithoutEndOrExtraReport) {
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  memBuffer.prepareResult = -1;  // e.g. no download target: the buffer queued its own row
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  EXPECT_EQ(mgr.processFifoCmd(&intf), -1);
  EXPECT_EQ(memBuffer.bytes, "");
  EXPECT_EQ(mgr.getRecvBinBlockSz(), 4u);
  EXPECT_EQ(memBuffer.ends, 0);
  EXPECT_EQ(memBuffer.aborts, 1);
  EXPECT_TRUE(DevLog::errors().empty());
}

TEST_F(ManagerTest, StalledBlockTimesOutOnTheClockSeam) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  intf.deliverBytes = 2;
  intf.stayInBlock = true;
  intf.onGetState = [&] { clock.advanceMs(1000); };
  EXPECT_EQ(mgr.processFifoCmd(&intf), IF_FAILED);
  EXPECT_EQ(intf.cancelSeconds, std::vector<int>{5});
  EXPECT_EQ(memBuffer.ends, 0);  // a cancelled block is not committed
  EXPECT_EQ(memBuffer.aborts, 1);
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_GPIB, IF_FAILED}}));
  EXPECT_EQ(mgr.getActIOBuff(), nullptr);
}

TEST_F(ManagerTest, SteadyProgressNeverTimesOut) {
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  intf.messages = {":TRAC #210"};
  intf.deliverBytes = 0;
  intf.stayInBlock = true;
  int calls = 0;
  intf.onGetState = [&] {
    clock.advanceMs(3000);
    if (++calls <= 10) {
      const unsigned char byte = static_cast<unsigned char>('0' + calls - 1);
      mgr.writeBlockToBuffer(&byte, 1);
    }
    if (calls == 10) intf.inBlock = false;
  };
  EXPECT_EQ(mgr.processFifoCmd(&intf), 0);
  EXPECT_EQ(memBuffer.bytes, "0123456789");
  EXPECT_EQ(memBuffer.ends, 1);
}

TEST_F(ManagerTest, SessionClosingMidBlockDropsTheBufferAndUnlocks) {
  FakeIntf intf(&mgr, IFC_TYPE_TCPIP);
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  intf.deliverBytes = 1;
  intf.stayInBlock = true;
  intf.onGetState = [&] { intf.closed = true; };
  EXPECT_EQ(mgr.processFifoCmd(&intf), 0);
  EXPECT_EQ(memBuffer.ends, 0);
  EXPECT_EQ(memBuffer.aborts, 1);
  EXPECT_EQ(DevLog::unlocks(), 1);
  EXPECT_TRUE(DevLog::errors().empty());
}

TEST_F(ManagerTest, CompleteBlockOfASessionThatLeftAtOnceIsEnded) {
  FakeIntf intf(&mgr, IFC_TYPE_TCPIP);
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  intf.stayInBlock = true;  // the session goes before it reports the block done
  intf.onGetState = [&] { intf.closed = true; };
  EXPECT_EQ(mgr.processFifoCmd(&intf), 0);
  EXPECT_EQ(memBuffer.bytes, "ABCD");
  EXPECT_EQ(memBuffer.ends, 1);
  EXPECT_EQ(memBuffer.aborts, 0);
  EXPECT_TRUE(DevLog::errors().empty());
}

TEST_F(ManagerTest, FailedPieceAbandonsTheBlockWithItsStatus) {
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  memBuffer.writeResult = -1;
  intf.messages = {":TRAC #14"};
  intf.blockData = "ABCD";
  EXPECT_EQ(mgr.processFifoCmd(&intf), -1);
  EXPECT_EQ(memBuffer.ends, 0);
  EXPECT_EQ(memBuffer.aborts, 1);
  EXPECT_EQ(mgr.getActIOBuff(), nullptr);
}

TEST_F(ManagerTest, FailedSetBufferIsReported) {
  FakeIntf intf(&mgr, IFC_TYPE_GPIB);
  intf.messages = {":TRAC #14"};
  intf.setBufferResult = IF_ERROR_INV_LENGTH;
  EXPECT_EQ(mgr.processFifoCmd(&intf), IF_ERROR_INV_LENGTH);
  EXPECT_EQ(DevLog::errors(), (std::vector<std::pair<unsigned short, long>>{{IFC_TYPE_GPIB, IF_ERROR_INV_LENGTH}}));
  EXPECT_EQ(mgr.getActIOBuff(), nullptr);
}

TEST_F(ManagerTest, ClosedSessionIsDeletedAndThePanelUnlocked) {
  bool deleted = false;
  FakeIntf* s = addSession(&deleted);
  s->closed = true;
  mgr.poll();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(mgr.freeSlots(), CRemIntf::kNumSlots);
  EXPECT_EQ(DevLog::unlocks(), 1);
}

TEST_F(ManagerTest, ThePanelMayAskForTheInterfaceWhileTheManagerUnlocksIt) {
  // The front panel redraws its interface symbol when it is unlocked; the manager sends
  // the unlock while it holds its own lock.
  static CRemIntf* manager = nullptr;
  static unsigned short asked = 0;
  manager = &mgr;
  asked = 0;
  tREMINTR_APIList_struct api;
  api.unlockSystem = [] {
    asked = manager->getSelectedInterface();
    return 0L;
  };
  mgr.setExternalAPIs(&api);
  addSession()->closed = true;
  mgr.poll();
  EXPECT_NE(asked, 0);
  EXPECT_EQ(asked, mgr.getSelectedInterface());
}

TEST_F(ManagerTest, ClosedSessionWhileAnotherIsServedKeepsThePanelLocked) {
  bool deleted = false;
  FakeIntf* gone = addSession(&deleted);
  FakeIntf* busy = addSession();
  gone->closed = true;
  busy->messages = {"*IDN?"};
  mgr.poll();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(DevLog::unlocks(), 0);
}

TEST_F(ManagerTest, DeferredRestartRunsAtTheEndOfTheNextTurnWithoutServing) {
  FakeIntf* dev = addDevice();
  bool deleted = false;
  FakeIntf* s = addSession(&deleted);
  s->messages = {"*IDN?"};
  EXPECT_EQ(mgr.Restart(true), 0);
  EXPECT_EQ(mgr.getCtlFlags(), CRemIntf::RI_RESTART);
  mgr.poll();
  EXPECT_TRUE(CallbackLog::texts().empty());
  EXPECT_TRUE(deleted);      // sessions end with a restart
  EXPECT_EQ(dev->closes, 1);  // devices are closed and started again
  EXPECT_EQ(dev->inits, 1);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
}

// An interface that needs a restart of its own is closed and started again alone at the
// end of the turn: the other device and the session are served on, the session stays.
TEST_F(ManagerTest, InterfaceThatNeedsARestartIsRestartedAlone) {
  struct Case {
    const char* name;
    std::function<void(FakeIntf&)> fail;
  };
  const Case cases[] = {
      {"its worker thread ended", [](FakeIntf& d) { d.extraState = IFC_NEED_RESTART; }},
      {"it cannot leave a stalled block",
       [](FakeIntf& d) {
         d.messages = {":TRAC #14"};
         d.blockData = "ABCD";
         d.deliverBytes = 2;
         d.stayInBlock = true;
         d.cancelResult = -2;
       }},
  };
  platform::VirtualClock clock;
  platform::ScopedClock scoped(clock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIntf failing(nullptr, IFC_TYPE_GPIB, "GPIB");  // these outlive the manager of the case
    FakeIntf other(nullptr, IFC_TYPE_USB, "USB");
    bool deleted = false;
    CRemIntf manager(&CallbackLog::Callback, buffers);
    failing.manager = other.manager = &manager;
    ASSERT_EQ(manager.add(&failing), 0);
    ASSERT_EQ(manager.add(&other), 0);
    auto* session = new FakeIntf(&manager, IFC_TYPE_TCPIP, "TCPIP");
    session->deleted = &deleted;
    ASSERT_EQ(manager.add(session), 0);
    session->messages = {"*IDN?"};
    other.messages = {"*OPC?"};
    c.fail(failing);
    failing.onGetState = [&] { clock.advanceMs(1000); };
    manager.poll();
    EXPECT_EQ(failing.closes, 1);
    EXPECT_EQ(failing.inits, 1);
    EXPECT_EQ(other.closes + other.inits, 0);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(session->written, std::vector<std::string>{"ANS:*IDN?"});
    EXPECT_EQ(other.written, std::vector<std::string>{"ANS:*OPC?"});
    EXPECT_EQ(manager.getCtlFlags(), 0u);
  }
}

TEST_F(ManagerTest, ImmediateRestartAndShutdown) {
  FakeIntf* dev = addDevice();
  EXPECT_EQ(mgr.Restart(false), 0);
  EXPECT_EQ(dev->inits, 1);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
  EXPECT_EQ(mgr.Shutdown(), 0);
  EXPECT_EQ(dev->closes, 2);
  EXPECT_EQ(mgr.find(nullptr, IFC_TYPE_GPIB), dev);  // devices stay registered
}

TEST_F(ManagerTest, InterfaceSwitchFromACommandHappensAtTheEndOfTheTurn) {
  FakeIntf* dev = addDevice();
  FakeIntf* s = addSession();
  s->messages = {":SYST:COMM:INT GPIB"};
  CallbackLog::hook() = [&](const char*) {
    EXPECT_EQ(mgr.exchangeInterface(IFC_TYPE_GPIB), IF_SUCCESS);
    EXPECT_EQ(mgr.getSelectedInterface(), IFC_TYPE_GPIB);  // at once
    EXPECT_EQ(dev->inits, 0);                              // the restart waits
  };
  mgr.poll();
  EXPECT_EQ(dev->inits, 1);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
}

TEST_F(ManagerTest, ExceptionInATurnLeavesNoFlagAndNoLockBehind) {
  FakeIntf* dev = addDevice();
  dev->messages = {"*IDN?"};
  dev->onGetState = [] { throw std::runtime_error("broken interface"); };
  EXPECT_EQ(mgr.poll(), 0);
  EXPECT_EQ(mgr.getCtlFlags(), 0u);
  dev->onGetState = nullptr;
  EXPECT_EQ(mgr.freeSlots(), CRemIntf::kNumSlots - 1);  // the mutex is free again
  EXPECT_EQ(mgr.Restart(false), 0);                      // not deferred: no turn runs
}

TEST_F(ManagerTest, ExceptionInTheCallbackFailsTheMessageOnly) {
  FakeIntf* dev = addDevice();
  dev->messages = {"*IDN?", "*OPC?"};
  CallbackLog::hook() = [](const char* text) {
    if (std::string(text) == "*IDN?") throw std::runtime_error("executor failure");
  };
  EXPECT_EQ(mgr.poll(), IF_FAILED);
  EXPECT_EQ(mgr.poll(), 0);
  EXPECT_EQ(dev->written, std::vector<std::string>{"ANS:*OPC?"});
}

TEST_F(ManagerTest, StopAllTcpipClientsSignalsSessionsOnly) {
  FakeIntf* lan = addDevice(IFC_TYPE_LXI);
  FakeIntf* s = addSession();
  lan->extraState = IFC_STOP_ALL_TCPIP_CLIENTS;
  mgr.poll();
  EXPECT_EQ(s->exits, 1);
  EXPECT_EQ(lan->exits, 0);
}

TEST_F(ManagerTest, FirmwareFromAnInterfaceEndsTheTurn) {
  FakeIntf* lan = addDevice(IFC_TYPE_LXI);
  FakeIntf* s = addSession();
  s->messages = {"*IDN?"};
  lan->extraState = IFC_RECV_FIRMWARE;
  EXPECT_EQ(mgr.poll(), 100);
  EXPECT_TRUE(s->written.empty());
}

TEST_F(ManagerTest, EventWakesTheMainLoopWait) {
  EXPECT_FALSE(mgr.waitForEvent(0));
  std::thread t([&] { mgr.signalEvent(); });
  EXPECT_TRUE(mgr.waitForEvent(10000));
  t.join();
  EXPECT_FALSE(mgr.waitForEvent(0));  // consumed
}

TEST(ManagerSingleton, InitCreatesOnceAndCloseForgets) {
  FakeBuffer a, b;
  CBuffer* buffers[2] = {&a, &b};
  CRemIntf* first = CRemIntf::init(&CallbackLog::Callback, buffers);
  EXPECT_EQ(CRemIntf::init(nullptr, nullptr), first);
  EXPECT_EQ(CRemIntf::GetInstance(), first);
  CRemIntf::close();
  EXPECT_EQ(CRemIntf::GetInstance(), nullptr);
}

}  // namespace
