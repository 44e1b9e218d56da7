#pragma once
// The shadow of one 16-bit FPGA register: its address and the word last composed for it.
// Callers change bits in the shadow and write the whole word. All accesses go through
// the process-wide register window.
#include <cstdint>

#include "firmware/hardware/sysport.h"

class CCntrlReg {
 public:
  // Block-transfer flags (the same numbers mean different things for reads and writes).
  static constexpr std::uint16_t kStepSource = 0x1;     // write: advance the source; read: step the address
  static constexpr std::uint16_t kStepAddress = 0x2;    // write: step the address by 2
  static constexpr std::uint16_t kTrailingZeros = 0x8;  // six writes of 0 after the block

  CCntrlReg() = default;
  virtual ~CCntrlReg() = default;
  CCntrlReg(const CCntrlReg&) = default;
  CCntrlReg& operator=(const CCntrlReg&) = default;

  void initCntrlRegParam(std::uint16_t address, std::uint16_t value) {
    m_addr = address;
    m_value = value;
  }

  void writeWord() const;
  void writeWord(std::uint16_t value) const;
  static void writeWord(std::uint16_t address, std::uint16_t value);
  std::uint16_t readWord(std::uint16_t* destination);
  std::uint16_t readWord(std::uint16_t address, std::uint16_t* destination);

  std::uint16_t getAddr() const { return m_addr; }
  std::uint16_t getValue() const { return m_value; }
  void setValue(std::uint16_t value) { m_value = value; }
  void setBits(std::uint16_t mask) { m_value = static_cast<std::uint16_t>(m_value | mask); }
  void clearBits(std::uint16_t mask) { m_value = static_cast<std::uint16_t>(m_value & ~mask); }
  void putBit(std::uint16_t mask, bool on) { on ? setBits(mask) : clearBits(mask); }
  bool testBit(std::uint16_t mask) const { return (m_value & mask) != 0; }

  // byteCount bytes of 16-bit words (an odd count sends its last, partial word whole).
  static void writeWordBuffer(std::uint16_t address, const std::uint16_t* source, std::uint32_t byteCount,
                              std::uint16_t flags);
  // itemCount 32-bit items, each as its low then its high half; the source always advances.
  static void writeWordBuffer(std::uint16_t address, const std::uint32_t* source, std::uint32_t itemCount,
                              std::uint16_t flags);
  static void readWordBuffer(std::uint16_t address, std::uint16_t* destination, std::uint32_t wordCount,
                             std::uint16_t flags);
  // Six writes of 0 to the address.
  static void write_stam(std::uint16_t address);

  static SYSPORT_HANDLE getSysPortHandle() { return m_hIO; }

  // Start-up and shutdown of the register window: 10 pages at physical 0x20000000.
  // The result is the open's (0 success, -1 failure); the handle and the initialised
  // mark are set whatever the outcome, so callers must check the result.
  static int initMsgBasePort();
  static void closeMsgBasePort();
  // True while the window is open and mapped.
  static bool isWindowOpen();

  static inline SYSPORT_HANDLE m_hIO = nullptr;
  static inline int initialized = 0;

  static constexpr std::uint32_t kWindowPhysical = 0x20000000;
  static constexpr std::uint32_t kWindowPages = 10;

 private:
  std::uint16_t m_value = 0;
  std::uint16_t m_addr = 0;
};

// The register window's handle (the FPGA programmer's register access uses it).
SYSPORT_HANDLE GetSysPortHandle();
