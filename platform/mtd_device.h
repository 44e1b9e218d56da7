#pragma once
// An MTD flash partition as the flash parameter store reaches it: open, the partition
// and erase-block sizes (MEMGETINFO), erase of whole blocks (MEMERASE), seek, read and
// write. The instrument opens the character device ("/dev/mtd3"); a PC build opens a
// NOR flash model kept in a file under the instrument root (platform/nor_flash_sim.h).
// Both backends make the same calls, so the store's checks and messages are the same.
#include <sys/types.h>

#include <cstdint>

namespace platform {

struct MtdInfo {
  std::uint32_t size = 0;       // bytes of the partition
  std::uint32_t eraseSize = 0;  // bytes of one erase block
};

class IMtdDevice {
 public:
  virtual ~IMtdDevice() = default;
  // Opens the partition read-write with synchronous writes and close-on-exec: a
  // descriptor, or -1 with errno set.
  virtual int openDevice(const char* devicePath) = 0;
  // 0, or -1 with errno set (not an MTD device).
  virtual int getInfo(int fd, MtdInfo* info) = 0;
  // Erases [start, start + length): both whole erase blocks. 0, or -1 with errno set.
  virtual int erase(int fd, std::uint32_t start, std::uint32_t length) = 0;
  virtual off_t seek(int fd, off_t offset) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t length) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t length) = 0;
  virtual int closeDevice(int fd) = 0;
};

// The instrument's backend: the MTD character device and its ioctls.
class MtdCharDevice final : public IMtdDevice {
 public:
  int openDevice(const char* devicePath) override;
  int getInfo(int fd, MtdInfo* info) override;
  int erase(int fd, std::uint32_t start, std::uint32_t length) override;
  off_t seek(int fd, off_t offset) override;
  ssize_t read(int fd, void* buffer, std::size_t length) override;
  ssize_t write(int fd, const void* buffer, std::size_t length) override;
  int closeDevice(int fd) override;
};

// The backend in force: the character device in the instrument build, the NOR flash
// model on a PC. setMtdDevice(nullptr) restores the default.
IMtdDevice& mtdDevice();
void setMtdDevice(IMtdDevice* backend);

// Replaces the backend for one scope (tests).
class ScopedMtdDevice {
 public:
  explicit ScopedMtdDevice(IMtdDevice& d) { setMtdDevice(&d); }
  ~ScopedMtdDevice() { setMtdDevice(nullptr); }
  ScopedMtdDevice(const ScopedMtdDevice&) = delete;
  ScopedMtdDevice& operator=(const ScopedMtdDevice&) = delete;
};

}  // namespace platform
