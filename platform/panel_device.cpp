#include "platform/panel_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/sim_panel.h"

namespace platform {
namespace {

std::atomic<IPanelDevice*>& current() {
  static std::atomic<IPanelDevice*> d{nullptr};
  return d;
}

IPanelDevice& defaultBackend() {
#if defined(ARB_INSTRUMENT_BUILD)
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
  IPanelDevice* d = current().load();
  return d != nullptr ? *d : defaultBackend();
}

void setPanelDevice(IPanelDevice* device) { current().store(device); }

}  // namespace platform
