#pragma once
// A USB drive manager on a temporary instrument root: the port's device files written by
// the simulated port, a stick mounted at "/media/disk" once a test plugs it, and the
// drive's folder to put files in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "firmware/storage/CUsbFlashDrive.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"
#include "platform/usb_port.h"

namespace usbdrive_test {

// The host path of a name on the stick.
inline std::string onDrive(const std::string& rel) {
  return platform::instrumentPath(platform::usb_port::kStickMountPoint) + "/" + rel;
}

// Writes a file with its folders.
inline void write(const std::string& hostPath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream(hostPath, std::ios::binary) << bytes;
}

// Words as the bytes of a sample file (little-endian).
inline std::string words(const std::vector<std::uint16_t>& w) {
  std::string b;
  for (std::uint16_t v : w) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
  }
  return b;
}

// The catalogue entries expected for the folder "d" and the 4000-byte "a.wav" at the
// stick's top, in the order the directory lists them (other names are left out).
inline std::string expectedTopEntries() {
  std::string entries;
  for (const auto& e : std::filesystem::directory_iterator(onDrive(""))) {
    const std::string name = e.path().filename().string();
    if (name == "d") entries += ",\"d,DIR,0\"";
    if (name == "a.wav") entries += ",\"a.wav,BIN,4000\"";
  }
  return entries;
}

class UsbDriveTest : public ::testing::Test {
 protected:
  void SetUp() override { drive = std::make_unique<CUsbFlashDrive>(); }
  void TearDown() override { drive.reset(); }

  // Plugs a stick, lets the manager see it mounted; its folder exists.
  void plugStick() {
    ASSERT_TRUE(platform::usb_port::plugUsbStick());
    ASSERT_EQ(drive->poll(), 0);
    ASSERT_TRUE(drive->mounted());
  }
  // Standard output of f (the manager's INF and WRN lines).
  template <typename F>
  static std::string stdoutOf(F&& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  static int count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  found3::ScopedRoot root;
  platform::VirtualClock clock;
  platform::ScopedClock clockScope{clock};
  std::unique_ptr<CUsbFlashDrive> drive;
};

}  // namespace usbdrive_test
