#pragma once
// The signals the LAN code sends to the DHCP client it started, and the check that a
// process id (read from the client's pid file) names that client before it is signalled.
namespace platform {

class IProcesses {
 public:
  virtual ~IProcesses() = default;
  // As kill(2): 0, or -1 with errno set. Signal 0 only probes.
  virtual int signal(int pid, int signum) = 0;
  // True when `pid` is a running DHCP client.
  virtual bool isDhcpClient(int pid) = 0;
};

}  // namespace platform
