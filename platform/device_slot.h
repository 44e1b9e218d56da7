#pragma once

#include <atomic>

namespace platform {

// The backend that a program or a test installed in place of a device's default one
// (null: none, the default serves). One slot per device interface.
template <class Device>
std::atomic<Device*>& installedDevice() {
  static std::atomic<Device*> device{nullptr};
  return device;
}

}  // namespace platform
