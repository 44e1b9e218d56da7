/*
 * Keeps the device-option word in an atomic and fills a buffer with the option names.
 */
#include "firmware/hardware/DeviceOptions.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<std::uint32_t> devOpts{0};
constexpr const char* kOptionNames[] = {"New Output On/Off Algorithm", "Reset USBIntf On Status Err"};
constexpr std::size_t kDescBytes = 1024;
constexpr std::size_t kDescSlot = 32;
}  // namespace

void SetDevOpts(std::uint32_t options) { devOpts.store(options); }

std::uint16_t GetDevBitsOpts(std::uint16_t mask) {
  // The 0xFFFF mask drops the high bits before the AND; for example, word 0x10003 with mask 0x2
  // gives 0x2.
  return static_cast<std::uint16_t>(devOpts.load() & 0xFFFFu & mask);
}

std::uint16_t GetDevSubModel() { return static_cast<std::uint16_t>((devOpts.load() >> 2) & 0xFFFFu); }

void GetDevOptsDesc(char* buffer) {
  if (buffer == nullptr) return;
  std::memset(buffer, 0, kDescBytes);
  // Slot n starts at byte 32 n. strncpy copies at most 31 characters, so the zeroed 32nd byte of
  // each slot ends its name.
  std::size_t slot = 0;
  for (const char* name : kOptionNames) {
    std::strncpy(buffer + slot * kDescSlot, name, kDescSlot - 1);
    ++slot;
  }
}
