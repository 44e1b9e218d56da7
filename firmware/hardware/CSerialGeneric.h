#pragma once
// The word-width family of bit-serial chains: one payload of 8, 16, 32 or 64 bits sent
// with the chain's bit count, drop count and bit order (DDS, reference, delay-line,
// attenuator, preamplifier and baseline trains).
#include <cstdint>

#include "firmware/hardware/CSerialDataBaseClass.h"

template <typename T>
class CSerialPayload : public CSerialDataBaseClass {
 public:
  // Chip select = the given shadow with mask 0x20, strobe mode 1, payload 0.
  void init(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t drop, std::uint16_t msb) {
    m_msb = msb != 0;
    setChain(chipSelect, strobe, bits,
             static_cast<std::uint16_t>((drop & kDropMask) | (m_msb ? kMsbFirst : 0)));
    m_payload = 0;
  }
  T getSerData() const { return m_payload; }

 protected:
  std::uint16_t send() { return sendSerialData(&m_payload, m_bits, m_sendFlags); }
  T m_payload = 0;
  bool m_msb = false;
};

class CSerialSmallTrain : public CSerialPayload<std::uint8_t> {
 public:
  // Re-initialises the train with these parameters, stores the byte and sends it.
  std::uint16_t setSerData(std::uint8_t value, CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits,
                           std::uint16_t drop, std::uint16_t msb);
};

class CSerialWord : public CSerialPayload<std::uint16_t> {
 public:
  // Stores the value; sends when send is 1.
  std::uint16_t setSerData(std::uint16_t value, std::uint16_t send);
};

class CSerialLong : public CSerialPayload<std::uint32_t> {
 public:
  std::uint16_t setSerData(std::uint32_t value, std::uint16_t send);
};

class CSerialDLong : public CSerialPayload<std::uint64_t> {
 public:
  std::uint16_t setSerData(std::uint64_t value, std::uint16_t send);
};
