/*
 * Binds the panel interface to its backends. DevPanel passes open, ioctl and close straight to its
 * device node. panelDevice() returns the installed backend, or the build's default: the device
 * node on the instrument, the simulated panel otherwise.
 */
#include "platform/panel_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/sim_panel.h"
#include "platform/device_slot.h"

namespace platform {
namespace {

IPanelDevice& defaultPanelDevice() {
#if defined(ARB_INSTRUMENT_BUILD)
  // Created on first use and kept for the whole process.
  static DevPanel panel("/dev/inctrl");
  return panel;
#else
  return defaultSimPanel();
#endif
}

}  // namespace

DevPanel::DevPanel(std::string devicePath) : path_(std::move(devicePath)) {}

int DevPanel::openDevice() { return ::open(path_.c_str(), O_RDWR | O_CLOEXEC); }

int DevPanel::request(int fd, unsigned long request, int* value) { return ::ioctl(fd, request, value); }

int DevPanel::closeDevice(int fd) { return ::close(fd); }

IPanelDevice& panelDevice() {
  IPanelDevice* d = installedDevice<IPanelDevice>().load();
  return d != nullptr ? *d : defaultPanelDevice();
}

void setPanelDevice(IPanelDevice* device) { installedDevice<IPanelDevice>().store(device); }

}  // namespace platform
