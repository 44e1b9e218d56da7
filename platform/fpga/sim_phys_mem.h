#pragma once
// Physical memory of a PC build: the FPGA register window at 0x20000000 is the simulated
// FPGA; the page of the static-memory controller at 0x80080000 is plain memory whose
// bank-2 configuration word is handed to the simulation. Any other physical address
// fails to map. The memory device is never opened.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fpga/simulated_fpga.h"
#include "platform/phys_mem.h"

namespace platform::fpga {

inline constexpr std::uint32_t kFpgaPhysicalBase = 0x20000000;
inline constexpr std::uint32_t kSmcPhysicalBase = 0x80080000;
inline constexpr std::uint32_t kSmcPageBytes = 4096;
// The register window is mapped as 10 host pages, so its length follows the host's page
// size (40 KB with 4 KB pages, 640 KB with 64 KB pages); the registers fill the first
// 64 KB, and accesses beyond them write nothing and read 0xFFFF.
inline constexpr std::uint32_t kFpgaMapLimit = 0x100000;

class SimPhysMem final : public IPhysMem {
 public:
  explicit SimPhysMem(SimulatedFpga& fpga) : fpga_(fpga) {}
  int openDevice() override;
  void* map(int fd, std::uint32_t physical, std::uint32_t length) override;
  int unmap(void* base, std::uint32_t length) override;
  int closeDevice(int fd) override;
  void store32(void* base, std::uint32_t offset, std::uint32_t value) override;
  std::uint32_t load32(void* base, std::uint32_t offset) override;
  void store32Run(void* base, std::uint32_t offset, const std::uint16_t* values, std::size_t count) override;

  SimulatedFpga& fpga() { return fpga_; }
  int openDescriptors() const;

 private:
  // A live mapping. Its base is published last, so a bus cycle finds the mapping by
  // comparing bases without the mutex (one cycle is a handful of loads, as on the bus);
  // map and unmap take the mutex.
  struct Mapping {
    std::atomic<void*> base{nullptr};
    std::atomic<std::uint32_t> physical{0};
    std::atomic<std::uint32_t> length{0};
    std::unique_ptr<std::uint32_t[]> storage;  // gives the mapping its own address
  };
  static constexpr std::size_t kMaxMappings = 16;
  const Mapping* find(void* base) const;

  SimulatedFpga& fpga_;
  mutable std::mutex mutex_;
  std::array<Mapping, kMaxMappings> mappings_;
  std::mutex smcMutex_;
  std::vector<std::uint32_t> smcPage_ = std::vector<std::uint32_t>(kSmcPageBytes / 4, 0);
  int nextFd_ = 1000;
  int openFds_ = 0;
};

// The process's simulated FPGA: EEPROM kept in the instrument root's "/sim/eeprom.bin",
// the configuration flashes in "/sim/config-flash-a.bin" and "-b.bin";
// with ARB_FPGA_TRACE set, every access is also appended to that host file.
SimulatedFpga& defaultSimulatedFpga();
SimPhysMem& defaultSimPhysMem();

}  // namespace platform::fpga
