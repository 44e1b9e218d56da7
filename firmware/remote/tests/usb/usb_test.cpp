// The USB-TMC device interface against the stand-in of the driver: opening and closing,
// line splitting, answers, block transfers and driver errors.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/clock.h"
#include "platform/usbtmc/usbtmc.h"

namespace remote_test {
namespace {

namespace usb = platform::usbtmc;

// Device option bits handed to the interface through getDevBitsOpts, masked by the bits asked for;
// atomic so a test can change it while the interface is running.
std::atomic<std::uint16_t> g_devOpts{0};
// What reached the manager's error report (from the test's thread and the worker's).
std::mutex g_reportMutex;
// Error codes passed to the manager's reportError, in arrival order; only touched under
// g_reportMutex.
std::vector<long> g_reportedErrors;
// Returns a copy taken under the lock, so callers can compare it while the worker may still
// append.
std::vector<long> Reported() {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  return g_reportedErrors;
}
void ClearReported() {
  std::lock_guard<std::mutex> lock(g_reportMutex);
  g_reportedErrors.clear();
}

// Each test gets a fresh fake host, a manager whose error report and device options go through the
// globals above, and one USB interface bound to that manager.
class UsbTest : public ::testing::Test {
 protected:
  // The globals are reset before the host is attached, so reports and options left by an earlier
  // test cannot leak into this one.
  void SetUp() override {
    g_devOpts = 0;
    ClearReported();
    host = &usb::attachHost();
    tREMINTR_APIList_struct api;
    api.reportError = [](unsigned short, long err) {
      std::lock_guard<std::mutex> lock(g_reportMutex);
      g_reportedErrors.push_back(err);
    };
    manager.setExternalAPIs(&api);
    tREMINTR_DevAPIList_struct dev;
    dev.getDevBitsOpts = [](std::uint16_t mask) -> std::uint16_t { return g_devOpts & mask; };
    manager.setDeviceAPIs(&dev);
  }
  // The interface is closed before the host goes away, so its closing requests still reach a host.
  void TearDown() override {
    intf.Close();
    usb::detachHost();
  }

  // Clears the host's log after a successful open, so a test's request checks see only what came
  // after the open.
  void start() {
    ASSERT_EQ(intf.Init(), IF_SUCCESS);
    host->clearLog();
  }
  // Messages the worker queued, taken as the manager takes them, until `n` came.
  std::vector<std::string> take(std::size_t n) {
    std::vector<std::string> got;
    char buf[CRemIntf::kMsgSize];
    WaitUntil([&] {
      while ((intf.GetState() & IFC_RECV_MSG) != 0) {
        const long len = intf.Read(buf, sizeof buf);
        got.emplace_back(buf, static_cast<std::size_t>(len));
      }
      return got.size() >= n;
    });
    return got;
  }
  // Starts a block of `total` bytes at the manager's buffer and runs SetBuffer.
  int32_t block(unsigned long total) {
    buffer.Clear();
    manager.setActIOBuff(&buffer);
    return intf.SetBuffer(total);
  }
  // The requests made, without the worker's status polls.
  std::vector<unsigned long> requests() const {
    std::vector<unsigned long> r;
    for (unsigned long code : host->requests()) {
      if (code != usb::kGetDrvStatus) r.push_back(code);
    }
    return r;
  }
  int resets() const {
    int n = 0;
    for (unsigned long r : host->requests()) n += r == usb::kResetBinaryBlockMech ? 1 : 0;
    return n;
  }

  usb::Host* host = nullptr;
  // The command callback answers every message with an empty string and returns 0. No receive
  // buffers are given.
  CRemIntf manager{[](const char*, char* a, unsigned long n) -> long {
                     if (n != 0) a[0] = '\0';
                     return 0;
                   },
                   nullptr};
  FakeBuffer buffer;
  CUsbIntf intf{"Kavor Electronics", "RV5730D", "0000001234", 0x71C35730, nullptr, &manager};
};

TEST_F(UsbTest, OpensWithItsIdentityAndClosesInOrder) {
  ASSERT_EQ(intf.Init(), IF_SUCCESS);
  const usb::Host::Identity id = host->identity();
  EXPECT_EQ(id.manufacturer, "Kavor Electronics");
  EXPECT_EQ(id.model, "RV5730D");
  EXPECT_EQ(id.serial, "0000001234");
  EXPECT_EQ(id.usbId, 0x71C35730u);
  EXPECT_TRUE(id.connected);
  // Eight open steps in this order, then exactly two close requests, 3 and 0x1F.
  EXPECT_EQ(requests(), (std::vector<unsigned long>{0x14, 0x15, 0x16, 0x17, 4, usb::Host::kMapStep, 0x1F, 2}));
  host->clearLog();
  intf.Close();
  EXPECT_FALSE(host->identity().connected);
  EXPECT_EQ(requests(), (std::vector<unsigned long>{3, 0x1F}));
  EXPECT_EQ(intf.GetType(), IFC_TYPE_USB);
  EXPECT_STREQ(intf.GetName(), "USB");
  EXPECT_STREQ(intf.GetModelName(), "RV5730D");
  EXPECT_STREQ(intf.GetSerialNo(), "0000001234");
  EXPECT_EQ(intf.GetIdCode(), 0x71C35730u);
  EXPECT_EQ(intf.CancelBinDatMode(5), -1);
  EXPECT_EQ(intf.setServiceRequestByte(0x40), 0);
}

// Fails each open step in turn with EIO. For i = 4 the log must read 0x14, 0x15, 0x16, 0x17, 4,
// then the cleanup 3 and 0x1F.
TEST_F(UsbTest, EachFailingOpenStepClosesWhatWasOpened) {
  const std::vector<unsigned long> steps = {0x14, 0x15, 0x16, 0x17, 4, usb::Host::kMapStep, 0x1F, 2};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    host->clearLog();
    host->failNext(steps[i], EIO);
    EXPECT_EQ(intf.Init(), IF_FAILED) << i;
    std::vector<unsigned long> expected(steps.begin(), steps.begin() + static_cast<long>(i) + 1);
    if (steps[i] == 0x1F) expected.push_back(2);  // connect is still attempted
    expected.push_back(3);
    expected.push_back(0x1F);
    EXPECT_EQ(host->requests(), expected) << i;
    EXPECT_FALSE(host->identity().connected) << i;
  }
  // The node is free again: the next open works.
  EXPECT_EQ(intf.Init(), IF_SUCCESS);
}

// Without an attached host, or with a null serial, Init fails. In the second case only the cleanup
// requests 3 and 0x1F are made.
TEST_F(UsbTest, OpenNeedsTheHostAndAllThreeTexts) {
  usb::detachHost();
  EXPECT_EQ(intf.Init(), IF_FAILED);
  host = &usb::attachHost();
  CUsbIntf noSerial("Kavor Electronics", "RV5730D", nullptr, 0x71C35730, nullptr, &manager);
  EXPECT_FALSE(noSerial.hasIdentity());
  EXPECT_EQ(noSerial.Init(), IF_FAILED);
  EXPECT_EQ(host->requests(), (std::vector<unsigned long>{3, 0x1F}));
}

// Messages hold at most 255 bytes. A longer line is dropped through its line end and reported once
// as IF_ERROR_INV_LENGTH, and the line after it still arrives.
TEST_F(UsbTest, SplitsLinesIntoMessages) {
  start();
  struct Case {
    const char* name;
    std::string sent;
    std::vector<std::string> messages;
    bool reported;
  };
  const std::string x200(200, 'X'), y100(100, 'Y'), l255(255, 'L');
  const std::vector<Case> cases = {
      {"one line", "*IDN?\n", {"*IDN?"}, false},
      {"line ends and blanks skipped", "A\r\n  B\n", {"A", "B"}, false},
      {"no line end, no more input", "C", {"C"}, false},
      {"leading line end: empty message", "\nD\n", {"", "D"}, false},
      {"a line across two reads", x200 + "\n" + y100 + "\n", {x200, y100}, false},
      {"255 bytes", l255 + "\n", {l255}, false},
      {"256 bytes dropped", std::string(256, 'L') + "\nE\n", {"E"}, true},
      {"300 bytes dropped whole", std::string(300, 'L') + "\r\nF\n", {"F"}, true},
      {"300 bytes without line end", std::string(300, 'L'), {}, true},
  };
  for (const Case& c : cases) {
    ClearReported();
    ASSERT_TRUE(host->send(c.sent)) << c.name;
    const std::size_t want = c.messages.size();
    std::vector<std::string> got = take(want);
    // With no message expected, take returns at once, so the extra 50 ms gives the worker time to
    // report. The 20 ms after that lets stray messages arrive to be caught by take(0).
    if (want == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (std::string& m : take(0)) got.push_back(std::move(m));
    EXPECT_EQ(got, c.messages) << c.name;
    EXPECT_EQ(Reported(), c.reported ? std::vector<long>{IF_ERROR_INV_LENGTH} : std::vector<long>{}) << c.name;
  }
}

// A write of 1023 bytes goes out as is, but 1024 is too long. A zero length succeeds and sends
// nothing. EINTR and EAGAIN are retried until the write goes through, while EIO fails the write.
// After Close, every write fails.
TEST_F(UsbTest, WriteSendsTheAnswerAsGiven) {
  start();
  const std::string full(1023, 'a');
  EXPECT_EQ(intf.Write(full.data(), full.size()), IF_SUCCESS);
  EXPECT_EQ(host->receive(), full);
  EXPECT_EQ(intf.Write("1\n", 2), IF_SUCCESS);
  EXPECT_EQ(host->receive(), "1\n");  // no terminator added
  const std::string big(1024, 'a');
  EXPECT_EQ(intf.Write(big.data(), big.size()), IF_ERROR_INV_LENGTH);
  EXPECT_EQ(intf.Write(nullptr, 3), IF_ERROR_INV_PARAMETER);
  EXPECT_EQ(intf.Write("x", 0), IF_SUCCESS);
  EXPECT_EQ(host->receive(20), std::nullopt);
  for (int err : {EINTR, EAGAIN}) {
    host->failWrites(2, err);
    EXPECT_EQ(intf.Write("again", 5), IF_SUCCESS) << err;
    EXPECT_EQ(host->receive(), "again") << err;
  }
  host->failWrites(1, EIO);
  EXPECT_EQ(intf.Write("lost", 4), IF_FAILED);
  intf.Close();
  EXPECT_EQ(intf.Write("closed", 6), IF_FAILED);
}

// 1000 block bytes in 512-byte slices reach the buffer in two writes, 512 and 488, with three
// slice acknowledgements. IFC_BBF_DONE is set only after SetBuffer.
TEST_F(UsbTest, BlockInSlices) {
  start();
  const std::string data(1000, 'b');
  host->setSliceSize(512);
  ASSERT_TRUE(host->send(":TRAC:DATA #41000" + data + "*IDN?\n"));
  // The text message ends at the block header's count digits; the block bytes are not part of it.
  EXPECT_EQ(take(1), std::vector<std::string>{":TRAC:DATA #41000"});
  EXPECT_EQ(intf.GetState() & IFC_BBF_DONE, 0u);
  EXPECT_EQ(block(1000), 0);
  EXPECT_EQ(buffer.bytes, data);
  EXPECT_EQ(buffer.writes, 2);
  EXPECT_EQ(host->sliceAcks(), (std::vector<std::uint32_t>{1, 1, 0x11}));
  EXPECT_NE(intf.GetState() & IFC_BBF_DONE, 0u);
  EXPECT_EQ(resets(), 0);
  // The text after the block is read once the block has ended.
  EXPECT_EQ(take(1), std::vector<std::string>{"*IDN?"});
}

// With 1000 bytes in 512-byte slices and a total of 700, the second slice crosses the total and is
// the block's last, so the block succeeds with 700 bytes. With 256-byte slices, the slice that
// reaches 700 is not the last, so SetBuffer returns -1 after two resets. A 500-byte block against
// a total of 1000 also fails.
TEST_F(UsbTest, BlockEndsThatConflictWithTheCount) {
  start();
  struct Case {
    const char* name;
    std::string header;
    std::size_t sent;
    std::size_t slice;
    unsigned long total;
    int32_t result;
    std::size_t buffered;
    int resets;
  };
  const std::vector<Case> cases = {
      {"slice beyond the total with the end", "#41000", 1000, 512, 700, 0, 700, 0},
      {"slice beyond the total without the end", "#41000", 1000, 256, 700, -1, 700, 2},
      {"end before the total", "#3500", 500, 512, 1000, -1, 500, 2},
  };
  for (const Case& c : cases) {
    // The log is cleared for each case so that resets() counts only this case's resets.
    host->clearLog();
    host->setSliceSize(c.slice);
    ASSERT_TRUE(host->send(":TRAC:DATA " + c.header + std::string(c.sent, 'c') + "*OPC?\n")) << c.name;
    ASSERT_EQ(take(1).size(), 1u) << c.name;
    EXPECT_EQ(block(c.total), c.result) << c.name;
    EXPECT_EQ(buffer.bytes.size(), c.buffered) << c.name;
    EXPECT_EQ(resets(), c.resets) << c.name;
    // Whatever was left of the block is dropped; the next line is text again.
    EXPECT_EQ(take(1), std::vector<std::string>{"*OPC?"}) << c.name;
  }
}

// Stalled slices make the block wait until no progress has been seen for kBlockNoProgressMs on the
// virtual clock. The wait must end within 100 ms after that, with two resets and nothing buffered.
TEST_F(UsbTest, BlockWithoutSlicesTimesOutOnTheClock) {
  start();
  host->stallSlices(true);
  ASSERT_TRUE(host->send("#3100" + std::string(100, 'd')));
  ASSERT_EQ(take(1).size(), 1u);
  platform::VirtualClock clock;
  platform::ScopedClock scope(clock);
  EXPECT_EQ(block(100), -1);
  EXPECT_GT(clock.nowMs(), CRemIntf::kBlockNoProgressMs);
  EXPECT_LT(clock.nowMs(), CRemIntf::kBlockNoProgressMs + 100);
  EXPECT_EQ(resets(), 2);
  EXPECT_TRUE(buffer.bytes.empty());
}

// SignalTimeToExit is called from the test's thread while SetBuffer waits on another. The 30 ms
// sleep gives that thread time to start waiting.
TEST_F(UsbTest, ExitDuringABlock) {
  start();
  host->stallSlices(true);
  ASSERT_TRUE(host->send("#3100" + std::string(100, 'd')));
  ASSERT_EQ(take(1).size(), 1u);
  int32_t result = 0;
  std::thread mainThread([&] { result = block(100); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  intf.SignalTimeToExit();
  mainThread.join();
  EXPECT_EQ(result, -1);
  EXPECT_GE(resets(), 1);
}

// Without kOptResetOnStatusErr, a driver error is only reported, as IF_FAILED, and the interface
// goes on receiving. With the option set, the queue is emptied and the state becomes exactly
// IFC_NEED_RESTART.
TEST_F(UsbTest, DriverErrorRestartsOnlyWithTheOption) {
  start();
  host->raiseError(0x42);
  ASSERT_TRUE(WaitUntil([&] {
    // Each check calls GetState, as the manager's polling would, since reports may also come from
    // the calling thread.
    intf.GetState();
    return !Reported().empty();
  }));
  EXPECT_EQ(Reported(), std::vector<long>{IF_FAILED});
  ASSERT_TRUE(host->send("still here\n"));
  EXPECT_EQ(take(1), std::vector<std::string>{"still here"});

  g_devOpts = CUsbIntf::kOptResetOnStatusErr;
  ASSERT_TRUE(host->send("queued\n"));
  // Waiting for the queued message makes the error strike with a non-empty queue, so the Read
  // below can show that the queue was emptied.
  ASSERT_TRUE(WaitUntil([&] { return (intf.GetState() & IFC_RECV_MSG) != 0; }));
  host->raiseError(0x43);
  std::uint32_t state = 0;
  ASSERT_TRUE(WaitUntil([&] {
    state = intf.GetState();
    return (state & IFC_NEED_RESTART) != 0;
  }));
  EXPECT_EQ(state, IFC_NEED_RESTART);
  char buf[64];
  EXPECT_EQ(intf.Read(buf, sizeof buf), 0);  // the queue was emptied
  // The manager's restart: closed and opened again, and working.
  intf.Close();
  ASSERT_EQ(intf.Init(), IF_SUCCESS);
  ASSERT_TRUE(host->send("again\n"));
  EXPECT_EQ(take(1), std::vector<std::string>{"again"});
}

}  // namespace
}  // namespace remote_test
