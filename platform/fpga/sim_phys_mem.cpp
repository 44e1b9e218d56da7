#include "platform/fpga/sim_phys_mem.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/fpga/trace_file.h"
#include "platform/instrument_paths.h"

namespace platform::fpga {

int SimPhysMem::openDevice() {
  std::lock_guard lock(mutex_);
  ++openFds_;
  return nextFd_++;
}

int SimPhysMem::closeDevice(int fd) {
  std::lock_guard lock(mutex_);
  if (fd < 1000 || openFds_ == 0) {
    errno = EBADF;
    return -1;
  }
  --openFds_;
  return 0;
}

int SimPhysMem::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return openFds_;
}

void* SimPhysMem::map(int fd, std::uint32_t physical, std::uint32_t length) {
  std::lock_guard lock(mutex_);
  if (fd < 1000) {
    errno = EBADF;
    return MAP_FAILED;
  }
  const bool fpga = physical == kFpgaPhysicalBase && length > 0 && length <= kFpgaMapLimit;
  const bool smc = physical == kSmcPhysicalBase && length > 0 && length <= kSmcPageBytes;
  if (!fpga && !smc) {
    errno = (physical % 4096) != 0 ? EINVAL : ENXIO;
    return MAP_FAILED;
  }
  Mapping m;
  m.physical = physical;
  m.length = length;
  m.storage = std::make_unique<std::uint32_t[]>(1);
  void* base = m.storage.get();
  mappings_.emplace(base, std::move(m));
  platform::setHardwareSimulated(true);  // nothing here needs time to settle
  return base;
}

int SimPhysMem::unmap(void* base, std::uint32_t) {
  std::lock_guard lock(mutex_);
  if (mappings_.erase(base) == 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

void SimPhysMem::store32(void* base, std::uint32_t offset, std::uint32_t value) {
  std::uint32_t physical = 0;
  {
    std::lock_guard lock(mutex_);
    const auto it = mappings_.find(base);
    if (it == mappings_.end() || offset >= it->second.length) return;
    physical = it->second.physical;
    if (physical == kSmcPhysicalBase) {
      smcPage_[offset / 4] = value;
      if (offset == 8) fpga_.setSmcConfig(value);
      return;
    }
  }
  fpga_.write(offset, static_cast<std::uint16_t>(value & 0xFFFF));
}

std::uint32_t SimPhysMem::load32(void* base, std::uint32_t offset) {
  {
    std::lock_guard lock(mutex_);
    const auto it = mappings_.find(base);
    if (it == mappings_.end() || offset >= it->second.length) return 0xFFFFFFFF;
    if (it->second.physical == kSmcPhysicalBase) return smcPage_[offset / 4];
  }
  return fpga_.read(offset);
}

SimulatedFpga& defaultSimulatedFpga() {
  static SimulatedFpga fpga([] {
    SimulatedFpgaConfig c;
    c.eepromFile = platform::instrumentPathForWrite(kEepromInstrumentPath);
    if (const char* trace = std::getenv("ARB_FPGA_TRACE"); trace != nullptr && *trace != '\0') {
      static TraceWriter writer(trace);
      c.observer = [](const Access& a) { writer.append(a); };
    }
    return c;
  }());
  return fpga;
}

SimPhysMem& defaultSimPhysMem() {
  static SimPhysMem mem(defaultSimulatedFpga());
  return mem;
}

}  // namespace platform::fpga
