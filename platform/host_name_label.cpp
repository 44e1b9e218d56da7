/*
 * Accepts a name only if it is 1 to 63 bytes long, has a hyphen at neither end, and every byte is
 * an ASCII letter, digit or hyphen.
 */
#include "platform/host_name_label.h"

namespace platform {

bool isRfc1123Label(std::string_view name) {
  if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-') return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace platform
