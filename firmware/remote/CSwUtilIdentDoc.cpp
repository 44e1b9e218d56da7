// The LXI identification document that the web server serves at /lxi/identification.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CSwUtilLan.h"
#include "firmware/remote/LanFieldRead.h"
#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"
#include "platform/lxi_service_files.h"

namespace {

constexpr const char* kLxiNamespace = "http://www.lxistandard.org/InstrumentIdentification/1.0";
constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Fields left unfilled keep "N/A" in the document. The dhcp flag starts true, so an unreadable
// DHCP field counts as on.
struct NetworkValues {
  bool dhcp = true;
  std::string ip = "N/A";
  std::string mask = "N/A";
  std::string gateway = "N/A";
  std::string mac = " N/A";
};

// The running interface comes first, from the LAN manager. Without one, the flash fields are used,
// and the static address fields are read only when DHCP is off; with DHCP on, the addresses keep
// "N/A". The MAC has no flash source, so without a manager it keeps its default.
NetworkValues networkValues() {
  NetworkValues v;
  if (ILanManager* lan = CSwUtil::lanManager(); lan != nullptr) {
    v.dhcp = lan->isDhcpEnabled();
    auto attribute = [&](int which, std::string& out) {
      char text[64] = "";
      // A failed or unknown attribute leaves the default in place.
      if (lan->getAttribute(which, text, sizeof text) == 0) out = text;
    };
    attribute(1, v.ip);
    attribute(2, v.mask);
    attribute(3, v.gateway);
    attribute(0, v.mac);
    return v;
  }
  char dhcp[lanfield::kFieldSize] = "";
  lanfield::read('B', dhcp);
  v.dhcp = !CSwUtil::isDhcpOffText(dhcp);
  if (!v.dhcp) {
    // Here an empty or unreadable field gives an empty text, not "N/A".
    v.ip = lanfield::text('A', "");
    v.mask = lanfield::text('N', "");
    v.gateway = lanfield::text('G', "");
  }
  return v;
}

// Only the value is escaped; the element names are literals. The default indent suits children of
// LXIDevice, and the Interface children pass a deeper one.
std::string element(const char* name, const std::string& value, const char* indent = "  ") {
  return std::string(indent) + "<" + name + ">" + platform::xmlEscape(value) + "</" + name + ">\n";
}

// Example: host "lab7", model "X1" and serial "42" give "lab7", the fixed word, "X1" and then "
// (42)". An empty host drops the leading part, and any result over 63 characters is cut to its
// first 63.
std::string userDescription(const std::string& host, const std::string& model, const std::string& serial) {
  std::string d = host.empty() ? "KAVOR " + model : host + " KAVOR " + model;
  if (!serial.empty()) d += " (" + serial + ")";
  if (d.size() > 63) d.resize(63);
  return d;
}

std::string document() {
  const NetworkValues net = networkValues();
  std::string serial = lanfield::text('S', "");
  const std::string host = lanfield::text('H', "");
  const std::string maker = lanfield::text('D', "Kavor Electronics");
  const std::string model = lanfield::text('I', "RV5730D");
  const std::string firmware = lanfield::text('F', "2.25");
  const std::string user = userDescription(host, model, serial);
  // This runs only after userDescription, so an empty serial drops the parenthesis there instead
  // of showing "(N/A)".
  if (serial.empty()) serial = "N/A";
  const std::string server = "http://" + net.ip;
  const char* flag = net.dhcp ? "true" : "false";
  // Two spaces and a tab indent the Interface children one level below the top-level elements.
  constexpr const char* in = "  \t";

  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<LXIDevice xmlns:lxi=\"" + std::string(kLxiNamespace) + "\" xmlns:xsi=\"" + kXsiNamespace +
       "\" xsi:schemaLocation=\"" + kLxiNamespace + " " + platform::xmlEscape(server) +
       "/lxi/LXIIdentification.xsd\">\n";
  x += element("Manufacturer", maker);
  x += element("Model", model);
  x += element("SerialNumber", serial);
  x += element("FirmwareRevision", firmware);
  x += element("ManufacturerDescription", maker + " " + model + " Arbitrary Wave Generator");
  x += element("HomepageURL", server + "/");
  x += element("DriverURL", server + "/downloads/");
  x += element("UserDescription", user);
  x += element("IdentificationURL", server + "/lxi/identification");
  x += "  <Interface xsi:type=\"NetworkInformation\" IPType=\"IPv4\" InterfaceType=\"LXI\" InterfaceName=\"eth0\">\n";
  // Uses the port actually served, which the command line can move off 5025.
  x += element("InstrumentAddressString", "TCPIP::" + net.ip + "::" + std::to_string(CSwUtil::servedScpiPort()) +
                                              "::SOCKET", in);
  x += element("Hostname", host, in);
  x += element("IPAddress", net.ip, in);
  x += element("SubnetMask", net.mask, in);
  x += element("MACAddress", net.mac, in);
  x += element("Gateway", net.gateway, in);
  // AutoIPEnabled repeats the DHCP flag; no separate source is read.
  x += element("DHCPEnabled", flag, in);
  x += element("AutoIPEnabled", flag, in);
  x += "  </Interface>\n";
  x += element("IVISoftwareModuleName", "rv573x");
  x += element("LXIClass", "C");
  x += element("LXIVersion", "1.4-LXI Core 2011");
  x += "</LXIDevice>\n";
  return x;
}

}  // namespace

namespace CSwUtil {

// Builds the whole document in memory, writes it, then creates the extension-less link if it is
// absent. Returns the characters written, or -1 when a path cannot be resolved, the write fails or
// the link cannot be made.
int generat_idntification_xml() {
  std::string docPath;
  std::string linkPath;
  try {
    // Path resolution reports failure by throwing; it is turned into -1 and a warning.
    docPath = platform::instrumentPathForWrite(kIdentDocFile);
    linkPath = platform::instrumentPath(kIdentLinkFile);
  } catch (const std::exception& e) {
    LOG_WRN("CSwUtil::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    return -1;
  }
  const std::string text = document();
  if (!platform::replaceFileAtomically(docPath, text, 0644)) {
    // errno is saved before logging can change it.
    const int err = errno;
    LOG_WRN("CSwUtil::%s() (line %d): fopen(\"%s\", \"wt\") failed. errno=%d (%s).\n", __func__, __LINE__,
            kIdentDocFile, err, std::strerror(err));
    return -1;
  }
  struct stat st {};
  // An existing entry of any kind is left alone; only a missing one is created, so repeated calls
  // do not fail on an existing link.
  if (::lstat(linkPath.c_str(), &st) != 0) {
    // Relative, so that the link also resolves under a root other than "/".
    const std::string target = std::filesystem::path(kIdentDocFile).filename().string();
    if (::symlink(target.c_str(), linkPath.c_str()) != 0) {
      const int err = errno;
      LOG_WRN("CSwUtil::%s() (line %d): symlink(\"%s\")=-1 errno=%d (%s).\n", __func__, __LINE__, kIdentLinkFile, err,
              std::strerror(err));
      return -1;
    }
  }
  return static_cast<int>(text.size());
}

}  // namespace CSwUtil
