// The GUI control object on the simulated LCD and panel: what it opens, the boot screen,
// the error strip and the shutdown note, and the GUI command messages with their thread
// rule.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/shell/BootBitmaps.h"
#include "gui/shell/GuiPort.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/HeaderBitmaps.h"
#include "gui/shell/LcdHalApi.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"
#include "gui/shell/panel/tests/PanelFixture.h"
#include "platform/guikit/WM.h"
#include "platform/guikit/WindowTree.h"
#include "platform/instrument_paths.h"
#include "platform/main_wake.h"
#include "platform/png_reader.h"

namespace {

class GuiCtrlTest : public PanelFixture {
 protected:
  void TearDown() override {
    CGUICtrl::close();
    PanelFixture::TearDown();
  }
  // True when the frame holds the picture at (x, y).
  bool shows(const GUI_BITMAP& bm, int x, int y) const {
    const std::vector<std::uint8_t> frame = fb.frame();
    for (int r = 0; r < bm.ySize; ++r) {
      for (int c = 0; c < bm.xSize; ++c) {
        if (frame[(y + r) * 320 + x + c] != bm.data[r * bm.xSize + c]) return false;
      }
    }
    return true;
  }
  // True when every pixel of the rectangle (inclusive) has the index.
  bool all(int x0, int y0, int x1, int y1, int index) const {
    const std::vector<std::uint8_t> frame = fb.frame();
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (frame[y * 320 + x] != index) return false;
      }
    }
    return true;
  }
};

TEST_F(GuiCtrlTest, OpensThePanelAndTheLcdAndStartsTheKit) {
  CGUICtrl* gui = CGUICtrl::init();
  EXPECT_EQ(CGUICtrl::init(), gui);
  EXPECT_EQ(GetGUICtrl(), gui);
  EXPECT_EQ(GetGuiProgBar(), gui->getProgressBarObject());
  EXPECT_EQ(panel.opens, 1);
  EXPECT_EQ(fb.openDescriptors(), 1);
  EXPECT_EQ(LCD_L0_GetAPIList()->draw_wfm, &fbdev_draw_wfm);
  EXPECT_EQ(LCD_L0_GetAPIList()->set_color_to_lookup_table, &fbdev_set_color_to_lookup_table);
  EXPECT_EQ(gb_cGUIAL_APIList.read, &keypad_read);
  std::int16_t r[4];
  gui->getProgressBarObject()->getRect(&r[0], &r[1], &r[2], &r[3]);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2], r[3]}), (std::vector<int>{30, 200, 290, 220}));
  const IGuiCtrl& constGui = *gui;
  EXPECT_EQ(constGui.getStoreProgressBarObject(), gui->getStoreProgressBarObject());
  constGui.getStoreProgressBarObject()->getRect(&r[0], &r[1], &r[2], &r[3]);
  EXPECT_EQ((std::vector<int>{r[0], r[1], r[2], r[3]}), (std::vector<int>{100, 163, 300, 175}));
  // The kit's palette reached the display.
  EXPECT_EQ(fb.colourMap()[239].blue, 0xE000);

  // Without a main window a key from the panel waits in the kit's key buffer.
  panel.sim.injectKey(13);
  EXPECT_EQ(gui->poll(), 0);
  EXPECT_EQ(GUI_GetKey(), 13);

  CGUICtrl::close();
  EXPECT_EQ(panel.closes, 1);
  EXPECT_EQ(fb.openDescriptors(), 0);
}

// The controller reports a key whose code cannot be read: the GUI step delivers nothing
// (no key 0, which would toggle SYNC) and ends; the key is read once the controller
// answers again.
TEST_F(GuiCtrlTest, AKeyThatCannotBeReadEndsTheStepWithoutAKey) {
  CGUICtrl* gui = CGUICtrl::init();
  ASSERT_NE(gui, nullptr);
  panel.sim.injectKey(13);
  panel.sim.failRequest(2);
  EXPECT_EQ(gui->poll(), 0);
  int pressed = 0;
  GUI_GetKeyState(&pressed);
  EXPECT_EQ(pressed, 0) << "no key was delivered";
  EXPECT_EQ(GUI_GetKey(), 0);
  panel.sim.failRequest(2, false);
  EXPECT_EQ(gui->poll(), 0);
  EXPECT_EQ(GUI_GetKey(), 13);
}

TEST_F(GuiCtrlTest, ADriverThatFailsIsLoggedAndTheObjectStillWorks) {
  struct Case {
    const char* name;
    bool failLcd;
    const char* line;
  };
  for (const Case& c : {Case{"keypad", false, "ERR: CGUICtrl::initialize() (line="},
                        Case{"frame buffer", true, "ERR: CGUICtrl::initialize() (line="}}) {
    panel.sim.failRequest(platform::SimPanel::kOpen, !c.failLcd);
    fb.failRequest(platform::SimFrameBuffer::Request::Open, c.failLcd);
    testing::internal::CaptureStderr();
    CGUICtrl* gui = CGUICtrl::init();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(gui, nullptr) << c.name;
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
    const std::string what = c.failLcd ? "fbdev_init() failed, status=0x80000002, errno=5 (Input/output error)."
                                       : "keypad_init() failed! errno=5 (Input/output error).";
    EXPECT_NE(err.find(what), std::string::npos) << c.name << ": " << err;
    // Drawing and the GUI step are harmless.
    gui->drawLogo(1, 3);
    gui->getProgressBarObject()->setPos(50, 30);
    gui->drawErrorSymbol();
    EXPECT_EQ(gui->poll(), 0);
    EXPECT_EQ(!drawn().empty(), !c.failLcd) << c.name;
    CGUICtrl::close();
    panel.sim.failRequest(platform::SimPanel::kOpen, false);
    fb.failRequest(platform::SimFrameBuffer::Request::Open, false);
    fbdev_close();
    fb.reset();
  }
}

TEST_F(GuiCtrlTest, TheLogoScreenByPictureAndFlags) {
  struct Case {
    std::uint16_t picture;
    std::uint8_t flags;
    const GUI_BITMAP* message;
  };
  CGUICtrl* gui = CGUICtrl::init();
  for (const Case& c : {Case{1, 3, &bmsumsg}, Case{2, 3, &bmMsg_1}, Case{3, 3, &bmMsg_2}, Case{4, 2, nullptr},
                        Case{0, 1, nullptr}}) {
    fbdev_fill_rect(0, 0, 320, 240, 9);
    const std::uint64_t writes = fb.pictureWrites();
    clock.advanceMs(1000);  // past the picture's rate limit
    gui->drawLogo(c.picture, c.flags);
    const bool clear = (c.flags & 1) != 0, border = (c.flags & 2) != 0;
    const std::string what = "picture " + std::to_string(c.picture) + ", flags " + std::to_string(c.flags);
    EXPECT_TRUE(shows(bmMakerLogo, 110, 52)) << what;
    EXPECT_TRUE(shows(bmMakerName, 70, 100)) << what;
    EXPECT_TRUE(shows(bmMakerSlogan, 61, 117)) << what;
    EXPECT_EQ(at(0, 0), clear ? 0 : 9) << what;
    if (c.message != nullptr) {
      EXPECT_TRUE(shows(*c.message, 30, 182)) << what;
    } else {
      EXPECT_TRUE(all(30, 182, 143, 196, clear ? 0 : 9)) << what;
    }
    EXPECT_EQ(at(30, 200), border ? 255 : clear ? 0 : 9) << what;
    EXPECT_EQ(at(28, 210), border ? 255 : clear ? 0 : 9) << what;
    EXPECT_EQ(fb.pictureWrites(), writes + 1) << what;  // drawn through to the picture
  }
}

TEST_F(GuiCtrlTest, ErrorStripAndShutdownNote) {
  CGUICtrl* gui = CGUICtrl::init();
  fbdev_fill_rect(0, 0, 320, 240, 9);
  gui->drawErrorSymbol();
  EXPECT_TRUE(shows(bmError_unknown, 3, 5));
  EXPECT_TRUE(all(0, 0, 319, 4, 5));
  EXPECT_TRUE(all(109, 5, 319, 19, 5));
  EXPECT_TRUE(all(0, 20, 319, 20, 9));

  fbdev_fill_rect(0, 0, 320, 240, 9);
  gui->drawShutdownMessage();
  EXPECT_TRUE(shows(bmNote1M, 45, 42));
  EXPECT_TRUE(all(276, 42, 296, 84, 132));  // the fill reaches right of the note
  EXPECT_EQ(at(297, 84), 9);
  EXPECT_EQ(at(276, 85), 9);
  EXPECT_EQ(at(44, 42), 9);
}

// The header's notices and a text before a slow call are drawn while the GUI thread
// waits; the simulated LCD's picture has them while they stand, not only after the GUI
// step that drew them.
class GuiWaitTest : public GuiCtrlTest {
 protected:
  void SetUp() override {
    CGUICtrl::init();
    GUI_SetCallbackTables(nullptr, dev_GetHwApi());
    DT_SetEnable(1);
  }
  void TearDown() override {
    DT_SetEnable(0);
    GUI_SetCallbackTables(nullptr, nullptr);
    GuiCtrlTest::TearDown();
  }
  // The pixel of the picture on disk.
  static int pictured(int x, int y) {
    const auto p = platform::readIndexedPng(platform::instrumentPath("/sim/lcd.png"));
    return p ? p->pixels[static_cast<std::size_t>(y) * 320 + x] : -1;
  }
};

TEST_F(GuiWaitTest, ANoticeIsInThePictureBeforeItsTimeEnds) {
  fbdev_fill_rect(0, 0, 320, 240, 9);
  CGUICtrl::init()->poll();  // the picture of the screen before the notice
  ASSERT_EQ(pictured(100, 10), 9);
  const std::uint64_t writes = fb.pictureWrites();
  const std::uint64_t start = clock.nowMs();
  clock.advanceMs(30);  // a key handled right after the last picture
  DT_NotifyErr(1, 2000, 0);
  EXPECT_EQ(clock.nowMs() - start, 2030u);
  // The notice went out during its 2 s (the gap of 100 ms between pictures waited out):
  // the frame has the title back, the picture still the red strip and its words.
  EXPECT_EQ(fb.pictureWrites(), writes + 1);
  EXPECT_EQ(at(100, 10), 9);
  EXPECT_EQ(pictured(100, 10), 5);
  const auto picture = platform::readIndexedPng(platform::instrumentPath("/sim/lcd.png"));
  ASSERT_TRUE(picture.has_value());
  int same = 0;
  for (int i = 0; i < bmError_1.xSize * bmError_1.ySize; ++i)
    same += picture->pixels[static_cast<std::size_t>(7 + i / bmError_1.xSize) * 320 + 7 + i % bmError_1.xSize] ==
                    bmError_1.data[i]
                ? 1
                : 0;
  EXPECT_EQ(same, bmError_1.xSize * bmError_1.ySize);  // "DATA OUT OF RANGE !!!"
  CGUICtrl::init()->poll();
  EXPECT_EQ(pictured(100, 10), 9);  // the next GUI step shows the title again
}

TEST_F(GuiWaitTest, ATextBeforeASlowCallIsInThePictureFirst) {
  CGUICtrl::init()->poll();
  clock.advanceMs(40);
  fbdev_fill_rect(98, 114, 100, 13, 9);  // "Please wait..." in the remote setup's status area
  GUI_X_ShowFrame();
  EXPECT_EQ(pictured(120, 120), 9);
  EXPECT_EQ(clock.nowMs(), 100u);  // the rest of the gap between pictures waited out
}

// A command handler that records each command with the thread that ran it.
struct Handled {
  std::uint16_t id;
  std::int32_t param;
  std::thread::id thread;
  friend bool operator==(const Handled&, const Handled&) = default;
};
std::mutex g_handledMutex;
std::vector<Handled> g_handled;

int recordCommand(std::uint16_t id, std::int32_t param) {
  std::lock_guard lock(g_handledMutex);
  g_handled.push_back({id, param, std::this_thread::get_id()});
  return GuiCmdAnswer(id);
}

std::vector<Handled> handled() {
  std::lock_guard lock(g_handledMutex);
  return g_handled;
}

class GuiCommandTest : public GuiCtrlTest {
 protected:
  void SetUp() override {
    g_handled.clear();
    gui = CGUICtrl::init();
  }
  // Sends on a thread of its own; the answer.
  int sendFromAnotherThread(std::uint16_t id, long param) {
    int answer = 0;
    std::thread t([&] {
      other = std::this_thread::get_id();
      answer = gui->sendGuiCmdMsg(id, param);
    });
    t.join();
    return answer;
  }
  CGUICtrl* gui = nullptr;
  std::thread::id main = std::this_thread::get_id();
  std::thread::id other;
};

TEST_F(GuiCommandTest, WithoutAHandlerEveryCommandAnswersMinusOneAndIsLogged) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(gui->sendGuiCmdMsg(102, 0), -1);
  EXPECT_EQ(gui->sendGuiCmdMsg(102, 0), -1);  // the panel stays locked: not logged again
  EXPECT_EQ(gui->sendGuiCmdMsg(103, 0), -1);
  EXPECT_EQ(sendFromAnotherThread(110, 17), -1);
  EXPECT_EQ(gui->sendGuiCmdMsg(112, 1), -1);
  // The remote symbol's redraw follows every remote message: written once per argument.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gui->sendGuiCmdMsg(104, 0), -1);
  EXPECT_EQ(gui->sendGuiCmdMsg(104, 1), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  const auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("GUI command 102 (0) without a handler."), 1) << out;
  EXPECT_EQ(count("GUI command 103 (0) without a handler."), 1) << out;
  EXPECT_EQ(count("GUI command 110 (17) without a handler."), 1) << out;
  EXPECT_EQ(count("GUI command 112 (1) without a handler."), 1) << out;
  EXPECT_EQ(count("GUI command 104 (0) without a handler."), 1) << out;
  EXPECT_EQ(count("GUI command 104 (1) without a handler."), 1) << out;
  EXPECT_TRUE(handled().empty());
}

TEST_F(GuiCommandTest, StartupOpensTheMainWindowOnceAndInstallsItsHandler) {
  EXPECT_EQ(gui->startup(), 0);
  EXPECT_EQ(gui->startup(), 0);
  const std::string tree = guikit::dumpWindowTree();
  const auto first = tree.find("FRAMEWIN \"Main window\"");
  EXPECT_NE(first, std::string::npos) << tree;
  EXPECT_EQ(tree.find("FRAMEWIN \"Main window\"", first + 1), std::string::npos) << tree;
  EXPECT_EQ(gui->sendGuiCmdMsg(113, 0), 6);
  EXPECT_EQ(gui->sendGuiCmdMsg(100, 0), 0);
  EXPECT_EQ(gui->poll(), 0);
}

TEST_F(GuiCommandTest, CommandsOfOtherThreadsRunInTheNextGuiStep) {
  gui->installCmdHandler(&recordCommand);
  platform::takeMainWake();
  EXPECT_EQ(sendFromAnotherThread(107, 0), 0);
  EXPECT_EQ(sendFromAnotherThread(113, 4), 6);  // the handler's answer for an unknown id
  EXPECT_TRUE(handled().empty());
  EXPECT_TRUE(platform::takeMainWake());  // the main loop was woken for them
  gui->poll();
  EXPECT_EQ(handled(), (std::vector<Handled>{{107, 0, main}, {113, 4, main}}));
  gui->poll();
  EXPECT_EQ(handled().size(), 2u);  // each runs once
}

TEST_F(GuiCommandTest, HeaderOnOrOffIsAppliedAtOnceFromAnyThread) {
  gui->installCmdHandler(&recordCommand);
  EXPECT_EQ(sendFromAnotherThread(112, 0), 0);
  EXPECT_EQ(handled(), (std::vector<Handled>{{112, 0, other}}));
}

TEST_F(GuiCommandTest, ACommandOnTheGuiThreadRunsAfterThoseQueuedBeforeIt) {
  // A client that connects and leaves at once: the accept thread locks, the main thread
  // unlocks; the panel ends unlocked.
  gui->installCmdHandler(&recordCommand);
  EXPECT_EQ(sendFromAnotherThread(102, 0), 0);
  EXPECT_EQ(gui->sendGuiCmdMsg(103, 0), 0);
  EXPECT_EQ(handled(), (std::vector<Handled>{{102, 0, main}, {103, 0, main}}));
}

}  // namespace
