#pragma once
// The front-panel controller as the panel driver reaches it: keypad, knob, mode LEDs,
// LCD backlight and power controller behind one device, "/dev/inctrl" on the instrument,
// the simulated panel on a PC. The driver makes the same open / request / close calls on
// either backend, so its checks and results are the same on both.
#include <string>

namespace platform {

class IPanelDevice {
 public:
  virtual ~IPanelDevice() = default;
  // Opens the device read-write, close-on-exec: a descriptor, or -1 with errno set.
  virtual int openDevice() = 0;
  // One request with the address of its 32-bit argument: 0, or -1 with errno set.
  virtual int request(int fd, unsigned long request, int* value) = 0;
  virtual int closeDevice(int fd) = 0;
};

// The instrument's backend: the panel controller's device node.
class DevPanel final : public IPanelDevice {
 public:
  explicit DevPanel(std::string devicePath = "/dev/inctrl");
  int openDevice() override;
  int request(int fd, unsigned long request, int* value) override;
  int closeDevice(int fd) override;

 private:
  std::string path_;
};

// The backend in force: "/dev/inctrl" in the instrument build, the process's simulated
// panel on a PC. setPanelDevice(nullptr) restores the default.
IPanelDevice& panelDevice();
void setPanelDevice(IPanelDevice* device);

// Replaces the backend for one scope (tests, tools).
class ScopedPanelDevice {
 public:
  explicit ScopedPanelDevice(IPanelDevice& d) { setPanelDevice(&d); }
  ~ScopedPanelDevice() { setPanelDevice(nullptr); }
  ScopedPanelDevice(const ScopedPanelDevice&) = delete;
  ScopedPanelDevice& operator=(const ScopedPanelDevice&) = delete;
};

}  // namespace platform
