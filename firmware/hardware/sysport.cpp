/*
 * Maps physical register windows into the process through platform::physMem and gives 16-bit
 * register reads and writes through them. sysport_open takes a free slot of a fixed table under a
 * mutex, sets the static-memory bus configuration once per run, then opens the memory device and
 * maps the window. sysport_close unmaps the window and frees the slot. An access outside an open
 * window is dropped and counted, and a dropped read returns 0xFFFF; only the first dropped access
 * is reported.
 */
#include "firmware/hardware/sysport.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/phys_mem.h"

namespace {

// A slot is free while its base is null; sysport_open uses no other test.
SYSPORT sysport_tbl[kSysportSlots];
std::mutex tableMutex;
bool busWidthSet = false;
std::atomic<std::uint64_t> unmappedAccesses{0};

constexpr std::uint32_t kSmcPhysical = 0x80080000;
constexpr std::uint32_t kSmcBank2Offset = 8;
constexpr std::uint32_t kSmcBank2Config = 0x200005E0;

void noteUnmapped(const char* function) {
  // fetch_add returns the previous count, so only the first dropped access prints a message.
  if (unmappedAccesses.fetch_add(1) == 0) {
    std::fprintf(stderr, "ERR: %s(): register access without an open register window (ignored).\n", function);
  }
}

void closeSlot(SYSPORT_HANDLE h) {
  auto& mem = platform::physMem();
  // Each resource is released only if it is held. The fields are reset afterwards, so the slot
  // then reads as free.
  if (h->base != nullptr) {
    if (mem.unmap(h->base, h->length) != 0) {
      std::printf("%s: munmap() returned NULL\nError Code: %d\n", "sysport_close", errno);
    }
    h->base = nullptr;
  }
  if (h->fd != 0) {
    mem.closeDevice(h->fd);
    h->fd = 0;
  }
  h->length = 0;
}

}  // namespace

int ep93xx_smc_set_bus_width() {
  auto& mem = platform::physMem();
  const long page = 4096;
  const int fd = mem.openDevice();
  if (fd < 0) {
    std::printf("%s: open() returned NULL\nError Code: %d\n", "ep93xx_smc_set_bus_width", errno);
    return -1;
  }
  void* base = mem.map(fd, kSmcPhysical, page);
  if (base == MAP_FAILED) {
    std::printf("%s: mmap() returned NULL\nError Code: %d\n", "ep93xx_smc_set_bus_width", errno);
    mem.closeDevice(fd);
    return -1;
  }
  (void)mem.load32(base, kSmcBank2Offset);
  mem.store32(base, kSmcBank2Offset, kSmcBank2Config);
  (void)mem.load32(base, kSmcBank2Offset);
  int result = 0;
  if (mem.unmap(base, page) != 0) {
    std::printf("%s: munmap() returned NULL\nError Code: %d\n", "ep93xx_smc_set_bus_width", errno);
    result = -1;
  }
  mem.closeDevice(fd);
  return result;
}

int sysport_open(std::uint32_t physical, std::uint32_t length, SYSPORT_HANDLE* handle) {
  std::lock_guard lock(tableMutex);
  if (!busWidthSet) {
    busWidthSet = true;  // once per run, also when the attempt fails
    (void)ep93xx_smc_set_bus_width();
  }
  SYSPORT_HANDLE slot = nullptr;
  for (auto& s : sysport_tbl) {
    if (s.base == nullptr) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) {
    std::printf("%s: sysport module is limited to %d ports only\n", "sysport_open", kSysportSlots);
    return -1;
  }
  if (handle != nullptr) *handle = slot;
  auto& mem = platform::physMem();
  const int fd = mem.openDevice();
  if (fd < 0) {
    std::printf("%s: open() returned NULL\nError Code: %d\n", "sysport_open", errno);
    // Nothing in the slot has been set yet, so it stays free.
    return -1;
  }
  slot->fd = fd;
  slot->physical = physical;
  slot->length = length;
  void* base = mem.map(fd, physical, length);
  if (base == MAP_FAILED) {
    std::printf("%s: mmap() returned NULL\nError Code: %d\n", "sysport_open", errno);
    // Base is cleared first, so closeSlot only closes the descriptor and leaves the slot free
    // again.
    slot->base = nullptr;
    closeSlot(slot);
    return -1;
  }
  slot->base = base;
  return 0;
}

void sysport_close(SYSPORT_HANDLE handle) {
  if (handle == nullptr) return;
  std::lock_guard lock(tableMutex);
  closeSlot(handle);
}

void sysport_outw(SYSPORT_HANDLE handle, std::uint16_t value, std::uint16_t address) {
  // The address is rounded down to a 4-byte boundary and the value is stored as a 32-bit word. For
  // example, address 0x1A writes offset 0x18. All four bytes must lie inside the window.
  const std::uint32_t offset = address & ~3u;
  if (handle == nullptr || handle->base == nullptr || offset + 4 > handle->length) {
    noteUnmapped("sysport_outw");
    return;
  }
  platform::physMem().store32(handle->base, offset, value);
}

void sysport_outw_run(SYSPORT_HANDLE handle, const std::uint16_t* values, std::size_t count, std::uint16_t address) {
  if (count == 0) return;
  const std::uint32_t offset = address & ~3u;
  if (handle == nullptr || handle->base == nullptr || offset + 4 > handle->length) {
    // Each lost value counts once, so the counter matches the number of writes dropped.
    for (std::size_t i = 0; i < count; ++i) noteUnmapped("sysport_outw");
    return;
  }
  platform::physMem().store32Run(handle->base, offset, values, count);
}

std::uint16_t sysport_inw(SYSPORT_HANDLE handle, std::uint16_t address) {
  const std::uint32_t offset = address & ~3u;
  if (handle == nullptr || handle->base == nullptr || offset + 4 > handle->length) {
    noteUnmapped("sysport_inw");
    return 0xFFFF;
  }
  // Only the low 16 bits of the 32-bit word are returned.
  return static_cast<std::uint16_t>(platform::physMem().load32(handle->base, offset) & 0xFFFF);
}

std::uint64_t sysport_unmapped_accesses() { return unmappedAccesses.load(); }
