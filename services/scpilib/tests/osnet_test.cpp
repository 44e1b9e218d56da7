// Host network utilities under a temporary instrument root.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/command_runner.h"
#include "platform/net/SimNetwork.h"
#include "services/scpilib/osNetUtil.h"

namespace {

using found3::readFile;

// ScopedRoot provides a temporary instrument root under which the utilities resolve paths such as
// sys/class/net/eth0/... and etc/resolv.conf; write and path address files relative to it.
class OsNetTest : public ::testing::Test {
 protected:
  // The command runner is one process-wide instance, so its records are cleared before each test
  // and show only that test's commands.
  void SetUp() override { platform::CommandRunner::instance().clearRecords(); }
  void write(const std::string& rel, const std::string& text) { root.tree().write(rel, text); }
  std::string path(const std::string& rel) const { return root.tree().path(rel); }
  found3::ScopedRoot root;
};

// A missing or empty value file gives 0. The tx_errors file holds "678", 2000 spaces and "9",
// which puts the 9 at offset 2003, beyond the single read, so the value is 678.
TEST_F(OsNetTest, ValueFiles) {
  int v = -1;
  os_GetEthernetRxPackets("eth0", &v);
  EXPECT_EQ(v, 0) << "missing";
  write("sys/class/net/eth0/statistics/rx_packets", "");
  os_GetEthernetRxPackets("eth0", &v);
  EXPECT_EQ(v, 0) << "empty";
  write("sys/class/net/eth0/statistics/rx_packets", "12345\n");
  os_GetEthernetRxPackets("eth0", &v);
  EXPECT_EQ(v, 12345);
  write("sys/class/net/eth0/statistics/tx_errors", "678" + std::string(2000, ' ') + "9");
  os_GetEthernetTxErrors("eth0", &v);
  EXPECT_EQ(v, 678) << "read up to 1023 bytes";
  // Only the full 17-character address comes back without its line end; the 12-character one is
  // returned as the file holds it, line end included. An interface name containing a path gives an
  // empty string.
  write("sys/class/net/eth0/address", "00:11:22:33\n");
  char mac[18];
  os_GetEthernetMacAddress("eth0", mac);
  EXPECT_STREQ(mac, "00:11:22:33\n");
  write("sys/class/net/eth0/address", "00:11:22:33:44:55\n");
  os_GetEthernetMacAddress("eth0", mac);
  EXPECT_STREQ(mac, "00:11:22:33:44:55");
  os_GetEthernetMacAddress("../../etc", mac);
  EXPECT_STREQ(mac, "");
  // The tx_bcast file is never written here, so it reads like a missing file and gives 0.
  os_GetEthernetTxBcast("eth0", &v);
  EXPECT_EQ(v, 0);
}

// Duplex and speed come from module parameter files, not from the interface's directory. With no
// file the mode is 0, which reads as Half Duplex, and any value other than 0 or 1 reads as
// Unknown.
TEST_F(OsNetTest, DuplexTexts) {
  int mode = -1;
  os_GetEthernetDuplexMode("eth0", &mode);
  EXPECT_EQ(mode, 0);
  EXPECT_STREQ(os_GetEthernetDuplexModeStr(mode), "Half Duplex");
  for (const auto& [text, expected] : {std::pair{"0", "Half Duplex"}, {"1", "Full Duplex"}, {"2", "Unknown"}}) {
    write("sys/module/ax88180/parameters/duplex", text);
    os_GetEthernetDuplexMode("eth0", &mode);
    EXPECT_STREQ(os_GetEthernetDuplexModeStr(mode), expected);
  }
  write("sys/module/ax88180/parameters/speed", "100\n");
  int speed = 0;
  os_GetEthernetSpeed("eth0", &speed);
  EXPECT_EQ(speed, 100);
}

// The rewrite keeps the file's 0640 mode and leaves no other file in etc, so no temporary copy
// remains.
TEST_F(OsNetTest, ResolverReadAndRewrite) {
  write("etc/resolv.conf", "search lan\nnameserver 10.0.0.1\n");
  ::chmod(path("etc/resolv.conf").c_str(), 0640);
  char domain[100] = "old";
  char server[16] = "old";
  os_GetDomainName(domain);
  os_GetDomainNameServer(server);
  EXPECT_STREQ(domain, "lan");
  EXPECT_STREQ(server, "10.0.0.1");
  EXPECT_EQ(os_SetDomainNameServer("10.0.0.2"), 0);
  EXPECT_EQ(readFile(path("etc/resolv.conf")), "search lan\nnameserver 10.0.0.2\n");
  struct stat st {};
  ::stat(path("etc/resolv.conf").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("etc")), std::filesystem::directory_iterator()), 1);

  // Every nameserver line is replaced, not just the first. Setting the domain changes nothing when
  // there is no search line, and a domain carrying a line end is refused with -1 before the file
  // is touched.
  write("etc/resolv.conf", "nameserver 1.1.1.1\nnameserver 2.2.2.2\n");
  os_SetDomainNameServer("3.3.3.3");
  EXPECT_EQ(readFile(path("etc/resolv.conf")), "nameserver 3.3.3.3\nnameserver 3.3.3.3\n");
  os_SetDomainName("lab");
  EXPECT_EQ(readFile(path("etc/resolv.conf")), "nameserver 3.3.3.3\nnameserver 3.3.3.3\n") << "no search line";
  EXPECT_EQ(os_SetDomainName("lan\nnameserver 6.6.6.6"), -1);
  EXPECT_EQ(readFile(path("etc/resolv.conf")), "nameserver 3.3.3.3\nnameserver 3.3.3.3\n");
}

// Without a resolver file the getter leaves its output as it was and the setter fails.
TEST_F(OsNetTest, MissingResolverLeavesOutputs) {
  char domain[100] = "keep";
  os_GetDomainName(domain);
  EXPECT_STREQ(domain, "keep");
  EXPECT_EQ(os_SetDomainName("lan"), -1);
}

// The config's host-name line is replaced and the other lines are kept. "a;b" is refused, so the
// runner holds exactly one record: the set-host-name command for bench-7, marked as not executed.
TEST_F(OsNetTest, HostNameIsALabelAndTheDaemonIsToldThroughTheRunner) {
  write("etc/avahi/avahi-daemon.conf", "[server]\nhost-name=old\nuse-ipv4=yes\n");
  EXPECT_EQ(os_SetHostName("bench-7"), 0);
  EXPECT_EQ(readFile(path("etc/avahi/avahi-daemon.conf")), "[server]\nhost-name=bench-7\nuse-ipv4=yes\n");
  EXPECT_EQ(os_SetHostName("a;b"), -1);
  const auto records = platform::CommandRunner::instance().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argv, (platform::Argv{"avahi-set-host-name", "bench-7"}));
  EXPECT_FALSE(records[0].executed);
  EXPECT_EQ(readFile(path("etc/avahi/avahi-daemon.conf")), "[server]\nhost-name=bench-7\nuse-ipv4=yes\n");
}

// The address comes from the interface listing: the digits and dots after "inet addr:".
TEST_F(OsNetTest, AddressFromTheInterfaceListing) {
  struct Case {
    const char* listing;
    const char* address;  // null: none
  };
  // In the third case the digits and dots run past the buffer: address holds 16 bytes, so the
  // first 15 characters, "1234567890.1234", are kept and then terminated.
  const Case cases[] = {
      {"eth0      Link encap:Ethernet  HWaddr 02:4B:00:12:34:56\n"
       "          inet addr:192.0.2.57  Mask:255.255.255.0\n",
       "192.0.2.57"},
      {"eth0      Link encap:Ethernet  HWaddr 02:4B:00:12:34:56\n          BROADCAST MULTICAST\n", nullptr},
      {"inet addr:1234567890.123456789 Mask", "1234567890.1234"},
      {"", nullptr},
  };
  std::string listing;
  std::vector<platform::Argv> asked;
  // The simulator answers each command by recording its argv and returning the current listing
  // with exit code 0.
  platform::CommandRunner::instance().setSimulator([&](const platform::Argv& argv, std::string& out) {
    asked.push_back(argv);
    out = listing;
    return std::optional<int>(0);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    listing = c.listing;
    char address[16] = "x";
    char* const got = os_GetIpAddress("eth0", address);
    // When no address is found, the call returns null and leaves the buffer as it was.
    if (c.address == nullptr) {
      EXPECT_EQ(got, nullptr);
      EXPECT_STREQ(address, "x");
    } else {
      EXPECT_EQ(got, address);
      EXPECT_STREQ(address, c.address);
    }
  }
  EXPECT_EQ(asked.front(), (platform::Argv{"ifconfig", "eth0"}));
  asked.clear();
  char address[16] = "x";
  // A path in the interface name or a null buffer fails before any command runs, so asked stays
  // empty.
  EXPECT_EQ(os_GetIpAddress("../eth0", address), nullptr);
  EXPECT_EQ(os_GetIpAddress("eth0", nullptr), nullptr);
  EXPECT_TRUE(asked.empty());
  // The simulator captures listing and asked by reference, so it must be removed before they go
  // out of scope.
  platform::CommandRunner::instance().setSimulator(nullptr);
}

// On a PC the address and the host name are the simulated interface's.
TEST_F(OsNetTest, AddressAndHostNameOfTheSimulatedNetwork) {
  // Registering the simulated network lets the runner's ifconfig calls act on it; until one of
  // them sets an address, there is none to read.
  platform::SimNetwork::registerWithRunner();
  char address[16] = "x";
  EXPECT_EQ(os_GetIpAddress("eth0", address), nullptr);  // no address yet
  auto& runner = platform::CommandRunner::instance();
  ASSERT_EQ(runner.run({"ifconfig", "eth0", "192.0.2.57", "netmask", "255.255.255.0", "up"}), 0);
  EXPECT_STREQ(os_GetIpAddress("eth0", address), "192.0.2.57");
  ASSERT_EQ(platform::SimNetwork::instance().setHostName("lab-7"), 0);
  char name[128] = "x";
  os_GetHostName(name);
  EXPECT_STREQ(name, "lab-7");
  // The registration set the runner's simulator, so it is cleared here for the tests that follow.
  runner.setSimulator(nullptr);
}

}  // namespace
