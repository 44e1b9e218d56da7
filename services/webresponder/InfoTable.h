#pragma once
// The instrument information table of the home page and the values behind it, filled
// by SCPI queries over one per-call connection.
#include <array>
#include <cstddef>
#include <string>

struct InfoRow {
  const char* label;
  std::string data;
};

inline constexpr int kInfoRows = 13;
extern std::array<InfoRow, kInfoRows> info_table;
// The suffix the DNS-SD daemon added to the host name ("-2" after a name conflict).
extern std::string hostnameSuffix;
// The description as last read for the LAN configuration.
extern std::string description;
// '1' while the LAN identifier is on.
extern char isLanStatusSet;

struct DevInfo {
  std::string vendor = "Kavor";
  std::string name;
  std::string desc;
};
extern DevInfo dev_info;

// Opener 0 fills rows 0-5, opener 1 rows 0-12, opener 2 the LAN tables (LanTables.h).
void fcgi_configure_tables(int opener);

// At most 99 characters of a reply.
std::string fcgi_copy_data(const char* reply);
// The reply as a row value: at most 99 characters, one final "\n" removed.
std::string rowValue(const char* reply);
// One query over the per-call connection `sock` as a row value; nothing when it fails.
std::string queryRowValue(int (*get)(char*, int), int sock);

// The most characters of the description that the pages show and store.
inline constexpr std::size_t kDescriptionLimit = 30;

// Host name (source 2: the bare name; otherwise with the daemon's suffix and ".local").
std::string fcgi_get_hostname(int sock, int source);
// Description (source 2: as stored, and kept in `description`; otherwise with "#" and
// the suffix's digits when the daemon numbered the name).
std::string fcgi_get_description(int sock, int source);

// Runs one command for the id "scpiCmd" with the per-call transport: the reply, at
// most 99 characters, one final "\n" removed. -1 (and nothing run) for any other id.
int fcgi_execute_scpi_cmd(const std::string& id, const std::string& value, std::string& reply);

// The LAN identifier: read its state, or toggle it and read it again.
void fcgi_lan_idn_status();
void fcgi_set_lan_idn();
