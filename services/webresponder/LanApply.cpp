/*
 * Takes a posted LAN form, checks it, and sends each changed field to the instrument over one SCPI
 * connection, recording in a LanPending which network changes the instrument accepted.
 * fcgi_set_network_configuration then turns those pending changes into DHCP-client, ifconfig and
 * route commands. All checks run before any setting is sent, so a failed check applies nothing.
 * Each instrument setting is followed by an error-queue read on the same connection, and a refusal
 * leaves its message in mod_error_msg. Every command, and each reason for skipping one, is
 * appended to a log file.
 */
#include "services/webresponder/LanApply.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/command_runner.h"
#include "platform/instrument_paths.h"
#include "platform/login_file.h"
#include "platform/lxi_service_files.h"
#include "services/scpilib/scpiLib.h"
#include "services/webresponder/InfoTable.h"
#include "services/webresponder/LanChecks.h"
#include "services/webresponder/LanTables.h"
#include "services/webresponder/WebLogins.h"

namespace {

constexpr const char* kDescriptionFile = "/opt/kavor/devDescr.txt";
constexpr const char* kDhcpPidFile = "/var/run/udhcpc.eth0.pid";

bool dottedIpv4(const std::string& text) {
  in_addr a{};
  return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// The instrument's error-queue entry after a setting on the same connection; true for 0.
bool settingAccepted(int sock, const char* label, int sent) {
  char reply[kScpiPerCallBufSize] = {};
  // A setting counts only when it was sent (return 0) and the error-queue reply reads as the
  // number 0, for example a reply starting with "0".
  if (sent == 0 && scpilib::perCallQuery("SYST:ERR", reply, sock) > 0 && std::atoi(reply) == 0) return true;
  // A failed send reports "not sent" and an empty queue reply reports "no answer", both after the
  // label, for example "Subnet Mask: not sent".
  std::string entry = sent == 0 ? rowValue(reply) : std::string("not sent");
  if (entry.empty()) entry = "no answer";
  mod_error_msg = std::string(label) + ": " + entry;
  return false;
}

// The address answers a ping (the simulated network on a PC).
bool fcgi_is_duplicate_ip(const std::string& address) {
  // Exit status 0 from one ping with a one-second wait means something answered. Any other status,
  // including a command that could not run, counts as a free address.
  return platform::CommandRunner::instance().run({"ping", "-c", "1", "-W", "1", address}) == 0;
}

void writeDescription(const std::string& value) {
  const std::string path = platform::instrumentPathForWrite(kDescriptionFile);
  // Truncates the file and writes a single line, which descriptionFile later reads back.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << value << "\n";
}

void updateServiceName(int sock, const std::string& name) {
  char reply[kScpiPerCallBufSize] = {};
  platform::LxiServiceInfo info;
  info.name = name;
  if (scpi_GetInstrument(reply, sock) > 0) info.model = rowValue(reply);
  if (scpi_GetSerialNumber(reply, sock) > 0) info.serialNumber = rowValue(reply);
  if (scpi_GetFirmwareRevision(reply, sock) > 0) info.firmwareVersion = rowValue(reply);
  // The service files get the new name plus the instrument's model, serial and firmware. A failed
  // query leaves that field at its default. The reload afterwards makes the new files take effect.
  platform::writeLxiServiceFiles(info);
  platform::CommandRunner::instance().run({"/etc/avahi/avahi.sh", "reload"});
}

void applyField(int sock, const FormPair& f, LanPending& pending) {
  const std::string& v = f.value;
  auto& t = lan_conf_table;
  if (f.name == "autoTcpIp") {
    // Only a changed value is sent. An accepted change records kLanDhcp, and dhcpOn is true only
    // for "ON".
    if (v != t[kRowAutoTcpIp].data && settingAccepted(sock, "Auto TCP IP", scpi_SetBootP(v.c_str(), sock))) {
      pending.changes.insert(kLanDhcp);
      pending.dhcpOn = v == "ON";
    }
  } else if (f.name == "ipAddress") {
    // An unchanged address clears any message. A new address must parse and must not answer a ping
    // before it is sent.
    if (v == t[kRowIpAddress].data) {
      mod_error_msg.clear();
    } else if (!dottedIpv4(v) || fcgi_is_duplicate_ip(v)) {
      mod_error_msg = "Cannot change IP address to " + v + " this address is already exist in the network";
    } else {
      mod_error_msg.clear();
      if (settingAccepted(sock, "IP Address", scpi_SetIpAddress(v.c_str(), sock))) {
        pending.address = v;
        pending.changes.insert(kLanAddressOrMask);
      }
    }
  } else if (f.name == "subnetMask") {
    if (v != t[kRowSubnetMask].data && settingAccepted(sock, "Subnet Mask", scpi_SetSubnetMask(v.c_str(), sock))) {
      pending.mask = v;
      pending.changes.insert(kLanAddressOrMask);
    }
  } else if (f.name == "defaultGateway") {
    if (v != t[kRowGateway].data &&
        settingAccepted(sock, "Default Gateway", scpi_SetDefaultGateway(v.c_str(), sock))) {
      pending.gateway = v;
      pending.changes.insert(kLanGateway);
    }
  } else if (f.name == "domainNameServer") {
    // The name server and domain are set through the operating system, not the instrument, and add
    // no pending network change.
    if (v != t[kRowNameServer].data) os_SetDomainNameServer(v.c_str());
  } else if (f.name == "hostname") {
    // The host name and keepalive results affect only mod_error_msg. They add no pending change.
    if (v != t[kRowHostname].data) settingAccepted(sock, "Hostname", scpi_SetHostName(v.c_str(), sock));
  } else if (f.name == "domain") {
    if (v != t[kRowDomain].data) os_SetDomainName(v.c_str());
  } else if (f.name == "keepaliveTimeout") {
    if (v != t[kRowKeepalive].data) settingAccepted(sock, "Keepalive Timeout", scpi_SetKeepTime(v.c_str(), sock));
  } else if (f.name == "description") {
    // The value is cut to 30 characters. An empty value deletes the file, and the service name is
    // rewritten even when the description is unchanged.
    const std::string value = v.substr(0, kDescriptionLimit);
    if (value.empty()) {
      ::unlink(platform::instrumentPath(kDescriptionFile).c_str());
    } else if (value != t[kRowDescription].data) {
      writeDescription(value);
    }
    updateServiceName(sock, value);
  } else if (f.name == "userName") {
    platform::LoginFile login;
    // The user name is rewritten only when the login file reads back Ok with a crypt hash. The
    // existing hash is kept, and the table row is updated only when the write succeeds.
    if (!v.empty() && v != t[kRowUserName].data &&
        platform::readLoginFile(login) == platform::LoginReadStatus::Ok && platform::isCryptHash(login.password)) {
      if (platform::writeLoginFile(v, login.password) == 0) t[kRowUserName].data = v;
    }
  } else if (f.name == "password") {
    platform::LoginFile login;
    // A new password that differs from the stored one is hashed and written under the stored user,
    // or the table's user when there is none. All logins then end.
    if (!v.empty() && platform::readLoginFile(login) == platform::LoginReadStatus::Ok &&
        !platform::verifyPassword(v, login.password)) {
      const std::string hash = platform::hashPassword(v);
      if (!hash.empty() && platform::writeLoginFile(login.hasUser ? login.user : t[kRowUserName].data, hash) == 0) {
        endAllLogins();
      }
    }
  }
}

// Appends one line to "lan.log" in the working folder "/opt/kavor".
void lanLog(const std::string& line) {
  std::ofstream(platform::instrumentPathForWrite("/opt/kavor/lan.log"), std::ios::app) << line << "\n";
}

// Each command is logged before it runs, so the log shows every attempt even when a command fails.
int runLogged(const platform::Argv& argv) {
  lanLog(platform::describeArgv(argv));
  return platform::CommandRunner::instance().run(argv);
}

// The first line of the DHCP client's process-id file, when it names the DHCP client:
// decimal digits, a process above 1 whose command line's first word has the base name
// "udhcpc" (on a PC: only in the root's own process folder). Empty with `why` otherwise.
std::string dhcpClientPid(std::string& why) {
  std::ifstream in(platform::instrumentPath(kDhcpPidFile));
  std::string line;
  if (!in || !std::getline(in, line)) {
    why = "no DHCP client process-id file";
    return {};
  }
  // At most 15 characters are kept. They must all be digits and name a process above 1, so "",
  // "0", "1" or "12a" signal nothing.
  line = line.substr(0, 15);
  if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos || std::atol(line.c_str()) <= 1) {
    why = "process-id file does not name a process: nothing signalled";
    return {};
  }
  std::ifstream cmd(platform::instrumentPath("/proc/" + line + "/cmdline"), std::ios::binary);
  std::string first;
  std::getline(cmd, first, '\0');
  // Reads the first NUL-separated word, cuts it at a space and takes its base name, so
  // "/sbin/udhcpc" gives "udhcpc".
  first = first.substr(0, first.find(' '));
  const auto slash = first.rfind('/');
  if ((slash == std::string::npos ? first : first.substr(slash + 1)) != "udhcpc") {
    why = "process " + line + " is not the DHCP client: nothing signalled";
    return {};
  }
  return line;
}

}  // namespace

int fcgi_lan_config_parser(FormPairs form, LanPending& pending) {
  for (const auto& p : form) {
    // A single pair without '=' rejects the whole form before any check runs.
    if (!p.hasEquals) return -1;
  }
  // Each field is checked and applied once: a form that names one twice is not taken apart.
  if (hasRepeatedName(form)) return -1;
  // The serial row supplies the default host name, and with its fixed prefix the default
  // description. These match the hidden defaults on the edit page.
  const std::string serial = rowValue(info_table[1].data.c_str());
  if (auto message = lanCheckFields(form, serial, "KE AWG RV5730D " + serial)) {
    mod_error_msg = *message;
    return 1;
  }
  // Pending values start from the configured ones, so ifconfig still gets a full address and mask
  // when the form changes only one of them.
  pending.address = lan_conf_table[kRowIpAddress].data;
  pending.mask = lan_conf_table[kRowSubnetMask].data;
  pending.gateway = lan_conf_table[kRowGateway].data;
  pending.dhcpOn = lan_conf_table[kRowAutoTcpIp].data == "ON";
  const int sock = scpi_connect();
  // Fields are applied in the order the form posts them, all over the one connection.
  for (const auto& f : form) applyField(sock, f, pending);
  scpi_close(sock);
  return 0;
}

void fcgi_set_network_configuration(const LanPending& pending) {
  // With nothing pending, no log line is written and no command runs.
  if (pending.changes.empty()) return;
  std::string codes;
  // std::set iterates in ascending order, so all three changes log as "1,2,3".
  for (const int c : pending.changes) {
    if (!codes.empty()) codes += ',';
    codes += std::to_string(c);
  }
  lanLog(codes);

  const bool dhcp = pending.changes.count(kLanDhcp) != 0;
  // Turning DHCP on starts the client in the background with its process-id file, and skips the
  // static configuration.
  if (dhcp && pending.dhcpOn) {
    runLogged({"udhcpc", "-i", "eth0", "-b", "-p", kDhcpPidFile});
    return;  // the DHCP client sets address, mask and gateway
  }
  // Turning DHCP off kills the client named in the process-id file. When no valid process is
  // found, the reason is logged and the static configuration still runs.
  if (dhcp) {
    std::string why;
    const std::string pid = dhcpClientPid(why);
    if (pid.empty()) {
      lanLog(why);
    } else {
      runLogged({"kill", "-9", pid});
    }
  }
  // Both address and mask must be dotted IPv4 before ifconfig runs. Otherwise nothing is run.
  for (const std::string* value : {&pending.address, &pending.mask}) {
    if (!dottedIpv4(*value)) {
      lanLog("reconfiguration stopped: \"" + *value + "\" is not a dotted IPv4 address");
      return;
    }
  }
  runLogged({"ifconfig", "eth0", pending.address, "netmask", pending.mask});
  // A default route is added only when the gateway changed. A bad gateway stops here, after
  // ifconfig has already run.
  if (pending.changes.count(kLanGateway) != 0) {
    if (!dottedIpv4(pending.gateway)) {
      lanLog("reconfiguration stopped: \"" + pending.gateway + "\" is not a dotted IPv4 address");
      return;
    }
    runLogged({"route", "add", "default", "gw", pending.gateway});
  }
}
