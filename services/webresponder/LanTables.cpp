/*
 * Builds the LAN pages' two global tables from the instrument's current settings. Each call clears
 * every row, derives each edit row's form field name from its label, then queries all settings
 * over one connection from scpi_connect that is closed before the login file is read. Rows 1 to 7
 * of the status table are copied into the edit table. The configuration mode becomes "ON"/"OFF"
 * for the radio pair and "Automatic"/"Manual" for the status view. Both tables keep the last
 * call's values until the next call.
 */
#include "services/webresponder/LanTables.h"

#include <cctype>

#include "platform/login_file.h"
#include "services/scpilib/scpiLib.h"
#include "services/webresponder/InfoTable.h"

// Row order must follow the LanRow enum, because rows are reached through kRowAutoTcpIp,
// kRowDescription, kRowUserName and the other constants.
std::array<LAN_INFO_ITEM, kLanRows> lan_conf_table = {{
    {"Auto TCP IP", {}, {}, true, 10, 1},
    {"IP Address", {}, {}, false, 15, 0},
    {"Subnet Mask", {}, {}, false, 15, 0},
    {"Default Gateway", {}, {}, true, 15, 0},
    {"Domain Name Server", {}, {}, false, 15, 0},
    {"Hostname", {}, {}, false, 35, 0},
    {"Domain", {}, {}, true, 35, 0},
    {"Keepalive Timeout", {}, {}, false, 40, 0},
    {"Description", {}, {}, true, 50, 0},
    {"User Name", {}, {}, false, 33, 0},
    {"Password", {}, {}, false, 33, 0},
}};

const std::array<const char*, 5> lan_conf_titles = {
    "IP Settings may be configured using the following:", "IP Settings to use in manual mode:",
    "Domain name and name service settings:", "Other settings:", "Login settings:"};

// Indices 1 to 7 name the same settings as edit rows 1 to 7 (IP Address through Keepalive), which
// lets the copy loop below pair them one to one.
std::array<LanCurrRow, 10> lan_curr_table = {{
    {"Configuration mode", {}},
    {"IP Address", {}},
    {"Subnet Mask", {}},
    {"Default Gateway", {}},
    {"Domain Name Server", {}},
    {"Hostname", {}},
    {"Domain", {}},
    {"LAN KeepAlive Timeout", {}},
    {"TELNET Prompt", {}},
    {"TELNET Welcome Message", {}},
}};

std::string mod_error_msg;

namespace {

// rfind at position 0 tests only the prefix; a mixed-case reply such as "On" or "oF" matches
// neither form.
bool startsWithNoCase(const std::string& s, const char* lower, const char* upper) {
  return s.rfind(lower, 0) == 0 || s.rfind(upper, 0) == 0;
}

}  // namespace

// Reads at most 64 characters; for example "Domain Name Server" gives "domainNameServer". Several
// blanks in a row still raise only the next letter, and a leading blank raises the first letter.
std::string fcgi_make_id(const std::string& label) {
  std::string id;
  bool upper = false;
  for (std::size_t i = 0; i < label.size() && i < 64; ++i) {
    const char c = label[i];
    if (c == ' ') {
      upper = true;
      continue;
    }
    id += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = false;
  }
  return id;
}

void fcgi_configure_lan_tables() {
  for (auto& row : lan_conf_table) {
    // Clearing first means that a row not filled below, such as Password (never filled here) or
    // User Name when the login file gives no user, is left empty rather than holding an earlier
    // call's value.
    row.data.clear();
    row.id = fcgi_make_id(row.label);
  }
  for (auto& row : lan_curr_table) row.data.clear();
  const int sock = scpi_connect();

  std::string bootp = queryRowValue(scpi_GetBootP, sock);
  // A reply starting with neither prefix is stored unchanged in the edit row, and the status row
  // "Configuration mode" stays empty.
  if (startsWithNoCase(bootp, "on", "ON")) {
    bootp = "ON";
    lan_curr_table[0].data = "Automatic";
  } else if (startsWithNoCase(bootp, "of", "OF")) {
    bootp = "OFF";
    lan_curr_table[0].data = "Manual";
  }
  lan_conf_table[kRowAutoTcpIp].data = bootp;

  lan_curr_table[1].data = queryRowValue(scpi_GetIpAddress, sock);
  lan_curr_table[2].data = queryRowValue(scpi_GetSubnetMask, sock);
  lan_curr_table[3].data = queryRowValue(scpi_GetDefaultGateway, sock);
  char server[100] = "0.0.0.0";
  os_GetDomainNameServer(server);
  lan_curr_table[4].data = server;
  lan_curr_table[5].data = fcgi_get_hostname(sock, 2);
  char domain[100] = "";
  os_GetDomainName(domain);
  lan_curr_table[6].data = domain;
  lan_curr_table[7].data = queryRowValue(scpi_GetKeepTime, sock);
  // Copies IP address through keepalive into the edit rows of the same index.
  for (int i = 1; i <= 7; ++i) lan_conf_table[static_cast<std::size_t>(i)].data = lan_curr_table[static_cast<std::size_t>(i)].data;
  // Description has no status row, and the two TELNET values below appear only in the status
  // table.
  lan_conf_table[kRowDescription].data = fcgi_get_description(sock, 2);
  lan_curr_table[8].data = queryRowValue(scpi_GetTelnetPrompt, sock);
  lan_curr_table[9].data = queryRowValue(scpi_GetTelnetWelcome, sock);
  scpi_close(sock);

  platform::LoginFile login;
  if (platform::readLoginFile(login) == platform::LoginReadStatus::Ok && login.hasUser) {
    lan_conf_table[kRowUserName].data = login.user;
  }
}
