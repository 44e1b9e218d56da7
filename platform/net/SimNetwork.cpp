/*
 * Simulates "eth0" and the tools that drive it, for a PC build under the instrument root. A
 * configuration file of key=value settings (MAC, cable, DHCP server, lease, other stations,
 * counters) is laid over defaults afresh on each config() call. A state file (address, netmask,
 * gateway, up, host name, DHCP client id) is read and written only under LockedState's exclusive
 * file lock, so all programs of one root share one network. simulate() handles ifconfig, ip,
 * route, udhcpc, arping, ping and kill by changing the state and returning an exit code, and
 * returns nullopt for any other command. The seam methods answer from the same two files.
 */
#include "platform/net/SimNetwork.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "firmware/foundation/GccWarnings.h"
#include "platform/atomic_file.h"
#include "platform/file_lock.h"
#include "platform/instrument_paths.h"

namespace platform {
namespace {

constexpr const char* kLockFile = "/sim/net.lock";
constexpr int kFirstClientId = 31000;

// Strips spaces, tabs and carriage returns at both ends, so CRLF line ends do no harm. An
// all-blank string gives an empty result.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// key=value lines without comments and blanks, in file order.
std::vector<std::pair<std::string, std::string>> readPairs(const std::string& hostPath) {
  // A later duplicate key becomes another pair rather than replacing the first. Since config()
  // applies pairs in order, the last valid value wins.
  std::vector<std::pair<std::string, std::string>> pairs;
  std::ifstream in(hostPath);
  std::string line;
  while (std::getline(in, line)) {
    // Everything from the first '#' is dropped, even inside a value. A line with no '=' left after
    // that is skipped.
    line = trim(line.substr(0, line.find('#')));
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    pairs.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
  }
  return pairs;
}

bool parseMac(const std::string& text, HwAddr& mac) {
  unsigned v[6];
  char tail = 0;
  // The trailing %c makes any extra character give 7 conversions instead of 6. The length check of
  // 17 also refuses one-digit fields such as "2:4b:01:02:03:04", which %2x alone would accept.
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6 ||
      text.size() != 17) {
    return false;
  }
  // `mac` is written only after the whole text has parsed, so a bad value leaves the previous
  // address in place.
  for (int i = 0; i < 6; ++i) mac[i] = static_cast<std::uint8_t>(v[i]);
  return true;
}

bool parseInt(const std::string& text, long low, long high, long& value) {
  // Only digits are accepted, at most nine of them, so strtol cannot overflow and signs or spaces
  // are refused. "007" reads as 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
  value = std::strtol(text.c_str(), nullptr, 10);
  return value >= low && value <= high;
}

bool parseDhcp(const std::string& text, std::uint32_t& address, std::uint32_t& mask) {
  const auto slash = text.find('/');
  return slash != std::string::npos && parseDotted(text.substr(0, slash), address) &&
         parseDotted(text.substr(slash + 1), mask);
}

bool parseStations(const std::string& text, std::vector<std::uint32_t>& stations) {
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) {
    item = trim(item);
    if (item.empty()) continue;
    std::uint32_t a = 0;
    if (!parseDotted(item, a)) return false;
    stations.push_back(a);
  }
  return true;
}

// Applies one setting; false when its value is not valid (the default stays).
bool applySetting(SimNetwork::Config& c, const std::string& key, const std::string& value) {
  long n = 0;
  if (key == "mac") return parseMac(value, c.mac);
  if (key == "cable") {
    if (!parseInt(value, 0, 1, n)) return false;
    c.cable = n == 1;
    return true;
  }
  if (key == "dhcp") {
    // "none" turns the server off but keeps the previous dhcpAddress and dhcpMask in the Config.
    if (value == "none") {
      c.dhcpServer = false;
      return true;
    }
    std::uint32_t a = 0, m = 0;
    if (!parseDhcp(value, a, m)) return false;
    c.dhcpServer = true;
    c.dhcpAddress = a;
    c.dhcpMask = m;
    return true;
  }
  if (key == "lease") {
    if (!parseInt(value, 1, 100000000, n)) return false;
    c.lease = static_cast<int>(n);
    return true;
  }
  if (key == "stations") {
    std::vector<std::uint32_t> s;
    if (!parseStations(value, s)) return false;
    c.stations = std::move(s);
    return true;
  }
  // Counters are matched by position, so counters[i] holds the value for kCounterNames[i]. An
  // unknown key falls through to false, just like a bad value.
  for (std::size_t i = 0; i < SimNetwork::kCounterNames.size(); ++i) {
    if (key != SimNetwork::kCounterNames[i]) continue;
    if (!parseInt(value, 0, 999999999, n)) return false;
    c.counters[i] = n;
    return true;
  }
  return false;
}

bool isKey(const std::string& key) {
  // This must name the same keys that applySetting accepts. checkSetting relies on it to report an
  // unknown key separately from a bad value.
  if (key == "mac" || key == "cable" || key == "dhcp" || key == "lease" || key == "stations") return true;
  return std::find(SimNetwork::kCounterNames.begin(), SimNetwork::kCounterNames.end(), key) !=
         SimNetwork::kCounterNames.end();
}

std::string macText(const HwAddr& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// Writes an instrument file when its text differs (so readers never see it change for
// nothing); a file that cannot be written stays as it was.
void keepFile(const std::string& instrumentFile, const std::string& text) {
  try {
    const std::string path = instrumentPathForWrite(instrumentFile);
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    // A missing file fails the open and is written. An existing file with exactly the same bytes
    // is left untouched.
    if (in && old.str() == text) return;
    replaceFileAtomically(path, text, 0644);
  } catch (...) {
  }
}

// The files the kernel and the Ethernet driver keep for "eth0" on the board.
void keepBoardFiles(const SimNetwork::Config& c) {
  const std::string net = std::string("/sys/class/net/") + SimNetwork::kIfName + "/";
  // Each value is written with a trailing newline, matching the one-value-per-line form of the
  // board's sysfs files.
  keepFile(net + "address", macText(c.mac) + "\n");
  for (std::size_t i = 0; i < c.counters.size(); ++i) {
    keepFile(net + "statistics/" + SimNetwork::kCounterNames[i], std::to_string(c.counters[i]) + "\n");
  }
  const std::string driver = "/sys/module/ax88180/parameters/";
  // Speed, duplex and cable state all follow the single `cable` setting: "100", "1" and "1" when
  // it is in, "0" for each when it is out.
  keepFile(driver + "speed", c.cable ? "100\n" : "0\n");
  keepFile(driver + "duplex", c.cable ? "1\n" : "0\n");
  keepFile(driver + "isCableConn", c.cable ? "1\n" : "0\n");
}

SimNetwork::Config defaults() {
  SimNetwork::Config c;
  // A locally administered address from the root's path, so two roots differ.
  std::uint32_t hash = 2166136261u;
  // Each byte of the root path is xor-ed in and the result multiplied, wrapping at 32 bits. The
  // four bytes, high first, become the last four octets, so the same root always gets the same
  // MAC.
  for (const char ch : instrumentRoot().string()) hash = (hash ^ static_cast<std::uint8_t>(ch)) * 16777619u;
  c.mac = {0x02, 0x4b, static_cast<std::uint8_t>(hash >> 24), static_cast<std::uint8_t>(hash >> 16),
           static_cast<std::uint8_t>(hash >> 8), static_cast<std::uint8_t>(hash)};
  // The server's offer defaults to this address and mask. Fields not set here keep the Config's
  // own defaults.
  parseDotted("192.0.2.10", c.dhcpAddress);
  parseDotted("255.255.255.0", c.dhcpMask);
  return c;
}

// The state file under an exclusive lock shared by every program of the root: read on
// construction, written back by commit().
class LockedState {
 public:
  // The lock is taken in the member initialiser before the file is read and held until the object
  // is destroyed. This keeps one program's read-change-commit from interleaving with another's.
  LockedState() : lock_(instrumentPathForWrite(kLockFile), LOCK_EX) { state = read(); }

  static SimNetwork::State read() {
    SimNetwork::State s;
    // With a missing or empty state file the client counter starts at 31000, so the first started
    // client gets id 31000.
    s.nextClientId = kFirstClientId;
    long n = 0;
    for (const auto& [key, value] : readPairs(instrumentPath(SimNetwork::kStateFile))) {
      if (key == "address") parseDotted(value, s.address);
      else if (key == "netmask") parseDotted(value, s.netmask);
      else if (key == "gateway") parseDotted(value, s.gateway);
      else if (key == "up") s.up = value == "1";
      else if (key == "hostname") s.hostName = value;
      else if (key == "dhcp-client" && parseInt(value, 0, 99999999, n)) s.dhcpClient = static_cast<int>(n);
      else if (key == "next-client" && parseInt(value, 1, 99999999, n)) s.nextClientId = static_cast<int>(n);
    }
    return s;
  }
  void commit() const {
    std::ostringstream out;
    out << "address=" << dottedAddress(state.address) << "\nnetmask=" << dottedAddress(state.netmask)
        << "\nup=" << (state.up ? 1 : 0) << "\ngateway=" << dottedAddress(state.gateway)
        << "\nhostname=" << state.hostName << "\ndhcp-client=" << state.dhcpClient
        << "\nnext-client=" << state.nextClientId << "\n";
    // Each commit rewrites every field from `state` while the lock is still held. Calls that
    // change nothing simply skip the commit.
    replaceFileAtomically(instrumentPathForWrite(SimNetwork::kStateFile), out.str(), 0644);
  }

  SimNetwork::State state;

 private:
  FileLock lock_;
};

// Each client id gets a folder under the root's "/proc", the same path HostNetwork::isDhcpClient
// reads on the board.
std::string clientProcFolder(int id) { return instrumentPath("/proc/" + std::to_string(id) + "/"); }

// The client takes the server's offer when the cable and a server are there: the
// interface gets the address and goes up (as the client's script does).
bool takeLease(SimNetwork::State& s, const SimNetwork::Config& c) {
  // With no cable or no server, the state is left as it was and false is returned. Each caller
  // decides what losing the offer means.
  if (!c.cable || !c.dhcpServer) return false;
  s.address = c.dhcpAddress;
  s.netmask = c.dhcpMask;
  s.up = true;
  return true;
}

void endClient(SimNetwork::State& s) {
  // Id 0 means no client. A failure to remove the folder is ignored, and the id is cleared
  // regardless.
  if (s.dhcpClient == 0) return;
  std::error_code ec;
  std::filesystem::remove_all(clientProcFolder(s.dhcpClient), ec);
  s.dhcpClient = 0;
}

// A path of a tool's argument vector: a host path under the root as given, any other
// absolute path mapped under the root (the simulator never writes outside it).
std::string toolPath(const std::string& path) {
  // For example, with root "/tmp/r", "/tmp/r/run/c.pid" is kept as given and "/run/c.pid" goes
  // through instrumentPathForWrite. The root alone, with no trailing slash, does not match.
  const std::string root = instrumentRoot().string();
  if (path.rfind(root + "/", 0) == 0) return path;
  return instrumentPathForWrite(path);
}

std::optional<int> startClient(const Argv& argv, std::string& output) {
  std::string pidFile;
  for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
    if (argv[i] == "-p") pidFile = argv[i + 1];
  }
  const SimNetwork::Config c = SimNetwork::config();
  LockedState locked;
  SimNetwork::State& s = locked.state;
  // Any earlier client is ended first, so the state holds at most one client. The id counter only
  // ever grows, so a new client never reuses an old id.
  endClient(s);
  s.dhcpClient = s.nextClientId++;
  output = "udhcpc: started, v1.36.1\nudhcpc: broadcasting discover\n";
  // Without a lease the client still counts as started and keeps its id. A later SIGUSR1 can then
  // take the lease.
  if (takeLease(s, c)) {
    output += "udhcpc: broadcasting select for " + dottedAddress(c.dhcpAddress) + "\nudhcpc: lease of " +
              dottedAddress(c.dhcpAddress) + " obtained, lease time " + std::to_string(c.lease) + "\n";
  } else {
    output += "udhcpc: no lease, forking to background\n";
  }
  locked.commit();
  if (!pidFile.empty()) {
    replaceFileAtomically(toolPath(pidFile), std::to_string(s.dhcpClient) + "\n", 0644);
  }
  const std::string proc = clientProcFolder(s.dhcpClient);
  std::filesystem::create_directories(proc);
  std::string cmdline;
  // Each argument ends in NUL, the form of a real cmdline, so isDhcpClient reads argv[0] as the
  // first field.
  for (const auto& arg : argv) cmdline += arg + '\0';
  replaceFileAtomically(proc + "cmdline", cmdline, 0444);
  return 0;
}

std::string listing(const SimNetwork::State& s, const SimNetwork::Config& c) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", c.mac[0], c.mac[1], c.mac[2], c.mac[3], c.mac[4],
                c.mac[5]);
  std::string text = std::string("eth0      Link encap:Ethernet  HWaddr ") + mac + "\n";
  // With no address set (0), no inet line is printed.
  if (s.address != 0) {
    text += "          inet addr:" + dottedAddress(s.address) + "  Mask:" + dottedAddress(s.netmask) + "\n";
  }
  // RUNNING appears only while the interface is up and the cable is in, the same rule flags()
  // uses.
  text += std::string("          ") + (s.up ? "UP " : "") + "BROADCAST " + (s.up && c.cable ? "RUNNING " : "") +
          "MULTICAST  MTU:1500  Metric:1\n";
  return text;
}

std::optional<int> simulateIfconfig(const Argv& argv, std::string& output) {
  // Only "ifconfig eth0 ..." is handled; any other interface gives nullopt.
  if (argv.size() < 2 || argv[1] != SimNetwork::kIfName) return std::nullopt;
  const SimNetwork::Config c = SimNetwork::config();
  LockedState locked;
  SimNetwork::State& s = locked.state;
  if (argv.size() == 2) {
    output = listing(s, c);
    return 0;
  }
  if (argv.size() == 3 && argv[2] == "down") {
    s.up = false;
    locked.commit();
    return 0;
  }
  if (argv.size() == 3 && argv[2] == "up") {
    s.up = true;
    locked.commit();
    return 0;
  }
  std::uint32_t address = 0;
  if (!parseDotted(argv[2], address)) return 1;
  std::uint32_t mask = address == 0 ? 0 : s.netmask;
  for (std::size_t i = 3; i < argv.size(); ++i) {
    if (argv[i] == "netmask" && i + 1 < argv.size()) {
      if (!parseDotted(argv[++i], mask)) return 1;
    } else if (argv[i] != "up") {
      return 1;
    }
  }
  // Setting an address brings the interface up; 0.0.0.0 removes the address.
  s.address = address;
  s.netmask = mask;
  s.up = true;
  if (address == 0) s.gateway = 0;
  locked.commit();
  return 0;
}

bool ownedBy(const SimNetwork::Config& c, std::uint32_t address) {
  for (const std::uint32_t station : c.stations) {
    if (station == address) return true;
  }
  return false;
}

}  // namespace

std::string dottedAddress(std::uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

// Only dotted IPv4 text is accepted. On failure `address` is not written, so callers such as
// read() keep the field's previous value.
bool parseDotted(const std::string& text, std::uint32_t& address) {
  in_addr a{};
  if (::inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

SimNetwork& SimNetwork::instance() {
  static SimNetwork network;
  return network;
}

void SimNetwork::registerWithRunner() {
  // The lambda looks up the singleton on each call, so it captures nothing.
  CommandRunner::instance().setSimulator(
      [](const Argv& argv, std::string& output) { return instance().simulate(argv, output); });
}

SimNetwork::Config SimNetwork::config() {
  Config c = defaults();
  // Settings apply in file order over the defaults, and an invalid or unknown line is skipped
  // silently. Every call also refreshes the board files, so they follow the configuration file on
  // each read.
  for (const auto& [key, value] : readPairs(instrumentPath(kConfFile))) applySetting(c, key, value);
  keepBoardFiles(c);
  return c;
}

SimNetwork::State SimNetwork::state() const {
  // The lock is held only for the read, so the returned copy may already be stale by the time it
  // is used.
  LockedState locked;
  return locked.state;
}

std::optional<std::string> SimNetwork::checkSetting(const std::string& key, const std::string& value) {
  // Values are tried on a throwaway Config, so checking changes nothing.
  Config c;
  if (!isKey(key)) {
    return "unknown key \"" + key +
           "\" (mac, cable, dhcp, lease, stations, rx_packets, rx_errors, multicast, tx_packets, tx_errors)";
  }
  if (!applySetting(c, key, value)) return "invalid value for " + key + ": \"" + value + "\"";
  return std::nullopt;
}

std::optional<std::string> SimNetwork::writeSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
  // Every setting is checked before anything is written, so one bad pair leaves the file
  // untouched.
  for (const auto& [key, value] : settings) {
    if (auto error = checkSetting(key, value)) return error;
  }
  const std::string path = instrumentPathForWrite(kConfFile);
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  for (const auto& [key, value] : settings) {
    bool replaced = false;
    for (auto& line : lines) {
      const std::string body = trim(line.substr(0, line.find('#')));
      // Matching is on the part before any '#'. A fully commented line never matches, while a
      // matching line is replaced whole, including its trailing comment. The second test catches
      // spaced forms such as "mac = ...", and every matching duplicate is rewritten.
      if (body.rfind(key + "=", 0) == 0 || trim(body.substr(0, body.find('='))) == key) {
        line = key + "=" + value;
        replaced = true;
      }
    }
    if (!replaced) lines.push_back(key + "=" + value);
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  if (!replaceFileAtomically(path, text, 0644)) return "cannot write " + path;
  // config() is called only to rewrite the board files; its result is not needed.
  config();  // the board's files follow at once
  return std::nullopt;
}

std::string SimNetwork::describe() const {
  const Config c = config();
  const State s = state();
  std::string stations;
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (const std::uint32_t a : c.stations) stations += (stations.empty() ? "" : ",") + dottedAddress(a);
  ARB_GCC_IGNORE_END
  std::ostringstream out;
  out << "mac=" << macText(c.mac) << "\ncable=" << (c.cable ? 1 : 0) << "\ndhcp="
      << (c.dhcpServer ? dottedAddress(c.dhcpAddress) + "/" + dottedAddress(c.dhcpMask) : std::string("none"))
      << "\nlease=" << c.lease << "\nstations=" << stations << "\n";
  for (std::size_t i = 0; i < c.counters.size(); ++i) out << kCounterNames[i] << "=" << c.counters[i] << "\n";
  out << "eth0: address " << dottedAddress(s.address) << " netmask " << dottedAddress(s.netmask) << " "
      << (s.up ? "up" : "down") << (s.up && c.cable ? " running" : "") << ", gateway " << dottedAddress(s.gateway)
      << "\nhost name: " << s.hostName << "\nDHCP client: " << (s.dhcpClient != 0 ? std::to_string(s.dhcpClient) : "none")
      << "\n";
  return out.str();
}

std::optional<int> SimNetwork::simulate(const Argv& argv, std::string& output) {
  // Output is cleared first, so a nullopt answer never carries text from an earlier call.
  output.clear();
  if (argv.empty()) return std::nullopt;
  const auto slash = argv[0].rfind('/');
  const std::string tool = slash == std::string::npos ? argv[0] : argv[0].substr(slash + 1);
  if (tool == "ifconfig") return simulateIfconfig(argv, output);
  if (tool == "ip") {
    // Only "ip addr flush dev eth0" is handled. It clears address, netmask and gateway but leaves
    // `up` as it was.
    if (argv.size() != 5 || argv[1] != "addr" || argv[2] != "flush" || argv[3] != "dev" || argv[4] != kIfName) {
      return std::nullopt;
    }
    LockedState locked;
    locked.state.address = 0;
    locked.state.netmask = 0;
    locked.state.gateway = 0;
    locked.commit();
    return 0;
  }
  if (tool == "route") {
    std::uint32_t gateway = 0;
    if (argv.size() != 5 || argv[1] != "add" || argv[2] != "default" || argv[3] != "gw" ||
        !parseDotted(argv[4], gateway)) {
      return std::nullopt;
    }
    LockedState locked;
    // Exit code 7 means there is no address or the interface is down; the gateway is left
    // unchanged.
    if (locked.state.address == 0 || !locked.state.up) return 7;  // no route to the gateway
    locked.state.gateway = gateway;
    locked.commit();
    return 0;
  }
  if (tool == "udhcpc") return startClient(argv, output);
  if (tool == "arping" || tool == "ping") {
    std::uint32_t address = 0;
    // The target is the last argument. A missing or non-dotted target exits 2 for both tools.
    if (argv.size() < 2 || !parseDotted(argv.back(), address)) return 2;
    const Config c = config();
    const State s = state();
    // The other stations answer whenever the cable is in; the own address while it is set.
    if (tool == "arping") return c.cable && ownedBy(c, address) ? 1 : 0;
    const bool own = s.address != 0 && s.address == address && s.up;
    return own || (c.cable && ownedBy(c, address)) ? 0 : 1;
  }
  if (tool == "kill" && argv.size() >= 2) {
    // The pid is the last argument. Text that is not a number gives 0, and the call is then not
    // handled. Only the current client is signalled here.
    const long pid = std::strtol(argv.back().c_str(), nullptr, 10);
    if (pid <= 0 || !isDhcpClient(static_cast<int>(pid))) return std::nullopt;
    int signum = SIGTERM;
    // SIGTERM is the default. Only the listed KILL and USR1 spellings change it, and only in the
    // three-argument form.
    if (argv.size() == 3 && (argv[1] == "-9" || argv[1] == "-KILL" || argv[1] == "-SIGKILL")) signum = SIGKILL;
    if (argv.size() == 3 && (argv[1] == "-USR1" || argv[1] == "-SIGUSR1" || argv[1] == "-10")) signum = SIGUSR1;
    return signal(static_cast<int>(pid), signum) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

bool SimNetwork::address(const std::string& ifname, std::uint32_t& value) {
  if (ifname != kIfName) return false;
  value = state().address;
  return true;
}

bool SimNetwork::netmask(const std::string& ifname, std::uint32_t& value) {
  if (ifname != kIfName) return false;
  value = state().netmask;
  return true;
}

bool SimNetwork::flags(const std::string& ifname, unsigned& value) {
  if (ifname != kIfName) return false;
  const State s = state();
  // BROADCAST and MULTICAST are always set, as in the ifconfig listing.
  value = IFF_BROADCAST | IFF_MULTICAST;
  if (s.up) value |= IFF_UP;
  if (s.up && config().cable) value |= IFF_RUNNING;
  return true;
}

bool SimNetwork::hwAddress(const std::string& ifname, HwAddr& mac) {
  // The MAC is zeroed before the name check, so a wrong name leaves all zeros.
  mac.fill(0);
  if (ifname != kIfName) return false;
  mac = config().mac;
  return true;
}

bool SimNetwork::cableConnected() { return config().cable; }

int SimNetwork::signal(int pid, int signum) {
  const Config c = config();
  LockedState locked;
  SimNetwork::State& s = locked.state;
  // Any pid other than the current client gets ESRCH, including every pid once the client has
  // ended and the id is 0.
  if (pid <= 0 || pid != s.dhcpClient) {
    errno = ESRCH;
    return -1;
  }
  switch (signum) {
    case 0:
      return 0;
    case SIGUSR1:
      // SIGUSR1 renews the lease, or drops address, netmask and gateway when the cable or server
      // is gone; `up` stays as it was.
      if (!takeLease(s, c)) {
        s.address = 0;
        s.netmask = 0;
        s.gateway = 0;
      }
      break;
    case SIGTERM:
    case SIGKILL:
      endClient(s);
      break;
    default:
      // Any other signal fails with EPERM and nothing is committed.
      errno = EPERM;
      return -1;
  }
  locked.commit();
  return 0;
}

bool SimNetwork::isDhcpClient(int pid) { return pid > 0 && pid == state().dhcpClient; }

int SimNetwork::setHostName(const std::string& name) {
  // Names longer than 64 characters are refused; shorter ones, including an empty name, are
  // stored.
  if (name.size() > 64) {
    errno = EINVAL;
    return -1;
  }
  LockedState locked;
  locked.state.hostName = name;
  locked.commit();
  return 0;
}

std::string SimNetwork::hostName() {
  const std::string name = state().hostName;
  // An empty stored name is reported as "(none)".
  return name.empty() ? "(none)" : name;
}

std::string SimNetwork::domainName() { return "(none)"; }

}  // namespace platform
