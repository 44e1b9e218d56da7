#pragma once
// The DNS-SD service files of the instrument, in avahi's service-group format:
// "/etc/avahi/services/2_lxi.service" (service "_lxi._tcp", port 80, text records txtvers,
// model, serialnumber, firmwareversion, manufacturer) and
// "/etc/avahi/services/1_http.service" (service "_http._tcp", port 80, text records
// txtvers and path), with the description as the service name. Every value is
// XML-escaped (bytes above 127 as Latin-1 character references, control characters
// dropped). Each file replaces the old one by rename.
#include <string>

namespace platform {

struct LxiServiceInfo {
  std::string name;  // the description
  std::string model;
  std::string serialNumber;
  std::string firmwareVersion;
};

// Writes both files; the number written (a file that cannot be written is skipped).
int writeLxiServiceFiles(const LxiServiceInfo& info);

// Text for an XML element or attribute.
std::string xmlEscape(const std::string& text);

}  // namespace platform
