/*
 * Computes the register addresses of one SPI bank from its base and reaches them through the
 * register window's system port. A write is one sysport_outw; a read writes the read select and
 * then takes the low byte of sysport_inw. Every access needs the window to be open.
 */
#include "firmware/storage/ISpiRegisters.h"

#include "firmware/hardware/CCntrlReg.h"

namespace {
constexpr std::uint16_t kBaseOfId0 = 0x1400;
constexpr std::uint16_t kBaseOfOtherIds = 0x1800;
}  // namespace

ISpiRegisters::ISpiRegisters(unsigned short id) : m_id(id) {
  const std::uint16_t base = id == 0 ? kBaseOfId0 : kBaseOfOtherIds;
  // Each register sits at a fixed offset from the base; for example, the control register is
  // 0x1474 for id 0 and 0x1874 for id 1.
  m_control = static_cast<std::uint16_t>(base + 0x74);
  m_status = static_cast<std::uint16_t>(base + 0x7C);
  m_address23_16 = static_cast<std::uint16_t>(base + 0x60);
  m_address15_8 = static_cast<std::uint16_t>(base + 0x5C);
  m_address7_0 = static_cast<std::uint16_t>(base + 0x58);
  m_dataLength = static_cast<std::uint16_t>(base + 0x64);
  m_readPort = static_cast<std::uint16_t>(base + 0x78);
  m_writePort = static_cast<std::uint16_t>(base + 0x68);
  m_opcode = static_cast<std::uint16_t>(base + 0x4C);
}

int ISpiRegisters::writeRegister(std::uint16_t reg, std::uint8_t value) {
  return writeRegister(reg, static_cast<std::uint16_t>(value));
}

int ISpiRegisters::writeRegister(std::uint16_t reg, std::uint16_t value) {
  if (!CCntrlReg::isWindowOpen()) return kNoWindow;
  sysport_outw(CCntrlReg::getSysPortHandle(), value, reg);
  return 0;
}

int ISpiRegisters::readRegister(std::uint16_t reg, std::uint8_t& value) {
  if (!CCntrlReg::isWindowOpen()) return kNoWindow;
  SYSPORT_HANDLE io = CCntrlReg::getSysPortHandle();
  sysport_outw(io, kReadSelectValue, kReadSelectRegister);
  value = static_cast<std::uint8_t>(sysport_inw(io, reg) & 0xFF);
  return 0;
}

int ISpiRegisters::setFlashAddressRegister(std::uint32_t address) {
  // Only bits 23-0 are sent; 0x123456 gives 0x12, 0x34 and 0x56.
  int r = writeRegister(m_address23_16, static_cast<std::uint8_t>((address >> 16) & 0xFF));
  if (r == 0) r = writeRegister(m_address15_8, static_cast<std::uint8_t>((address >> 8) & 0xFF));
  if (r == 0) r = writeRegister(m_address7_0, static_cast<std::uint8_t>(address & 0xFF));
  return r;
}

int ISpiRegisters::getDataPortRegister(std::uint8_t& value) {
  int r = setControlRegister(kControlReadStrobe);
  if (r != 0) return r;
  r = readRegister(m_readPort, value);
  // The strobe is cleared even after a failed read, and the read's error takes precedence over any
  // error from clearing it.
  const int off = setControlRegister(0);
  return r != 0 ? r : off;
}
