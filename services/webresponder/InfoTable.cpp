/*
 * Fills the home page's information table from SCPI queries over one connection that each call
 * opens and closes, and keeps the host-name suffix and description that later pages read.
 * fcgi_configure_tables clears the rows and then fills each one through the query helpers. The
 * description step depends on hostnameSuffix, so fcgi_get_description refreshes it through
 * fcgi_get_hostname before reading it. The LAN identifier pair reads and toggles one instrument
 * setting through fcgi_execute_scpi_cmd and keeps the result in isLanStatusSet.
 */
#include "services/webresponder/InfoTable.h"

#include <cctype>
#include <fstream>
#include <optional>

#include "platform/instrument_paths.h"
#include "platform/process_titles.h"
#include "services/scpilib/scpiLib.h"
#include "services/webresponder/LanTables.h"

// fcgi_configure_tables writes rows by index, so reordering these rows means changing those
// indices too.
std::array<InfoRow, kInfoRows> info_table = {{
    {"Instrument", {}},
    {"Serial Number", {}},
    {"Description", {}},
    {"Hostname", {}},
    {"IP Address", {}},
    {"VISA TCP/IP Connect String", {}},
    {"Firmware Revision", {}},
    {"Ethernet (MAC) Address", {}},
    {"SCPI TCP/IP Socket Port", {}},
    {"SCPI Telnet Port", {}},
    {"LXI Class", {}},
    {"LXI Version", {}},
    {"Auto-MDIX Capable", {}},
}};
std::string hostnameSuffix;
std::string description;
// Stays '1' until fcgi_lan_idn_status first reads the instrument.
char isLanStatusSet = '1';
DevInfo dev_info;

namespace {

// The first line of the description file without its line end, at most 30 characters;
// nothing when there is no file.
std::optional<std::string> descriptionFile() {
  std::ifstream in(platform::instrumentPath("/opt/kavor/devDescr.txt"), std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  // getline strips only the "\n", so a file written with "\r\n" line ends would otherwise keep a
  // trailing "\r".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kDescriptionLimit) line.resize(kDescriptionLimit);
  return line;
}

}  // namespace

std::string fcgi_copy_data(const char* reply) {
  std::string s = reply != nullptr ? reply : "";
  // A 120-character reply keeps its first 99 characters, and a null reply gives "".
  if (s.size() > 99) s.resize(99);
  return s;
}

std::string rowValue(const char* reply) {
  std::string s = fcgi_copy_data(reply);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string queryRowValue(int (*get)(char*, int), int sock) {
  char reply[kScpiPerCallBufSize] = {};
  // A non-positive result leaves the row empty rather than showing whatever the buffer holds.
  if (get(reply, sock) <= 0) return {};
  return rowValue(reply);
}

std::string fcgi_get_hostname(int sock, int source) {
  char reply[kScpiPerCallBufSize] = {};
  std::string host;
  if (scpi_GetHostName(reply, sock) > 0) host = fcgi_copy_data(reply);
  // Keeps the text up to the first line end or space, so "ABC123\n" becomes "ABC123". Text with
  // neither is kept whole.
  host = host.substr(0, host.find_first_of("\n "));

  const auto announced = platform::announcedMdnsName(false);
  hostnameSuffix.clear();
  // The suffix is everything in the announced name beyond the host name's length, so host "ABC"
  // announced as "ABC-2" gives "-2". Clearing it first means a name without a conflict leaves no
  // suffix from an earlier call.
  if (announced && !host.empty() && announced->find(host) != std::string::npos) {
    hostnameSuffix = announced->size() > host.size() ? announced->substr(host.size()) : std::string();
  }
  // With source 1 and the example above, the result is "ABC-2.local".
  if (source == 2 || !announced) return host;
  return host + hostnameSuffix + ".local";
}

std::string fcgi_get_description(int sock, int source) {
  std::string value;
  if (const auto fromFile = descriptionFile()) {
    value = *fromFile;
  } else {
    char reply[kScpiPerCallBufSize] = {};
    if (scpi_setCommand("SYST:INF:DESC?", reply) > 0) value = rowValue(reply);
  }
  // Called only to refresh hostnameSuffix. Its return value is dropped.
  fcgi_get_hostname(sock, 2);
  if (source == 2) {
    description = value;
    return value;
  }
  // Suffixes of two or more characters add their digits, so "-2" appends "#2" and "-12" appends
  // "#12". A one-character suffix adds nothing.
  if (hostnameSuffix.size() >= 2) {
    std::string digits;
    for (const char c : hostnameSuffix) {
      if (std::isdigit(static_cast<unsigned char>(c)) != 0) digits += c;
    }
    value += "#" + digits;
  }
  return value;
}

void fcgi_configure_tables(int opener) {
  if (opener == 2) {
    fcgi_configure_lan_tables();
    return;
  }
  // Any opener other than 0, 1 or 2 leaves the table as it was.
  if (opener != 0 && opener != 1) return;
  // Clearing first makes a failed query show an empty row rather than the previous page's value.
  for (auto& row : info_table) row.data.clear();
  const int sock = scpi_connect();
  info_table[0].data = queryRowValue(scpi_GetInstrument, sock);
  info_table[1].data = queryRowValue(scpi_GetSerialNumber, sock);
  info_table[3].data = fcgi_get_hostname(sock, opener);
  info_table[2].data = fcgi_get_description(sock, opener);
  info_table[4].data = queryRowValue(scpi_GetIpAddress, sock);
  info_table[5].data = queryRowValue(scpi_GetVisaTcpIp, sock);
  if (opener == 1) {
    info_table[6].data = queryRowValue(scpi_GetFirmwareRevision, sock);
    char mac[18] = {};
    os_GetEthernetMacAddress("eth0", mac);
    info_table[7].data = mac;
    info_table[8].data = queryRowValue(scpi_GetTcpIpPort, sock);
    info_table[9].data = queryRowValue(scpi_GetTelnetPort, sock);
    info_table[10].data = queryRowValue(scpi_GetLxiClass, sock);
    char reply[kScpiPerCallBufSize] = {};
    if (scpi_GetLxiVersion(reply, sock) > 0) info_table[11].data = fcgi_copy_data(reply);
    // Appended even when the query failed, in which case the row reads " - LXI Core 2011".
    info_table[11].data += " - LXI Core 2011";
    info_table[12].data = queryRowValue(scpi_GetLxiMdixCapable, sock);
  }
  scpi_close(sock);
}

int fcgi_execute_scpi_cmd(const std::string& id, const std::string& value, std::string& reply) {
  reply.clear();
  // Any other id returns -1 with an empty reply and no command sent.
  if (id != "scpiCmd") return -1;
  char buf[kScpiPerCallBufSize] = {};
  // The command's result is not checked. The zeroed buffer yields an empty reply when nothing is
  // written into it.
  scpi_setCommand(value.c_str(), buf);
  reply = rowValue(buf);
  return 0;
}

void fcgi_lan_idn_status() {
  std::string reply;
  fcgi_execute_scpi_cmd("scpiCmd", "XINS:FUNCA ?", reply);
  // Only a reply beginning with "ON" counts as on. Any other reply, including an empty one, stores
  // '0'.
  isLanStatusSet = reply.compare(0, 2, "ON") == 0 ? '1' : '0';
}

void fcgi_set_lan_idn() {
  std::string reply;
  // Sends the opposite of the stored state, then reads the instrument again so isLanStatusSet
  // shows what the instrument reports rather than what was sent.
  fcgi_execute_scpi_cmd("scpiCmd", isLanStatusSet == '1' ? "XINS:FUNCA 0" : "XINS:FUNCA 1", reply);
  fcgi_lan_idn_status();
}
