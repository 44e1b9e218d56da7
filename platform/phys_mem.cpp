/*
 * Backs the physical-memory interface. DevMem maps the device with mmap, using the physical
 * address as the file offset, and reads and writes words through volatile pointers. physMem()
 * returns the installed backend, or the build's default: "/dev/mem" on the instrument, the
 * simulated FPGA otherwise.
 */
#include "platform/phys_mem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "platform/fpga/sim_phys_mem.h"
#include "platform/device_slot.h"

namespace platform {
namespace {

IPhysMem& defaultPhysMem() {
#if defined(ARB_INSTRUMENT_BUILD)
  static DevMem devMem("/dev/mem");
  return devMem;
#else
  return fpga::defaultSimPhysMem();
#endif
}

}  // namespace

DevMem::DevMem(std::string devicePath) : path_(std::move(devicePath)) {}

int DevMem::openDevice() { return ::open(path_.c_str(), O_RDWR | O_SYNC | O_CLOEXEC); }

void* DevMem::map(int fd, std::uint32_t physical, std::uint32_t length) {
  // mmap takes physical as the file offset, so it must be a multiple of the page size or the call
  // fails with EINVAL.
  return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(physical));
}

int DevMem::unmap(void* base, std::uint32_t length) { return ::munmap(base, length); }

int DevMem::closeDevice(int fd) { return ::close(fd); }

// The volatile access makes each call one real store that the compiler may neither merge nor drop.
void DevMem::store32(void* base, std::uint32_t offset, std::uint32_t value) {
  *reinterpret_cast<volatile std::uint32_t*>(static_cast<char*>(base) + offset) = value;
}

std::uint32_t DevMem::load32(void* base, std::uint32_t offset) {
  // Volatile for the same reason: every call reads the register again instead of reusing an
  // earlier value.
  return *reinterpret_cast<volatile std::uint32_t*>(static_cast<char*>(base) + offset);
}

IPhysMem& physMem() {
  IPhysMem* m = installedDevice<IPhysMem>().load();
  return m != nullptr ? *m : defaultPhysMem();
}

void setPhysMem(IPhysMem* backend) { installedDevice<IPhysMem>().store(backend); }

}  // namespace platform
