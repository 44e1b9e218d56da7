#pragma once
// The DNS-SD service files of the instrument, in avahi's service-group format:
// "/etc/avahi/services/2_lxi.service" (service "_lxi._tcp", port 80, text records txtvers,
// model, serialnumber, firmwareversion, manufacturer) and
// "/etc/avahi/services/1_http.service" (service "_http._tcp", port 80, text records
// txtvers and path), with the description as the service name. Every value is
// XML-escaped (bytes above 127 as Latin-1 character references, control characters
// dropped). Each file replaces the old one by rename, with mode 0755.
#include <string>

namespace platform {

struct LxiServiceInfo {
  std::string name;  // the description
  std::string model;
  std::string serialNumber;
  std::string firmwareVersion;
  std::string manufacturer = "Kavor Electronics";
};

// Writes both files: the characters written to both together, or -1 when either could
// not be written (the other is still written).
int writeLxiServiceFiles(const LxiServiceInfo& info);

// Text for an XML element or attribute.
std::string xmlEscape(const std::string& text);

}  // namespace platform
