#pragma once
// Physical memory of the board as the register-window code reaches it: the instrument
// maps "/dev/mem"; a PC build maps the simulated FPGA instead. The port layer makes the
// same open / map / access / unmap / close calls on either backend, so its checks and
// messages are the same on both.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class IPhysMem {
 public:
  virtual ~IPhysMem() = default;
  // Opens the memory device read-write with synchronous I/O: a descriptor, or -1 with
  // errno set.
  virtual int openDevice() = 0;
  // Maps length bytes at the physical address, readable, writable and shared: the base,
  // or MAP_FAILED with errno set.
  virtual void* map(int fd, std::uint32_t physical, std::uint32_t length) = 0;
  // 0, or -1 with errno set.
  virtual int unmap(void* base, std::uint32_t length) = 0;
  virtual int closeDevice(int fd) = 0;
  // One uncached 32-bit bus cycle at base + offset (offset a multiple of 4).
  virtual void store32(void* base, std::uint32_t offset, std::uint32_t value) = 0;
  virtual std::uint32_t load32(void* base, std::uint32_t offset) = 0;
  // count bus cycles to the same register, one per value in order (a data port fed with
  // a run of words); the same as that many store32 calls.
  virtual void store32Run(void* base, std::uint32_t offset, const std::uint16_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) store32(base, offset, values[i]);
  }
};

// The instrument's backend: mmap of a memory device ("/dev/mem" on the board).
class DevMem final : public IPhysMem {
 public:
  explicit DevMem(std::string devicePath = "/dev/mem");
  int openDevice() override;
  void* map(int fd, std::uint32_t physical, std::uint32_t length) override;
  int unmap(void* base, std::uint32_t length) override;
  int closeDevice(int fd) override;
  void store32(void* base, std::uint32_t offset, std::uint32_t value) override;
  std::uint32_t load32(void* base, std::uint32_t offset) override;

 private:
  std::string path_;
};

// The backend in force: "/dev/mem" in the instrument build, the process's simulated FPGA
// on a PC (which never opens "/dev/mem"). setPhysMem(nullptr) restores the default.
IPhysMem& physMem();
void setPhysMem(IPhysMem* backend);

// Replaces the backend for one scope (tests, tools).
class ScopedPhysMem {
 public:
  explicit ScopedPhysMem(IPhysMem& m) { setPhysMem(&m); }
  ~ScopedPhysMem() { setPhysMem(nullptr); }
  ScopedPhysMem(const ScopedPhysMem&) = delete;
  ScopedPhysMem& operator=(const ScopedPhysMem&) = delete;
};

}  // namespace platform
