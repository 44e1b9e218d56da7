#pragma once
// The trimmer train of a part: two trimmer bytes, trimmer 0 first, each stored
// bit-reversed so that the 16-bit word, sent least significant bit first, puts every
// trimmer out most significant bit first.
#include <cstdint>

#include "firmware/hardware/CSerialDataBaseClass.h"

class CSerialTrain2 : public CSerialDataBaseClass {
 public:
  void init(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t drop);
  void init(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t drop,
            std::uint8_t trimmer0, std::uint8_t trimmer1);
  // Stores the value (bit-reversed) in position 0 or 1; sends the train when asked.
  void setTrimmerInf(std::uint8_t value, std::uint16_t position, std::uint16_t write);
  std::uint16_t writeSerInf();
  std::uint8_t getStoredByte(int position) const { return m_bytes[position & 1]; }

 private:
  std::uint8_t m_bytes[2] = {0, 0};
};
