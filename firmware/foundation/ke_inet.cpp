// IPv4 addresses in dotted form. The address word holds the first number of the
// dotted text in its lowest byte.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "firmware/foundation/ke_util.h"

int ke_inet_ntoa(uint32_t address, char* buf, uint32_t size) {
  if (buf == nullptr) size = 0;
  return std::snprintf(buf, size, "%u.%u.%u.%u", address & 0xFFu, (address >> 8) & 0xFFu,
                       (address >> 16) & 0xFFu, (address >> 24) & 0xFFu);
}

int ke_inet_aton(const char* text, uint32_t* address) {
  errno = 0;
  if (address != nullptr) *address = 0;
  if (text == nullptr) {
    errno = EFAULT;
    return 0;
  }
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // A single opening '[' may come before the first number.
  if (*p == '[') ++p;

  uint32_t word = 0;
  for (int part = 0; part < 4; ++part) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(p, &end, 10);
    if (end == p) {
      errno = EINVAL;
      return 0;
    }
    if (value == ULONG_MAX && errno == ERANGE) {
      errno = ERANGE;
      return 0;
    }
    word |= static_cast<uint32_t>(value & 0xFFu) << (8 * part);
    if (part < 3) {
      // Anything between a number and the next '.' is skipped, so "1x.2.3.4" parses as 1.2.3.4.
      // Text after the fourth number is ignored.
      const char* dot = std::strchr(end, '.');
      if (dot == nullptr) {
        errno = EINVAL;
        return 0;
      }
      p = dot + 1;
    }
  }
  errno = 0;
  if (address != nullptr) *address = word;
  return 1;
}
