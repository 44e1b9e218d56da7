#pragma once
// The LAN members of CSwUtil: the LAN fields of the flash parameter store as SCPI reads
// and writes them, and the files that carry the instrument's LAN identity outside the
// program (the LXI identification document, the DNS-SD service files, the host-name line
// of the DNS-SD daemon, the web login and the user's device description). Every path is
// an instrument path under the root.
#include <cstdint>
#include <cstdio>

struct S_GenAtt;

// What the LAN manager answers of the running interface. The LAN manager registers itself
// with setLanManager(); without one the answers come from the flash fields.
class ILanManager {
 public:
  virtual ~ILanManager() = default;
  virtual bool isDhcpEnabled() = 0;
  // 0 MAC address (lower-case colon form), 1 address, 2 netmask, 3 gateway: 0, -1 when
  // the text did not fit, another value for an unknown attribute.
  virtual int getAttribute(int attribute, char* buffer, unsigned long size) = 0;
};

namespace CSwUtil {

inline constexpr const char* kDescriptionFile = "/opt/kavor/devDescr.txt";
inline constexpr const char* kAvahiConfFile = "/etc/avahi/avahi-daemon.conf";
inline constexpr const char* kIdentDocFile = "/home/www/pages/lxi/identification.xml";
inline constexpr const char* kIdentLinkFile = "/home/www/pages/lxi/identification";

void setLanManager(ILanManager* manager);
ILanManager* lanManager();

// The raw SCPI port the instrument serves (5025 unless the command line moves it).
void setServedScpiPort(int port);
int servedScpiPort();
// The prompt session's port (5024 unless the command line moves it).
void setServedTelnetPort(int port);
int servedTelnetPort();

// DHCP is off exactly when the field holds "0" or "OFF" (any case); every reader of the
// DHCP field decides by this rule.
bool isDhcpOffText(const char* text);

// The value after `key` on the first line holding it (a null or empty key takes the first
// non-empty line): its length, 0 without a value or a matching line, -1 without a file.
int ReadAttrVal(FILE* file, const char* key, char* buffer, unsigned long size);
// Four decimal octets 0-255 after surrounding blanks are removed.
bool ValidateIpAddress(const char* text);
// Stores one LAN field (A, N, G, B, H): error row 0, 105, 106 or 123.
int SetIPAttribute(char letter, const char* value);
// Reads one LAN field: error row 0, 104, 115, 121 or 123. Buffer and attribute optional.
int GetIPAttribute(char letter, char* buffer, unsigned long size, S_GenAtt* attribute);

// Writes the default web login (user "admin", the hashed default password): 0 or -1.
int defaultLoginReset();
// The first line of the description file, or the default from the identity fields.
int getDevDescription(char* buffer, unsigned long size);
// Writes "KE AWG <model> <serial>" as the description: characters written, or -1.
int setDefaultDescription();
// Replaces every line of the file holding `pattern` by pattern + value: 0 or -1.
int osReplaceStr(const char* file, const char* pattern, const char* value);
// The host name the DNS-SD daemon announces: its length, or -1.
int getMdnsHostName(char* buffer, int size);
// Keeps the announced host name for the next start: the result of osReplaceStr, or -1
// when no valid name is announced (the line keeps its value).
int setMdnsHostName();
// Writes the stored host name into the daemon's configuration: the result of
// osReplaceStr, or -1 when the stored name is no valid host name.
int resetAvahi();
// Writes both DNS-SD service files: the characters written to both, or -1.
int createLxiServiceFile();
// Writes the LXI identification document: the characters written, or -1.
int generat_idntification_xml();

}  // namespace CSwUtil
