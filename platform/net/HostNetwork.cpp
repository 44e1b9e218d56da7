/*
 * Answers the LAN seams from the running kernel. The constructor opens one IPv4 datagram socket
 * and the destructor closes it. Every interface ioctl runs on that socket through query(), which
 * checks the name and copies it into a zeroed ifreq. The remaining methods read files under the
 * instrument root or call the process and host-name system calls directly. If the socket could not
 * be opened, every interface query returns false.
 */
#include "platform/net/HostNetwork.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#include "platform/instrument_paths.h"

namespace platform {

HostNetwork::HostNetwork() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}

HostNetwork::~HostNetwork() {
  if (socket_ >= 0) ::close(socket_);
}

bool HostNetwork::query(unsigned long request, const std::string& ifname, void* out) {
  // A name of IFNAMSIZ characters or more would leave no room for the terminating NUL in ifr_name,
  // so it is refused before the copy.
  if (socket_ < 0 || ifname.empty() || ifname.size() >= IFNAMSIZ) return false;
  auto* req = static_cast<ifreq*>(out);
  std::memset(req, 0, sizeof *req);
  std::memcpy(req->ifr_name, ifname.c_str(), ifname.size());
  return ::ioctl(socket_, request, req) == 0;
}

bool HostNetwork::address(const std::string& ifname, std::uint32_t& value) {
  ifreq req{};
  if (!query(SIOCGIFADDR, ifname, &req)) return false;
  value = reinterpret_cast<const sockaddr_in*>(&req.ifr_addr)->sin_addr.s_addr;
  return true;
}

bool HostNetwork::netmask(const std::string& ifname, std::uint32_t& value) {
  ifreq req{};
  if (!query(SIOCGIFNETMASK, ifname, &req)) return false;
  value = reinterpret_cast<const sockaddr_in*>(&req.ifr_netmask)->sin_addr.s_addr;
  return true;
}

bool HostNetwork::flags(const std::string& ifname, unsigned& value) {
  ifreq req{};
  if (!query(SIOCGIFFLAGS, ifname, &req)) return false;
  // Going through unsigned short keeps a flag word with its top bit set from sign-extending into
  // the high bits of `value`.
  value = static_cast<unsigned short>(req.ifr_flags);
  return true;
}

bool HostNetwork::hwAddress(const std::string& ifname, HwAddr& mac) {
  mac.fill(0);
  ifreq req{};
  if (!query(SIOCGIFHWADDR, ifname, &req)) return false;
  std::memcpy(mac.data(), req.ifr_hwaddr.sa_data, mac.size());
  return true;
}

bool HostNetwork::cableConnected() {
  std::ifstream in(instrumentPath(kCableStateFile));
  long state = 0;
  // A missing file, non-numeric text and the value 0 all count as no cable.
  return (in >> state) && state != 0;
}

// A pid of 0 or below would address a process group or all processes in kill(2), so it is refused
// with ESRCH instead.
int HostNetwork::signal(int pid, int signum) { return pid > 0 ? ::kill(pid, signum) : (errno = ESRCH, -1); }

bool HostNetwork::isDhcpClient(int pid) {
  if (pid <= 1) return false;
  std::ifstream in(instrumentPath("/proc/" + std::to_string(pid) + "/cmdline"), std::ios::binary);
  std::string first;
  if (!std::getline(in, first, '\0')) return false;
  // Arguments in cmdline are NUL-separated, so only argv[0] is read. It is cut at its first space
  // and then its base name is compared, so "/sbin/udhcpc -i eth0" in one argument still matches.
  first = first.substr(0, first.find(' '));
  const auto slash = first.rfind('/');
  return (slash == std::string::npos ? first : first.substr(slash + 1)) == "udhcpc";
}

int HostNetwork::setHostName(const std::string& name) { return ::sethostname(name.c_str(), name.size()); }

std::string HostNetwork::hostName() {
  char name[256] = "";
  // Passing one byte less than the buffer keeps the zeroed last byte as a terminator even when the
  // name is truncated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string HostNetwork::domainName() {
  char name[256] = "";
  if (::getdomainname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace platform
