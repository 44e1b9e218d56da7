/*
 * Builds the two avahi service-group files of the instrument from an LxiServiceInfo and replaces
 * each one atomically. writeLxiServiceFiles fills the serviceFile template once per service, using
 * text records made by txt. Every user value passes through xmlEscape before it reaches the XML.
 * Each file then goes to writeServiceFile, which maps the path under the instrument root and turns
 * any exception into a plain failure. The two writes are independent, so a failure of the first
 * does not stop the second.
 */
#include "platform/lxi_service_files.h"

#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"

namespace platform {
namespace {

// Exceptions from the path mapping or from the replace are caught here, so a failed write shows
// only as false and the caller still goes on to the next file.
bool writeServiceFile(const std::string& instrumentFile, const std::string& text) {
  try {
    return replaceFileAtomically(instrumentPathForWrite(instrumentFile), text, 0755);
  } catch (...) {
    return false;
  }
}

// The form of the daemon's sample service files: the service group with the name, one
// service with its type, port and text records.
std::string serviceFile(const std::string& name, const char* type, const std::string& records) {
  return "<?xml version=\"1.0\" standalone='no'?><!--*-nxml-*-->\n"
         "<!DOCTYPE service-group SYSTEM \"avahi-service.dtd\">\n"
         "\n"
         "\t<!--\n"
         "\t  Written by the arbitrary waveform generator from its identity fields and the\n"
         "\t  user's device description; rewritten whenever these change. Changes made by\n"
         "\t  hand are lost at the next rewrite.\n"
         "\t-->\n"
         "\n"
         "\t<!-- See avahi.service(5) for more information about this configuration file -->\n"
         "\n"
         "\t<service-group>\n"
         "\n"
         "\t\t<name replace-wildcards=\"yes\">" + xmlEscape(name) + "</name>\n"
         "\n"
         "\t<service>\n"
         "   \t\t<type>" + std::string(type) + "</type>\n"
         "   \t\t<port>80</port>\n" + records +
         "\t</service>\n"
         "\n"
         "   </service-group>\n";
}

std::string txt(const std::string& record) { return "   \t\t<txt-record>" + xmlEscape(record) + "</txt-record>\n"; }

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
        // Bytes from 0x80 up become numeric references to the single byte value, so a UTF-8 "é"
        // (0xC3 0xA9) comes out as "&#195;&#169;", which is two Latin-1 characters.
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
  bool failed = false;
  const std::string lxi = serviceFile(info.name, "_lxi._tcp",
                                      txt("txtvers=1") + txt("model=" + info.model) +
                                          txt("serialnumber=" + info.serialNumber) +
                                          txt("firmwareversion=" + info.firmwareVersion) +
                                          txt("manufacturer=" + info.manufacturer));
  if (writeServiceFile("/etc/avahi/services/2_lxi.service", lxi)) written += static_cast<int>(lxi.size());
  else failed = true;
  const std::string http = serviceFile(info.name, "_http._tcp", txt("txtvers=1") + txt("path=/"));
  if (writeServiceFile("/etc/avahi/services/1_http.service", http)) written += static_cast<int>(http.size());
  else failed = true;
  // The count is the sum of the two generated texts' lengths. If either write failed, the whole
  // result is -1 and the count is discarded.
  return failed ? -1 : written;
}

}  // namespace platform
