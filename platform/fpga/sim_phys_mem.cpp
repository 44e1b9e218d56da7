/*
 * Stands in for the physical-memory device. openDevice hands out numbers from 1000 up. map accepts
 * only the FPGA window and the SMC page, and gives each mapping a distinct dummy address. store32,
 * load32 and store32Run find the mapping by that address and route the access to the SimulatedFpga
 * or to the in-memory SMC page. The mapping table changes under mutex_, while accesses scan it
 * without a lock through atomics, and the SMC page has its own mutex. defaultSimulatedFpga and
 * defaultSimPhysMem each build one shared instance on first use.
 */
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
  // Any number from 1000 up is accepted; only the count of open descriptors is checked.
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
    // An unaligned address gives EINVAL and an aligned but unknown one gives ENXIO.
    errno = (physical % 4096) != 0 ? EINVAL : ENXIO;
    return MAP_FAILED;
  }
  // The first free slot of 16 is taken, and once all are live map fails with ENOMEM.
  for (Mapping& m : mappings_) {
    if (m.base.load() != nullptr) continue;
    m.physical.store(physical);
    m.length.store(length);
    // One word is allocated only to give the mapping an address of its own; accesses go by offset
    // and never touch it.
    m.storage = std::make_unique<std::uint32_t[]>(1);
    // The base is stored after physical and length, so a lock-free find that sees the base also
    // sees them.
    m.base.store(m.storage.get());
    platform::setHardwareSimulated(true);  // nothing here needs time to settle
    return m.storage.get();
  }
  errno = ENOMEM;
  return MAP_FAILED;
}

int SimPhysMem::unmap(void* base, std::uint32_t) {
  std::lock_guard lock(mutex_);
  for (Mapping& m : mappings_) {
    if (base == nullptr || m.base.load() != base) continue;
    m.base.store(nullptr);
    // The base is cleared before the storage is freed, so find stops matching first.
    m.storage.reset();
    return 0;
  }
  errno = EINVAL;
  return -1;
}

const SimPhysMem::Mapping* SimPhysMem::find(void* base) const {
  if (base == nullptr) return nullptr;
  for (const Mapping& m : mappings_) {
    if (m.base.load(std::memory_order_acquire) == base) return &m;
  }
  return nullptr;
}

void SimPhysMem::store32(void* base, std::uint32_t offset, std::uint32_t value) {
  const Mapping* m = find(base);
  // Unknown bases and offsets past the mapped length are dropped.
  if (m == nullptr || offset >= m->length.load(std::memory_order_relaxed)) return;
  if (m->physical.load(std::memory_order_relaxed) == kSmcPhysicalBase) {
    std::lock_guard lock(smcMutex_);
    smcPage_[offset / 4] = value;
    // Offset 8 of the SMC page is also passed to the FPGA, which takes mutex_ while smcMutex_ is
    // held.
    if (offset == 8) fpga_.setSmcConfig(value);
    return;
  }
  // Only the low 16 bits reach the FPGA register.
  fpga_.write(offset, static_cast<std::uint16_t>(value & 0xFFFF));
}

void SimPhysMem::store32Run(void* base, std::uint32_t offset, const std::uint16_t* values, std::size_t count) {
  const Mapping* m = find(base);
  if (m == nullptr || offset >= m->length.load(std::memory_order_relaxed)) return;
  if (m->physical.load(std::memory_order_relaxed) == kSmcPhysicalBase) {
    IPhysMem::store32Run(base, offset, values, count);
    return;
  }
  fpga_.writeRun(offset, values, count);
}

std::uint32_t SimPhysMem::load32(void* base, std::uint32_t offset) {
  const Mapping* m = find(base);
  // An unknown base or an offset past the length reads all ones.
  if (m == nullptr || offset >= m->length.load(std::memory_order_relaxed)) return 0xFFFFFFFF;
  if (m->physical.load(std::memory_order_relaxed) == kSmcPhysicalBase) {
    std::lock_guard lock(smcMutex_);
    return smcPage_[offset / 4];
  }
  return fpga_.read(offset);
}

namespace {
constexpr std::size_t kProgramLogCapacity = 4096;
}  // namespace

SimulatedFpga& defaultSimulatedFpga() {
  // The configuration is built by a lambda called once, as part of the static's one-time
  // initialization.
  static SimulatedFpga fpga([] {
    SimulatedFpgaConfig c;
    c.eepromFile = platform::instrumentPathForWrite(kEepromInstrumentPath);
    for (int b = 0; b < 2; ++b) c.configFlashFiles[b] = platform::instrumentPathForWrite(kConfigFlashInstrumentPaths[b]);
    // Nothing in the program reads its access log back (ARB_FPGA_TRACE records every
    // access for hwsim), so a short log that stays in the cache is enough.
    c.logCapacity = kProgramLogCapacity;
    if (const char* trace = std::getenv("ARB_FPGA_TRACE"); trace != nullptr && *trace != '\0') {
      // The writer is static so it outlives the observer, which refers to it without capturing
      // anything.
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
