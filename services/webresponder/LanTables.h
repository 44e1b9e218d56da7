#pragma once
// The LAN configuration's tables: the configured values of the edit form's 11 rows and
// the 10 values in use, filled over one per-call connection.
#include <array>
#include <string>

struct LAN_INFO_ITEM {
  const char* label;
  std::string id;    // the form field's name
  std::string data;  // the configured value
  bool EOG;          // a section title follows the row
  int width;         // the edit field's size
  int type;          // 1: OFF/ON radio pair, 0: text field
};

inline constexpr int kLanRows = 11;
enum LanRow : int {
  kRowAutoTcpIp = 0, kRowIpAddress, kRowSubnetMask, kRowGateway, kRowNameServer, kRowHostname, kRowDomain,
  kRowKeepalive, kRowDescription, kRowUserName, kRowPassword
};
extern std::array<LAN_INFO_ITEM, kLanRows> lan_conf_table;
extern const std::array<const char*, 5> lan_conf_titles;

struct LanCurrRow {
  const char* label;
  std::string data;
};
extern std::array<LanCurrRow, 10> lan_curr_table;

// The message at the bottom of the edit view.
extern std::string mod_error_msg;

// "Auto TCP IP" -> "autoTcpIp": lower case, each blank dropped and the next letter upper.
std::string fcgi_make_id(const std::string& label);

// Fills both tables (the information table's opener 2).
void fcgi_configure_lan_tables();
