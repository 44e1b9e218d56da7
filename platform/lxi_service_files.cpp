#include "platform/lxi_service_files.h"

#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"

namespace platform {
namespace {

bool writeServiceFile(const std::string& instrumentFile, const std::string& text) {
  try {
    return replaceFileAtomically(instrumentPathForWrite(instrumentFile), text, 0644);
  } catch (...) {
    return false;
  }
}

std::string serviceFile(const std::string& name, const char* type, const std::string& records) {
  return "<?xml version=\"1.0\" standalone='no'?><!--*-nxml-*-->\n"
         "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
         "<!-- Announced by the RV5730D; rewritten when its description changes. -->\n"
         "<service-group>\n"
         "  <name replace-wildcards=\"yes\">" + xmlEscape(name) + "</name>\n"
         "  <service>\n"
         "    <type>" + std::string(type) + "</type>\n"
         "    <port>80</port>\n" + records +
         "  </service>\n"
         "</service-group>\n";
}

std::string txt(const std::string& record) { return "    <txt-record>" + xmlEscape(record) + "</txt-record>\n"; }

}  // namespace

std::string xmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (u >= 0x80) {
          out += "&#" + std::to_string(u) + ";";
        } else if (u >= 0x20 && u != 0x7F) {
          out += c;
        }
        break;
    }
  }
  return out;
}

int writeLxiServiceFiles(const LxiServiceInfo& info) {
  int written = 0;
  const std::string lxi = serviceFile(info.name, "_lxi._tcp",
                                      txt("txtvers=1") + txt("model=" + info.model) +
                                          txt("serialnumber=" + info.serialNumber) +
                                          txt("firmwareversion=" + info.firmwareVersion) +
                                          txt("manufacturer=Kavor Electronics"));
  if (writeServiceFile("/etc/avahi/services/2_lxi.service", lxi)) ++written;
  const std::string http = serviceFile(info.name, "_http._tcp", txt("txtvers=1") + txt("path=/"));
  if (writeServiceFile("/etc/avahi/services/1_http.service", http)) ++written;
  return written;
}

}  // namespace platform
