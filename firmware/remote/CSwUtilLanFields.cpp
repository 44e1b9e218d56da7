// The LAN fields of the flash parameter store as SCPI and the LAN files read and write them.
#include <arpa/inet.h>
#include <strings.h>

#include <atomic>
#include <cstring>
#include <string>

#include "firmware/foundation/StringUtils.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/LanFieldRead.h"
#include "firmware/scpi/CSwUtilRespond.h"
#include "firmware/scpi/S_GenAtt.h"
#include "firmware/storage/CFlashData.h"
#include "platform/host_name_label.h"

namespace {

// Atomics let any thread read these. The manager pointer is only held here, never deleted; null
// means the flash fields answer.
std::atomic<ILanManager*> g_lanManager{nullptr};
std::atomic<int> g_servedScpiPort{5025};
std::atomic<int> g_servedTelnetPort{5024};

// Error rows handed back to the SCPI layer; 0 means success.
constexpr int kRowFlashRead = 104;
constexpr int kRowFlashWrite = 105;
constexpr int kRowInvalidCode = 106;
constexpr int kRowUndefined = 115;
constexpr int kRowNotApplicable = 121;
constexpr int kRowIllegalArgument = 123;

std::string trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  return StringUtils::Trim(s);
}

// Copies the text when a buffer is given: false when it does not fit.
bool copyOut(const char* text, char* buffer, unsigned long size) {
  if (buffer == nullptr) return true;
  const std::size_t n = std::strlen(text);
  if (size == 0 || n >= size) return false;
  std::memcpy(buffer, text, n + 1);
  return true;
}

// The text of an address field as the LAN answers it: the LAN manager's, else the flash
// field when DHCP is off, else "0.0.0.0". 0 or an error row.
int addressText(char letter, char* text, unsigned long size) {
  if (ILanManager* lan = CSwUtil::lanManager(); lan != nullptr) {
    // Maps A, N and G to manager attributes 1, 2 and 3; any other letter falls on 3.
    const int attribute = letter == 'A' ? 1 : letter == 'N' ? 2 : 3;
    return lan->getAttribute(attribute, text, size) == 0 ? 0 : kRowFlashRead;
  }
  char dhcp[lanfield::kFieldSize] = "";
  if (!lanfield::read('B', dhcp)) return kRowFlashRead;
  if (!CSwUtil::isDhcpOffText(dhcp)) {
    std::snprintf(text, size, "%s", "0.0.0.0");
    return 0;
  }
  char field[lanfield::kFieldSize] = "";
  if (!lanfield::read(letter, field)) return kRowFlashRead;
  std::snprintf(text, size, "%s", field);
  return 0;
}

}  // namespace

namespace lanfield {

bool read(char id, char (&out)[kFieldSize]) {
  // The output is cleared first, so every failure leaves an empty text.
  out[0] = '\0';
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return false;
  const int n = store->GetField(id, out, kFieldSize);
  // A returned length of kFieldSize or more counts as a failure, as the text could not be whole.
  if (n < 0 || n >= kFieldSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

std::string text(char id, const char* fallback) {
  char buf[kFieldSize];
  // The fallback covers an unreadable field and an empty one alike.
  if (!read(id, buf) || buf[0] == '\0') return fallback;
  return buf;
}

}  // namespace lanfield

namespace CSwUtil {

void setLanManager(ILanManager* manager) { g_lanManager.store(manager); }
ILanManager* lanManager() { return g_lanManager.load(); }

void setServedScpiPort(int port) { g_servedScpiPort.store(port); }
int servedScpiPort() { return g_servedScpiPort.load(); }

void setServedTelnetPort(int port) { g_servedTelnetPort.store(port); }
int servedTelnetPort() { return g_servedTelnetPort.load(); }

bool isDhcpOffText(const char* text) {
  // Only an exact "0" or a case-blind "OFF" means off; "00" or " 0" read as on.
  return text != nullptr && (std::strcmp(text, "0") == 0 || ::strcasecmp(text, "OFF") == 0);
}

// Finds key anywhere in a line, skips blanks after it and takes the value up to the next blank or
// line end. Example: key "host-name=" on "host-name= lab7 x" gives "lab7" and 4. The value is cut
// to size-1 characters.
int ReadAttrVal(FILE* file, const char* key, char* buffer, unsigned long size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  if (file == nullptr) return -1;
  const bool anyLine = key == nullptr || key[0] == '\0';
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::size_t n = std::strlen(line);
    // The n > 1 guard leaves one character, so a lone "\n" survives this loop and is skipped by
    // the next test.
    for (int k = 0; k < 2 && n > 1 && (line[n - 1] == '\n' || line[n - 1] == '\r'); ++k) line[--n] = '\0';
    if (n == 0 || (n == 1 && (line[0] == '\n' || line[0] == '\r'))) continue;
    const char* at = anyLine ? line : std::strstr(line, key);
    if (at == nullptr) continue;
    const char* p = at + (anyLine ? 0 : std::strlen(key));
    while (*p == ' ' || *p == '\t') ++p;
    std::size_t len = 0;
    while (p[len] != '\0' && p[len] != ' ' && p[len] != '\t' && p[len] != '\r' && p[len] != '\n') ++len;
    // A matching line with no buffer reports 0, the same as no match.
    if (buffer == nullptr || size == 0) return 0;
    const std::size_t copied = len < size ? len : size - 1;
    std::memcpy(buffer, p, copied);
    buffer[copied] = '\0';
    return static_cast<int>(copied);
  }
  return 0;
}

bool ValidateIpAddress(const char* text) {
  const std::string s = trimmed(text);
  if (s.empty()) return false;
  in_addr address{};
  return ::inet_pton(AF_INET, s.c_str(), &address) == 1;
}

int SetIPAttribute(char letter, const char* value) {
  std::string text;
  switch (letter) {
    case 'A':
    case 'N':
    case 'G':
      if (!ValidateIpAddress(value)) return kRowIllegalArgument;
      text = trimmed(value);
      break;
    case 'B':
      // Only upper-case "ON" or "OFF" is taken, and it is stored as given; "on" is rejected.
      if (value == nullptr || (std::strcmp(value, "ON") != 0 && std::strcmp(value, "OFF") != 0)) {
        return kRowIllegalArgument;
      }
      text = value;
      break;
    case 'H':
      if (value == nullptr) return kRowIllegalArgument;
      text = trimmed(value);
      // The name reaches the DNS-SD daemon's configuration and the system host name:
      // only a host-name label is taken, and only one the store holds whole.
      if (text.empty() || text.size() > 31 || text.size() > static_cast<std::size_t>(CFlashData::kMaxText) ||
          !platform::isRfc1123Label(text)) {
        return kRowIllegalArgument;
      }
      break;
    default:
      return kRowInvalidCode;
  }
  CFlashData* store = gb_pFlashData;
  if (store == nullptr) return kRowFlashWrite;
  // A SetField result of 0 also updates the shared data; 1 succeeds without that update; anything
  // else is a write error.
  const int r = store->SetField(letter, text.c_str());
  if (r == 0) {
    store->SetFieldInSharedData(letter, text.c_str());
    return 0;
  }
  return r == 1 ? 0 : kRowFlashWrite;
}

int GetIPAttribute(char letter, char* buffer, unsigned long size, S_GenAtt* attribute) {
  // The attribute is zeroed first, so every error path leaves it empty.
  if (attribute != nullptr) std::memset(attribute->bytes, 0, sizeof attribute->bytes);
  switch (letter) {
    case 'A':
    case 'N':
    case 'G': {
      if (attribute != nullptr) attribute->SetTag(kGenAttU32);
      char text[lanfield::kFieldSize] = "";
      if (const int r = addressText(letter, text, sizeof text); r != 0) return r;
      in_addr address{};
      // Text that is no IPv4 address, such as an empty field, is reported as not applicable.
      if (::inet_pton(AF_INET, text, &address) != 1) return kRowNotApplicable;
      if (!copyOut(text, buffer, size)) return kRowUndefined;
      // s_addr is stored as inet_pton filled it, in network byte order.
      if (attribute != nullptr) attribute->SetValue<std::uint32_t>(address.s_addr);
      return 0;
    }
    case 'H': {
      char text[lanfield::kFieldSize] = "";
      if (!lanfield::read('H', text)) return kRowFlashRead;
      return copyOut(text, buffer, size) ? 0 : kRowUndefined;
    }
    case 'B': {
      char text[lanfield::kFieldSize] = "";
      if (!lanfield::read('B', text)) return kRowFlashRead;
      // Anything but "0" or "OFF", an empty field included, reads as on.
      const std::uint8_t on = isDhcpOffText(text) ? 0 : 1;
      char answer[8] = "";
      GetBoolRespond(on, reinterpret_cast<signed char*>(answer), sizeof answer, attribute, "OFF", "ON");
      return copyOut(answer, buffer, size) ? 0 : kRowUndefined;
    }
    default:
      return kRowIllegalArgument;
  }
}

}  // namespace CSwUtil
