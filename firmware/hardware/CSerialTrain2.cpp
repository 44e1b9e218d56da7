/*
 * Packs the two stored trimmer bytes into one 16-bit word, byte 0 low, and sends it least
 * significant bit first. setTrimmerInf ignores positions above 1 and sends nothing for them.
 */
#include "firmware/hardware/CSerialTrain2.h"

void CSerialTrain2::init(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t drop) {
  setChain(chipSelect, strobe, bits, static_cast<std::uint16_t>(drop & kDropMask));
  m_bytes[0] = m_bytes[1] = 0;
}

void CSerialTrain2::init(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t drop,
                         std::uint8_t trimmer0, std::uint8_t trimmer1) {
  init(chipSelect, strobe, bits, drop);
  m_bytes[0] = reverseBits(trimmer0);
  m_bytes[1] = reverseBits(trimmer1);
}

void CSerialTrain2::setTrimmerInf(std::uint8_t value, std::uint16_t position, std::uint16_t write) {
  if (position > 1) return;
  m_bytes[position] = reverseBits(value);
  if (write != 0) writeSerInf();
}

std::uint16_t CSerialTrain2::writeSerInf() {
  const auto word = static_cast<std::uint16_t>(m_bytes[0] | (m_bytes[1] << 8));
  // Flags 0 means no reversal and no dropped bits here. Example: trimmer 0 of 0x80 is stored as
  // 0x01, so its set top bit is the first bit sent.
  return sendSerialData(&word, m_bits, 0);
}
