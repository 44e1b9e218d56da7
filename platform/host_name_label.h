#pragma once
// Host names that reach the system (the DNS-SD daemon, the LAN settings) are checked as
// RFC 1123 labels: 1 to 63 letters, digits and hyphens, not beginning or ending with a
// hyphen.
#include <string_view>

namespace platform {

bool isRfc1123Label(std::string_view name);

}  // namespace platform
