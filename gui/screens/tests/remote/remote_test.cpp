// The remote-interface setup screen: the LAN state text, the MAC text, the text of an
// interface selection, the address fields and the way back to the system screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "gui/shell/panel/CGUICtrl.h"
#include "gui/screens/RemoteSetup.h"
#include "gui/screens/tests/rig/ScreenRig.h"
#include "gui/shell/GuiState.h"
#include "gui/shell/IpAddrCtrl.h"
#include "gui/shell/MessageBox.h"
#include "gui/shell/WidgetFrame.h"
#include "gui/shell/panel/DevHwApi.h"
#include "firmware/hardware/DeviceOptions.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/remote/RemoteSingletons.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "platform/gpib/gpib.h"
#include "platform/usbtmc/usbtmc.h"

namespace {

using screen_rig::Backend;
using screen_rig::ScreenRig;
using screen_rig::Widget;

constexpr const char* kFrame = "Remote Setup window";
constexpr std::uint16_t kLan = 2, kGpib = 16, kUsb = 8;

// Packs the LAN state word: type in the low bits, indicator from bit 4 and error code from bit 8.
// For example, lanWord(0, 1, 5) = 0 | 16 | 1280 = 1296.
std::uint32_t lanWord(int type, int indicator, int error) {
  return static_cast<std::uint32_t>(type | (indicator << 4) | (error << 8));
}

class RemoteFake : public ::testing::Test {
 protected:
  // Copies these ids' values from the instrument's own table into the fake. The fake tags each
  // write with the stored tag for its id, so ids the screen writes must already be known.
  void SetUp() override { rig.fw().seedFrom(*dev_GetFwApi(), {1291, 1306, 2120, 2121, 2122}, {}); }
  // The interface type is set before start so the screen opens on that interface's page. The call
  // log is cleared afterwards so tests only see calls made after the screen opened.
  void open(std::uint16_t type) {
    rig.fw().remoteType = type;
    rig.start();
    rig.keys({135, 32});
    rig.runUntilIdle();
    rig.clearCalls();
  }
  // Looks a widget up by id only inside the remote setup frame, so a widget with the same id in
  // another window is not found.
  std::optional<Widget> w(int id) const { return rig.widget(id, kFrame); }
  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kFake};
};

// ---- texts ----------------------------------------------------------------------------------

TEST_F(RemoteFake, LanStateTexts) {
  rig.start();
  char text[200];
  // While GPIB is the controlling interface, even an error code in the LAN word yields result 0
  // and no text.
  rig.fw().remoteType = kGpib;
  rig.fw().lan.state = lanWord(0, 1, 5);
  GUI_UpdateLanCache();
  EXPECT_EQ(remote_setup::lanStateText(text, sizeof text), 0);
  EXPECT_STREQ(text, "") << "the LAN does not control the instrument";
  rig.fw().remoteType = kLan;
  const char* const hint = "\n\nPress LAN button and modify\nthe LAN parameters.";
  // Codes 1-4 and 6 return the code and append the hint. Code 5 returns 5 with no hint. Code 9
  // falls back to the communication-test text and result 6.
  const std::vector<std::pair<int, std::string>> codes = {
      {1, "Failed to acquire a valid IP address"}, {2, "Rejected duplicate IP address."},
      {3, "Detected duplicate IP address"},         {4, "DHCP renewal error."},
      {5, "LAN cable disconnected."},               {6, "Communication test failed."},
      {9, "Communication test failed."}};
  for (const auto& [code, message] : codes) {
    rig.fw().lan.state = lanWord(0, 0, code);
    GUI_UpdateLanCache();
    const int result = remote_setup::lanStateText(text, sizeof text);
    EXPECT_EQ(result, code == 9 ? 6 : code);
    EXPECT_EQ(std::string(text), message + (code == 5 ? "" : hint)) << code;
  }
  rig.fw().lan.state = lanWord(0, 1, 0);
  GUI_UpdateLanCache();
  EXPECT_EQ(remote_setup::lanStateText(text, sizeof text), 6) << "indicator 1 with code 0";
  // Without room for the hint: the text alone; without room for the text: empty.
  char small[40];
  rig.fw().lan.state = lanWord(0, 0, 2);
  GUI_UpdateLanCache();
  remote_setup::lanStateText(small, sizeof small);
  EXPECT_STREQ(small, "Rejected duplicate IP address.");
  char tiny[10];
  remote_setup::lanStateText(tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "");

  // Type 7 has no name, so the expected line becomes "Connected ( IP)". The address lines are the
  // same for every type.
  const std::vector<std::pair<int, std::string>> types = {{0, "DHCP"}, {1, "Auto"}, {2, "Manual"}, {3, "GDB"}, {7, ""}};
  rig.fw().lan.ip = 0x0A0200C0;  // 192.0.2.10, first octet in the low byte
  rig.fw().lan.mask = 0x00FFFFFF;
  rig.fw().lan.gateway = 0x010200C0;
  for (const auto& [type, name] : types) {
    rig.fw().lan.state = lanWord(type, 0, 0);
    GUI_UpdateLanCache();
    EXPECT_EQ(remote_setup::lanStateText(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "Connected (" + name +
                                     " IP)\n  * IP  Address     192.0.2.10\n  * Subnet Mask  255.255.255.0\n"
                                     "  * Def Gateway  192.0.2.1\n");
  }
}

TEST(RemoteTexts, MacText) {
  // The buffer holds 17 characters plus the terminator. The input needs six hex digits, a dash and
  // six more. Without the dash, or with one character too many, the result is all zeros.
  char text[18];
  remote_setup::macText("0012AB-34CDEF", text);
  EXPECT_STREQ(text, "00:12:AB:34:CD:EF");
  remote_setup::macText("0012AB34CDEF", text);
  EXPECT_STREQ(text, "00:00:00:00:00:00");
  remote_setup::macText("0012AB-34CDEF0", text);
  EXPECT_STREQ(text, "00:00:00:00:00:00");
}

TEST_F(RemoteFake, InitializationTexts) {
  rig.start();
  char text[200];
  // Flash codes 'A', 'N' and 'G' supply the static address, mask and gateway, and 'B' decides
  // DHCP.
  rig.fw().flash = {{'A', "10.0.0.5"}, {'N', "255.0.0.0"}, {'G', "10.0.0.1"}};
  // Each spelling of off lists the static addresses from flash.
  for (const char* off : {"off", "OFF", "0"}) {
    rig.fw().flash['B'] = off;
    remote_setup::initText(kLan, text, sizeof text);
    EXPECT_STREQ(text,
                 "Initializing the LAN interface.\n  * IP  Address     10.0.0.5\n  * Subnet Mask  255.0.0.0\n"
                 "  * Def Gateway  10.0.0.1\nPlease wait...")
        << off;
  }
  rig.fw().flash['B'] = "yes";
  remote_setup::initText(kLan, text, sizeof text);
  EXPECT_STREQ(text, "Initializing the LAN interface.\n  * DHCP Enabled: Yes\nPlease wait...");
  // With no 'B' entry, ReadFlashParam returns -1, and the text is the same as for DHCP enabled.
  rig.fw().flash.erase('B');
  remote_setup::initText(kLan, text, sizeof text);
  EXPECT_STREQ(text, "Initializing the LAN interface.\n  * DHCP Enabled: Yes\nPlease wait...") << "unreadable";
  rig.fw().gpibAddress = 7;
  remote_setup::initText(kGpib, text, sizeof text);
  EXPECT_STREQ(text, "Initializing the GPIB interface.\n  * Primary Address: 7\nPlease wait...");
  remote_setup::initText(kUsb, text, sizeof text);
  EXPECT_STREQ(text, "Initializing the USB interface.\nPlease wait...");
}

// ---- the screen -----------------------------------------------------------------------------

TEST_F(RemoteFake, OpensOnTheControllingInterfacesPage) {
  open(kGpib);
  ASSERT_TRUE(w(256)) << "the GPIB address field";
  EXPECT_TRUE(rig.findText("Address:"));
  // Opening the screen adds 128 to the LED mask.
  EXPECT_EQ(dev_GetLEDsState() & 128, 128);
}

TEST_F(RemoteFake, AddressFieldsFollowTheDhcpSelection) {
  rig.fw().flash = {{'A', "192.168.0.223"}, {'E', "0012AB-34CDEF"}, {'H', "arb-host"}};
  // DHCP is off (1291 = 0), so the address fields show the flash values and can be edited.
  rig.fw().set(1291, screen_rig::u8(0));
  open(kLan);
  const auto ip = w(352);
  ASSERT_TRUE(ip);
  EXPECT_EQ(IPADDRCTRL_GetAddress(static_cast<short>(ip->handle)), 0xC0A800DFu) << "192.168.0.223";
  EXPECT_EQ(IPADDRCTRL_GetAddress(static_cast<short>(w(353)->handle)), 0u) << "unreadable 'N'";
  EXPECT_NE(WIDGET_IsObjActive(static_cast<short>(ip->handle)), 0);
  EXPECT_TRUE(rig.findText("00:12:AB:34:CD:EF"));
  EXPECT_TRUE(rig.findText("arb-host"));
  // DHCP on: 2120-2122 shown, the fields disabled.
  rig.fw().set(2120, screen_rig::u32(0x0A0200C0));
  rig.keys({13, 23, 13});
  // The key sequence must write 1291 = 1, and it must keep the U8 tag that SetUp seeded.
  const auto boot = rig.fw().lastSet(1291);
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->tag(), kGenAttU8);
  EXPECT_EQ(boot->number(), 1);
  EXPECT_EQ(IPADDRCTRL_GetAddress(static_cast<short>(w(352)->handle)), 0xC000020Au);
  EXPECT_EQ(WIDGET_IsObjActive(static_cast<short>(w(352)->handle)), 0);
}

TEST_F(RemoteFake, LanChangedRefillsTheAddresses) {
  // With DHCP on, the fields come from 2120-2122. Changing 2121 afterwards takes effect only
  // through message 208.
  rig.fw().set(1291, screen_rig::u8(1));
  open(kLan);
  rig.fw().set(2121, screen_rig::u32(0x00FFFFFF));
  const auto client = rig.widget(370, kFrame);
  ASSERT_TRUE(client);
  // The message goes to the parent of widget 370, the window that handles the page's messages.
  WM_MESSAGE msg{208, static_cast<WM_HWIN>(client->parent), 0, {0}};
  WM__SendMessage(static_cast<WM_HWIN>(client->parent), &msg);
  rig.runUntilIdle();
  // Mask 0x00FFFFFF becomes 0xFFFFFF00 in the control, that is 255.255.255.0.
  EXPECT_EQ(IPADDRCTRL_GetAddress(static_cast<short>(w(353)->handle)), 0xFFFFFF00u);
  msg.id = 205;
  WM__SendMessage(static_cast<WM_HWIN>(client->parent), &msg);
  rig.runUntilIdle();
  EXPECT_TRUE(w(352)) << "205 keeps the screen open";
}

// The RADIO moved to GPIB and Enter: the text drawn before the switch returns, then Done.
TEST_F(RemoteFake, SelectingGpibShowsTheInitializationThenDone) {
  rig.fw().gpibAddress = 9;
  open(kLan);
  rig.keys({32});  // Select Interface
  rig.runUntilIdle();
  ASSERT_TRUE(w(336));
  std::string seenDuringSwitch;
  // This is a copy of the fake's table with one entry wrapped. Captureless lambdas cannot capture,
  // so the rig, the output string and the forwarded entry are passed in through statics.
  FwCB table = *rig.fw().table();
  static ScreenRig* current = nullptr;
  static std::string* seen = nullptr;
  current = &rig;
  seen = &seenDuringSwitch;
  static std::uint16_t (*original)(std::uint16_t) = nullptr;
  original = table.SetRemoteIntfType;
  table.SetRemoteIntfType = [](std::uint16_t type) -> std::uint16_t {
    // Runs inside the switch, before the firmware changes anything, so it records what is on
    // screen at that moment.
    if (auto t = current->findText("Initializing the GPIB interface.")) *seen = t->text;
    return original(type);
  };
  GUI_SetCallbackTables(&table, GUI_GetHwCB());
  rig.keys({13, 22, 22, 13});
  rig.runUntilIdle();
  EXPECT_EQ(seenDuringSwitch, "Initializing the GPIB interface.");
  EXPECT_EQ(rig.fw().remoteType, kGpib);
  EXPECT_TRUE(rig.findText("Done."));
  // Reinstalls the fake's own table so the wrapper, whose statics point at this test's locals, is
  // not called later.
  GUI_SetCallbackTables(rig.fw().table(), GUI_GetHwCB());
}

TEST_F(RemoteFake, RefusedSwitchShowsError) {
  open(kGpib);
  rig.keys({32});
  // A nonzero remoteRow makes the fake's SetRemoteIntfType return that row and leave the type
  // unchanged, so the switch is refused.
  rig.fw().remoteRow = 107;
  rig.keys({13, 13});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.findText("Error."));
}

TEST_F(RemoteFake, LanThatReportsAnErrorShowsErrorThenItsText) {
  open(kGpib);
  rig.keys({32});
  // The error is set before switching to the LAN, so the result of the switch is followed by the
  // code 5 text.
  rig.fw().lan.state = lanWord(0, 0, 5);
  rig.keys({13, 23, 23, 13});
  rig.runUntilIdle();
  EXPECT_TRUE(rig.findText("LAN cable disconnected."));
}

// The LED masks written through the hardware table while it is installed.
class LedWrites {
 public:
  // The hardware table is copied and only set_LED_state is wrapped, so each mask is recorded and
  // then passed on to the saved entry. Because writes_ and original_ are static, only one instance
  // can be active at a time.
  LedWrites() {
    writes_ = &seen;
    original_ = GUI_GetHwCB()->set_LED_state;
    table_ = *GUI_GetHwCB();
    table_.set_LED_state = [](std::int32_t mask) {
      writes_->push_back(mask);
      return original_(mask);
    };
    GUI_SetCallbackTables(GUI_GetFwCB(), &table_);
  }
  ~LedWrites() {
    table_.set_LED_state = original_;
    GUI_SetCallbackTables(GUI_GetFwCB(), GUI_GetHwCB());
    writes_ = nullptr;
  }
  // The masks in the order they were written while the object is alive.
  std::vector<std::int32_t> seen;

 private:
  static inline std::vector<std::int32_t>* writes_ = nullptr;
  static inline std::int32_t (*original_)(std::int32_t) = nullptr;
  // The installed table lives in the object, so it stays installed only as long as the object
  // exists.
  HwCB table_{};
};

// The instrument's periodic LAN-state command (104) with a changed state reaches the open
// selection page (208): the status follows the cable.
TEST_F(RemoteFake, TheLanStateCommandRefreshesTheSelectionPage) {
  // The fields are state, ip, mask and gateway. Indicator 3 with code 0 is shown as connected.
  rig.fw().lan = {lanWord(0, 3, 0), 0x0A0200C0, 0x00FFFFFF, 0};
  open(kLan);
  rig.keys({32});
  rig.runUntilIdle();
  ASSERT_TRUE(rig.findText("Connected (DHCP IP)"));
  for (const auto& [state, shown] : {std::pair{lanWord(0, 1, 5), "LAN cable disconnected."},
                                     std::pair{lanWord(0, 3, 0), "Connected (DHCP IP)"}}) {
    rig.fw().lan.state = state;
    rig.clearTexts();
    // The redraw command alone has to pick up the new state. The fake's GetLanState reports a
    // change only when a value differs from the caller's previous copy.
    rig.gui().sendGuiCmdMsg(kGuiCmdRedrawLxi, 0);
    rig.runUntilIdle();
    EXPECT_TRUE(rig.findText(shown)) << shown;
    EXPECT_FALSE(rig.findText("Press LAN button and modify")) << "no hint with code 5";
  }
  // Nothing changed: nothing drawn again.
  rig.clearTexts();
  rig.gui().sendGuiCmdMsg(kGuiCmdRedrawLxi, 0);
  rig.runUntilIdle();
  EXPECT_FALSE(rig.findText("Connected (DHCP IP)"));
}

// Cancel on the MENU: back to the system screen. The way out keeps only the mode LEDs of
// the mask (here the standard-waveform LED, lit beside 128), then the system screen writes
// its own mask 128, which switches the mode LEDs off as every opening of it does.
TEST_F(RemoteFake, CancelOnTheMenuReturnsToTheSystemScreen) {
  open(kGpib);
  EXPECT_EQ(dev_GetLEDsState(), 128) << "opened from the system screen: 128 with 128 added";
  rig.keys({8});  // field -> MENU
  ASSERT_TRUE(rig.widget(370, kFrame));
  // Lit directly, before LedWrites is installed, so this write is not part of leds.seen.
  GUI_GetHwCB()->set_LED_state(128 | 1);
  LedWrites leds;
  rig.keys({8});
  rig.runUntilIdle();
  EXPECT_FALSE(rig.widget(370, kFrame));
  EXPECT_TRUE(rig.widget(370, "System Dialog"));
  EXPECT_EQ(leds.seen, (std::vector<std::int32_t>{1, 128})) << "mode LED kept, then the system screen's";
}

// The MENU shows four of its five items: LCI comes into view below LAN.
// The MENU's choice of the LCI item (141 with 64), as the MENU sends it.
void openLci(ScreenRig& rig) {
  const auto menu = rig.widget(370, kFrame);
  ASSERT_TRUE(menu);
  // The message is sent to the parent of widget 370, with the menu's handle as the source and 64
  // as the data.
  WM_MESSAGE msg{141, static_cast<WM_HWIN>(menu->parent), static_cast<WM_HWIN>(menu->handle), {0}};
  msg.data.v = 64;
  WM__SendMessage(static_cast<WM_HWIN>(menu->parent), &msg);
  rig.runUntilIdle();
}

TEST_F(RemoteFake, LciNoRebuildsAndWritesNothing) {
  open(kLan);
  openLci(rig);
  EXPECT_TRUE(rig.findText("Reset LAN", true));
  rig.keys({13});  // No, selected first
  rig.runUntilIdle();
  // No write of 1303 was logged, so the reset was not requested.
  EXPECT_TRUE(rig.fw().sets(1303).empty());
  EXPECT_TRUE(w(272)) << "the page built again";
}

TEST_F(RemoteFake, LciYesWrites1303) {
  // Without this entry, tagOf would return kGenAttNone, and the logged write would carry no tag.
  rig.fw().set(1303, screen_rig::u8(0));  // declared, so that the write keeps its tag
  open(kLan);
  openLci(rig);
  ASSERT_TRUE(rig.findText("Reset LAN", true));
  const auto menu = rig.widget(370, kFrame);
  ASSERT_TRUE(menu);
  // Sends message 122 with the answer record for 1303, as the message box would, without drawing
  // the box.
  MESSAGEBOX_ANSWER answer{1303, MB_ANSWER_YES};
  WM_MESSAGE msg{122, static_cast<WM_HWIN>(menu->parent), 0, {0}};
  msg.data.p = &answer;
  WM__SendMessage(static_cast<WM_HWIN>(menu->parent), &msg);
  rig.runUntilIdle();
  ASSERT_EQ(rig.fw().sets(1303).size(), 1u);
  EXPECT_EQ(rig.fw().sets(1303).front().tag(), kGenAttU8);
  EXPECT_TRUE(w(272)) << "the page built again";
}

// ---- pictures of the four pages ---------------------------------------------------------------

struct Picture {
  const char* name;
  int softKey;  // after opening on the LAN page (0: none)
};
class RemoteGolden : public ::testing::TestWithParam<Picture> {};
// Each name is also the file name of the golden picture.
const Picture kPictures[] = {{"remote_lan", 0}, {"remote_select", 32}, {"remote_gpib", 33}, {"remote_usb", 34}};
INSTANTIATE_TEST_SUITE_P(Pages, RemoteGolden, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return std::string(info.param.name); });

TEST_P(RemoteGolden, ScreenMatchesItsPicture) {
  const Picture& p = GetParam();
  found3::TempTree root;
  ScreenRig rig(root.dir(), Backend::kFake);
  // Only 1306 is seeded. The LAN values that the pages show are set explicitly, so the pictures
  // stay the same from run to run.
  rig.fw().seedFrom(*dev_GetFwApi(), {1306}, {});
  rig.fw().set(1291, screen_rig::u8(1));
  rig.fw().set(2120, screen_rig::u32(0x0A0200C0));
  rig.fw().set(2121, screen_rig::u32(0x00FFFFFF));
  rig.fw().set(2122, screen_rig::u32(0x010200C0));
  rig.fw().flash = {{'I', "RV5730D"}, {'E', "02005E-0A0001"}, {'H', "rv5730d-4711"}, {'B', "ON"}};
  rig.fw().lan = {0, 0x0A0200C0, 0x00FFFFFF, 0x010200C0};
  rig.fw().remoteType = kLan;
  rig.start();
  // Mode 1 is sent and the whole desktop repainted before the keys are pressed, so the screen
  // shows more than the remote frame.
  rig.gui().sendGuiCmdMsg(kGuiCmdMode, 1);
  WM_InvalidateWindow(WM_GetDesktopWindow());
  rig.runUntilIdle();
  rig.keys({135, 32});
  if (p.softKey != 0) rig.keys({p.softKey});
  rig.runUntilIdle();
  // ARB_SCREENS_GOLDEN_DIR comes from the build and names the folder of the reference pictures.
  EXPECT_TRUE(rig.matchesGolden(std::string(ARB_SCREENS_GOLDEN_DIR) + "/" + p.name + ".png"));
}

// ---- on the instrument, with the interface manager started ------------------------------------

// The instrument's own table with the remote-interface manager of a running instrument:
// the GPIB interface on its stand-in board (the test attaches the bus controller) and the
// USB interface on the stand-in host, USB controlling at the start.
class RemoteOnInstrument : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::gpib::attachController();
    platform::usbtmc::attachHost();
    tREMINTR_DevAPIList_struct dev;
    dev.getDevBitsOpts = &GetDevBitsOpts;
    // The manager is given the device-option function through a local struct. It is passed by
    // address.
    mgr.setDeviceAPIs(&dev);
    gpib = std::make_unique<CGpibIntf>(9, nullptr, &mgr);
    usb = std::make_unique<CUsbIntf>("Kavor Electronics", "RV5730D", "0000004711", 0x71C35730, nullptr, &mgr);
    ASSERT_EQ(mgr.add(gpib.get()), 0);
    ASSERT_EQ(mgr.add(usb.get()), 0);
    // USB controls the instrument from the start, which is why the radio first shows selection 1.
    ASSERT_EQ(mgr.startup(kUsb), IF_SUCCESS);
    // Makes the manager reachable as the global the instrument's table uses. TearDown clears the
    // global before shutting the manager down.
    gb_pRemIntf = &mgr;
  }
  void TearDown() override {
    gb_pRemIntf = nullptr;
    mgr.Shutdown();
    platform::usbtmc::detachHost();
    platform::gpib::detachController();
  }
  // The header's interface symbol (30 x 18 at (244, 1)) as colour indexes.
  std::vector<int> symbol() const {
    // Rows y = 1 to 19, 30 columns each, gathered row by row so two captures compare element by
    // element.
    std::vector<int> px;
    for (int y = 1; y < 20; ++y)
      for (int x = 244; x < 274; ++x) px.push_back(rig.pixel(x, y));
    return px;
  }

  found3::TempTree root;
  ScreenRig rig{root.dir(), Backend::kInstrument};
  remote_test::FakeBuffer memBuffer;
  remote_test::FakeBuffer tableBuffer;
  // Declared before mgr, because mgr's initializer takes this array.
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  std::unique_ptr<CGpibIntf> gpib;  // the interfaces outlive the manager that holds them
  std::unique_ptr<CUsbIntf> usb;
  // Members are destroyed in reverse order, so mgr goes before usb and gpib, and before the
  // buffers it was given.
  CRemIntf mgr{[](const char*, char*, unsigned long) -> long { return 0; }, buffers};
};

TEST_F(RemoteOnInstrument, SelectingGpibSwitchesTheInstrument) {
  rig.startWithHeader();
  rig.keys({135, 32});
  rig.runUntilIdle();
  rig.keys({32});  // Select Interface
  rig.runUntilIdle();
  const auto radio = rig.widget(336, kFrame);
  ASSERT_TRUE(radio);
  EXPECT_EQ(radio->field("sel"), 1) << "USB controls the instrument";
  const std::vector<int> usbSymbol = symbol();

  // What the LCD shows while the instrument switches: seen from inside the switch.
  static ScreenRig* current = nullptr;
  static std::string* seen = nullptr;
  static std::uint16_t (*original)(std::uint16_t) = nullptr;
  std::string seenDuringSwitch;
  current = &rig;
  seen = &seenDuringSwitch;
  // This copies the instrument's currently installed table, so the wrapper forwards to the real
  // switch.
  FwCB table = *GUI_GetFwCB();
  original = table.SetRemoteIntfType;
  table.SetRemoteIntfType = [](std::uint16_t type) -> std::uint16_t {
    *seen += "[" + std::to_string(type) + "] ";
    for (const char* line : {"Initializing the GPIB interface.", "  * Primary Address: 9", "Please wait..."})
      if (auto t = current->findText(line)) *seen += t->text + "|";
    return original(type);
  };
  GUI_SetCallbackTables(&table, GUI_GetHwCB());
  rig.keys({22, 13});  // the RADIO up to GPIB, Enter
  rig.runUntilIdle();
  // Restored before the expectations run, so a failure cannot leave the wrapper installed.
  GUI_SetCallbackTables(rig.fw().table(), GUI_GetHwCB());

  EXPECT_EQ(seenDuringSwitch, "[16] Initializing the GPIB interface.|  * Primary Address: 9|Please wait...|");
  EXPECT_TRUE(rig.findText("Done."));
  EXPECT_EQ(dev_GetRemoteIntfType(), kGpib);
  EXPECT_EQ(GUI_GetFwCB()->GetRemoteIntfType(), kGpib);
  EXPECT_NE(symbol(), usbSymbol) << "the header shows the GPIB symbol now";

  rig.keys({8, 32});  // the MENU, then the selection page built again
  rig.runUntilIdle();
  const auto again = rig.widget(336, kFrame);
  ASSERT_TRUE(again);
  // A rebuilt page reads the type from the instrument again, so the selection follows the
  // completed switch.
  EXPECT_EQ(again->field("sel"), 0) << "GPIB";
}

}  // namespace
