#pragma once
// The instrument's USB host port as the kernel shows it: the device files of port
// "1-1.2", the mount table and the drives' mount points. On a PC every path resolves
// under the instrument root (instrumentPath), and plugUsbStick / unplugUsbDevice stand
// for the kernel and the system's automounter: they write or remove those files.
#include <string>

namespace platform::usb_port {

inline constexpr const char* kAuthorized = "/sys/bus/usb/drivers/usb/1-1.2/authorized";
inline constexpr const char* kVendorId = "/sys/bus/usb/drivers/usb/1-1.2/idVendor";
inline constexpr const char* kProductId = "/sys/bus/usb/drivers/usb/1-1.2/idProduct";
inline constexpr const char* kInterfaceClass = "/sys/bus/usb/drivers/usb/1-1.2/1-1.2:1.0/bInterfaceClass";
inline constexpr const char* kInterfaceSubClass = "/sys/bus/usb/drivers/usb/1-1.2/1-1.2:1.0/bInterfaceSubClass";
inline constexpr const char* kDeviceFolder = "/sys/bus/usb/drivers/usb/1-1.2";
inline constexpr const char* kMountTable = "/proc/mounts";
inline constexpr const char* kStickMountPoint = "/media/disk";
inline constexpr const char* kOpticalMountPoint = "/media/cdrom";
inline constexpr const char* kOpticalDevice = "/dev/sr0";
// The mount-table line of a stick mounted by the system.
inline constexpr const char* kStickMountLine = "/dev/sda1 /media/disk vfat rw 0 0";

// What a device on the port reports.
struct DeviceFiles {
  int authorized = 1;
  int interfaceClass = 8;     // mass storage
  int interfaceSubClass = 6;  // SCSI transparent
  unsigned vendorId = 0x0781;
  unsigned productId = 0x5567;
};

// Writes the device files of `device`; with `mountStick` also the stick's mount-table
// line and its folder (files already in the folder stay). False when a file cannot be
// written; `error` then says which.
bool plugDevice(const DeviceFiles& device, bool mountStick, std::string* error = nullptr);
// A mass-storage stick, mounted by the system at the stick's mount point.
bool plugUsbStick(std::string* error = nullptr);
// Removes the device files and the stick's mount-table line. The stick's folder and its
// files stay, as a stick keeps its files.
bool unplugUsbDevice(std::string* error = nullptr);

}  // namespace platform::usb_port
