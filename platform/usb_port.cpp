#include "platform/usb_port.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"

namespace platform::usb_port {
namespace {

bool fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
  return false;
}

bool writeText(const char* instrumentFile, const std::string& text, std::string* error) {
  const std::string host = instrumentPathForWrite(instrumentFile);
  if (!replaceFileAtomically(host, text, 0644)) return fail(error, "cannot write " + host);
  return true;
}

std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", v & 0xFFFFu);
  return std::string(buf) + "\n";
}

// The mount table without the lines of the stick's mount point, and with `add` at its
// end when it is not empty.
bool rewriteMountTable(const std::string& add, std::string* error) {
  const std::string host = instrumentPathForWrite(kMountTable);
  std::string kept;
  std::ifstream in(host);
  const std::string mountField = std::string(" ") + kStickMountPoint + " ";
  for (std::string line; std::getline(in, line);) {
    if (line.find(mountField) != std::string::npos && line.rfind("/dev/sd", 0) == 0) continue;
    kept += line + "\n";
  }
  if (!add.empty()) kept += add + "\n";
  if (!replaceFileAtomically(host, kept, 0644)) return fail(error, "cannot write " + host);
  return true;
}

}  // namespace

bool plugDevice(const DeviceFiles& device, bool mountStick, std::string* error) {
  if (!writeText(kVendorId, hex4(device.vendorId), error) || !writeText(kProductId, hex4(device.productId), error) ||
      !writeText(kInterfaceClass, std::to_string(device.interfaceClass) + "\n", error) ||
      !writeText(kInterfaceSubClass, std::to_string(device.interfaceSubClass) + "\n", error)) {
    return false;
  }
  if (mountStick) {
    std::error_code ec;
    std::filesystem::create_directories(instrumentPath(kStickMountPoint), ec);
    if (ec) return fail(error, "cannot create " + instrumentPath(kStickMountPoint));
    if (!rewriteMountTable(kStickMountLine, error)) return false;
  }
  // The authorised file last: its presence is what tells a device is there.
  return writeText(kAuthorized, std::to_string(device.authorized) + "\n", error);
}

bool plugUsbStick(std::string* error) { return plugDevice(DeviceFiles{}, true, error); }

bool unplugUsbDevice(std::string* error) {
  std::error_code ec;
  // The authorised file first, so a reader never sees a device without its files.
  std::filesystem::remove(instrumentPath(kAuthorized), ec);
  std::filesystem::remove_all(instrumentPath(kDeviceFolder), ec);
  if (ec) return fail(error, "cannot remove " + instrumentPath(kDeviceFolder));
  return rewriteMountTable("", error);
}

}  // namespace platform::usb_port
