// The LAN manager on the simulated Ethernet interface of a temporary root, with the flash
// store on the NOR flash model: configuration fields, address set-up, the DHCP client's
// pid file, interface queries and their fall-back, the LAN state word and the servers.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "firmware/remote/CLxiIntf.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/tests/RemoteFakes.h"
#include "firmware/remote/tests/lan/LxiFixture.h"
#include "firmware/remotecore/IntfCodes.h"
#include "platform/clock.h"
#include "platform/net/SimNetwork.h"

namespace {

using lan_test::FailingNetIf;
using lan_test::LxiTest;
using platform::Argv;
using platform::CommandRunner;
using platform::SimNetwork;

// Field 'B' picks the mode: "0", "OFF" and "off" give a manual address, "1", "ON" and "On" give
// DHCP, and any other text, even "OFF " with a trailing space, gives DHCP and is rewritten to
// "ON".
TEST_F(LxiTest, DhcpFieldDecidesTheModeAndOddValuesBecomeOn) {
  struct Case {
    const char* stored;
    bool manual;
    const char* after;
  };
  const Case cases[] = {
      {"0", true, "0"},     {"OFF", true, "OFF"}, {"off", true, "off"}, {"1", false, "1"},
      {"ON", false, "ON"},  {"On", false, "On"},  {"", false, "ON"},    {"2", false, "ON"},
      {"OFF ", false, "ON"}, {"maybe", false, "ON"},
  };
  CLxiIntf& l = make();
  for (const Case& c : cases) {
    // Both the flash copy and the shared copy are set, so that readConfigParams sees the new text.
    ASSERT_GE(store->SetField('B', c.stored), 0) << c.stored;
    store->SetFieldInSharedData('B', c.stored);
    EXPECT_EQ(l.readConfigParams(), 0);
    EXPECT_EQ(l.isManualIp(), c.manual) << "'" << c.stored << "'";
    EXPECT_EQ(field('B'), c.after) << "'" << c.stored << "'";
  }
}

TEST_F(LxiTest, ConfigurationFieldsAreReadAndBadAddressesLeftZero) {
  setFields({{'B', "OFF"}, {'H', "bench7"}, {'D', "Kavor Electronics"}, {'A', "192.0.2.80"}, {'N', "255.255.0"},
             {'G', ""}});
  CLxiIntf& l = make();
  testing::internal::CaptureStdout();
  l.readConfigParams();
  const std::string out = testing::internal::GetCapturedStdout();
  // A malformed mask is logged with its field letter and its text.
  EXPECT_NE(out.find("failed to parse flash field 'N' ('255.255.0')"), std::string::npos) << out;
  EXPECT_EQ(out.find("'G'"), std::string::npos) << out;  // an empty field is skipped silently
  // Fields after a bad one are still read.
  EXPECT_EQ(l.hostName(), "bench7");
  EXPECT_TRUE(l.isManualIp());
}

TEST_F(LxiTest, MacFieldWrittenOnceAndNeverRewritten) {
  std::filesystem::create_directories(root / "sim");
  std::ofstream(root / "sim/net.conf") << "mac=02:4b:00:12:34:56\n";
  struct Case {
    const char* stored;  // null: empty field
    const char* logged;  // text of the log line, null: none
  };
  // An empty field is filled from the hardware as "024B00:123456", upper-case hex with a colon
  // after three bytes; a stored value in another spelling, one naming other hardware, and one too
  // short are all kept as they are.
  const Case cases[] = {
      {nullptr, nullptr},
      {"024B00:123456", nullptr},
      {"024b00123456", nullptr},
      {"AABBCC:DDEEFF", "HW MAC differs from Flash attribute\n - Flash: AA:BB:CC:DD:EE:FF\n - HW:    02:4B:00:12:34:56"},
      {"024B00:12", "(errCode=2)"},
  };
  for (const Case& c : cases) {
    store->SetField('E', c.stored != nullptr ? c.stored : "");
    store->SetFieldInSharedData('E', c.stored != nullptr ? c.stored : "");
    CLxiIntf& l = make();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(l.doFirstInit(), 0);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(field('E'), c.stored != nullptr ? c.stored : "024B00:123456");
    if (c.logged != nullptr) {
      EXPECT_NE(out.find(c.logged), std::string::npos) << out;
    } else {
      // For the rows that should stay silent, doFirstInit prints nothing under its own name.
      EXPECT_EQ(out.find("CLxiIntf::doFirstInit"), std::string::npos) << out;
    }
    // The manager is dropped before the next row makes a new one.
    lan.reset();
  }
}

TEST_F(LxiTest, UnreadableMacLeavesTheFieldAndTriesAgainAtTheNextInit) {
  FailingNetIf failing;
  auto seams = platform::NetSeams::simulated();
  seams.netIf = &failing;
  CLxiIntf& l = make(seams);
  // The interface query and the ifconfig listing both fail, so no MAC can be read.
  runner().scriptStatus("ifconfig", 1);  // the listing says nothing either
  testing::internal::CaptureStderr();
  // The failure gives -1 and leaves the field empty instead of writing a wrong value.
  EXPECT_EQ(l.doFirstInit(), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(field('E'), "");
  runner().clearScript();  // the listing's "HWaddr" now answers
  // The next call finds the address through the listing and writes the field.
  EXPECT_EQ(l.doFirstInit(), 0);
  char mac[18];
  std::snprintf(mac, sizeof mac, "%s", field('E').c_str());
  // The written text has 13 characters with the colon at index 6, six hex digits on each side.
  EXPECT_EQ(std::strlen(mac), 13u);
  EXPECT_EQ(mac[6], ':');
}

// Address set-up over the mode, the cable, the DHCP server, a station owning the address
// and an ifconfig that does not take.
TEST_F(LxiTest, AddressSetUpTable) {
  struct Case {
    const char* name;
    bool manual;
    const char* conf;
    bool ifconfigRefused;
    int error, effective, configured, indicator;
    const char* address;  // ending in '.': the start of a link-local address
    bool dhcpClient;      // udhcpc was run
  };
  const Case cases[] = {
      {"dhcp lease", false, "dhcp=192.0.2.57/255.255.255.0\n", false, 0, 0, 0, 2, "192.0.2.57", true},
      {"dhcp no server", false, "dhcp=none\n", false, 0, 1, 1, 2, "169.254.", true},
      {"dhcp no cable", false, "cable=0\n", false, 5, 0, 0, 1, "0.0.0.0", false},
      {"dhcp offer taken", false, "dhcp=192.0.2.57/255.255.255.0\nstations=192.0.2.57\n", false, 0, 1, 1, 2,
       "169.254.", true},
      {"manual", true, "", false, 0, 2, 2, 2, "192.0.2.80", false},
      {"manual taken", true, "stations=192.0.2.80\n", false, 2, 0, 2, 1, "0.0.0.0", false},
      {"manual no cable", true, "cable=0\n", false, 5, 0, 2, 1, "0.0.0.0", false},
      {"manual refused", true, "", true, 1, 0, 2, 1, "0.0.0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the simulated interface state lets each row begin on a fresh interface.
    std::filesystem::remove(root / "sim/net.state");
    std::filesystem::create_directories(root / "sim");
    std::ofstream(root / "sim/net.conf") << c.conf;
    setFields({{'B', c.manual ? "OFF" : "ON"}, {'A', "192.0.2.80"}, {'N', "255.255.255.0"}, {'G', "192.0.2.1"}});
    runner().clearRecords();
    // Registering the simulator again undoes a custom simulator left by the previous row.
    SimNetwork::registerWithRunner();
    if (c.ifconfigRefused) {
      // The interface refuses the address; the other ifconfig lines work.
      runner().setSimulator([](const Argv& argv, std::string& out) -> std::optional<int> {
        // Only ifconfig lines with more than three words, the ones that set an address, fail; the
        // bare listing and "down" still succeed.
        if (argv[0] == "ifconfig" && argv.size() > 3) return 1;
        return SimNetwork::instance().simulate(argv, out);
      });
    }
    CLxiIntf& l = make();
    initQuietly(l);
    EXPECT_EQ(l.lanError(), c.error);
    EXPECT_EQ(l.effectiveMode(), c.effective);
    EXPECT_EQ(l.configuredMode(), c.configured);
    EXPECT_EQ(l.indicator(), c.indicator);
    char text[32] = "";
    // Attribute 1 is the IP address as text.
    EXPECT_EQ(l.getAttribute(1, text, sizeof text), 0);
    if (std::string(c.address).back() == '.') {
      EXPECT_EQ(std::string(text).rfind(c.address, 0), 0u) << text;
      // A link-local address is set with the mask 255.255.0.0.
      EXPECT_EQ(platform::dottedAddress(SimNetwork::instance().state().netmask), "255.255.0.0");
    } else {
      EXPECT_STREQ(text, c.address);
    }
    EXPECT_EQ(ranTool("udhcpc"), c.dhcpClient);
    // A working manual address is set with its mask, and the gateway from field 'G' becomes the
    // default route.
    if (c.manual && c.error == 0) {
      EXPECT_TRUE(ran({"ifconfig", "eth0", "192.0.2.80", "netmask", "255.255.255.0", "up"}));
      EXPECT_TRUE(ran({"route", "add", "default", "gw", "192.0.2.1"}));
      EXPECT_EQ(platform::dottedAddress(SimNetwork::instance().state().gateway), "192.0.2.1");
    }
    unsigned long state = 0, published = 0;
    l.getLanState(&state, &published, nullptr, nullptr);
    // The state word packs the effective mode in the low four bits, the indicator from bit 4 and
    // the error from bit 8: "manual taken" gives 0 | 1<<4 | 2<<8 = 0x210.
    EXPECT_EQ(state, static_cast<unsigned long>(c.effective | c.indicator << 4 | c.error << 8));
    // The published address matches the attribute text.
    EXPECT_EQ(platform::dottedAddress(static_cast<uint32_t>(published)), text);
    lan.reset();
  }
}

TEST_F(LxiTest, IdentifyShowsWhileTheLanWorks) {
  CLxiIntf& l = make();
  // Any non-zero value sets the flag.
  l.setDevIdentifyFlag(7);
  EXPECT_TRUE(l.getDevIdentifyFlag());
  testing::internal::CaptureStdout();
  l.Init();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(l.lanError(), 0);
  // While identifying, a working LAN shows indicator 3 instead of 2.
  EXPECT_EQ(l.indicator(), 3);
}

TEST_F(LxiTest, DuplicateOnlyWhenTheProbeSawAReply) {
  CLxiIntf& l = make();
  // arping status 1 means a reply was seen; 0 means the address is free; any other status,
  // including failure to run, is logged and counted as no duplicate.
  for (const int status : {0, 1, 2, 127, -1}) {
    runner().scriptStatus("arping", status);
    testing::internal::CaptureStdout();
    EXPECT_EQ(l.isDuplicateIp(ip("192.0.2.9"), "eth0"), status == 1) << status;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("no duplicate assumed") != std::string::npos, status != 0 && status != 1) << out;
  }
  // The probe runs in duplicate-detection mode with two requests on the given interface.
  EXPECT_TRUE(ran({"arping", "-D", "-I", "eth0", "-c", "2", "192.0.2.9"}));
}

TEST_F(LxiTest, PidFileMustNameTheDhcpClient) {
  struct Case {
    const char* name;
    const char* pidText;  // null: no pid file
  };
  const std::string self = std::to_string(::getpid());
  // The last row names a running process, the test itself, which is not the DHCP client and is
  // rejected too.
  const Case cases[] = {{"missing", nullptr}, {"garbage", "abc\n"}, {"zero", "0\n"}, {"not the client", self.c_str()}};
  CLxiIntf& l = make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runner().setSimulator([&](const Argv& argv, std::string&) -> std::optional<int> {
      // The pid file path is the last argument of the client's command line.
      if (argv[0] == "udhcpc" && c.pidText != nullptr) std::ofstream(argv.back()) << c.pidText;
      return 0;
    });
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // true means the start failed; the pid and the lease are then reset to -1.
    EXPECT_TRUE(l.startupDhcplient());
    testing::internal::GetCapturedStdout();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed to startup DHCP-Client"), std::string::npos);
    EXPECT_EQ(l.dhcpClientPid(), -1);
    EXPECT_EQ(l.leaseTime(), -1);
  }
  // The folder of the pid file is the system's alone.
  EXPECT_EQ(mode("var/run"), 0755u);
}

TEST_F(LxiTest, DhcpClientLeaseAndItsEnd) {
  std::filesystem::create_directories(root / "sim");
  std::ofstream(root / "sim/net.conf") << "lease=7\n";
  CLxiIntf& l = make();
  EXPECT_FALSE(l.startupDhcplient());
  const int pid = l.dhcpClientPid();
  EXPECT_TRUE(SimNetwork::instance().isDhcpClient(pid));
  // A lease of 7 s is replaced by 60.
  EXPECT_EQ(l.leaseTime(), 60);  // a lease of 10 s or less is not taken
  // The client runs in the background on eth0, with its pid file under the root.
  EXPECT_TRUE(ran({"udhcpc", "-i", "eth0", "-b", "-p", (root / "var/run/udhcpc.eth0.pid").string()}));
  std::ofstream(root / "sim/net.conf") << "lease=5400\n";
  // Starting again ends the old client before the new one starts; false means success.
  EXPECT_FALSE(l.startupDhcplient());  // the old client ends first
  EXPECT_FALSE(SimNetwork::instance().isDhcpClient(pid));
  EXPECT_EQ(l.leaseTime(), 5400);
  const int next = l.dhcpClientPid();
  // Shutting down stops the client and resets the pid and the lease to -1.
  EXPECT_EQ(l.shutdownDhcpClient(), 0);
  EXPECT_FALSE(SimNetwork::instance().isDhcpClient(next));
  EXPECT_EQ(l.dhcpClientPid(), -1);
  EXPECT_EQ(l.leaseTime(), -1);
}

TEST_F(LxiTest, NextRenewalTime) {
  // The next renewal comes after half the lease, at least 30 s and at most 3600 s: an unknown
  // lease of -1 gives 30, 62 gives 31, and 10000 gives 3600.
  const std::pair<int, long> cases[] = {{-1, 30}, {61, 30}, {62, 31}, {100, 50}, {7199, 3599}, {7200, 3600}, {10000, 3600}};
  for (const auto& [lease, after] : cases) EXPECT_EQ(CLxiIntf::nextDhcpRenewTm(1000, lease), 1000 + after) << lease;
}

TEST_F(LxiTest, AttributesAndMacTexts) {
  std::filesystem::create_directories(root / "sim");
  std::ofstream(root / "sim/net.conf") << "mac=02:4b:0a:bc:de:f0\ndhcp=192.0.2.57/255.255.255.0\n";
  setFields({{'B', "ON"}, {'G', "192.0.2.1"}});
  CLxiIntf& l = make();
  testing::internal::CaptureStdout();
  l.Init();
  testing::internal::GetCapturedStdout();
  const std::pair<int, const char*> cases[] = {
      {0, "02:4b:0a:bc:de:f0"}, {1, "192.0.2.57"}, {2, "255.255.255.0"}, {3, "0.0.0.0"}};
  for (const auto& [attribute, text] : cases) {
    char buffer[32] = "";
    EXPECT_EQ(l.getAttribute(attribute, buffer, sizeof buffer), 0) << attribute;
    EXPECT_STREQ(buffer, text);
  }
  char small[8];
  // An 8-byte buffer cannot hold the 17-character MAC, so -1 comes back.
  EXPECT_EQ(l.getAttribute(0, small, sizeof small), -1);
  // Attribute numbers outside 0 to 3 give LXI_ERROR_INV_ATTR.
  EXPECT_EQ(l.getAttribute(4, small, sizeof small), LXI_ERROR_INV_ATTR);
  EXPECT_EQ(l.getAttribute(-1, small, sizeof small), LXI_ERROR_INV_ATTR);
  char mac[32];
  // getMacAddr gives the MAC in upper case and returns its length.
  EXPECT_EQ(l.getMacAddr(mac, sizeof mac), 17);
  EXPECT_STREQ(mac, "02:4B:0A:BC:DE:F0");
  EXPECT_TRUE(l.isDhcpEnabled());
  EXPECT_TRUE(l.isNetworkUp());
  // The servers ask the same interface.
  char served[32] = "";
  EXPECT_EQ(l.rawServer()->getAttribute("eth0", 1, served, sizeof served), 0);
  EXPECT_STREQ(served, "192.0.2.57");
  hwaddr_t hw;
  // The last byte of the raw hardware address matches the "f0" of the MAC text.
  EXPECT_EQ(l.promptServer()->getHWaddr("eth0", hw), 0);
  EXPECT_EQ(hw[5], 0xf0);

  // The same answers through the listing when the interface queries fail.
  FailingNetIf failing;
  auto seams = platform::NetSeams::simulated();
  seams.netIf = &failing;
  CLxiIntf::Config noServers;
  noServers.udpPort = 0;
  // This manager is never initialised, yet it gives every attribute through the ifconfig listing,
  // the same as the first.
  CLxiIntf fallBack(seams, noServers);
  for (const auto& [attribute, text] : cases) {
    char buffer[32] = "";
    EXPECT_EQ(fallBack.getAttribute(attribute, buffer, sizeof buffer), 0) << attribute;
    EXPECT_STREQ(buffer, text);
  }
  EXPECT_TRUE(fallBack.isNetworkUp());
}

TEST_F(LxiTest, ManualGatewayAndDhcpStateFromTheField) {
  setFields({{'B', "OFF"}, {'A', "192.0.2.80"}, {'N', "255.255.255.0"}, {'G', "192.0.2.1"}});
  CLxiIntf& l = make();
  // Before Init the answer reads field 'B' as it stands now.
  EXPECT_FALSE(l.isDhcpEnabled());  // not initialised: the field
  setFields({{'B', "ON"}});
  EXPECT_TRUE(l.isDhcpEnabled());
  setFields({{'B', "OFF"}});
  testing::internal::CaptureStdout();
  l.Init();
  testing::internal::GetCapturedStdout();
  // After Init the mode is fixed until the next Init, so the changed field is not seen.
  setFields({{'B', "ON"}});  // takes effect at the next Init
  EXPECT_FALSE(l.isDhcpEnabled());
  char text[32];
  EXPECT_EQ(l.getAttribute(3, text, sizeof text), 0);
  // In manual mode the gateway attribute is field 'G'.
  EXPECT_STREQ(text, "192.0.2.1");
}

TEST_F(LxiTest, LanStateReportsChangesAndResetsWhenClosed) {
  CLxiIntf& l = make();
  // Every output may be null; before Init all values are zero, so nothing has changed and 0 is
  // returned.
  EXPECT_EQ(l.getLanState(nullptr, nullptr, nullptr, nullptr), 0u);
  unsigned long state = 0, ip = 0, mask = 0, gateway = 0;
  EXPECT_EQ(l.getLanState(&state, &ip, &mask, &gateway), 0u);
  testing::internal::CaptureStdout();
  l.Init();
  testing::internal::GetCapturedStdout();
  // The return value marks which outputs changed since the last call: after Init the state,
  // address and mask are new, while the gateway stays 0.
  EXPECT_EQ(l.getLanState(&state, &ip, &mask, &gateway), 1u | 2u | 4u);
  // DHCP is effective mode 0, so with indicator 2 and no error the word is 0 | 2<<4 = 0x20.
  EXPECT_EQ(state, 0x20u);  // DHCP, operating, no error
  EXPECT_EQ(platform::dottedAddress(static_cast<uint32_t>(ip)), "192.0.2.10");
  // A second call right away reports no change.
  EXPECT_EQ(l.getLanState(&state, &ip, &mask, &gateway), 0u);
  EXPECT_EQ(l.getLanState(nullptr, nullptr, nullptr, nullptr), 0u);
  l.Close();
  // Close clears the state and the address, which count as changes, takes the interface down and
  // drops the servers.
  EXPECT_EQ(l.getLanState(&state, &ip, nullptr, &gateway), 1u | 2u);
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(ip, 0u);
  EXPECT_EQ(SimNetwork::instance().state().address, 0u);  // the interface went down
  EXPECT_EQ(l.rawServer(), nullptr);
}

TEST_F(LxiTest, InitClosesFirstAndAFailingStepLeavesTheOthersRunning) {
  setFields({{'D', "Kavor Electronics"}, {'I', "RV5730D"}, {'S', "0000001234"}});
  CLxiIntf& l = make();
  testing::internal::CaptureStdout();
  EXPECT_EQ(l.Init(), 0);
  const int firstClient = l.dhcpClientPid();
  const int firstPort = l.rawServer()->getBoundPort();
  // A second Init closes first: the first DHCP client has ended and a new one runs.
  EXPECT_EQ(l.Init(), 0);
  EXPECT_FALSE(SimNetwork::instance().isDhcpClient(firstClient));
  EXPECT_TRUE(SimNetwork::instance().isDhcpClient(l.dhcpClientPid()));
  testing::internal::GetCapturedStdout();

  // The prompt session greets with the flash identity fields.
  {
    remote_test::DevLog::Reset();
    remote_test::DevLog::Install(mgr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(l.promptServer()->getBoundPort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The greeting is built from fields 'D', 'I' and 'S'.
    const std::string banner = "\rWelcome to Kavor Electronics RV5730D (0000001234)\r\n>>";
    std::string got;
    char chunk[256];
    // A 10 s receive timeout keeps a missing banner from hanging the test.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // TCP may split the banner, so reading goes on until it is complete or the peer stops.
    while (got.size() < banner.size()) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, banner);
    ::close(fd);
  }

  // A raw port that is taken: the servers fail, the address set-up and the prompt server
  // still run, and Init says -1.
  const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to port 0 gets a free loopback port, which the listening socket then holds.
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(blocker, 1), 0);
  socklen_t size = sizeof addr;
  ::getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &size);
  lan.reset();
  CLxiIntf::Config config = lan_test::loopbackConfig(&mgr);
  // The new manager's SCPI server must use the occupied port, so starting the servers fails.
  config.scpiPort = ntohs(addr.sin_port);
  lan = std::make_unique<CLxiIntf>(platform::NetSeams::simulated(), config);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Init returns -1 and logs the failing step, yet address set-up reports no error and the prompt
  // server is still bound.
  EXPECT_EQ(lan->Init(), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("startServers()=-1"), std::string::npos);
  EXPECT_EQ(lan->lanError(), 0);
  EXPECT_NE(lan->promptServer()->getBoundPort(), -1);
  EXPECT_NE(firstPort, -1);
  ::close(blocker);
}

TEST_F(LxiTest, HostNameCheckedBeforeItReachesTheSystem) {
  write("etc/avahi/avahi-daemon.conf", "[server]\nhost-name=old\n");
  setFields({{'H', "bench-7"}});
  CLxiIntf& l = make();
  l.readConfigParams();
  // A valid name reaches the system host name, the avahi tool and the daemon's configuration file.
  EXPECT_EQ(l.setupHostName(), 0);
  EXPECT_EQ(SimNetwork::instance().hostName(), "bench-7");
  EXPECT_TRUE(ran({"avahi-set-host-name", "bench-7"}));
  EXPECT_NE(read("etc/avahi/avahi-daemon.conf").find("host-name=bench-7\n"), std::string::npos);

  runner().clearRecords();
  // A name with ';' is refused before any command runs, and every earlier setting stays.
  setFields({{'H', "x;reboot"}});
  l.readConfigParams();
  testing::internal::CaptureStdout();
  EXPECT_EQ(l.setupHostName(), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no valid host name"), std::string::npos);
  EXPECT_EQ(SimNetwork::instance().hostName(), "bench-7");
  EXPECT_FALSE(ranTool("avahi-set-host-name"));
  EXPECT_NE(read("etc/avahi/avahi-daemon.conf").find("host-name=bench-7\n"), std::string::npos);
}

TEST_F(LxiTest, TelnetDaemonAsksForALogin) {
  CLxiIntf& l = make();
  l.setTelnetDaemonState(1);
  // Enabling again while the daemon runs restarts it: stop, then start.
  l.setTelnetDaemonState(1);
  l.setTelnetDaemonState(0);
  std::vector<Argv> runs;
  for (const auto& r : runner().records()) {
    // ifconfig calls made by the manager itself are left out.
    if (r.argv[0] != "ifconfig") runs.push_back(r.argv);
  }
  const Argv start = {"/usr/sbin/telnetd", "-l", "/bin/login"};
  const Argv stop = {"pkill", "-SIGTERM", "telnetd"};
  // Start; stop and start for the repeat; stop for the disable.
  EXPECT_EQ(runs, (std::vector<Argv>{start, stop, start, stop}));
  EXPECT_FALSE(l.getTelnetDaemonState());
}

TEST_F(LxiTest, ContractOfAnInterfaceThatCarriesNoMessages) {
  CLxiIntf& l = make();
  char buffer[8];
  EXPECT_EQ(l.GetType(), IFC_TYPE_LXI);
  EXPECT_STREQ(l.GetName(), "LXI");
  EXPECT_EQ(l.Write("x", 1), 0);
  EXPECT_EQ(l.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(l.SetBuffer(10), 0);
  // The interface carries no messages: writes and reads move 0 bytes, and there is no binary mode
  // to cancel.
  EXPECT_EQ(l.CancelBinDatMode(1), -1);
  EXPECT_EQ(l.GetState(), 0u);  // no UDP service
  EXPECT_STREQ(CLxiIntf::getIpTypeName(3), "GDB_IP");
  EXPECT_STREQ(CLxiIntf::getIpTypeName(4), "??");
  int on = 0, count = 0, idle = 0, interval = 0;
  // Keep-alive options need the servers, so both calls fail before Init.
  EXPECT_EQ(l.getKeepaliveOption(on, count, idle, interval), -1);  // no servers yet
  EXPECT_EQ(l.setKeepaliveOption(1, 3, 300, 10), -1);
  testing::internal::CaptureStdout();
  l.Init();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(l.setKeepaliveOption(1, 3, 300, 10), 0);
  EXPECT_EQ(l.getKeepaliveOption(on, count, idle, interval), 0);
  EXPECT_EQ(std::vector<int>({on, count, idle, interval}), std::vector<int>({1, 3, 300, 10}));
  int promptOn = 0;
  // Options set on the manager reach the prompt server too.
  EXPECT_EQ(l.promptServer()->getKeepaliveOption(promptOn, count, idle, interval), 0);
  EXPECT_EQ(idle, 300);
}

}  // namespace
