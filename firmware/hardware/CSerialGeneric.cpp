/*
 * setSerData stores a payload in the chain set by init and sends it. The small train
 * re-initialises the chain on every call and always sends. The wider trains send only when the
 * flag is exactly 1 and otherwise return 0.
 */
#include "firmware/hardware/CSerialGeneric.h"

std::uint16_t CSerialSmallTrain::setSerData(std::uint8_t value, CCntrlReg* chipSelect, std::uint16_t strobe,
                                            std::uint16_t bits, std::uint16_t drop, std::uint16_t msb) {
  init(chipSelect, strobe, bits, drop, msb);
  m_payload = value;
  return send();
}

// Any flag other than 1, e.g. 2, stores the value without sending.
std::uint16_t CSerialWord::setSerData(std::uint16_t value, std::uint16_t sendNow) {
  m_payload = value;
  return sendNow == 1 ? send() : 0;
}

std::uint16_t CSerialLong::setSerData(std::uint32_t value, std::uint16_t sendNow) {
  m_payload = value;
  return sendNow == 1 ? send() : 0;
}

std::uint16_t CSerialDLong::setSerData(std::uint64_t value, std::uint16_t sendNow) {
  m_payload = value;
  return sendNow == 1 ? send() : 0;
}
