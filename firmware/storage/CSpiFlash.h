#pragma once
// The protocol of one configuration flash over its SPI controller's registers: reset,
// ready wait, whole-flash erase, reads in bursts of up to 256 bytes, byte-wise writes
// and the reload of the FPGA configuration. Results are 0 or a negative code; the first
// failure of an operation is logged with the source line of the failed step.
#include <cstdint>

#include "firmware/storage/ISpiRegisters.h"

class CSpiFlash {
 public:
  static constexpr std::uint32_t kFlashBytes = 2u * 1024 * 1024;
  static constexpr int kBurstBytes = 256;
  // More than this without status "ready" is a time-out.
  static constexpr std::uint64_t kReadyTimeoutMs = 3000;
  // Status polls made back to back before the wait pauses 1 ms between polls (a byte
  // write is ready within a few polls; an erase takes its time).
  static constexpr int kFastPolls = 64;

  static constexpr int kNoBank = -2;
  static constexpr int kTimeout = -5;

  // Binds the bank (not owned) and resets the controller.
  explicit CSpiFlash(ISpiRegisters* regs);
  CSpiFlash(const CSpiFlash&) = delete;
  CSpiFlash& operator=(const CSpiFlash&) = delete;

  // The bank id, or -2 without a bank.
  int GetId() const;
  int reset();
  int isReady() const;
  int BulkErase();
  int Read(std::uint32_t address, std::uint8_t* data, int length);
  // Erases the flash, then writes every byte at address + index.
  int Write(std::uint32_t address, const std::uint8_t* data, int length);
  int Reload() const;

 private:
  // One burst of count bytes (1 to 256) from the address; a failed byte read gives 1.
  static int readChunk(ISpiRegisters& regs, std::uint32_t address, std::uint8_t* data, int count);
  static int readyWait(ISpiRegisters& regs);

  ISpiRegisters* m_regs;
};
