#pragma once
// Low-level ports: physical windows of the board's memory bus (the FPGA register window)
// mapped through the platform's physical-memory backend, and 16-bit register access
// through them. A window handle is a pointer to one of four table slots.
#include <cstddef>
#include <cstdint>

struct SYSPORT {
  int fd = 0;                 // descriptor of the memory device
  void* base = nullptr;       // mapping; null = free slot
  std::uint32_t length = 0;   // bytes mapped
  std::uint32_t physical = 0; // physical base address
};
using SYSPORT_HANDLE = SYSPORT*;

inline constexpr int kSysportSlots = 4;

// Maps length bytes at the physical address into a free slot and stores the slot into
// *handle. The first call of the process also sets up the static-memory controller's bus
// width. 0, or -1 after printing the reason on standard output.
int sysport_open(std::uint32_t physical, std::uint32_t length, SYSPORT_HANDLE* handle);
// Releases a window; nothing for a null handle.
void sysport_close(SYSPORT_HANDLE handle);

// One 32-bit store of the zero-extended value into the register's slot (address & ~3).
void sysport_outw(SYSPORT_HANDLE handle, std::uint16_t value, std::uint16_t address);
// count such stores of the values, in order, to the same register (a data port fed with
// a run of words).
void sysport_outw_run(SYSPORT_HANDLE handle, const std::uint16_t* values, std::size_t count, std::uint16_t address);
// One 32-bit load of the register's slot; its low 16 bits.
std::uint16_t sysport_inw(SYSPORT_HANDLE handle, std::uint16_t address);

// Sets the EP93xx static-memory controller's bank-2 configuration word (physical
// 0x80080000 + 8) to 0x200005E0. 0, or -1 after printing the reason.
int ep93xx_smc_set_bus_width();

// Accesses made through a handle without a mapping (a failed open) or outside the
// window: writes are dropped and reads answer 0xFFFF, as on an empty bus. The first one
// is logged; this counts them all.
std::uint64_t sysport_unmapped_accesses();
