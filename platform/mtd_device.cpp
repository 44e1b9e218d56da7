/*
 * Supplies the MTD backend that the flash store calls. MtdCharDevice passes each call straight to
 * the matching system call or ioctl. mtdDevice() returns the backend installed through
 * setMtdDevice, or falls back to a default chosen by the build. That default is a function-local
 * static, built on first use: the character device in the instrument build, the NOR flash model
 * otherwise.
 */
#include "platform/mtd_device.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

#include "platform/nor_flash_sim.h"
#include "platform/device_slot.h"

namespace platform {
namespace {

IMtdDevice& defaultMtdDevice() {
#if defined(ARB_INSTRUMENT_BUILD)
  static MtdCharDevice device;
  return device;
#else
  static NorFlashSim model;
  return model;
#endif
}

}  // namespace

int MtdCharDevice::openDevice(const char* devicePath) { return ::open(devicePath, O_RDWR | O_SYNC | O_CLOEXEC); }

int MtdCharDevice::getInfo(int fd, MtdInfo* info) {
  mtd_info_t mtd{};
  // When MEMGETINFO fails, `info` is left untouched and errno is whatever ioctl set.
  if (::ioctl(fd, MEMGETINFO, &mtd) != 0) return -1;
  info->size = mtd.size;
  info->eraseSize = mtd.erasesize;
  return 0;
}

int MtdCharDevice::erase(int fd, std::uint32_t start, std::uint32_t length) {
  erase_info_t e{};
  e.start = start;
  e.length = length;
  return ::ioctl(fd, MEMERASE, &e);
}

off_t MtdCharDevice::seek(int fd, off_t offset) { return ::lseek(fd, offset, SEEK_SET); }

ssize_t MtdCharDevice::read(int fd, void* buffer, std::size_t length) { return ::read(fd, buffer, length); }

ssize_t MtdCharDevice::write(int fd, const void* buffer, std::size_t length) { return ::write(fd, buffer, length); }

int MtdCharDevice::closeDevice(int fd) { return ::close(fd); }

IMtdDevice& mtdDevice() {
  // The installed pointer is read atomically, so a backend swapped in by ScopedMtdDevice takes
  // effect on the next call.
  IMtdDevice* d = installedDevice<IMtdDevice>().load();
  return d != nullptr ? *d : defaultMtdDevice();
}

void setMtdDevice(IMtdDevice* backend) { installedDevice<IMtdDevice>().store(backend); }

}  // namespace platform
