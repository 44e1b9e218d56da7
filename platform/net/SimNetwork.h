#pragma once
// The PC's simulated Ethernet "eth0" of the running instrument root.
//
// "/sim/net.conf" under the root describes the link (one key=value a line, '#' starts a
// comment; read at every use, so a running instrument sees a pulled cable):
//   mac=02:4b:00:12:34:56     default: a locally administered address made from the root
//   cable=1|0                 default 1
//   dhcp=ADDR/MASK | none     the DHCP server's offer; default 192.0.2.10/255.255.255.0
//   lease=SECONDS             default 3600
//   stations=ADDR,ADDR,...    other stations: they answer duplicate-address probes and pings
//   rx_packets=N rx_errors=N multicast=N tx_packets=N tx_errors=N
//                             the interface's packet counters; default 0
// The files the board's kernel and Ethernet driver keep are kept from it under the root
// at every read of the file: "/sys/class/net/eth0/address" (the MAC address),
// "/sys/class/net/eth0/statistics/<counter>" (the five counters) and the driver's
// "/sys/module/ax88180/parameters/speed" and ".../duplex" (100 and 1 while the cable is
// in, 0 and 0 while it is out).
// The interface's state (address, mask, flags, default gateway, host name, the simulated
// DHCP client) lives in "/sim/net.state" beside it, so every program of the instrument
// that registers the simulator with its command runner sees one interface and one client.
//
// The recorded tools get their effect here: "ifconfig eth0 ADDR [netmask MASK] [up]",
// "ifconfig eth0 down", "ifconfig eth0" (the listing), "ip addr flush dev eth0",
// "route add default gw G", "udhcpc -i eth0 -b -p PIDFILE", "arping -D -I eth0 -c 2 ADDR",
// "ping ... ADDR" and "kill [-SIG] PID" of the simulated DHCP client. The signals of the
// process seam reach only that client: SIGUSR1 renews the lease (or drops the address when
// the server has gone), SIGTERM and SIGKILL end it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/net/IHostName.h"
#include "platform/net/INetIf.h"
#include "platform/net/IProcesses.h"

namespace platform {

class SimNetwork final : public INetIf, public IProcesses, public IHostName {
 public:
  static constexpr const char* kIfName = "eth0";
  static constexpr const char* kConfFile = "/sim/net.conf";
  static constexpr const char* kStateFile = "/sim/net.state";

  struct Config {
    HwAddr mac{};
    bool cable = true;
    bool dhcpServer = true;
    std::uint32_t dhcpAddress = 0;  // network byte order
    std::uint32_t dhcpMask = 0;
    int lease = 3600;
    std::vector<std::uint32_t> stations;
    // By kCounterNames.
    std::array<long, 5> counters{};
  };
  static constexpr std::array<const char*, 5> kCounterNames = {"rx_packets", "rx_errors", "multicast", "tx_packets",
                                                              "tx_errors"};
  struct State {
    std::uint32_t address = 0;  // network byte order
    std::uint32_t netmask = 0;
    bool up = false;
    std::uint32_t gateway = 0;
    std::string hostName;
    int dhcpClient = 0;  // id of the running simulated DHCP client, 0 none
    int nextClientId = 0;
  };

  static SimNetwork& instance();
  // Makes the command runner give the recorded tools their effect on this network.
  static void registerWithRunner();

  // The file's values over the defaults; the board's files brought in line with them.
  static Config config();
  State state() const;
  // Checks one "key=value" setting of the file: an error text, or nullopt when valid.
  static std::optional<std::string> checkSetting(const std::string& key, const std::string& value);
  // Sets keys of the file (each checked first), keeping the other lines: an error text.
  static std::optional<std::string> writeSettings(const std::vector<std::pair<std::string, std::string>>& settings);
  // The effective settings and the interface's state, one per line (hwsim net show).
  std::string describe() const;

  // The status and output of a recorded tool, nullopt for one this network does not know.
  std::optional<int> simulate(const Argv& argv, std::string& output);

  bool address(const std::string& ifname, std::uint32_t& value) override;
  bool netmask(const std::string& ifname, std::uint32_t& value) override;
  bool flags(const std::string& ifname, unsigned& value) override;
  bool hwAddress(const std::string& ifname, HwAddr& mac) override;
  bool cableConnected() override;

  int signal(int pid, int signum) override;
  bool isDhcpClient(int pid) override;

  int setHostName(const std::string& name) override;
  std::string hostName() override;
  std::string domainName() override;

 private:
  SimNetwork() = default;
};

// Dotted text of an address in network byte order.
std::string dottedAddress(std::uint32_t address);
// Parses a dotted IPv4 address into network byte order.
bool parseDotted(const std::string& text, std::uint32_t& address);

}  // namespace platform
