// The simulated Ethernet interface: the file's defaults and changes, each recorded tool's
// effect and status, the signals of the process seam, the host name, and the board's
// interface queries against the loopback interface.
#include <gtest/gtest.h>
#include <net/if.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/command_runner.h"
#include "platform/instrument_paths.h"
#include "platform/net/HostNetwork.h"
#include "platform/net/SimNetwork.h"

namespace {

using platform::Argv;
using platform::CommandRunner;
using platform::SimNetwork;

// Parses expected addresses for the tests and fails the calling test with the text on a typo,
// instead of going on silently with a zero address.
uint32_t ip(const char* text) {
  uint32_t a = 0;
  EXPECT_TRUE(platform::parseDotted(text, a)) << text;
  return a;
}

// Each test gets a fresh temporary instrument root. The conf and state files, the board files, the
// process entries and the pid files therefore start absent, and the simulation's defaults apply.
class SimNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::instrumentRoot();
    char tmpl[] = "/tmp/arb-net-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    platform::setInstrumentRoot(root_);
    // Registration must come before any run so that the recorded tools reach the simulation.
    // Clearing the script and records drops what an earlier test left in the runner singleton.
    SimNetwork::registerWithRunner();
    runner().clearScript();
    runner().clearRecords();
    runner().setLogSink(nullptr);
  }
  void TearDown() override {
    // The runner is a singleton, so the simulator is detached so that later tests do not reach
    // this network. The saved root is restored before the temporary directory is removed.
    runner().setSimulator(nullptr);
    runner().clearScript();
    platform::setInstrumentRoot(saved_);
    std::filesystem::remove_all(root_);
  }
  static CommandRunner& runner() { return CommandRunner::instance(); }
  static SimNetwork& net() { return SimNetwork::instance(); }
  // Replaces the whole file, creating "sim" first because a fresh root lacks it. Since the file is
  // read at every use, the next query sees the new text.
  void conf(const std::string& text) {
    std::filesystem::create_directories(root_ / "sim");
    std::ofstream(root_ / "sim/net.conf") << text;
  }
  // A missing file reads as the empty text.
  std::string read(const std::string& rel) const {
    std::ifstream in(root_ / rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  unsigned flags() {
    unsigned f = 0;
    EXPECT_TRUE(net().flags("eth0", f));
    return f;
  }
  uint32_t address() {
    uint32_t a = 0;
    EXPECT_TRUE(net().address("eth0", a));
    return a;
  }
  // Starts the DHCP client with its pid file under the root; its id.
  int startClient() {
    // The client's output goes to run.out and its pid file stays under the root. atoi of that file
    // is the client's id, and 0 if nothing was written.
    EXPECT_EQ(runner().runToFile({"udhcpc", "-i", "eth0", "-b", "-p", (root_ / "run.pid").string()},
                                 (root_ / "run.out").string()),
              0);
    return std::atoi(read("run.pid").c_str());
  }

  std::filesystem::path saved_;
  std::filesystem::path root_;
};

TEST_F(SimNetworkTest, DefaultsAndAChangedFileTakenUp) {
  const SimNetwork::Config c = SimNetwork::config();
  EXPECT_TRUE(c.cable);
  EXPECT_TRUE(c.dhcpServer);
  EXPECT_EQ(platform::dottedAddress(c.dhcpAddress), "192.0.2.10");
  EXPECT_EQ(platform::dottedAddress(c.dhcpMask), "255.255.255.0");
  EXPECT_EQ(c.lease, 3600);
  EXPECT_TRUE(c.stations.empty());
  // A locally administered unicast address, different for another root.
  EXPECT_EQ(c.mac[0], 0x02);
  EXPECT_EQ(c.mac[1], 0x4b);
  // A subfolder holds no conf file, so the different default MAC can only come from the root
  // itself.
  platform::setInstrumentRoot(root_ / "other");
  EXPECT_NE(SimNetwork::config().mac, c.mac);
  platform::setInstrumentRoot(root_);

  // Covers a comment line, spaces around '=', a trailing comment, a space after a station's comma,
  // and a later invalid line for a key already set.
  conf("# bench link\nmac=02:4b:00:12:34:56\ncable = 0  # pulled\ndhcp=none\nlease=120\nstations=10.0.0.1, 10.0.0.2\n"
       "lease=oops\n");
  const SimNetwork::Config d = SimNetwork::config();
  EXPECT_EQ(d.mac, (platform::HwAddr{0x02, 0x4b, 0x00, 0x12, 0x34, 0x56}));
  EXPECT_FALSE(d.cable);
  EXPECT_FALSE(net().cableConnected());
  EXPECT_FALSE(d.dhcpServer);
  EXPECT_EQ(d.lease, 120);  // an invalid later line keeps the value
  EXPECT_EQ(d.stations, (std::vector<uint32_t>{ip("10.0.0.1"), ip("10.0.0.2")}));
  platform::HwAddr mac{};
  EXPECT_TRUE(net().hwAddress("eth0", mac));
  EXPECT_EQ(mac, d.mac);
  // Only "eth0" is this interface.
  EXPECT_FALSE(net().hwAddress("eth1", mac));
}

TEST_F(SimNetworkTest, SettingsAreCheckedAndWrittenKeepingOtherLines) {
  conf("# mine\ncable=1\n");
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"cable", "2"}, {"mac", "02:4b:00:12:34"}, {"dhcp", "1.2.3.4"}, {"lease", "-5"},
           {"stations", "10.0.0.1,x"}, {"color", "red"}}) {
    // Each value is refused: a cable other than 0 or 1, a MAC of five groups, an offer without a
    // mask, a negative lease, a bad station and an unknown key.
    EXPECT_TRUE(SimNetwork::checkSetting(key, value).has_value()) << key << "=" << value;
  }
  // One invalid setting refuses the whole write, so the valid cable change is not written either.
  EXPECT_TRUE(SimNetwork::writeSettings({{"cable", "0"}, {"lease", "x"}}).has_value());
  EXPECT_EQ(read("sim/net.conf"), "# mine\ncable=1\n");  // nothing written
  // An existing key is replaced in its own line, a new key is appended, and comment lines stay.
  EXPECT_FALSE(SimNetwork::writeSettings({{"cable", "0"}, {"stations", "10.0.0.9"}}).has_value());
  EXPECT_EQ(read("sim/net.conf"), "# mine\ncable=0\nstations=10.0.0.9\n");
}

// The board's interface files follow the file: MAC address, cable (speed, duplex and the
// driver's cable state) and the counters, at every read of it and at once after a write.
TEST_F(SimNetworkTest, BoardFilesFollowTheLink) {
  struct Step {
    const char* what;
    std::function<void()> change;
    // A key with a '/' is a path under sys/, and a bare name is a counter under the interface's
    // statistics folder.
    std::map<std::string, std::string> files;  // under sys/, the counters by name
  };
  const std::string eth0 = "class/net/eth0/";
  const std::string driver = "module/ax88180/parameters/";
  // The steps run in order against one root, and each step starts from the file the previous step
  // left.
  const Step steps[] = {
      {"a new link",
       [&] {
         // The upper-case MAC in the file is written to the address file in lower case.
         conf("mac=02:4B:00:12:34:56\n");
         // Reading the file is what brings the board files in line with it.
         SimNetwork::config();
       },
       {{eth0 + "address", "02:4b:00:12:34:56\n"}, {driver + "speed", "100\n"}, {driver + "duplex", "1\n"},
        {driver + "isCableConn", "1\n"}, {"rx_packets", "0\n"}, {"rx_errors", "0\n"}, {"multicast", "0\n"},
        {"tx_packets", "0\n"}, {"tx_errors", "0\n"}}},
      {"hwsim net pulls the cable and sets counters",
       [] {
         // A write updates the board files at once, with no config() call.
         ASSERT_FALSE(
             SimNetwork::writeSettings({{"cable", "0"}, {"rx_packets", "12345"}, {"tx_errors", "7"}}).has_value());
       },
       {{driver + "speed", "0\n"}, {driver + "duplex", "0\n"}, {driver + "isCableConn", "0\n"},
        {"rx_packets", "12345\n"}, {"tx_errors", "7\n"}, {"multicast", "0\n"}}},
      {"a file changed by hand, taken up at the next look",
       [&] {
         // The hand edit replaces the whole file, so counters it no longer names fall back to 0.
         // The cableConnected() query reads the file and so updates the board files.
         conf("cable=1\nmulticast=3\n");
         EXPECT_TRUE(net().cableConnected());
       },
       {{driver + "speed", "100\n"}, {"multicast", "3\n"}, {"rx_packets", "0\n"}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    for (const auto& [name, text] : step.files) {
      const bool counter = name.find('/') == std::string::npos;
      EXPECT_EQ(read("sys/" + (counter ? eth0 + "statistics/" + name : name)), text) << name;
    }
  }
  EXPECT_NE(net().describe().find("multicast=3\n"), std::string::npos);
  // A negative, a non-numeric and a ten-digit counter value are all refused.
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"rx_packets", "-1"}, {"tx_packets", "x"}, {"rx_errors", "1234567890"}}) {
    EXPECT_TRUE(SimNetwork::checkSetting(key, value).has_value()) << key << "=" << value;
  }
}

TEST_F(SimNetworkTest, IfconfigRouteAndIpChangeTheInterface) {
  struct Step {
    Argv argv;
    int status;
    const char* address;
    const char* mask;
    bool up;
    const char* gateway;
  };
  // The steps share one interface state, and each row gives the tool's status and the state that
  // follows.
  const Step steps[] = {
      {{"route", "add", "default", "gw", "192.0.2.1"}, 7, "0.0.0.0", "0.0.0.0", false, "0.0.0.0"},  // no address
      {{"ifconfig", "eth0", "192.0.2.5", "netmask", "255.255.255.0", "up"}, 0, "192.0.2.5", "255.255.255.0", true,
       "0.0.0.0"},
      {{"route", "add", "default", "gw", "192.0.2.1"}, 0, "192.0.2.5", "255.255.255.0", true, "192.0.2.1"},
      {{"ifconfig", "eth0", "down"}, 0, "192.0.2.5", "255.255.255.0", false, "192.0.2.1"},
      {{"ifconfig", "eth0", "0.0.0.0"}, 0, "0.0.0.0", "0.0.0.0", true, "0.0.0.0"},
      {{"ifconfig", "eth0", "10.1.1.1", "netmask", "255.0.0.0"}, 0, "10.1.1.1", "255.0.0.0", true, "0.0.0.0"},
      {{"ifconfig", "eth0", "10.1.1.300"}, 1, "10.1.1.1", "255.0.0.0", true, "0.0.0.0"},
      {{"ifconfig", "eth0", "10.1.1.2", "mtu", "9000"}, 1, "10.1.1.1", "255.0.0.0", true, "0.0.0.0"},
      {{"ip", "addr", "flush", "dev", "eth0"}, 0, "0.0.0.0", "0.0.0.0", true, "0.0.0.0"},
  };
  for (const Step& s : steps) {
    const std::string what = platform::describeArgv(s.argv);
    EXPECT_EQ(runner().run(s.argv), s.status) << what;
    const SimNetwork::State st = net().state();
    EXPECT_EQ(platform::dottedAddress(st.address), s.address) << what;
    EXPECT_EQ(platform::dottedAddress(st.netmask), s.mask) << what;
    EXPECT_EQ(st.up, s.up) << what;
    EXPECT_EQ(platform::dottedAddress(st.gateway), s.gateway) << what;
    // IFF_UP of the flags query follows the state's up flag.
    EXPECT_EQ((flags() & IFF_UP) != 0, s.up) << what;
  }
  // Running needs the interface up and the cable in.
  EXPECT_NE(flags() & IFF_RUNNING, 0u);
  // The cable is read from the file at each query, so pulling it clears IFF_RUNNING at once.
  conf("cable=0\n");
  EXPECT_EQ(flags() & IFF_RUNNING, 0u);
  // Another interface is not this one.
  uint32_t a = 0;
  EXPECT_FALSE(net().address("eth1", a));
  EXPECT_EQ(runner().run({"ifconfig", "eth1", "1.2.3.4"}), 0);  // unknown: recorded only
  EXPECT_EQ(net().state().address, 0u);
}

TEST_F(SimNetworkTest, ListingCarriesTheValuesTheFallBackParses) {
  conf("mac=02:4b:00:12:34:56\n");
  std::string out;
  EXPECT_EQ(runner().run({"ifconfig", "eth0"}, &out), 0);
  // The MAC is listed in upper case after "HWaddr".
  EXPECT_NE(out.find("HWaddr 02:4B:00:12:34:56"), std::string::npos) << out;
  // Without an address the listing has no inet line.
  EXPECT_EQ(out.find("inet addr:"), std::string::npos) << out;
  runner().run({"ifconfig", "eth0", "192.0.2.5", "netmask", "255.255.255.0", "up"});
  EXPECT_EQ(runner().run({"ifconfig", "eth0"}, &out), 0);
  // Two spaces separate the address from "Mask:".
  EXPECT_NE(out.find("inet addr:192.0.2.5  Mask:255.255.255.0"), std::string::npos) << out;
  EXPECT_NE(out.find("UP BROADCAST RUNNING"), std::string::npos) << out;
}

TEST_F(SimNetworkTest, DhcpClientTakesTheLeaseAndAnswersItsSignals) {
  conf("dhcp=192.0.2.57/255.255.255.0\nlease=1800\n");
  const int id = startClient();
  // A positive id above 1 is required here.
  ASSERT_GT(id, 1);
  EXPECT_TRUE(net().isDhcpClient(id));
  // Only the running client's id counts; the id after it and the test's own process do not.
  EXPECT_FALSE(net().isDhcpClient(id + 1));
  EXPECT_FALSE(net().isDhcpClient(::getpid()));
  // The lease time from the conf file is in the client's output.
  EXPECT_NE(read("run.out").find("lease time 1800\n"), std::string::npos);
  EXPECT_EQ(platform::dottedAddress(address()), "192.0.2.57");
  EXPECT_NE(flags() & IFF_UP, 0u);
  // Its entry in the root's process folder names it as the DHCP client.
  EXPECT_EQ(read("proc/" + std::to_string(id) + "/cmdline").substr(0, 7), std::string("udhcpc\0", 7));

  // Signal 0 only checks that the client exists.
  EXPECT_EQ(net().signal(id, 0), 0);
  // The address is dropped by hand so that the renewal has to set it again.
  runner().run({"ifconfig", "eth0", "0.0.0.0"});
  EXPECT_EQ(net().signal(id, SIGUSR1), 0);  // renewal takes the lease again
  EXPECT_EQ(platform::dottedAddress(address()), "192.0.2.57");
  conf("dhcp=none\n");
  EXPECT_EQ(net().signal(id, SIGUSR1), 0);  // the server has gone: the address goes
  EXPECT_EQ(address(), 0u);
  // A signal other than 0, SIGUSR1, SIGTERM or SIGKILL is refused with EPERM, as SIGHUP is here.
  EXPECT_EQ(net().signal(id, SIGHUP), -1);
  EXPECT_EQ(errno, EPERM);
  // Ending the client also removes its process entry, so a later probe gets ESRCH.
  EXPECT_EQ(net().signal(id, SIGTERM), 0);
  EXPECT_FALSE(net().isDhcpClient(id));
  EXPECT_FALSE(std::filesystem::exists(root_ / ("proc/" + std::to_string(id))));
  EXPECT_EQ(net().signal(id, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(net().signal(::getpid(), SIGTERM), -1);  // never a process of the host

  // Without a server (or cable) the client runs without an address; a "kill -9" of it
  // through the runner ends it.
  const int next = startClient();
  // The next client gets a new id.
  EXPECT_NE(next, id);
  EXPECT_TRUE(net().isDhcpClient(next));
  EXPECT_EQ(address(), 0u);
  EXPECT_EQ(read("run.out").find("lease time"), std::string::npos);
  // The runner's kill reaches the simulated client through the simulation.
  EXPECT_EQ(runner().run({"kill", "-9", std::to_string(next)}), 0);
  EXPECT_FALSE(net().isDhcpClient(next));
}

TEST_F(SimNetworkTest, PidFileOutsideTheRootLandsUnderIt) {
  // An absolute pid file path is written under the root, here at var/run/udhcpc.eth0.pid.
  runner().run({"udhcpc", "-i", "eth0", "-b", "-p", "/var/run/udhcpc.eth0.pid"});
  EXPECT_TRUE(net().isDhcpClient(std::atoi(read("var/run/udhcpc.eth0.pid").c_str())));
}

TEST_F(SimNetworkTest, ProbesAndPingsAnswerFromTheStationsAndTheOwnAddress) {
  conf("stations=192.0.2.7,192.0.2.8\n");
  runner().run({"ifconfig", "eth0", "192.0.2.5", "netmask", "255.255.255.0", "up"});
  struct Case {
    const char* tool;
    const char* address;
    int status;
  };
  // A duplicate probe gives 1 when a station answers and 0 when none does, and the interface's own
  // address is no duplicate. A ping gives 0 for a station or the own address, 1 for no answer and
  // 2 for text that is not an address.
  const Case cases[] = {
      {"arping", "192.0.2.7", 1}, {"arping", "192.0.2.8", 1}, {"arping", "192.0.2.9", 0},
      {"arping", "192.0.2.5", 0}, {"ping", "192.0.2.7", 0},   {"ping", "192.0.2.5", 0},
      {"ping", "192.0.2.9", 1},   {"ping", "not-an-address", 2},
  };
  for (const Case& c : cases) {
    const Argv argv = std::string(c.tool) == "arping" ? Argv{"arping", "-D", "-I", "eth0", "-c", "2", c.address}
                                                      : Argv{"ping", "-c", "1", "-W", "1", c.address};
    EXPECT_EQ(runner().run(argv), c.status) << c.tool << " " << c.address;
  }
  // With the cable out no station answers, so the probe finds no duplicate and the ping fails.
  conf("stations=192.0.2.7\ncable=0\n");
  EXPECT_EQ(runner().run({"arping", "-D", "-I", "eth0", "-c", "2", "192.0.2.7"}), 0);
  EXPECT_EQ(runner().run({"ping", "-c", "1", "192.0.2.7"}), 1);
}

TEST_F(SimNetworkTest, HostNameStaysInTheSimulation) {
  char before[256] = "";
  ::gethostname(before, sizeof before - 1);
  // The name is kept only in the simulation's state; the host's own name, read before and after,
  // stays the same.
  EXPECT_EQ(net().setHostName("bench-7"), 0);
  EXPECT_EQ(net().hostName(), "bench-7");
  EXPECT_EQ(net().state().hostName, "bench-7");
  char after[256] = "";
  ::gethostname(after, sizeof after - 1);
  EXPECT_STREQ(after, before);
  // A name of 65 characters is refused with -1.
  EXPECT_EQ(net().setHostName(std::string(65, 'a')), -1);
}

TEST(HostNetworkTest, LoopbackInterface) {
  platform::HostNetwork host;
  uint32_t a = 0, m = 0;
  unsigned f = 0;
  ASSERT_TRUE(host.address("lo", a));
  EXPECT_EQ(platform::dottedAddress(a), "127.0.0.1");
  ASSERT_TRUE(host.netmask("lo", m));
  EXPECT_EQ(platform::dottedAddress(m), "255.0.0.0");
  ASSERT_TRUE(host.flags("lo", f));
  EXPECT_NE(f & IFF_UP, 0u);
  EXPECT_NE(f & IFF_RUNNING, 0u);
  platform::HwAddr mac{};
  EXPECT_TRUE(host.hwAddress("lo", mac));
  EXPECT_EQ(mac, platform::HwAddr{});
  EXPECT_FALSE(host.address("no-such-if0", a));
  // A name of IFNAMSIZ characters leaves no room for the terminating NUL and is refused.
  EXPECT_FALSE(host.flags(std::string(IFNAMSIZ, 'x'), f));
  // The host network never counts the test process or process 1 as a DHCP client.
  EXPECT_FALSE(host.isDhcpClient(::getpid()));
  EXPECT_FALSE(host.isDhcpClient(1));
  // Signals here go to real processes, so signal 0 to the test process itself succeeds.
  EXPECT_EQ(host.signal(::getpid(), 0), 0);
}

TEST(HostNetworkTest, CableStateFileUnderTheRoot) {
  const auto saved = platform::instrumentRoot();
  char tmpl[] = "/tmp/arb-cable-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  platform::setInstrumentRoot(tmpl);
  platform::HostNetwork host;
  // A missing cable state file counts as a pulled cable.
  EXPECT_FALSE(host.cableConnected());  // no file
  const std::string file = platform::instrumentPathForWrite(platform::kCableStateFile);
  // Each ofstream truncates the file, so its content is exactly the one digit.
  std::ofstream(file) << "1\n";
  EXPECT_TRUE(host.cableConnected());
  std::ofstream(file) << "0\n";
  EXPECT_FALSE(host.cableConnected());
  platform::setInstrumentRoot(saved);
  std::filesystem::remove_all(tmpl);
}

}  // namespace
