// The control's window side: its properties and their narrow copies, window creation,
// reloading the parameters, message 1224 and the window thread's queue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pc/control/PanelController.h"
#include "pc/control/WindowMsgQueue.h"
#include "pc/control/tests/manager/ManagerFixture.h"

namespace pctest {
namespace {

using ::testing::ElementsAre;

// The window: what was marked for repainting, in order ("lcd", "all").
struct RecordingView final : pc::IPanelView {
  // Each partial repaint must be exactly the LCD rectangle, so a repaint of any other area fails
  // the test instead of being recorded as "lcd".
  void Invalidate(const pc::KeyRect& rect) override {
    EXPECT_EQ(rect, pc::kLcdRect);
    marks.emplace_back("lcd");
  }
  void InvalidateAll() override { marks.emplace_back("all"); }
  std::vector<std::string> marks;
};

// The command handler is a plain function with no captures, so it records into these globals;
// SetUp clears them for each test.
std::vector<long> g_headerDrawing;
std::vector<std::uint16_t> g_commands;
// Records every command id, and the parameter too when the id is the header-drawing command;
// answering 0 each time.
int headerHandler(std::uint16_t id, std::int32_t param) {
  g_commands.push_back(id);
  if (id == pc::kGuiCmdHeaderDrawing) g_headerDrawing.push_back(param);
  return 0;
}

// The control is declared last because it holds the view, queue, kernel and manager, so they are
// built before it and destroyed after it.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_headerDrawing.clear();
    g_commands.clear();
    // Every message the queue hands out is logged as a (code, value) pair before the control
    // handles it, so states() can read back the run states that were delivered.
    queue.SetHandler([this](std::uint32_t code, std::uint32_t value) {
      handled.emplace_back(code, value);
      control.OnWndMsg(code, value);
    });
  }
  // Handles what the window's queue holds now.
  void pump() {
    // A deadline of now means HandleOne never waits: the loop ends as soon as nothing is due.
    while (queue.HandleOne(pc::WindowMsgQueue::Clock::now())) {
    }
  }
  // Run-state values in the order they were handled. For example, creating the control with an
  // empty address yields {CMR_SHUTDWN, CMR_OFF}.
  std::vector<std::uint32_t> states() const {
    std::vector<std::uint32_t> out;
    for (const auto& [code, value] : handled) {
      if (code == pc::kNotifyRunState) out.push_back(value);
    }
    return out;
  }

  TraceCapture trace;
  scpitest::FakeScpiServer server;
  pc::WindowMsgQueue queue;
  RecordingView view;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> handled;
  pc::CRemCtrlKernel kernel;
  pc::CCtrlManager manager;
  pc::PanelController control{view, queue, &kernel, &manager};
};

TEST_F(ControllerTest, PropertiesAndTheirNarrowCopies) {
  // Defaults before anything is set: port 5025, an empty address, picture 239 and a 855 x 345
  // panel.
  EXPECT_EQ(control.PortNumber(), "5025");
  EXPECT_STREQ(control.GetPortNumber(), "5025");
  EXPECT_EQ(control.IPAddress(), "");
  EXPECT_STREQ(control.GetIPAddress(), "");
  EXPECT_FALSE(control.IsModified());
  EXPECT_EQ(control.GetPictureId(), 239u);
  EXPECT_EQ(control.GetWidth(), 855);
  EXPECT_EQ(control.GetHeight(), 345);
  EXPECT_TRUE(trace.contains("RV5730D ActiveX, build-date "));

  // 40 ASCII digits: the narrow copy keeps only the first 31.
  const std::string port40(40, '7');
  control.SetPortNumber(port40);
  EXPECT_EQ(control.PortNumber(), port40);
  EXPECT_EQ(std::string(control.GetPortNumber()), port40.substr(0, 31));
  EXPECT_TRUE(control.IsModified());
  EXPECT_TRUE(trace.contains("OnPortNumberChanged() (line"));

  // 40 two-byte characters: 63 bytes would split the 32nd, so 31 characters stay.
  std::string address;
  for (int i = 0; i < 40; ++i) address += "\xC3\xA9";
  control.SetIPAddress(address);
  EXPECT_EQ(std::string(control.GetIPAddress()), address.substr(0, 62));
  EXPECT_TRUE(trace.contains("OnIPAddressChanged() (line"));
  control.SetIPAddress("192.0.2.1");
  EXPECT_STREQ(control.GetIPAddress(), "192.0.2.1");

  // Each control keeps its own copies.
  pc::PanelController other{view, queue, &kernel, &manager};
  other.SetIPAddress("198.51.100.7");
  EXPECT_STREQ(control.GetIPAddress(), "192.0.2.1");
  EXPECT_STREQ(other.GetIPAddress(), "198.51.100.7");
}

TEST_F(ControllerTest, NarrowCopiesCutBeforeAnySplitCharacter) {
  // NarrowCopy keeps at most the given number of bytes and drops a trailing partial UTF-8
  // sequence. "a€" is 4 bytes, so a limit of 3 leaves "a", and a four-byte character under a limit
  // of 3 leaves nothing.
  EXPECT_EQ(pc::NarrowCopy("abc", 2), "ab");
  EXPECT_EQ(pc::NarrowCopy("abc", 5), "abc");
  EXPECT_EQ(pc::NarrowCopy("a\xE2\x82\xAC", 3), "a");  // a three-byte character
  EXPECT_EQ(pc::NarrowCopy("a\xE2\x82\xAC", 4), "a\xE2\x82\xAC");
  EXPECT_EQ(pc::NarrowCopy("\xF0\x9F\x98\x80", 3), "");
}

// Without OnCreate, LoadParameter neither creates the link nor queues a message nor opens a
// connection.
TEST_F(ControllerTest, LoadParameterBeforeTheWindowDoesNothing) {
  control.SetIPAddress("127.0.0.1");
  control.SetPortNumber(std::to_string(server.port()));
  control.LoadParameter();
  pump();
  EXPECT_FALSE(control.IsLinkCreated());
  EXPECT_EQ(manager.GetState(), pc::CMR_OFF);
  EXPECT_TRUE(handled.empty());
  EXPECT_EQ(server.connections(), 0);
}

// Creation binds the manager to the kernel's GUI control even with no address. It reports shutdown
// then off, and it never connects.
TEST_F(ControllerTest, AnEmptyAddressAtCreationStaysOffUntilLoadParameter) {
  EXPECT_EQ(control.OnCreate(), 0);
  EXPECT_TRUE(control.IsLinkCreated());
  EXPECT_EQ(manager.GetGuiCtrl(), &kernel.GuiCtrl());
  pump();
  EXPECT_THAT(states(), ElementsAre(pc::CMR_SHUTDWN, pc::CMR_OFF));
  EXPECT_EQ(server.connections(), 0);

  answerBinding(server);
  server.answerAllQueries("0\n");  // what the front panel reads when it opens
  control.SetIPAddress("127.0.0.1");
  control.SetPortNumber(std::to_string(server.port()));
  control.LoadParameter();
  // states() already holds the two states from creation, so back() has a value. HandleOne may wait
  // up to the deadline for the next message.
  const auto deadline = pc::WindowMsgQueue::Clock::now() + std::chrono::seconds(20);
  while (states().back() != pc::CMR_ON && pc::WindowMsgQueue::Clock::now() < deadline) queue.HandleOne(deadline);
  EXPECT_EQ(states().back(), pc::CMR_ON);
  EXPECT_EQ(server.connections(), 1);

  // Closing ends the link, leaves the manager off and unbound, and unbinds the kernel.
  control.OnClose();
  pump();
  EXPECT_FALSE(control.IsLinkCreated());
  EXPECT_EQ(manager.GetState(), pc::CMR_OFF);
  EXPECT_FALSE(manager.IsBound());
  EXPECT_FALSE(kernel.IsInitialised());
}

TEST_F(ControllerTest, RunStateNotificationsRepaintAndSwitchTheHeader) {
  control.OnCreate();
  pump();
  kernel.GuiCtrl().InstallCmdHandler(headerHandler);
  struct Case {
    std::uint32_t state;
    std::vector<std::string> marks;
    std::vector<long> header;
  };
  // CMR_ON marks the LCD, then the whole panel twice, and draws the header (1). Start-up and
  // shutdown mark only the LCD and hide the header (0). The unknown state 7 does nothing, and off
  // marks the whole panel without touching the header.
  const Case cases[] = {
      {pc::CMR_ON, {"lcd", "all", "all"}, {1}},
      {pc::CMR_STARTUP, {"lcd"}, {0}},
      {pc::CMR_SHUTDWN, {"lcd"}, {0}},
      {7, {}, {}},
      {pc::CMR_OFF, {"all"}, {}},
  };
  for (const Case& c : cases) {
    view.marks.clear();
    g_headerDrawing.clear();
    // The change reaches the control only through the queue, so it is seen after pump().
    manager.SetState(c.state);
    pump();
    EXPECT_EQ(view.marks, c.marks) << c.state;
    EXPECT_EQ(g_headerDrawing, c.header) << c.state;
  }
  EXPECT_TRUE(trace.contains("Running-State was Changed to CMR_SHUTDWN"));
}

TEST_F(ControllerTest, LcdLedAndUnknownCodes) {
  control.OnCreate();
  pump();
  kernel.GuiCtrl().InstallCmdHandler(headerHandler);
  struct Case {
    std::uint32_t code;
    std::vector<std::string> marks;
    std::vector<std::uint16_t> commands;
  };
  // Code 1 marks the LCD, and code 2 does too while also sending command 109. Codes 3 and 4
  // repaint everything, and 0, 6 and 1224 change nothing. The codes go to OnWndMsg directly,
  // bypassing the queue.
  const Case cases[] = {
      {1, {"lcd"}, {}}, {2, {"lcd"}, {109}}, {3, {"all"}, {}}, {4, {"all"}, {}}, {0, {}, {}}, {6, {}, {}}, {1224, {}, {}},
  };
  for (const Case& c : cases) {
    view.marks.clear();
    g_commands.clear();
    control.OnWndMsg(c.code, 0);
    EXPECT_EQ(view.marks, c.marks) << c.code;
    EXPECT_EQ(g_commands, c.commands) << c.code;
  }
}

TEST_F(ControllerTest, ThePanelIsPaintedWithTheLcdAndLeds) {
  control.OnCreate();
  // The LCD is filled white from row 1 down, so a point 10 pixels inside the LCD rectangle must
  // come out white. OnDraw also draws the mode LEDs, which DrawnModeLeds reports.
  kernel.FillRect(0, 1, 320, 239, 255);
  kernel.GuiCtrl().SetModeLeds(1);
  const pc::RgbCanvas panel = control.OnDraw();
  EXPECT_EQ(panel.Width(), pc::kPictureWidth);
  EXPECT_EQ(panel.At(pc::kLcdRect.left + 10, pc::kLcdRect.top + 10), (pc::RgbColour{255, 255, 255}));
  EXPECT_EQ(kernel.GuiCtrl().DrawnModeLeds(), 1);
}

// Four posts leave three pending: the second code 1 merges into the first still queued, which
// keeps its place ahead of 5 and 3. Once the queue is drained, a new code 1 is pending on its own.
TEST(WindowMsgQueue, PendingLcdRedrawsMergeAndOtherCodesKeepTheirOrder) {
  pc::WindowMsgQueue queue;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
  queue.SetHandler([&](std::uint32_t code, std::uint32_t value) { got.emplace_back(code, value); });
  std::thread poster([&] {
    queue.PostNotify(1, 0);
    queue.PostNotify(5, 2);
    queue.PostNotify(1, 0);
    queue.PostNotify(3, 0);
  });
  poster.join();
  EXPECT_EQ(queue.Pending(), 3u);
  while (queue.HandleOne(pc::WindowMsgQueue::Clock::now())) {
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}, {5, 2}, {3, 0}}));
  queue.PostNotify(1, 0);
  EXPECT_EQ(queue.Pending(), 1u);
}

TEST(WindowMsgQueue, ASentNotificationRunsOnTheWindowThreadAndWaitsForIt) {
  pc::WindowMsgQueue queue;
  const std::thread::id window = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  queue.SetHandler([&](std::uint32_t, std::uint32_t) { ranOn.push_back(std::this_thread::get_id()); });
  // SendNotify from another thread blocks until the window thread's HandleOne runs it, then
  // answers true. After Close, both posting and sending answer false.
  EXPECT_TRUE(queue.SendNotify(5, 1));  // on the window thread: at once
  bool answered = false;
  std::thread sender([&] { answered = queue.SendNotify(5, 0); });
  // The far deadline lets HandleOne wait for the sender's message. The loop ends once a message
  // has been handled.
  while (!queue.HandleOne(pc::WindowMsgQueue::Clock::now() + std::chrono::seconds(20))) {
  }
  sender.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{window, window}));

  queue.Close();
  EXPECT_FALSE(queue.PostNotify(1, 0));
  std::thread late([&] { answered = queue.SendNotify(5, 0); });
  late.join();
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace pctest
