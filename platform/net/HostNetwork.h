#pragma once
// The board's network seams: interface queries by ioctl on an IPv4 datagram socket, the
// Ethernet driver's cable-state file (an instrument path, so under the root), kill(2) with
// the DHCP client recognised by its "/proc/<pid>/cmdline", and the system's host name.
#include "platform/net/IHostName.h"
#include "platform/net/INetIf.h"
#include "platform/net/IProcesses.h"

namespace platform {

inline constexpr const char* kCableStateFile = "/sys/module/ax88180/parameters/isCableConn";

class HostNetwork final : public INetIf, public IProcesses, public IHostName {
 public:
  HostNetwork();
  ~HostNetwork() override;
  HostNetwork(const HostNetwork&) = delete;
  HostNetwork& operator=(const HostNetwork&) = delete;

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
  bool query(unsigned long request, const std::string& ifname, void* ifr);
  int socket_ = -1;
};

}  // namespace platform
