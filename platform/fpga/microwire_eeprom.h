#pragma once
// A 93Cxx MicroWire EEPROM of 256 16-bit words (8 address bits) driven bit by bit
// through FPGA register 0x1088: DI bit 0, SK bit 1, CS bit 2; DO is read in bit 3.
// Commands start with a 1 bit, then two opcode bits and eight address bits, sampled on
// rising SK: read 10, write 01, erase 11, and 00 with the address's top bits 11 (write
// enable), 00 (write disable), 10 (erase all), 01 (write all). After the last address bit
// of a read DO carries a dummy 0; every following rising SK puts out the next data bit,
// D15 first (and runs on into the next word). A write or erase takes effect when CS falls
// and only while writes are enabled. DO is high (pulled up) whenever the chip does not
// drive it.
#include <cstdint>
#include <functional>

#include "platform/fpga/eeprom_image.h"

namespace platform::fpga {

enum class EepromFault : std::uint8_t {
  None,
  DoStuckHigh,       // the chip works, but DO reads 1 all the time
  Absent,            // no chip: nothing is stored, DO reads 1
  WritesDoNotTake,   // commands are accepted, but no write or erase changes a cell
};

class MicrowireEeprom {
 public:
  static constexpr std::uint16_t kDI = 0x1, kSK = 0x2, kCS = 0x4, kDO = 0x8;

  explicit MicrowireEeprom(const EepromWords& words = blankEeprom()) : words_(words) {}

  // Called after every change of a cell with the whole content.
  void onCommit(std::function<void(const EepromWords&)> persist) { persist_ = std::move(persist); }

  // A write of the port register.
  void onPortWrite(std::uint16_t value);
  // DO as the port shows it (0 or 1).
  std::uint16_t dataOut() const;

  void setFault(EepromFault f) { fault_ = f; }
  EepromFault fault() const { return fault_; }
  bool writeEnabled() const { return enabled_; }
  const EepromWords& words() const { return words_; }
  void setWords(const EepromWords& w) { words_ = w; }
  // Writes and erases that reached a cell, and those refused (disabled or fault).
  std::uint32_t commits() const { return commits_; }
  std::uint32_t refusedWrites() const { return refused_; }

 private:
  enum class Phase : std::uint8_t { WaitStart, Command, ReadOut, WriteData, Done };
  enum class Pending : std::uint8_t { None, Write, Erase, WriteAll, EraseAll };

  void risingEdge(bool di);
  void command();
  void commit();

  EepromWords words_;
  std::function<void(const EepromWords&)> persist_;
  EepromFault fault_ = EepromFault::None;
  std::uint16_t last_ = 0;
  Phase phase_ = Phase::WaitStart;
  Pending pending_ = Pending::None;
  std::uint32_t shift_ = 0;
  int count_ = 0;
  std::uint8_t address_ = 0;
  std::uint16_t data_ = 0;
  int readBit_ = 0;
  bool do_ = true;
  bool enabled_ = false;
  std::uint32_t commits_ = 0;
  std::uint32_t refused_ = 0;
};

}  // namespace platform::fpga
