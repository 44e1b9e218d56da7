// The remote-control manager: run states and their notifications, binding, the key
// ring between the window thread and the worker, and stopping threads that block.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/tests/lcd/LcdFixture.h"
#include "pc/control/tests/manager/ManagerFixture.h"

namespace pctest {
namespace {

using ::testing::ElementsAre;

// The position of the first `event` in `events`, events.size() when absent.
std::size_t positionOf(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}

TEST_F(ManagerTest, UnreachableAddressEndsOffWithTheLcdCleared) {
  RefusedPort refused;
  bind();
  log.clear();
  params.ip = "127.0.0.1";
  params.port = std::to_string(refused.port());
  lcd.FillRect(0, 0, 320, 240, 255);  // row 0 too: the LCD is black while the link is off
  ASSERT_TRUE(manager.Start());
  ASSERT_TRUE(log.waitFor("notify 5 CMR_OFF", 2));
  // Unbinding waits for the threads, which have ended or are ending.
  manager.Exit();
  // The worker ends after the failure without another change.
  EXPECT_THAT(log.milestones(), ElementsAre("notify 5 CMR_SHUTDWN", "reset leds", "notify 5 CMR_OFF",
                                            "notify 5 CMR_STARTUP", "notify 5 CMR_OFF"));
  EXPECT_EQ(manager.GetState(), pc::CMR_OFF);
  EXPECT_TRUE(trace.contains("failed to connect to network"));
  EXPECT_TRUE(trace.contains("End of CCtrlManager::StartupThreadProc() (line"));
  EXPECT_TRUE(trace.contains("communication error"));
  EXPECT_EQ(pc::testing::LitPixels(lcd.Snapshot()), 0);
  EXPECT_EQ(log.count("startup"), 0u);
}

TEST_F(ManagerTest, ConnectStartsTheGuiThenTurnsOnAndStopTurnsOff) {
  ASSERT_TRUE(bindOn());
  ASSERT_TRUE(log.waitFor("tick"));
  const std::vector<std::string> events = log.milestones();
  // Binding stops first (also when off); the start; the link bound (its busy symbol and
  // outcome through the GUI control), the GUI started, then on.
  ASSERT_GE(events.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 3),
              ElementsAre("notify 5 CMR_SHUTDWN", "reset leds", "notify 5 CMR_OFF"));
  const std::size_t startup = positionOf(events, "notify 5 CMR_STARTUP");
  const std::size_t bound = positionOf(events, "cmd 110 0");
  const std::size_t guiStarted = positionOf(events, "startup");
  const std::size_t on = positionOf(events, "notify 5 CMR_ON");
  EXPECT_LT(startup, bound);
  EXPECT_LT(bound, guiStarted);
  EXPECT_LT(guiStarted, on);
  EXPECT_LT(on, events.size());
  EXPECT_TRUE(manager.IsOn());
  EXPECT_STREQ(manager.GetStateName(), "CMR_ON");
  EXPECT_TRUE(trace.contains("Entering the main loop"));

  log.clear();
  ASSERT_TRUE(manager.Stop());
  // The worker may end (and set the state off) while Stop resets the LEDs.
  EXPECT_THAT(log.milestones(), ::testing::AnyOf(ElementsAre("notify 5 CMR_SHUTDWN", "reset leds", "notify 5 CMR_OFF"),
                                                 ElementsAre("notify 5 CMR_SHUTDWN", "notify 5 CMR_OFF", "reset leds")));
  EXPECT_FALSE(trace.contains("still running"));
  EXPECT_EQ(manager.ChannelIntfType(), 0);
}

TEST_F(ManagerTest, StopWhenOffStillNotifiesAndClearsTheLcd) {
  lcd.FillRect(10, 10, 20, 20, 255);
  ASSERT_TRUE(manager.Stop());
  EXPECT_EQ(pc::testing::LitPixels(lcd.Snapshot()), 400);  // unbound: no LCD to clear
  bind();
  log.clear();
  lcd.FillRect(10, 10, 20, 20, 255);
  lcd.FillRect(0, 0, 320, 1, 30);  // the start screen's line in row 0
  ASSERT_TRUE(manager.Stop());
  EXPECT_THAT(log.milestones(), ElementsAre("notify 5 CMR_SHUTDWN", "reset leds", "notify 5 CMR_OFF"));
  EXPECT_EQ(pc::testing::LitPixels(lcd.Snapshot()), 0);
}

TEST_F(ManagerTest, StateNamesAndChanges) {
  bind();
  log.clear();
  manager.SetState(7);
  manager.SetState(7);
  EXPECT_STREQ(manager.GetStateName(), "??");
  EXPECT_THAT(log.milestones(), ElementsAre("notify 5 ??"));
  manager.SetState(pc::CMR_OFF);
  EXPECT_STREQ(manager.GetStateName(), "CMR_OFF");
}

TEST_F(ManagerTest, BindingHandsTheCallbackTablesAndStartsOnlyWithBothTexts) {
  pc::testing::BoundKernel view;
  params.ip = "127.0.0.1";  // no port
  manager.Init(&view.kernel.GuiCtrl(), &sink, &view.kernel, &params);
  EXPECT_EQ(view.kernel.GuiCtrl().FirmwareCallbacks(), manager.GetFwCallbacks());
  EXPECT_NE(view.kernel.GuiCtrl().HardwareCallbacks(), nullptr);
  EXPECT_EQ(manager.GetGuiCtrl(), &view.kernel.GuiCtrl());
  EXPECT_EQ(pc::CCtrlManager::Published(), &manager);
  EXPECT_TRUE(trace.contains("INF: Beginning of CCtrlManager::Init() (line"));
  EXPECT_THAT(log.milestones(), ElementsAre("notify 5 CMR_SHUTDWN", "notify 5 CMR_OFF"));
  manager.Exit();
  EXPECT_FALSE(manager.IsBound());
  EXPECT_EQ(manager.GetGuiCtrl(), nullptr);
  EXPECT_FALSE(manager.PostNotify(1, 0));
}

TEST_F(ManagerTest, KeyZeroIsAcceptedAndKeysBeepUnlessOn) {
  int beeps = 0;
  manager.SetBeepHook([&] { ++beeps; });
  EXPECT_TRUE(manager.PostKey(0));
  EXPECT_FALSE(manager.PostKey(77));
  EXPECT_EQ(beeps, 1);

  // A peer that accepts and never answers: the link stays in its start.
  params.ip = "127.0.0.1";
  params.port = std::to_string(server.port());
  manager.SetQueryTimeoutMs(30000);
  bind();
  ASSERT_TRUE(server.waitReceived(1, 20000));
  EXPECT_EQ(manager.GetState(), pc::CMR_STARTUP);
  EXPECT_TRUE(manager.PostKey(0));
  EXPECT_FALSE(manager.PostKey(77));
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(manager.Beeps(), 2);
  EXPECT_EQ(log.count("key 77"), 0u);
}

TEST_F(ManagerTest, ThirtyKeysWaitWhileTheWorkerIsBusyAndTheThirtyFirstBeeps) {
  ASSERT_TRUE(bindOn());
  ASSERT_TRUE(gui.holdWorker());
  for (std::uint32_t key = 1; key <= 30; ++key) EXPECT_TRUE(manager.PostKey(key)) << key;
  EXPECT_FALSE(manager.PostKey(31));
  EXPECT_EQ(manager.Beeps(), 1);
  gui.release();
  ASSERT_TRUE(log.waitFor("key 30"));
  std::vector<std::string> keys;
  for (const std::string& e : log.events()) {
    if (e.rfind("key ", 0) == 0) keys.push_back(e);
  }
  std::vector<std::string> expected;
  for (int key = 1; key <= 30; ++key) expected.push_back("key " + std::to_string(key));
  EXPECT_EQ(keys, expected);
}

TEST_F(ManagerTest, AKeyWhileOnReachesTheGuiFollowedByATick) {
  ASSERT_TRUE(bindOn());
  const std::uint64_t handed = manager.KeysHanded();
  ASSERT_TRUE(manager.PostKey(77));
  ASSERT_TRUE(log.waitFor("key 77"));
  ASSERT_TRUE(log.waitFor("tick", log.count("tick") + 1));
  const std::vector<std::string> events = log.events();
  const std::size_t key = positionOf(events, "key 77");
  ASSERT_LT(key + 1, events.size());
  EXPECT_EQ(events[key + 1], "tick");
  EXPECT_EQ(manager.KeysHanded(), handed + 1);
  EXPECT_EQ(manager.Beeps(), 0);
}

TEST_F(ManagerTest, StopEndsAWorkerBlockedInAQuery) {
  answerBinding(server);
  manager.SetQueryTimeoutMs(30000);
  // Once on, the first tick asks something the peer never answers.
  bool asked = false;
  gui.onTick = [&] {
    if (asked) return;
    asked = true;
    char reply[64];
    manager.GetCore().DoQuery(":NEVER:ANSWERED?", reply, sizeof reply);
  };
  params.ip = "127.0.0.1";
  params.port = std::to_string(server.port());
  bind();
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON"));
  ASSERT_TRUE(waitMessage(server, ":NEVER:ANSWERED?"));
  ASSERT_TRUE(manager.Stop());
  EXPECT_EQ(manager.GetState(), pc::CMR_OFF);
  EXPECT_FALSE(trace.contains("still running"));
  EXPECT_TRUE(trace.contains("End of CCtrlManager::WorkerThreadProc() (line"));
}

// A listener whose accept queue is full: a further connect never completes its handshake.
class FullListener {
 public:
  FullListener() : m_listen(::socket(AF_INET, SOCK_STREAM, 0)) {
    const sockaddr_in a = bindLoopback(m_listen);
    ::listen(m_listen, 0);
    m_port = ntohs(a.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
      m_fillers.push_back(fd);
    }
  }
  ~FullListener() {
    for (const int fd : m_fillers) ::close(fd);
    ::close(m_listen);
  }
  int port() const { return m_port; }

 private:
  int m_listen;
  int m_port = 0;
  std::vector<int> m_fillers;
};

TEST_F(ManagerTest, StopEndsAStartupThreadBlockedInConnect) {
  FullListener listener;
  params.ip = "127.0.0.1";
  params.port = std::to_string(listener.port());
  bind();
  // The worker steps the start screen's bar while the connect waits.
  ASSERT_TRUE(log.waitFor("notify 1", 3));
  EXPECT_EQ(manager.GetState(), pc::CMR_STARTUP);
  ASSERT_TRUE(manager.Stop());
  EXPECT_EQ(manager.GetState(), pc::CMR_OFF);
  EXPECT_FALSE(trace.contains("still running"));
  EXPECT_EQ(log.count("startup"), 0u);
}

TEST_F(ManagerTest, StartAgainAfterStopRunsTheGuiStartAgain) {
  ASSERT_TRUE(bindOn());
  ASSERT_TRUE(manager.Stop());
  ASSERT_TRUE(manager.Start());
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON", 2));
  EXPECT_EQ(log.count("startup"), 2u);
  EXPECT_EQ(server.connections(), 2);
}

}  // namespace
}  // namespace pctest
