#pragma once
// Driver of the board's 93Cxx MicroWire EEPROM (16-bit words, 8 address bits) behind
// FPGA register 0x1088: bit 0 data to the chip (DI), bit 1 clock (SK), bit 2 chip select
// (CS), bit 3 data from the chip (DO, read). Every clock edge is one register write.
//
// Byte address a lives in word (a with bit 0 cleared): even a the low byte, odd a the
// high byte (the word address sent is the byte address with bit 0 cleared, not halved).
// Word and double-word accesses take word addresses; a double word is word a (low half)
// and word a + 1 (high half).
//
// Every access sequence holds one process-wide lock, so accesses from different threads
// never interleave on the port. A chip that does not answer (DO high where it must send
// its dummy 0) reads as erased words (0xFFFF); a write that does not read back is noted.
// Both are logged and kept in status(), which callers can ask after an access.
#include <cstdint>
#include <mutex>

#include "firmware/hardware/CCntrlReg.h"

class CMicroWireEeprom {
 public:
  static constexpr std::uint16_t kPortRegister = 0x1088;
  static constexpr std::uint16_t kDI = 0x1, kSK = 0x2, kCS = 0x4, kDO = 0x8;
  // Status bits.
  static constexpr std::uint16_t kStatusNoAnswer = 0x1;       // DO high where the dummy 0 belongs
  static constexpr std::uint16_t kStatusWriteNotTaken = 0x2;  // a written word read back different
  // Words of the chip.
  static constexpr std::uint16_t kWordCount = 256;

  explicit CMicroWireEeprom(std::uint16_t address = kPortRegister) { m_port.initCntrlRegParam(address, 0); }
  virtual ~CMicroWireEeprom() = default;

  // Clocks out the low `count` bits of value, most significant first (4 + d, then 6 + d).
  void seepromWriteInf(std::uint16_t value, std::uint16_t count);
  void seepromWriteEnable();
  void seepromWriteDisable();
  std::uint16_t seepromReadWord(std::uint16_t wordAddress);
  // Enabled, self-timed write of one word; read back to verify.
  void seepromWriteWord(std::uint16_t wordAddress, std::uint16_t value);
  // Waits the given milliseconds (0 waits 1 ms).
  static void Sleep(std::uint32_t ms);

  // Reads the containing word; *out = the addressed byte; returns the word.
  std::uint16_t EEPROMReadByte(std::uint16_t byteAddress, std::uint8_t* out);
  // length single-byte reads, 20 ms after each.
  void EEPROMReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length);
  // The earlier buffer read, a word for two bytes: an odd start byte alone, then whole
  // words with 10 ms before each, a last byte alone before which 10 ms pass; from an even
  // start whole words with 10 ms after each, then a last byte alone. Length 0 reads
  // nothing. Nothing of the instrument calls it.
  void old_EEPROMReadByteBuff(std::uint16_t byteAddress, std::uint8_t* out, std::uint32_t length);
  // Read-modify-write of the containing word; nothing is written when the word cannot be
  // read (status kStatusWriteNotTaken), so the other byte is never lost.
  void EEPROMWriteByte(std::uint16_t byteAddress, std::uint8_t value);
  void EEPROMWriteByteBuff(std::uint16_t byteAddress, const std::uint8_t* data, std::uint32_t length);
  void EEPROMReadWord(std::uint16_t wordAddress, std::uint16_t* out);
  void EEPROMWriteWord(std::uint16_t wordAddress, std::uint16_t value);
  void EEPROMReadDWord(std::uint16_t wordAddress, std::uint32_t* out);
  void EEPROMWriteDWord(std::uint16_t wordAddress, std::uint32_t value);

  // Problems seen by this driver object since construction (or clearStatus): 0 = none.
  std::uint16_t status() const { return m_status; }
  bool ok() const { return m_status == 0; }
  void clearStatus() { m_status = 0; }

  // The lock every access sequence holds (recursive: the byte accesses nest word accesses).
  static std::recursive_mutex& accessLock();

 private:
  void put(std::uint16_t value) const { m_port.writeWord(value); }
  // "100" and the address bits that choose enable (0xC0) or disable (0x00).
  void writeEnableCommand(std::uint16_t address);
  std::uint16_t readPort();

  CCntrlReg m_port;
  std::uint16_t m_status = 0;
};
