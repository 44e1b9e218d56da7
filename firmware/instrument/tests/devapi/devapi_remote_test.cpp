// The device functions of the remote interfaces, the LAN and LXI: their fallbacks while the
// manager, the LAN manager and the device interfaces are missing, and what they do with
// them present (a manager of the test's own, the LAN manager on the simulated network of
// a temporary root, the flash store on the NOR flash model).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "firmware/instrument/DevApi.h"
#include "firmware/remote/CGpibIntf.h"
#include "firmware/remote/CUsbIntf.h"
#include "firmware/remote/RemoteSingletons.h"
#include "firmware/remote/tests/lan/LxiFixture.h"

namespace {

using lan_test::LanTest;
using lan_test::LxiTest;
using platform::Argv;
using platform::CommandRunner;

struct Answer {
  int result;
  std::string text;
};

struct Row {
  const char* name;
  std::function<Answer()> call;
  int result;
  const char* text;
};

// Runs each row's call once, in order, and checks both result and text with EXPECT, so one wrong
// row does not stop the rest; the row's name is streamed into each failure message so the mismatch
// names its row.
void expectTable(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    const Answer a = r.call();
    EXPECT_EQ(a.result, r.result) << r.name;
    EXPECT_EQ(a.text, r.text) << r.name;
  }
}

// The buffer is prefilled with "xxxx", so a function that leaves the buffer alone reads back as
// "xxxx" rather than as empty text. The result is cast to int because the device functions return
// different integer types and some take an unsigned size.
template <typename F>
Answer withText(F f) {
  char buf[80] = "xxxx";
  const int r = static_cast<int>(f(buf, sizeof buf));
  return {r, buf};
}

// For calls that take no buffer; the text is empty, so such rows must expect "".
Answer plain(int r) { return {r, ""}; }

// Without store, manager, LAN manager or USB-TMC interface.
TEST(DevApiRemote, FallbackTable) {
  // Every row below depends on none of these globals being set; ASSERT stops the test at once if
  // an earlier test left one behind.
  ASSERT_EQ(gb_pRemIntf, nullptr);
  ASSERT_EQ(gb_pLxiIntf, nullptr);
  ASSERT_EQ(gb_pUsbIntf, nullptr);
  ASSERT_EQ(gb_pFlashData, nullptr);
  // The keep-alive setter takes pointers, so this value is captured by reference and must live
  // until expectTable returns.
  const std::int32_t one = 1;
  expectTable({
      {"GetRemoteIntfType", [] { return plain(dev_GetRemoteIntfType()); }, 16, ""},
      {"SetRemoteIntfType", [] { return plain(dev_SetRemoteIntfType(2)); }, 107, ""},
      {"RestartRemIntf", [] { return plain(dev_RestartRemIntf()); }, 107, ""},
      {"SaveRemoteIntfSettings", [] { return plain(dev_SaveRemoteIntfSettings()); }, 107, ""},
      {"GetGpibPrimAddress", [] { return plain(dev_GetGpibPrimAddress()); }, 4, ""},
      {"SetGpibPrimAddress", [] { return plain(dev_SetGpibPrimAddress(5)); }, 107, ""},
      {"SetRemoteIntfCmdEmulatorType", [] { return plain(dev_SetRemoteIntfCmdEmulatorType(1)); }, 116, ""},
      {"GetMacAddress", [] { return withText([](char* b, int n) { return dev_GetMacAddress(b, n); }); }, 3, "N/A"},
      {"GetMacAddress null", [] { return plain(dev_GetMacAddress(nullptr, 10)); }, 0, ""},
      {"GetLxiAttribute", [] { return withText([](char* b, int n) { return dev_GetLxiAttribute(1, b, n); }); }, -1,
       ""},
      {"GetVisaTcpipStr", [] { return withText([](char* b, unsigned n) { return dev_GetVisaTcpipStr(b, n); }); },
       104, "TCPIP::N/A::5025::SOCKET"},
      {"GetVisaUsbStr", [] { return withText([](char* b, unsigned n) { return dev_GetVisaUsbStr(b, n); }); }, 121,
       "N/A"},
      {"GetLxiDevIdentifyFlag", [] { return plain(dev_GetLxiDevIdentifyFlag()); }, 0, ""},
      {"GetLxiTelnetDaemonState", [] { return plain(dev_GetLxiTelnetDaemonState()); }, 0, ""},
      {"GetTelnetDaemonState", [] { return plain(dev_GetTelnetDaemonState()); }, 0, ""},
      {"SetLxiTelnetDaemonState", [] { return plain(dev_SetLxiTelnetDaemonState(true)); }, 115, ""},
      {"GetTcpipKeepAliveParams",
       [] {
         // Prefilled with -1 so the row shows that the getter writes all four values even while it
         // returns 107.
         std::int32_t v[4] = {-1, -1, -1, -1};
         const int r = dev_GetTcpipKeepAliveParams(&v[0], &v[1], &v[2], &v[3]);
         return Answer{r, std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," +
                              std::to_string(v[3])};
       },
       107, "0,5,120,20"},
      {"SetTcpipKeepAliveParams", [&one] { return plain(dev_SetTcpipKeepAliveParams(&one, nullptr, nullptr, nullptr)); },
       107, ""},
      {"RestoreLxi", [] { return plain(dev_RestoreLxi()); }, 0, ""},
  });
  // These setters' results are not checked; the getter below shows that the flag stayed 0.
  dev_SetLxiDevIdentifyFlag(1);  // nothing to set
  dev_SetTelnetDaemonState(1);
  EXPECT_EQ(dev_GetLxiDevIdentifyFlag(), 0);
}

// A manager of the test's own; the interfaces it starts are registered by each test.
class RemoteTypeTest : public LanTest {
 protected:
  // The base setup runs first; the manager is then made global so the dev_ functions reach it.
  void SetUp() override {
    LanTest::SetUp();
    gb_pRemIntf = &mgr;
  }
  // The global is cleared before Shutdown so no device function reaches a manager that is shutting
  // down.
  void TearDown() override {
    gb_pRemIntf = nullptr;
    mgr.Shutdown();
    LanTest::TearDown();
  }
  remote_test::FakeBuffer memBuffer;
  remote_test::FakeBuffer tableBuffer;
  // These members and gpib are declared before mgr, so they are constructed before it and
  // destroyed after it.
  CBuffer* buffers[2] = {&memBuffer, &tableBuffer};
  std::unique_ptr<CGpibIntf> gpib;  // outlives the manager that holds it
  CRemIntf mgr{&remote_test::CallbackLog::Callback, buffers};
};

TEST_F(RemoteTypeTest, TheLanReadsAsTwo) {
  struct Case {
    std::uint16_t selected, reads;
  };
  // A pattern in the table: selecting 2 reads back 6, 6 reads back 2 and 4 reads back 0, while 8,
  // 16 and 24 read back as selected. ASSERT on the exchange keeps a failed switch from being
  // checked against a stale selection.
  for (const Case& c : {Case{2, 6}, Case{4, 0}, Case{6, 2}, Case{8, 8}, Case{16, 16}, Case{24, 24}}) {
    ASSERT_EQ(mgr.exchangeInterface(c.selected), 0);
    EXPECT_EQ(dev_GetRemoteIntfType(), c.reads) << c.selected;
  }
  struct Set {
    std::uint16_t given, selected;
  };
  // A given 2 selects 6 and a given 10 selects 14, so 4 is added whenever 2 is part of the mask;
  // 8, 16 and 24 are selected as given.
  for (const Set& s : {Set{2, 6}, Set{8, 8}, Set{16, 16}, Set{24, 24}, Set{10, 14}}) {
    EXPECT_EQ(dev_SetRemoteIntfType(s.given), 0) << s.given;
    EXPECT_EQ(mgr.getSelectedInterface(), s.selected) << s.given;
  }
  EXPECT_EQ(dev_RestartRemIntf(), 0);
}

TEST_F(RemoteTypeTest, GpibAddressAndSavedSettings) {
  EXPECT_EQ(dev_GetGpibPrimAddress(), 4);  // no GPIB interface registered
  // Even with a manager present, setting the address fails while no GPIB interface is registered.
  EXPECT_EQ(dev_SetGpibPrimAddress(7), 107);

  // USB and GPIB selected, no GPIB interface: its address saved as 4.
  ASSERT_EQ(mgr.exchangeInterface(24), 0);
  EXPECT_EQ(dev_SaveRemoteIntfSettings(), 0);
  S_RemIntfSavedInfo info{};
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&info), 0);
  EXPECT_EQ(info.typeMask, 24);
  EXPECT_EQ(info.gpibAddress, 4);

  ASSERT_EQ(mgr.exchangeInterface(6), 0);
  // The interface starts at address 4 and is held by the fixture's gpib, not by the manager.
  gpib = std::make_unique<CGpibIntf>(4, nullptr, &mgr);
  ASSERT_EQ(mgr.add(gpib.get()), 0);
  // Each tuple is the address given, the expected result and the address read back afterwards. 30
  // and 1 are taken, while 31 and 0 return 107 and leave the previous 30 in place.
  for (const auto& [address, row, after] : {std::tuple{7, 0, 7}, std::tuple{30, 0, 30}, std::tuple{31, 107, 30},
                                            std::tuple{0, 107, 30}, std::tuple{1, 0, 1}}) {
    EXPECT_EQ(dev_SetGpibPrimAddress(static_cast<std::uint8_t>(address)), row) << address;
    EXPECT_EQ(dev_GetGpibPrimAddress(), after) << address;
  }

  // The LAN saved as 2 with the interface's address; an emulator type of 0 ends the text
  // after two bytes.
  dev_SetGpibPrimAddress(7);
  EXPECT_EQ(dev_SaveRemoteIntfSettings(), 0);
  char field[33] = "";
  // With 6 selected, the 'R' field holds two bytes, 2 then the address 7, and the read returns
  // that length, 2.
  EXPECT_EQ(dev_ReadFlashParam('R', field, sizeof field), 2);
  EXPECT_EQ(std::string(field), std::string("\x02\x07"));
  // The stored 2 decodes back to a type mask of 6, the mask that was selected.
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&info), 0);
  EXPECT_EQ(info.typeMask, 6);
  EXPECT_EQ(info.gpibAddress, 7);
  EXPECT_EQ(info.emulatorType, 0);
  EXPECT_EQ(dev_GetRemoteIntfCmdEmulatorType(), 0);

  // An empty field: the LAN, address 4.
  setFields({{'R', ""}});
  // An empty 'R' field still returns 0 and falls back to type mask 6 with address 4.
  EXPECT_EQ(dev_GetRemoteIntfSavedInfo(&info), 0);
  EXPECT_EQ(info.typeMask, 6);
  EXPECT_EQ(info.gpibAddress, 4);
}

TEST_F(RemoteTypeTest, VisaStrings) {
  setFields({{'A', "192.0.2.80"}});
  char buf[80];
  EXPECT_EQ(dev_GetVisaTcpipStr(buf, sizeof buf), 0);  // no LAN manager: the stored address
  EXPECT_STREQ(buf, "TCPIP::192.0.2.80::5025::SOCKET");
  setFields({{'A', ""}});
  // An empty stored address still returns 0 and leaves the host part of the string empty.
  EXPECT_EQ(dev_GetVisaTcpipStr(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "TCPIP::::5025::SOCKET");
  // Ten bytes cannot hold "TCPIP::::5025::SOCKET", so the call returns 120.
  EXPECT_EQ(dev_GetVisaTcpipStr(buf, 10), 120);

  // The id 0x71C35730 is split into its upper 16 bits, 0x71C3, and its lower 16 bits, 0x5730,
  // which appear as the two hex fields of the VISA string.
  CUsbIntf usb("Kavor Electronics", "RV5730D", "0000001234", 0x71C35730u, nullptr, &mgr);
  gb_pUsbIntf = &usb;
  EXPECT_EQ(dev_GetVisaUsbStr(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "USB0::0x71C3::0x5730::0000001234::INSTR");
  // The 39-character string does not fit in 20 bytes: 120.
  EXPECT_EQ(dev_GetVisaUsbStr(buf, 20), 120);
  // With an empty serial number, the serial field of the string becomes "*".
  CUsbIntf noSerial("Kavor Electronics", "RV5730D", "", 0x71C35730u, nullptr, &mgr);
  gb_pUsbIntf = &noSerial;
  EXPECT_EQ(dev_GetVisaUsbStr(buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "USB0::0x71C3::0x5730::*::INSTR");
  // Cleared because usb and noSerial are locals, so the global would point at destroyed objects
  // after the test.
  gb_pUsbIntf = nullptr;
}

// The LAN reset over a store of the test and the runner's records.
TEST_F(RemoteTypeTest, LxiResetRunsEveryStepInOrder) {
  auto& runner = CommandRunner::instance();
  // The singleton records every command it is asked to run; the no-op sink silences its log until
  // it is reset at the end of the test.
  runner.setLogSink([](const std::string&) {});
  auto runs = [&runner] {
    std::vector<Argv> out;
    for (const auto& r : runner.records()) out.push_back(r.argv);
    return out;
  };
  // These two commands are expected as the last steps of every reset below, whatever happens
  // before them.
  const Argv killall = {"killall", "-9", "lighttpd", "webresponder"};
  const Argv init = {"/etc/expand.sysinit"};
  write("etc/avahi/avahi-daemon.conf", "[server]\nhost-name=old\n");
  // Stored in flash: the reset rewrites the LAN fields from there.
  auto store = [this](char id, const char* text) {
    // The lambda shadows the fixture's store member, so that member is named through this->.
    // ASSERT here returns only from the lambda, not from the test. Each field is written both to
    // flash and to the shared data.
    ASSERT_GE(this->store->SetField(id, text), 0) << id;
    this->store->SetFieldInSharedData(id, text);
  };
  store('H', "bench-7");
  store('A', "10.0.0.5");
  store('B', "OFF");
  // Records are cleared so only the reset's own commands are compared.
  runner.clearRecords();
  // The reset's stdout is captured and thrown away to keep it out of the test log.
  testing::internal::CaptureStdout();
  EXPECT_EQ(dev_ResetLxiSettings(), 0);
  testing::internal::GetCapturedStdout();
  // The host-name tool runs first with the name from flash, then killall, then the init script.
  EXPECT_EQ(runs(), (std::vector<Argv>{{"avahi-set-host-name", "bench-7"}, killall, init}));
  EXPECT_EQ(field('A'), "192.168.0.223");
  EXPECT_EQ(field('B'), "ON");
  EXPECT_NE(read("etc/avahi/avahi-daemon.conf").find("host-name=bench-7\n"), std::string::npos);
  EXPECT_FALSE(read("home/www/pages/lxi/identification.xml").empty());
  EXPECT_FALSE(read("opt/kavor/userData.txt").empty());

  // A host name that is no label: the tool does not run, the later steps do.
  store('H', "x;reboot");
  runner.clearRecords();
  testing::internal::CaptureStdout();
  // "x;reboot" is rejected: the result is 107 and the tool never runs.
  EXPECT_EQ(dev_ResetLxiSettings(), 107);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(runs(), (std::vector<Argv>{killall, init}));

  // No daemon configuration to rewrite: 107, the later steps still run.
  std::filesystem::remove(under("etc/avahi/avahi-daemon.conf"));
  store('H', "bench-8");
  runner.clearRecords();
  testing::internal::CaptureStdout();
  // Stderr is captured as well in this case and thrown away along with stdout.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dev_ResetLxiSettings(), 107);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(runs(), (std::vector<Argv>{killall, init}));
  runner.setLogSink(nullptr);
}

// The LAN manager present on the simulated network.
class LanDevApiTest : public LxiTest {
 protected:
  // The global is cleared before the base teardown so no later device call reaches the LAN
  // manager.
  void TearDown() override {
    gb_pLxiIntf = nullptr;
    LxiTest::TearDown();
  }
  // Builds the LAN manager, initialises it through initQuietly and makes it global; each test
  // calls this before any LAN device function.
  CLxiIntf& started() {
    CLxiIntf& l = make();
    initQuietly(l);
    gb_pLxiIntf = &l;
    return l;
  }
  // Zero-initialised, so any value the getter fails to write reads as 0. The vector form compares
  // directly with Case::after.
  std::vector<int> keepAlive() {
    std::int32_t v[4] = {};
    EXPECT_EQ(dev_GetTcpipKeepAliveParams(&v[0], &v[1], &v[2], &v[3]), 0);
    return {v[0], v[1], v[2], v[3]};
  }
};

TEST_F(LanDevApiTest, KeepAliveTable) {
  CLxiIntf& l = started();
  struct Case {
    const char* name;
    std::optional<std::int32_t> state, probes, idle, interval;
    int status;
    std::vector<int> after;
  };
  using std::nullopt;
  // Status 0 means nothing changed, even when values are given; 1 means the new values were
  // applied; 2 means at least one value was out of range and none was applied. The last case shows
  // this: probes 7 is not taken because idle 0 is rejected. The ranges shown are state 0 or 1,
  // probes 2 to 10, idle 2 to 300 and interval up to 300.
  const Case cases[] = {
      {"nothing given", nullopt, nullopt, nullopt, nullopt, 0, {1, 5, 120, 20}},
      {"all as they are", 1, 5, 120, 20, 0, {1, 5, 120, 20}},
      {"state off", 0, nullopt, nullopt, nullopt, 1, {0, 5, 120, 20}},
      {"state 2", 2, nullopt, nullopt, nullopt, 2, {1, 5, 120, 20}},
      {"probes 11", nullopt, 11, nullopt, nullopt, 2, {1, 5, 120, 20}},
      {"probes 10", nullopt, 10, nullopt, nullopt, 1, {1, 10, 120, 20}},
      {"probes 2", nullopt, 2, nullopt, nullopt, 1, {1, 2, 120, 20}},
      {"probes 1", nullopt, 1, nullopt, nullopt, 2, {1, 5, 120, 20}},
      {"idle 1", nullopt, nullopt, 1, nullopt, 2, {1, 5, 120, 20}},
      {"idle 2", nullopt, nullopt, 2, nullopt, 1, {1, 5, 2, 20}},
      {"idle 300", nullopt, nullopt, 300, nullopt, 1, {1, 5, 300, 20}},
      {"idle 301", nullopt, nullopt, 301, nullopt, 2, {1, 5, 120, 20}},
      {"interval 301", nullopt, nullopt, nullopt, 301, 2, {1, 5, 120, 20}},
      {"interval 300", nullopt, nullopt, nullopt, 300, 1, {1, 5, 120, 300}},
      {"one out of range, one taken", nullopt, 7, 0, nullopt, 2, {1, 5, 120, 20}},
  };
  for (const Case& c : cases) {
    // Every case starts from 1, 5, 120, 20, so each "after" differs only by that case's own
    // change.
    ASSERT_EQ(l.setKeepaliveOption(1, 5, 120, 20), 0);
    // nullopt becomes nullptr; otherwise the pointer points into the case's optional, which lives
    // in cases for the whole call.
    auto ptr = [](const std::optional<std::int32_t>& v) { return v ? &*v : nullptr; };
    testing::internal::CaptureStderr();
    EXPECT_EQ(dev_SetTcpipKeepAliveParams(ptr(c.state), ptr(c.probes), ptr(c.idle), ptr(c.interval)), c.status)
        << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    // A message naming the function appears on stderr exactly when the status is 2.
    EXPECT_EQ(err.find("dev_SetTcpipKeepAliveParams()") != std::string::npos, c.status == 2) << c.name << err;
    EXPECT_EQ(keepAlive(), c.after) << c.name;
  }
  // Both servers hold what was applied; their next sessions use it.
  std::int32_t probes = 7;
  // The last case left probes at 5, so 7 is a change: 1.
  EXPECT_EQ(dev_SetTcpipKeepAliveParams(nullptr, &probes, nullptr, nullptr), 1);
  int on = 0, count = 0, idle = 0, interval = 0;
  // Both servers report the count of 7 through their own getters.
  EXPECT_EQ(l.promptServer()->getKeepaliveOption(on, count, idle, interval), 0);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(l.rawServer()->getKeepaliveOption(on, count, idle, interval), 0);
  EXPECT_EQ(count, 7);
}

TEST_F(LanDevApiTest, LanFunctionsAskTheLanManager) {
  // The simulated network gets this MAC address and a DHCP lease of 192.0.2.57.
  netConf("mac=02:4b:00:12:34:56\ndhcp=192.0.2.57/255.255.255.0\n");
  started();
  char buf[80];
  // The MAC comes back in upper case, and the call returns its 17 characters.
  EXPECT_EQ(dev_GetMacAddress(buf, sizeof buf), 17);
  EXPECT_STREQ(buf, "02:4B:00:12:34:56");
  // Attribute 1 is the interface address, with its length of 10 returned; attribute 4 returns -1.
  EXPECT_EQ(dev_GetLxiAttribute(1, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "192.0.2.57");
  EXPECT_EQ(dev_GetLxiAttribute(4, buf, sizeof buf), -1);
  EXPECT_EQ(dev_GetVisaTcpipStr(buf, sizeof buf), 0);  // DHCP: the interface's address
  EXPECT_STREQ(buf, "TCPIP::192.0.2.57::5025::SOCKET");
  dev_SetLxiDevIdentifyFlag(1);
  EXPECT_EQ(dev_GetLxiDevIdentifyFlag(), 1);
  EXPECT_EQ(dev_SetLxiTelnetDaemonState(true), 0);
  EXPECT_EQ(dev_GetLxiTelnetDaemonState(), 1);
  // ran looks through the runner's records for this exact command line.
  EXPECT_TRUE(ran({"/usr/sbin/telnetd", "-l", "/bin/login"}));
  dev_SetTelnetDaemonState(0);
  EXPECT_EQ(dev_GetTelnetDaemonState(), 0);
  EXPECT_TRUE(ran({"pkill", "-SIGTERM", "telnetd"}));
  // Without the manager the LAN does not read as selected: the state is cleared.
  std::uint32_t state = 9, ip = 1;
  EXPECT_EQ(dev_GetLanState(&state, &ip, nullptr, nullptr), 3u);
  // Selected: the LAN manager's snapshot.
  gb_pRemIntf = &mgr;
  // Starting with mask 6 selects the LAN, so the state comes from the LAN manager.
  mgr.startup(6);
  state = 0;
  ip = 0;
  EXPECT_EQ(dev_GetLanState(&state, &ip, nullptr, nullptr), 3u);
  EXPECT_EQ(platform::dottedAddress(ip), "192.0.2.57");
  EXPECT_EQ(state & 0xF0u, 0x20u);  // operating; the identify indicator follows at the next check
  // Cleared so the global does not outlive this test.
  gb_pRemIntf = nullptr;
}

}  // namespace
