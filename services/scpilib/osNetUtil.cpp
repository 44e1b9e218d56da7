/*
 * Reads Ethernet state from the kernel's per-interface files and the Ethernet driver's parameter
 * files, reads the search domain and name server from the resolver file, and rewrites the resolver
 * and mDNS daemon configuration files. Every path goes through platform::instrumentPath.
 * readValueFile caps each read at 1023 bytes and returns empty text for a file that does not open,
 * which toInt reads as 0. Interface names pass interfaceNameOk before being joined into a path,
 * and each edit writes a whole new file that replaces the old one atomically.
 */
#include "services/scpilib/osNetUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/command_runner.h"
#include "platform/host_name_label.h"
#include "platform/instrument_paths.h"
#include "platform/net/NetSeams.h"

namespace {

constexpr std::size_t kValueLimit = 1023;
constexpr const char* kResolvConf = "/etc/resolv.conf";
constexpr const char* kAvahiConf = "/etc/avahi/avahi-daemon.conf";

// At most 1023 bytes of an instrument file; empty when it does not open.
std::string readValueFile(const std::string& instrumentPath) {
  std::string text;
  try {
    const int fd = ::open(platform::instrumentPath(instrumentPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buf[kValueLimit];
    // A single read may return fewer bytes, so this loops until the buffer is full, the file ends
    // or a read fails.
    std::size_t got = 0;
    ssize_t n;
    while (got < kValueLimit && (n = ::read(fd, buf + got, kValueLimit - got)) > 0) got += static_cast<std::size_t>(n);
    ::close(fd);
    text.assign(buf, got);
  } catch (...) {
  }
  return text;
}

// The decimal number at the start of a value file (as atoi, but without overflow).
int toInt(const std::string& text) {
  // strtoll stops at the first non-digit, so a trailing line end is ignored. Empty or non-numeric
  // text gives 0, and an out-of-range value such as "99999999999" is clamped to INT_MAX.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The run of digits and dots (at most 15 characters) that starts at `pos`.
std::string dottedRunAt(const std::string& text, std::size_t pos) {
  std::string value;
  while (pos < text.size() && value.size() < 15 &&
         (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.')) {
    value += text[pos++];
  }
  return value;
}

bool interfaceNameOk(const char* ifName) {
  // Linux interface names are at most 15 characters. Refusing '/', "." and ".." keeps the joined
  // path inside that interface's own folder.
  if (ifName == nullptr || *ifName == '\0' || std::strlen(ifName) > 15) return false;
  return std::strchr(ifName, '/') == nullptr && std::strcmp(ifName, "..") != 0 && std::strcmp(ifName, ".") != 0;
}

void counter(const char* ifName, const char* name, int* value) {
  if (value == nullptr) return;
  *value = 0;
  if (!interfaceNameOk(ifName)) return;
  *value = toInt(readValueFile(std::string("/sys/class/net/") + ifName + "/statistics/" + name));
}

bool hasControl(const char* value) {
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // A newline here would split the rewritten line in two.
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Replaces every line holding the key by the key and the value; the new file replaces
// the old one by rename of a temporary file in the same folder, with the old mode.
int rewriteConfig(const char* instrumentPath, const char* key, const char* value) {
  if (value == nullptr || hasControl(value)) return -1;
  std::string path;
  try {
    path = platform::instrumentPath(instrumentPath);
  } catch (...) {
    return -1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  struct stat st {};
  // The mode is taken before writing so the replacement keeps the permission bits, including the
  // set-id and sticky bits that the 07777 mask keeps.
  if (::stat(path.c_str(), &st) != 0) return -1;
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    // The key may appear anywhere in a line, so "# nameserver old" is replaced too. If no line
    // holds the key, nothing is added, and every line is written back ending in "\n".
    if (line.find(key) != std::string::npos) {
      out << key << value << "\n";
    } else {
      out << line << "\n";
    }
  }
  in.close();
  return platform::replaceFileAtomically(path, out.str(), st.st_mode & 07777) ? 0 : -1;
}

}  // namespace

void os_GetEthernetSpeed(const char*, int* speed) {
  if (speed != nullptr) *speed = toInt(readValueFile("/sys/module/ax88180/parameters//speed"));
}

void os_GetEthernetDuplexMode(const char*, int* mode) {
  if (mode != nullptr) *mode = toInt(readValueFile("/sys/module/ax88180/parameters//duplex"));
}

const char* os_GetEthernetDuplexModeStr(int mode) {
  switch (mode) {
    case 0: return "Half Duplex";
    case 1: return "Full Duplex";
    default: return "Unknown";
  }
}

void os_GetEthernetMacAddress(const char* ifName, char* mac) {
  if (mac == nullptr) return;
  mac[0] = '\0';
  if (!interfaceNameOk(ifName)) return;
  const std::string text = readValueFile(std::string("/sys/class/net/") + ifName + "/address");
  // 17 characters hold "xx:xx:xx:xx:xx:xx". Cutting there drops anything after it, such as a line
  // end, so mac needs 18 bytes.
  const std::size_t n = std::min<std::size_t>(text.size(), 17);
  std::memcpy(mac, text.data(), n);
  mac[n] = '\0';
}

void os_GetEthernetRxPackets(const char* ifName, int* value) { counter(ifName, "rx_packets", value); }
void os_GetEthernetRxErrors(const char* ifName, int* value) { counter(ifName, "rx_errors", value); }
void os_GetEthernetRxMcast(const char* ifName, int* value) { counter(ifName, "multicast", value); }
void os_GetEthernetTxPackets(const char* ifName, int* value) { counter(ifName, "tx_packets", value); }
void os_GetEthernetTxErrors(const char* ifName, int* value) { counter(ifName, "tx_errors", value); }
void os_GetEthernetRxBcast(const char*, int* value) {
  if (value != nullptr) *value = 0;
}
void os_GetEthernetTxBcast(const char*, int* value) {
  if (value != nullptr) *value = 0;
}
void os_GetEthernetTxMcast(const char*, int* value) {
  if (value != nullptr) *value = 0;
}

char* os_GetIpAddress(const char* ifName, char* address) {
  if (address == nullptr || !interfaceNameOk(ifName)) return nullptr;
  std::string listing;
  // The runner's result is not checked. An empty listing has no key and returns null below.
  platform::CommandRunner::instance().runQuiet({"ifconfig", ifName}, &listing);
  listing.resize(std::min(listing.size(), kValueLimit));
  constexpr std::string_view kKey = "inet addr:";
  const std::size_t at = listing.find(kKey);
  if (at == std::string::npos) return nullptr;
  const std::string value = dottedRunAt(listing, at + kKey.size());
  std::memcpy(address, value.c_str(), value.size() + 1);
  return address;
}

void os_GetHostName(char* name) {
  if (name == nullptr) return;
  std::string host;
  try {
    // Any exception leaves host empty, so the output becomes "".
    host = platform::NetSeams::simulated().hostName->hostName();
  } catch (...) {
  }
  const std::size_t n = std::min<std::size_t>(host.size(), 127);
  std::memcpy(name, host.data(), n);
  name[n] = '\0';
}

void os_GetDomainName(char* domain) {
  if (domain == nullptr) return;
  const std::string text = readValueFile(kResolvConf);
  const std::size_t at = text.find("search");
  if (at == std::string::npos) return;
  // Skips "search" and the one separator after it: "search lab.local\n" at 0 gives start 7, end 16
  // and "lab.local". The value is cut to 99 characters, so domain needs 100 bytes.
  const std::size_t start = std::min(at + 7, text.size());
  std::size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  const std::string value = text.substr(start, std::min<std::size_t>(end - start, 99));
  std::memcpy(domain, value.c_str(), value.size() + 1);
}

void os_GetDomainNameServer(char* address) {
  if (address == nullptr) return;
  const std::string text = readValueFile(kResolvConf);
  const std::size_t at = text.find("nameserver");
  if (at == std::string::npos) return;
  // 11 skips "nameserver" and one separator. Only the first occurrence in the file is read.
  const std::string value = dottedRunAt(text, at + 11);
  std::memcpy(address, value.c_str(), value.size() + 1);
}

int os_SetDomainName(const char* domain) { return rewriteConfig(kResolvConf, "search ", domain); }

int os_SetDomainNameServer(const char* address) { return rewriteConfig(kResolvConf, "nameserver ", address); }

int os_SetHostName(const char* name) {
  if (name == nullptr || !platform::isRfc1123Label(name)) return -1;
  const int rc = rewriteConfig(kAvahiConf, "host-name=", name);
  // The command runs whatever the rewrite returned, and the result reports only the rewrite.
  platform::CommandRunner::instance().run({"avahi-set-host-name", name});
  return rc;
}
