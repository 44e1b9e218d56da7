// The simulated panel controller: keys through its FIFO, the values it keeps and the
// record it writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/instrument_paths.h"
#include "platform/panel_keys.h"
#include "platform/sim_panel.h"

namespace {

// The fixture owns one descriptor. TearDown closes it unless a test closed it and set fd back to
// -1, which keeps a close from running twice.
class SimPanelTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (fd >= 0) panel.closeDevice(fd);
  }
  // Every key waiting, as the driver takes them (request 1, then 2).
  std::vector<int> takeKeys() {
    std::vector<int> keys;
    for (;;) {
      int status = 0;
      EXPECT_EQ(panel.request(fd, 1, &status), 0);
      if ((status & 1) == 0) return keys;
      int code = 0;
      EXPECT_EQ(panel.request(fd, 2, &code), 0);
      keys.push_back(code);
    }
  }
  std::string recordText() const {
    std::ifstream in(platform::instrumentPath("/sim/panel.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  found3::ScopedRoot root;
  platform::SimPanel panel;
  int fd = -1;
};

// openDevice creates /sim/keys as a FIFO with mode 0600. When the sending writer closes its end,
// no extra key appears. A later writer is still read, so a writer leaving does not end the keypad.
TEST_F(SimPanelTest, AWriterThatLeavesEndsNothing) {
  fd = panel.openDevice();
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::stat(platform::instrumentPath("/sim/keys").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::uint8_t two[] = {13, 128};
  std::string error;
  ASSERT_TRUE(platform::sendPanelKeys(two, &error)) << error;
  EXPECT_EQ(takeKeys(), (std::vector<int>{13, 128}));
  EXPECT_EQ(takeKeys(), (std::vector<int>{}));  // no phantom key after the writer left
  ASSERT_TRUE(platform::sendPanelKeys(two, &error)) << error;
  EXPECT_EQ(takeKeys(), (std::vector<int>{13, 128}));
}

// Key values i × 7 wrap modulo 256 over the 300 keys. The 400 polls leave room for polls in which
// no key has arrived yet.
TEST_F(SimPanelTest, ABurstArrivesWholeAndInOrder) {
  fd = panel.openDevice();
  std::vector<std::uint8_t> burst(300);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i * 7);
  std::string error;
  ASSERT_TRUE(platform::sendPanelKeys(burst, &error)) << error;
  std::vector<int> keys;
  // One key per poll, as the GUI takes them.
  for (int turn = 0; turn < 400 && keys.size() < burst.size(); ++turn) {
    int status = 0, code = 0;
    ASSERT_EQ(panel.request(fd, 1, &status), 0);
    if (status & 1) {
      ASSERT_EQ(panel.request(fd, 2, &code), 0);
      keys.push_back(code);
    }
  }
  EXPECT_EQ(keys, std::vector<int>(burst.begin(), burst.end()));
}

// Two injected keys: status keeps reporting 1 without taking the first. Request 2 hands out 8, and
// 9 stays queued behind it.
TEST_F(SimPanelTest, TheSlotHoldsOneKey) {
  fd = panel.openDevice();
  int value = 0;
  EXPECT_EQ(panel.request(fd, 2, &value), -1);  // nothing waiting
  EXPECT_EQ(errno, EAGAIN);
  panel.injectKey(8);
  panel.injectKey(9);
  EXPECT_EQ(panel.request(fd, 1, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(panel.request(fd, 1, &value), 0);  // still the same key
  EXPECT_EQ(panel.request(fd, 2, &value), 0);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(takeKeys(), (std::vector<int>{9}));
}

// A plain file under the FIFO's name is refused by sendPanelKeys and replaced by openDevice. The
// FIFO stays while any descriptor is open. After the last close it is gone, so sending reports
// that nobody reads the keypad, and a second close of the same descriptor fails.
TEST_F(SimPanelTest, ANonFifoOfTheNameIsReplacedAndTheFifoGoesWithTheLastClose) {
  std::filesystem::create_directories(platform::instrumentPath("/sim/"));
  std::ofstream(platform::instrumentPath("/sim/keys")) << "stale";
  std::string error;
  const std::uint8_t one[] = {13};
  EXPECT_FALSE(platform::sendPanelKeys(one, &error));  // a plain file is nobody's keypad
  EXPECT_NE(error.find("is no key FIFO"), std::string::npos) << error;
  fd = panel.openDevice();
  const int second = panel.openDevice();
  struct stat st {};
  ASSERT_EQ(::stat(platform::instrumentPath("/sim/keys").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(panel.closeDevice(second), 0);
  EXPECT_TRUE(platform::sendPanelKeys(one, &error)) << error;
  EXPECT_EQ(panel.closeDevice(fd), 0);
  fd = -1;
  EXPECT_FALSE(platform::sendPanelKeys(one, &error));
  EXPECT_EQ(error, "no instrument reads the keypad");
  EXPECT_EQ(panel.closeDevice(second), -1);
}

// Before any request the record lists every value as 0 and no system state. Each set request is
// followed by its get, after v is overwritten with -7, so the value must come from the panel. The
// record prints leds as four hex digits (0x205 becomes 0x0205). Request 31 stores the pid. Request
// 30 appends states 1 and 2 and refuses 3 without recording it. An unknown request gives ENOTTY, a
// null value gives -1, and an unknown descriptor gives EBADF.
TEST_F(SimPanelTest, ValuesAreKeptAndRecorded) {
  fd = panel.openDevice();
  EXPECT_EQ(recordText(),
            "leds: 0x0000\nbacklight: 0\nknob_direction: 0\nshutdown_timer: 0\npid: 0\nsystem_state:\n");
  struct Set {
    unsigned long set, get;
    int value;
  };
  for (const Set& s : {Set{20, 21, 0x205}, Set{22, 23, 80}, Set{10, 11, 1}, Set{32, 33, 150}}) {
    int v = s.value;
    ASSERT_EQ(panel.request(fd, s.set, &v), 0) << s.set;
    v = -7;
    ASSERT_EQ(panel.request(fd, s.get, &v), 0) << s.get;
    EXPECT_EQ(v, s.value) << s.get;
  }
  int v = 4242;
  EXPECT_EQ(panel.request(fd, 31, &v), 0);
  for (int state : {1, 2}) {
    v = state;
    EXPECT_EQ(panel.request(fd, 30, &v), 0);
  }
  v = 3;
  EXPECT_EQ(panel.request(fd, 30, &v), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(recordText(),
            "leds: 0x0205\nbacklight: 80\nknob_direction: 1\nshutdown_timer: 150\npid: 4242\nsystem_state: 1 2\n");
  EXPECT_EQ(panel.record().systemStates, (std::vector<int>{1, 2}));
  EXPECT_EQ(panel.request(fd, 99, &v), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(panel.request(fd, 21, nullptr), -1);
  EXPECT_EQ(panel.request(fd + 1, 21, &v), -1);
  EXPECT_EQ(errno, EBADF);
}

// A request number given to failRequest fails with EIO, and the refused state leaves systemStates
// empty. After clearing it the same request succeeds.
TEST_F(SimPanelTest, RequestsFailOnRequest) {
  panel.failRequest(platform::SimPanel::kOpen);
  EXPECT_EQ(panel.openDevice(), -1);
  EXPECT_EQ(errno, EIO);
  panel.failRequest(platform::SimPanel::kOpen, false);
  fd = panel.openDevice();
  panel.failRequest(30);
  int v = 1;
  EXPECT_EQ(panel.request(fd, 30, &v), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(panel.record().systemStates.empty());
  panel.failRequest(30, false);
  EXPECT_EQ(panel.request(fd, 30, &v), 0);
}

}  // namespace
