// The PC GUI control on the kit: the GUI's start (the kit from nothing, then the GUI's
// entry with the callback tables), keys for the next tick, and a restart of the link that
// rebuilds the window tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "pc/control/tests/lcd/LcdFixture.h"
#include "pc/control/tests/manager/ManagerFixture.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"

namespace pctest {
namespace {

// A GUI entry of the tests: one full-screen window in the focus that fills the LCD in
// green and logs the keys it gets. Globals, as the entry is a plain function.
struct TestGui {
  std::atomic<int> entries{0};
  std::atomic<int> staleWindowAtEntry{0};
  std::atomic<const FwCB*> firmware{nullptr};
  std::atomic<const HwCB*> hardware{nullptr};
  std::vector<WM_KEY_INFO> keys;  // GUI thread only
  WM_HWIN window = 0;
  std::vector<std::pair<std::uint16_t, std::int32_t>> commands;
};
TestGui g_gui;

void testWindow(WM_MESSAGE* msg) {
  if (msg->id == WM_PAINT) {
    GUI_SetColor(0x00FF00);
    GUI_FillRect(0, 0, 319, 239);
  } else if (msg->id == WM_KEY) {
    g_gui.keys.push_back(*static_cast<const WM_KEY_INFO*>(msg->data.p));
  }
}

int testHandler(std::uint16_t id, std::int32_t param) {
  g_gui.commands.emplace_back(id, param);
  return 0;
}

int testEntry(const FwCB* firmware, const HwCB* hardware, GuiCmdHandler* handler) {
  ++g_gui.entries;
  if (g_gui.window != 0 && WM_IsWindow(g_gui.window)) ++g_gui.staleWindowAtEntry;
  g_gui.firmware = firmware;
  g_gui.hardware = hardware;
  if (handler != nullptr) *handler = testHandler;
  g_gui.window = WM_CreateWindowAsChild(0, 0, 320, 240, WM_GetDesktopWindow(), WM_CF_SHOW, testWindow);
  WM_SetFocus(g_gui.window);
  return g_gui.window;
}

class GuiStartTest : public ManagerTest {
 protected:
  void SetUp() override {
    g_gui.entries = 0;
    g_gui.staleWindowAtEntry = 0;
    g_gui.keys.clear();
    g_gui.commands.clear();
    g_gui.window = 0;
    kernel.Init(&sink, &display);
    kernel.GuiCtrl().SetGuiEntry(testEntry);
  }
  void TearDown() override {
    manager.Exit();
    kernel.GuiCtrl().SetGuiEntry(nullptr);
  }
  pc::CGUICtrl& gui() { return kernel.GuiCtrl(); }

  // Its drawing notifications go to the event log too.
  pc::PanelDispParams display;
  pc::CRemCtrlKernel kernel;
};

TEST_F(GuiStartTest, StartupOpensTheGuiWithTheTablesAndInstallsItsHandler) {
  EXPECT_EQ(gui().sendGuiCmdMsg(104, 0), -1);  // no handler before the start
  gui().SetCallbackTables(manager.GetFwCallbacks(), kernel.HwCallbacks());
  GUI_DecChar = ',';
  EXPECT_EQ(gui().startup(), 0);
  EXPECT_EQ(GUI_DecChar, '.');
  EXPECT_EQ(g_gui.entries, 1);
  EXPECT_EQ(g_gui.firmware.load(), manager.GetFwCallbacks());
  EXPECT_EQ(g_gui.hardware.load(), kernel.HwCallbacks());
  EXPECT_EQ(gui().sendGuiCmdMsg(104, 3), 0);
  EXPECT_EQ(g_gui.commands, (std::vector<std::pair<std::uint16_t, std::int32_t>>{{104, 3}}));
}

TEST_F(GuiStartTest, AKeyReachesTheFocusWindowAtTheNextTickAndALaterOneReplacesIt) {
  gui().startup();
  gui().Tick();
  EXPECT_TRUE(gui().PutKey(77));
  gui().Tick();
  ASSERT_EQ(g_gui.keys.size(), 1u);
  EXPECT_EQ(g_gui.keys[0].key, 77);
  EXPECT_EQ(g_gui.keys[0].pressedCount, 1);
  gui().Tick();
  EXPECT_EQ(g_gui.keys.size(), 1u);

  g_gui.keys.clear();
  gui().PutKey(77);
  gui().PutKey(16);
  gui().Tick();
  ASSERT_EQ(g_gui.keys.size(), 1u);
  EXPECT_EQ(g_gui.keys[0].key, 16);
}

TEST_F(GuiStartTest, ARestartRebuildsTheWindowTreeAndPaintsTheFirstScreenAgain) {
  answerBinding(server);
  params.ip = "127.0.0.1";
  params.port = std::to_string(server.port());
  manager.Init(&gui(), &sink, &kernel, &params);
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON"));
  // The first tick after the start (at once, before any key is taken) paints the window.
  const std::uint64_t ticks = manager.TicksEnded();
  while (manager.TicksEnded() == ticks) std::this_thread::yield();
  EXPECT_EQ(kernel.Lcd().Snapshot().At(160, 120), pc::testing::kGreenPixel);
  ASSERT_TRUE(manager.Stop());
  EXPECT_EQ(kernel.Lcd().Snapshot().At(160, 120), pc::testing::kBlackPixel);

  ASSERT_TRUE(manager.Start());
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON", 2));
  const std::uint64_t again = manager.TicksEnded();
  while (manager.TicksEnded() == again) std::this_thread::yield();
  EXPECT_EQ(g_gui.entries, 2);
  EXPECT_EQ(g_gui.staleWindowAtEntry, 0);
  const pc::LcdFrame frame = kernel.Lcd().Snapshot();
  EXPECT_EQ(frame.At(160, 120), pc::testing::kGreenPixel);
  EXPECT_EQ(frame.At(0, 239), pc::testing::kGreenPixel);
}

// The front panel's own main window and first screen, started twice in one process.
TEST_F(GuiStartTest, TheFrontPanelStartedAgainShowsTheSameFirstScreen) {
  kernel.GuiCtrl().SetGuiEntry(nullptr);
  answerBinding(server);
  server.answerAllQueries("0\n");  // what the screens read
  params.ip = "127.0.0.1";
  params.port = std::to_string(server.port());
  // The LCD once the GUI has run a few ticks after the link came on.
  const auto settled = [this] {
    const std::uint64_t ticks = manager.TicksEnded();
    while (manager.TicksEnded() < ticks + 5) std::this_thread::yield();
    return kernel.Lcd().Snapshot();
  };
  manager.Init(&gui(), &sink, &kernel, &params);
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON"));
  const pc::LcdFrame first = settled();
  EXPECT_GT(pc::testing::LitPixels(first), 10000);
  ASSERT_TRUE(manager.Stop());
  ASSERT_TRUE(manager.Start());
  ASSERT_TRUE(log.waitFor("notify 5 CMR_ON", 2));
  const pc::LcdFrame again = settled();
  EXPECT_TRUE(std::equal(first.Bytes().begin(), first.Bytes().end(), again.Bytes().begin()));
}

}  // namespace
}  // namespace pctest
