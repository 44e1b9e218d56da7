#pragma once
// The registers of one SPI controller of a configuration flash, inside the FPGA register
// window: bank id 0 sits at base 0x1400, any other id at 0x1800. Registers are 16 bits;
// byte values go into the low half. Every register read is preceded by the write of
// 0x000C to 0x1008 (the read select).
#include <cstdint>

class ISpiRegisters {
 public:
  static constexpr std::uint16_t kReadSelectRegister = 0x1008;
  static constexpr std::uint16_t kReadSelectValue = 0x000C;
  static constexpr std::uint16_t kWriteStrobe = 0x0200;  // in the write data port
  static constexpr std::uint8_t kControlReset = 0x80;
  static constexpr std::uint8_t kControlReload = 0x10;
  static constexpr std::uint8_t kControlReadStrobe = 0x08;
  static constexpr int kNoWindow = -4;

  explicit ISpiRegisters(unsigned short id);
  virtual ~ISpiRegisters() = default;
  ISpiRegisters(const ISpiRegisters&) = delete;
  ISpiRegisters& operator=(const ISpiRegisters&) = delete;

  std::uint32_t getId() const { return m_id; }

  // 0, or -4 without the register window.
  int writeRegister(std::uint16_t reg, std::uint8_t value);
  int writeRegister(std::uint16_t reg, std::uint16_t value);
  // The read select, then the register; its low byte.
  int readRegister(std::uint16_t reg, std::uint8_t& value);

  int setControlRegister(std::uint8_t value) { return writeRegister(m_control, value); }
  int setOpcodeRegister(std::uint8_t value) { return writeRegister(m_opcode, value); }
  // Bits 23-16, then 15-8, then 7-0; stops at the first failure.
  int setFlashAddressRegister(std::uint32_t address);
  int setDataLengthRegister(std::uint8_t value) { return writeRegister(m_dataLength, value); }
  int getStatusRegister(std::uint8_t& value) { return readRegister(m_status, value); }
  // Control 0x08, the read data port, control 0x00: the read's result.
  int getDataPortRegister(std::uint8_t& value);
  int setDataPortRegister(std::uint16_t value) { return writeRegister(m_writePort, value); }

  std::uint16_t controlAddress() const { return m_control; }
  std::uint16_t statusAddress() const { return m_status; }

 private:
  std::uint16_t m_control;
  std::uint16_t m_status;
  std::uint16_t m_address23_16;
  std::uint16_t m_address15_8;
  std::uint16_t m_address7_0;
  std::uint16_t m_dataLength;
  std::uint16_t m_readPort;
  std::uint16_t m_writePort;
  std::uint16_t m_opcode;
  std::uint32_t m_id;
};
