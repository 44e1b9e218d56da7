// The main window on the real executor of the simulated instrument: the screen switch
// with stub screens of the test's own, the keys no screen consumed, the mode LEDs, the
// routing of attribute changes, remote lockout and unlock, the factory-defaults question
// and the GUI command messages; golden pictures of the main window and of the lockout.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/KeyCodes.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/StatusBar.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/shell/panel/DevHwApi.h"
#include "gui/shell/testing/GuiHarness.h"
#include "platform/guikit/GUI.h"
#include "platform/guikit/WM.h"

namespace main_window_test {

const std::string kPictures = ARB_GUI_GOLDEN_DIR;

// What a stub screen, the stub status bar or the instrument saw.
struct Seen {
  int screen;  // the screen id; 0 the status bar
  int message;
  long data;
  friend bool operator==(const Seen&, const Seen&) = default;
};
void PrintTo(const Seen& s, std::ostream* os) { *os << "{" << s.screen << ", " << s.message << ", " << s.data << "}"; }

std::vector<Seen> g_seen;
std::vector<int> g_opened;       // screen ids in the order they opened
std::map<int, WM_HWIN> g_screens;  // open stub screens by id
long g_reactivateReply = 0;      // the stub screens' reply to 153
std::map<std::uint16_t, long> g_answers;  // attributes the instrument answers as the test says
std::vector<std::uint16_t> g_settings;    // the ids the front panel set
bool g_declineRows = false;

// What was seen besides the repaints.
std::vector<Seen> _NoRepaints() {
  std::vector<Seen> seen;
  for (const Seen& s : g_seen)
    if (s.message != msgs::kRepaint) seen.push_back(s);
  return seen;
}

int _ScreenId(WM_HWIN h) {
  const auto* id = static_cast<const int*>(WM_GetExtraData(h));
  return id != nullptr ? *id : -1;
}

void _cbStubScreen(WM_MESSAGE* msg) {
  const int id = _ScreenId(msg->target);
  switch (msg->id) {
    case msgs::kAttrChanged:
    case msgs::kRepaint:
    case msgs::kTakeFocus:
    case msgs::kReactivate:
    case msgs::kLanChanged:
      g_seen.push_back({id, msg->id, msg->data.v});
      return;
    case msgs::kAskReactivate:
      g_seen.push_back({id, msg->id, msg->data.v});
      msg->data.v = g_reactivateReply;
      return;
    case msgs::kClose:
      g_seen.push_back({id, msg->id, msg->data.v});
      g_screens.erase(id);
      WM_DeleteWindow(msg->target);
      return;
    case WM_PAINT:
      GUI_SetColor(0xFFFFFF);
      GUI_FillRect(0, 0, 319, 164);
      return;
    default:
      WM_DefaultProc(msg);  // keys go on to the main window
  }
}

WM_HWIN _OpenStub(int id, WM_HWIN parent, int repaint) {
  const WM_HWIN h = WM_CreateWindowAsChild(0, 21, 320, 165, parent, WM_CF_SHOW, _cbStubScreen, sizeof(int));
  *static_cast<int*>(WM_GetExtraData(h)) = id;
  WM_SetFocus(h);
  g_opened.push_back(id);
  g_seen.push_back({id, -1, repaint});  // -1: opened, with its repaint flag
  g_screens[id] = h;
  return h;
}

void _cbStubStatusBar(WM_MESSAGE* msg) {
  if (msg->id == msgs::kAttrChanged) g_seen.push_back({0, msg->id, msg->data.v});
  if (msg->id == SB_MSG_GET_LAST_MASK) msg->data.v = 0;
}

std::uint16_t _GetAttribute(S_GetAttArgs* args) {
  const auto answer = g_answers.find(args->cmdId);
  if (answer == g_answers.end() || args->atts == nullptr) return dev_GetFwApi()->GetAttribute(args);
  args->atts[0].Clear();
  args->atts[0].SetTag(kGenAttU16);
  args->atts[0].SetValue(static_cast<std::uint16_t>(answer->second));
  return 0;
}

std::uint16_t _SetAttribute(const S_SetAttArgs* args) {
  g_settings.push_back(args->cmdId);
  return dev_GetFwApi()->SetAttribute(args);
}

bool _GetErrDispParams(std::uint32_t row, std::int32_t* kind, std::uint32_t* ms, std::uint8_t* symbol) {
  return !g_declineRows && dev_GetFwApi()->GetErrDispParams(row, kind, ms, symbol);
}

FwCB _TestTable() {
  FwCB table = *dev_GetFwApi();
  table.GetAttribute = &_GetAttribute;
  table.SetAttribute = &_SetAttribute;
  table.GetErrDispParams = &_GetErrDispParams;
  return table;
}

// The LED mask as the panel driver holds it.
int _Leds() { return dev_GetHwApi()->get_LED_state(); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_opened.clear();
    g_screens.clear();
    g_answers.clear();
    g_settings.clear();
    g_reactivateReply = 0;
    g_declineRows = false;
  }
  void TearDown() override { _SetScreenOpener(nullptr); }

  // The GUI started with stub screens (or with the screens' own entry points).
  // With the screens' own entry points the instrument answers a function mode that has no
  // screen (unless the test set the mode itself): the empty work area with the focus on
  // the main client.
  void start(bool stubs = true) {
    if (!stubs) g_answers.emplace(1060, 9);
    _SetScreenOpener(stubs ? &_OpenStub : nullptr);
    gui.startup();
    DT_SetEnable(1);
    gui.step();
    g_seen.clear();
  }
  // The status bar replaced by a window that records its refresh masks.
  void recordStatusBar() {
    _MainState().statusBar = WM_CreateWindowAsChild(0, 187, 1, 1, 0, 0, _cbStubStatusBar);
  }
  static long send(int message, long data = 0) { return _SendData(_MainState().client, message, data); }
  int command(std::uint16_t id, long param = 0) { return gui.gui().sendGuiCmdMsg(id, param); }
  std::vector<int> frame() const {
    std::vector<int> pixels;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) pixels.push_back(gui.pixel(x, y));
    return pixels;
  }
  std::vector<int> channelBox() const {
    std::vector<int> pixels;
    for (int y = 0; y < 20; ++y)
      for (int x = 276; x < 320; ++x) pixels.push_back(gui.pixel(x, y));
    return pixels;
  }
  bool locked() const { return dev_GetFwApi()->IsRemoteIntfLocked() != 0; }
  bool showsLockout() const { return gui.pixel(20, 60) == 132 && gui.pixel(150, 84) == 5; }

  found3::TempTree root;
  FwCB table = _TestTable();
  GuiHarness gui{root.dir(), &table};
};

// --- Start-up and the main window's picture --------------------------------------------

TEST_F(MainWindowTest, StartsWithHeaderEmptyWorkAreaAndStatusBarAsItsGoldenPicture) {
  start(false);
  EXPECT_EQ(GUI_GetFwCB(), &table);
  EXPECT_EQ(GUI_GetHwCB(), dev_GetHwApi());
  EXPECT_EQ(WM_GetFocus(), _MainState().client);  // nothing opened: the main client has the focus
  EXPECT_EQ(gui.pixel(100, 10), 239);
  for (const int y : {19, 20, 186}) EXPECT_EQ(gui.pixel(100, y), 196) << y;
  EXPECT_EQ(gui.pixel(10, 195), 196);  // the status bar's title strip, body and fill
  EXPECT_EQ(gui.pixel(40, 220), 132);
  EXPECT_EQ(gui.pixel(1, 200), 239);
  const std::vector<int> box = channelBox();
  EXPECT_NE(std::find(box.begin(), box.end(), 0), box.end());
  EXPECT_NE(std::find(box.begin(), box.end(), 135), box.end());
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/main_window.png"));
}

TEST_F(MainWindowTest, InitDialogAnswersTheModeScreensHandle) {
  _SetScreenOpener(&_OpenStub);
  GuiCmdHandler handler = nullptr;
  const int screen = Main_InitDialog(&table, dev_GetHwApi(), &handler);
  EXPECT_EQ(handler, &_OnGuiCmdMsg);
  ASSERT_NE(screen, 0);
  EXPECT_EQ(screen, g_screens.at(40));
  EXPECT_EQ(g_opened, std::vector<int>{40});
  EXPECT_EQ(g_seen, (std::vector<Seen>{{40, -1, 2}, {40, msgs::kRepaint, 0}}));
  _SetScreenOpener(nullptr);
  g_answers[1060] = 9;  // a function mode without a screen
  EXPECT_EQ(Main_InitDialog(&table, dev_GetHwApi(), nullptr), 0);  // nothing opens
}

// --- Screens -------------------------------------------------------------------------

TEST_F(MainWindowTest, EachFunctionModeOpensItsScreenAndLightsItsModeLed) {
  struct Case {
    long mode;
    int screen;  // 0: none
    int led;     // 0: the LEDs stay as they were
  };
  const Case cases[] = {{0, 40, 1}, {1, 41, 2}, {2, 42, 4}, {3, 42, 4}, {4, 43, 8},
                        {5, 80, 16}, {6, 85, 16}, {9, 0, 0}};
  start();
  constexpr int kOthers = 0x3E0;  // setup LEDs: kept
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_opened.clear();
    dev_GetHwApi()->set_LED_state(kOthers | 0x1F);
    g_answers[1060] = c.mode;
    EXPECT_EQ(command(kGuiCmdUserMsg, c.mode), 0);
    EXPECT_EQ(command(kGuiCmdAttrChanged, 1060), 0);
    EXPECT_EQ(g_opened, c.screen != 0 ? std::vector<int>{c.screen} : std::vector<int>{});
    EXPECT_EQ(_Leds(), kOthers | (c.led != 0 ? c.led : 0x1F));
  }
}

TEST_F(MainWindowTest, AModeScreenReplacesTheOpenOneAndIsRepaintedWhenTheMessageAsksForIt) {
  start();
  ASSERT_EQ(g_screens.count(40), 1u);
  send(msgs::kOpenScreen, 41);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{40, msgs::kClose, 0}, {41, -1, 2}, {41, msgs::kRepaint, 0}}));
  g_seen.clear();
  send(msgs::kModeKey, keys::kSeq);  // no repaint flag for a mode key; then the focus
  EXPECT_EQ(g_seen, (std::vector<Seen>{{41, msgs::kClose, 0}, {42, -1, 0}, {42, msgs::kTakeFocus, 0}}));
  g_seen.clear();
  send(msgs::kOpenScreen, 99);  // no such screen
  send(msgs::kOpenMode, 7);     // no such mode
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(_MainState().modeId, 42);
}

TEST_F(MainWindowTest, ModeKeysOpenTheirModesScreenAndForgetTheSetupScreen) {
  struct Case {
    int key;
    int screen;
  };
  const Case cases[] = {{128, 40}, {129, 41}, {130, 42}, {131, 43}, {132, 80}, {138, 85},
                        {133, 40}, {134, 40}, {135, 40}, {136, 40}, {137, 40}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    send(msgs::kOpenScreen, screen_id::kOutputs);
    ASSERT_NE(_MainState().setupScreen, 0);
    g_opened.clear();
    g_seen.clear();
    send(msgs::kModeKey, 0x100 | c.key);  // only the low byte counts
    EXPECT_EQ(g_opened, std::vector<int>{c.screen});
    EXPECT_EQ(g_seen.back(), (Seen{c.screen, msgs::kTakeFocus, 0}));
    EXPECT_EQ(_MainState().setupScreen, 0);
  }
}

TEST_F(MainWindowTest, SetupScreensOpenOverTheModeScreenWhichStays) {
  start();
  for (const int id : {2, 4, 6, 7, 8, 9, 62, 63}) {
    SCOPED_TRACE(id);
    g_seen.clear();
    send(msgs::kOpenScreen, id);
    EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{id, -1, 0})});
    EXPECT_EQ(WM_GetParent(g_screens.at(id)), _MainState().client);
    EXPECT_EQ(_MainState().remoteSetupOpen, id == 63 ? 1 : 0);
  }
  EXPECT_EQ(_MainState().modeId, 40);
  EXPECT_EQ(g_screens.count(40), 1u);
}

TEST_F(MainWindowTest, AModeWithoutScreenLeavesTheEmptyWorkAreaWithTheFocusOnTheMainClient) {
  start(false);  // a function mode without a screen
  EXPECT_EQ(_MainState().modeScreen, 0);
  EXPECT_EQ(WM_GetFocus(), _MainState().client);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/main_window.png"));
  // Messages to the missing screen do nothing; Enter with no mode screen neither.
  gui.press({keys::kEnter});
  EXPECT_EQ(send(msgs::kRedrawSync), 0);
}

// --- The factory-defaults question (the main window answers its own box) --------------

TEST_F(MainWindowTest, FactoryDefaultsQuestionYesResetsAndNoKeepsAndBothGiveTheFocusBack) {
  struct Case {
    std::vector<int> keys;  // to the answer; Enter sends it
    bool reset;
  };
  const Case cases[] = {{{keys::kEnter}, false}, {{keys::kLeft, keys::kEnter}, true}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset);
    gui.scpi(":FREQ:RAST 1.5e9");
    send(msgs::kOpenScreen, screen_id::kFactoryDefaults);
    const WM_HWIN box = _MainState().factoryBox;
    ASSERT_NE(box, 0);
    EXPECT_EQ(WM_GetFocus(), box);
    EXPECT_EQ(WM_GetParent(box), _MainState().client);
    g_seen.clear();
    g_settings.clear();
    for (const int key : c.keys) gui.press({key});
    EXPECT_EQ(_MainState().factoryBox, 0);
    EXPECT_FALSE(WM_IsWindow(box));
    EXPECT_EQ(g_settings, c.reset ? std::vector<std::uint16_t>{1326} : std::vector<std::uint16_t>{});
    EXPECT_EQ(gui.scpi(":FREQ:RAST?") == "1.50000000000e+09", !c.reset);
    EXPECT_EQ(_NoRepaints(), std::vector<Seen>{(Seen{40, msgs::kTakeFocus, 0})});
  }
}

TEST_F(MainWindowTest, FactoryDefaultsQuestionWithoutAModeScreenGivesTheFocusToTheMainClient) {
  start(false);
  send(msgs::kOpenScreen, screen_id::kFactoryDefaults);
  ASSERT_NE(_MainState().factoryBox, 0);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/main_window_factory_question.png"));
  gui.press({keys::kEnter});
  EXPECT_EQ(_MainState().factoryBox, 0);
  EXPECT_EQ(WM_GetFocus(), _MainState().client);
  gui.press({'2'});  // the panel is not stuck
  EXPECT_EQ(gui.scpi(":INST:SEL?"), "2");
}

// --- Keys ----------------------------------------------------------------------------

TEST_F(MainWindowTest, ChannelKeysSelectTheChannelTellTheModeScreenAndRedrawTheHeader) {
  start();
  const std::vector<int> ch1 = channelBox();
  gui.press({'3'});
  EXPECT_EQ(gui.scpi(":INST:SEL?"), "3");
  EXPECT_EQ(_NoRepaints(), std::vector<Seen>{(Seen{40, msgs::kAttrChanged, 1002})});
  EXPECT_NE(channelBox(), ch1);
  gui.press({'1'});
  EXPECT_EQ(channelBox(), ch1);
}

TEST_F(MainWindowTest, OutputAndSyncKeysToggleTheirStateOfTheActiveChannel) {
  start(false);
  gui.press({'3', keys::kUnitMega});
  EXPECT_EQ(gui.scpi(":OUTP?"), "ON");
  EXPECT_EQ(gui.scpi(":INST:SEL 1;:OUTP?"), "OFF");
  gui.press({'3', keys::kUnitMega});
  EXPECT_EQ(gui.scpi(":INST:SEL 3;:OUTP?"), "OFF");
  const std::string sync = gui.scpi(":OUTP:SYNC?");
  gui.press({keys::kSync});
  EXPECT_NE(gui.scpi(":OUTP:SYNC?"), sync);
  send(msgs::kMainKey, 0x100 | keys::kSync);  // passed on by a screen: the low byte
  EXPECT_EQ(gui.scpi(":OUTP:SYNC?"), sync);
  EXPECT_EQ(gui.scpi(":SYST:ERR?"), "0, No error");
}

TEST_F(MainWindowTest, CancelAndBackAreConsumedAndOtherKeysChangeNothing) {
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  g_settings.clear();
  gui.press({keys::kCancel, keys::kBack, keys::kUp, '7', keys::kManualTrigger});
  EXPECT_EQ(GUI_GetKey(), 0);
  EXPECT_TRUE(g_settings.empty());
  EXPECT_EQ(frame(), before);
}

TEST_F(MainWindowTest, EnterReactivatesTheRemoteSetupScreenBeforeTheModeScreen) {
  start();
  send(msgs::kOpenScreen, screen_id::kRemoteIntf);
  g_seen.clear();
  gui.press({keys::kEnter});  // the remote screen has the focus and passes it on
  EXPECT_EQ(g_seen, (std::vector<Seen>{{63, msgs::kReactivate, 0}, {40, msgs::kTakeFocus, 0}}));
}

// --- The slave instrument and the manual trigger -------------------------------------

TEST_F(MainWindowTest, SlaveMessageAllowsOnlyChannelTwoWithoutCouplingOnASlave) {
  struct Case {
    long slave, channel, coupling;
    int allowed;
  };
  const Case cases[] = {{0, 1, 1, 1}, {1, 2, 0, 1}, {1, 2, 1, 0}, {1, 1, 0, 0}, {1, 3, 0, 0}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slave << c.channel << c.coupling);
    g_answers = {{1007, c.slave}, {1002, c.channel}, {1006, c.coupling}};
    EXPECT_EQ(Main_SlaveMessage(0, nullptr), c.allowed);
  }
  // A refusal with a parent: the notice as its child, with the focus.
  g_answers = {{1007, 1}, {1002, 1}, {1006, 0}};
  const WM_HWIN parent = g_screens.at(40);
  WM_HWIN notice = 0;
  EXPECT_EQ(Main_SlaveMessage(parent, &notice), 0);
  ASSERT_NE(notice, 0);
  EXPECT_EQ(WM_GetParent(notice), parent);
  EXPECT_EQ(WM_GetFocus(), notice);
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/main_window_slave_notice.png"));
}

// The keys the main window acts on itself change what the status bar shows (the sync
// state among it): each is followed by a refresh of the coupling, run-mode and sync
// fields, whether the key came straight (SYNC, output) or from a screen.
TEST_F(MainWindowTest, ItsOwnKeysRefreshTheStatusBar) {
  start(false);
  recordStatusBar();
  for (const int key : {keys::kSync, keys::kUnitMega, keys::kManualTrigger}) {
    SCOPED_TRACE(key);
    if (key != keys::kManualTrigger) {
      g_seen.clear();
      gui.press({key});
      EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{0, msgs::kAttrChanged, SB_REFRESH_BASE | SB_REFRESH_SYNC})});
    }
    g_seen.clear();
    send(msgs::kMainKey, key);
    EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{0, msgs::kAttrChanged, SB_REFRESH_BASE | SB_REFRESH_SYNC})});
  }
  g_seen.clear();
  send(msgs::kMainKey, keys::kEnter);  // not one of them: no refresh
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(MainWindowTest, ManualTriggerIsRequestedUnlessTheInstrumentIsASlave) {
  start();
  send(msgs::kMainKey, keys::kManualTrigger);
  EXPECT_EQ(g_settings, std::vector<std::uint16_t>{2023});
  g_settings.clear();
  g_answers = {{1007, 1}, {1002, 1}, {1006, 0}};
  send(msgs::kMainKey, keys::kManualTrigger);
  EXPECT_TRUE(g_settings.empty());
  EXPECT_EQ(WM_GetFocus(), g_screens.at(40));  // no notice without a parent
}

// --- Attribute changes and status-bar refreshes --------------------------------------

TEST_F(MainWindowTest, AttributeChangesGoToTheModeScreenAndTheStatusBarByTheirRow) {
  struct Case {
    long attribute;
    bool forwarded;
    long mask;  // 0: none
  };
  const Case cases[] = {{1002, true, 4},  {1028, true, 4},  {1064, true, 4},  {1018, false, 16},
                        {1019, false, 16}, {1027, false, 16}, {1036, false, 16}, {1038, false, 16},
                        {1039, false, 16}, {1022, false, 1},  {1024, false, 1},  {1025, false, 1},
                        {1047, false, 1},  {1119, false, 1},  {2000, false, 1},  {1051, false, 2},
                        {1052, false, 2},  {1326, false, 3},  {1054, false, 0},  {1060, false, 0}};
  start();
  recordStatusBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    g_seen.clear();
    EXPECT_EQ(command(kGuiCmdAttrChanged, c.attribute), 0);
    std::vector<Seen> expected;
    if (c.forwarded) expected.push_back({40, msgs::kAttrChanged, c.attribute});
    if (c.mask != 0) expected.push_back({0, msgs::kAttrChanged, c.mask});
    EXPECT_EQ(g_seen, expected);
  }
  g_seen.clear();
  send(msgs::kStatusRefresh, 8);
  EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{0, msgs::kAttrChanged, 8})});
}

// --- Remote lockout ------------------------------------------------------------------

TEST_F(MainWindowTest, LockDrawsTheLockoutPictureOnceAndUnlockBringsTheMainWindowBack) {
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  EXPECT_EQ(command(kGuiCmdLock), 0);
  EXPECT_TRUE(locked());
  EXPECT_TRUE(showsLockout());
  gui.step();
  EXPECT_TRUE(gui.matchesGolden(kPictures + "/main_window_lockout.png"));
  // A second lock draws nothing.
  dev_GetHwApi()->set_pixel(20, 60, 0);
  EXPECT_EQ(command(kGuiCmdLock), 0);
  EXPECT_EQ(gui.pixel(20, 60), 0);
  EXPECT_EQ(command(kGuiCmdUnlock), 0);
  EXPECT_FALSE(locked());
  gui.step();
  EXPECT_EQ(frame(), before);
}

TEST_F(MainWindowTest, UnlockWhileNotLockedOnlyRedrawsTheRemoteSymbol) {
  start(false);
  gui.step();
  dev_GetHwApi()->fill_rect(244, 1, 16, 18, 0);  // over the remote symbol
  dev_GetHwApi()->set_pixel(100, 100, 9);
  std::vector<int> expected = frame();
  EXPECT_EQ(command(kGuiCmdUnlock), 0);
  EXPECT_FALSE(locked());
  gui.step();
  const std::vector<int> after = frame();
  EXPECT_EQ(after[100 * 320 + 100], 9);
  int changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == expected[i]) continue;
    const int x = static_cast<int>(i % 320), y = static_cast<int>(i / 320);
    EXPECT_TRUE(x >= 242 && x < 273 && y >= 0 && y <= 20) << x << ", " << y;
    ++changed;
  }
  EXPECT_GT(changed, 0);  // the symbol is back
}

TEST_F(MainWindowTest, LockRebuildsTheTriggerGroupUnlessItsLastRefreshDidSo) {
  start();
  recordStatusBar();
  command(kGuiCmdLock);
  EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{0, msgs::kAttrChanged, 16})});
}

// A remote session may have changed anything the status bar shows: back to local, it
// reads its coupling, run-mode and sync fields (and so the trigger group) again, after
// the screens are back, whatever screen comes back.
TEST_F(MainWindowTest, UnlockRefreshesTheStatusBarAfterTheScreens) {
  struct Case {
    const char* name;
    long remoteMode;  // the function mode after the session
    bool setupOpen;
  };
  const Case cases[] = {{"same mode", 0, false}, {"another mode", 1, false}, {"a setup screen open", 1, true}};
  start();
  recordStatusBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setupOpen) send(msgs::kOpenScreen, screen_id::kOutputs);
    command(kGuiCmdLock);
    g_answers[1060] = c.remoteMode;
    g_seen.clear();
    command(kGuiCmdUnlock);
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen.back(), (Seen{0, msgs::kAttrChanged, SB_REFRESH_BASE | SB_REFRESH_SYNC}));
    EXPECT_NE(g_seen.front().screen, 0);  // the screens first
    g_seen.clear();
    command(kGuiCmdUnlock);  // no longer locked: the bar stays as it is
    EXPECT_TRUE(g_seen.empty());
  }
}

TEST_F(MainWindowTest, UnlockReactivatesTheModeScreenAsItsReplyAsks) {
  start();
  for (const long reply : {0L, 1L}) {
    SCOPED_TRACE(reply);
    g_reactivateReply = reply;
    command(kGuiCmdLock);
    g_seen.clear();
    command(kGuiCmdUnlock);
    EXPECT_EQ(g_seen, (std::vector<Seen>{{40, msgs::kAskReactivate, 0},
                                         {40, reply != 0 ? msgs::kReactivate : msgs::kTakeFocus, 0}}));
  }
}

TEST_F(MainWindowTest, UnlockInPatternModeKeepsThePulseScreen) {
  start();
  g_answers[1060] = 5;
  command(kGuiCmdUserMsg, 5);
  g_answers[1060] = 6;
  command(kGuiCmdLock);
  g_seen.clear();
  g_opened.clear();
  command(kGuiCmdUnlock);
  EXPECT_TRUE(g_opened.empty());
  EXPECT_EQ(g_seen, (std::vector<Seen>{{80, msgs::kAskReactivate, 0}, {80, msgs::kTakeFocus, 0}}));
}

TEST_F(MainWindowTest, UnlockAfterARemoteModeChangeOpensTheNewModesScreen) {
  start();
  command(kGuiCmdLock);
  g_answers[1060] = 1;
  g_seen.clear();
  command(kGuiCmdUnlock);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{40, msgs::kClose, 0}, {41, -1, 2}, {41, msgs::kRepaint, 0}}));
}

TEST_F(MainWindowTest, UnlockWithASetupScreenOpenReactivatesIt) {
  start();
  send(msgs::kOpenScreen, screen_id::kOutputs);
  command(kGuiCmdLock);
  g_seen.clear();
  command(kGuiCmdUnlock);
  EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{4, msgs::kReactivate, 0})});

  // A mode changed remotely: the new mode screen opens under the setup screen (no
  // repaint), then the setup screen is reactivated.
  command(kGuiCmdLock);
  g_answers[1060] = 4;
  g_seen.clear();
  command(kGuiCmdUnlock);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{40, msgs::kClose, 0}, {43, -1, 0}, {4, msgs::kReactivate, 0}}));
}

TEST_F(MainWindowTest, UnlockInAseqModeReactivatesTheRemoteSetupScreenFirst) {
  start();
  g_answers[1060] = 3;
  command(kGuiCmdUserMsg, 3);
  send(msgs::kOpenScreen, screen_id::kRemoteIntf);
  command(kGuiCmdLock);
  g_seen.clear();
  command(kGuiCmdUnlock);
  EXPECT_EQ(g_seen, (std::vector<Seen>{{63, msgs::kReactivate, 0}, {63, msgs::kReactivate, 0}}));
}

TEST_F(MainWindowTest, TheLanStateReachesTheRemoteSetupScreenOnlyWhenItChangedWithItsMask) {
  static std::uint32_t lanState = 0x32;
  table.GetLanState = [](std::uint32_t* state, std::uint32_t*, std::uint32_t*, std::uint32_t*) -> std::uint32_t {
    const bool changed = *state != lanState;
    *state = lanState;
    return changed ? 1 : 0;
  };
  start();
  send(msgs::kOpenScreen, screen_id::kRemoteIntf);
  g_seen.clear();
  GUI_RedrawLxiStatus();
  EXPECT_TRUE(g_seen.empty());
  lanState = 0x12;
  GUI_RedrawLxiStatus();
  EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{63, msgs::kLanChanged, 1})}) << "the mask of the changed fields";
  EXPECT_EQ(GUI_GetActLxiStatusIndicator(), 1);
  // The instrument's periodic LAN-state command does the same.
  g_seen.clear();
  command(kGuiCmdRedrawLxi);
  EXPECT_TRUE(g_seen.empty());
  lanState = 0x512;
  command(kGuiCmdRedrawLxi);
  EXPECT_EQ(g_seen, std::vector<Seen>{(Seen{63, msgs::kLanChanged, 1})});
  EXPECT_EQ(GUI_GetActLxiLanError(), 5);
}

// --- GUI command messages ------------------------------------------------------------

TEST_F(MainWindowTest, CommandsOutsideTheTableAnswerSixAndNoneChangesNothing) {
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  EXPECT_EQ(command(113), 6);
  EXPECT_EQ(command(99), 6);
  EXPECT_EQ(command(kGuiCmdNone, 5), 0);
  gui.step();
  EXPECT_EQ(frame(), before);
  EXPECT_FALSE(locked());
}

TEST_F(MainWindowTest, HeaderCommandTakesAnyNonZeroFlagAsOn) {
  start(false);
  for (const long flag : {5L, 0L, 1L, -1L, 0L}) {
    EXPECT_EQ(command(kGuiCmdMode, flag), 0);
    EXPECT_EQ(DT_IsEnabled(), flag != 0 ? 1 : 0) << flag;
  }
}

TEST_F(MainWindowTest, AnErrorRowTheTableDeclinesShowsNothing) {
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  g_declineRows = true;
  EXPECT_EQ(command(kGuiCmdShowError, 17), 0);
  EXPECT_EQ(command(kGuiCmdShowError, 0), 0);
  EXPECT_EQ(frame(), before);
}

TEST_F(MainWindowTest, SymbolCommandsDrawAndEraseInTheHeader) {
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  // Pixels of the rectangle (inclusive) that differ from the start.
  const auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += gui.pixel(x, y) != before[static_cast<std::size_t>(y * 320 + x)];
    return n;
  };
  EXPECT_EQ(command(kGuiCmdDrawErr), 0);
  EXPECT_GT(changed(228, 1, 241, 19), 0);
  EXPECT_EQ(command(kGuiCmdEraseErr), 0);
  EXPECT_EQ(frame(), before);
  dev_GetHwApi()->fill_rect(246, 4, 8, 8, 0);  // inside the remote symbol
  EXPECT_EQ(command(kGuiCmdRedrawLxi), 0);
  EXPECT_EQ(frame(), before);
  EXPECT_EQ(command(kGuiCmdDrawBusy), 0);
  EXPECT_GT(changed(212, 1, 224, 15), 0);
  EXPECT_EQ(command(kGuiCmdEraseBusy), 0);
  EXPECT_EQ(changed(212, 1, 224, 15), 0);
}

TEST_F(MainWindowTest, ALockFromAnotherThreadAndAnUnlockOnTheGuiThreadEndUnlocked) {
  // A client that connects and leaves at once: the accept thread locks, the main loop's
  // remote poll unlocks before the next GUI step.
  start(false);
  gui.step();
  const std::vector<int> before = frame();
  std::thread accept([&] { EXPECT_EQ(command(kGuiCmdLock), 0); });
  accept.join();
  EXPECT_FALSE(locked());  // queued for the GUI step
  EXPECT_EQ(command(kGuiCmdUnlock), 0);
  EXPECT_FALSE(locked());
  gui.step(2);
  EXPECT_EQ(frame(), before);
}

}  // namespace main_window_test
