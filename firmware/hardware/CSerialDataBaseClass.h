#pragma once
// Bit-serial control chains behind the FPGA: a chip select is raised in register 0x20,
// every bit goes to the serial data register 0x24 as one write (0 or 1), the chain's
// strobe register is written and the chip select dropped. This base class keeps one
// chain's parameters and does the bit ordering: with most-significant-bit first, each
// element's bits are reversed (in a copy: the caller's data stays as it was) so the first
// element's most significant bit leads, and a partial first element is right-aligned by
// dropping its leading bits.
#include <cstdint>
#include <memory>

#include "firmware/hardware/CCntrlReg.h"

class CSerialDataBaseClass {
 public:
  static constexpr std::uint16_t kDataRegister = 0x24;
  static constexpr std::uint16_t kChipSelectMask = 0x20;
  static constexpr std::uint16_t kMsbFirst = 0x8000;
  static constexpr std::uint16_t kDropMask = 0x7FFF;
  // Strobe modes: 1 writes 0 to the strobe address after the bits, 2 reads it.
  static constexpr std::uint16_t kStrobeWrite = 1;
  static constexpr std::uint16_t kStrobeRead = 2;

  CSerialDataBaseClass() = default;
  virtual ~CSerialDataBaseClass() = default;
  CSerialDataBaseClass(const CSerialDataBaseClass&) = delete;
  CSerialDataBaseClass& operator=(const CSerialDataBaseClass&) = delete;

  // Chain parameters (the data register is always 0x24).
  void setChain(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits, std::uint16_t sendFlags);
  void setSecondChipSelect(CCntrlReg* chipSelect, std::uint16_t mask);

  // Orders, serialises and sends `bits` bits of the elements; flags bit 15 most
  // significant bit first, bits 0..14 the number of leading bits to drop. Returns the
  // number of bits sent, 0 when no buffer could be had.
  std::uint16_t sendSerialData(const std::uint8_t* data, std::uint16_t bits, std::uint16_t flags);
  std::uint16_t sendSerialData(const std::uint16_t* data, std::uint16_t bits, std::uint16_t flags);
  std::uint16_t sendSerialData(const std::uint32_t* data, std::uint16_t bits, std::uint16_t flags);
  std::uint16_t sendSerialData(const std::uint64_t* data, std::uint16_t bits, std::uint16_t flags);

  // Shifts the first `bits` words of the word buffer out (chip select, data, strobe,
  // chip select released).
  void sendSerialBuf(const std::uint16_t* words, std::uint16_t bits);
  void activateStrobe();

  std::uint16_t getBitCount() const { return m_bits; }
  std::uint16_t getStrobe() const { return m_strobe; }
  std::uint16_t getSendFlags() const { return m_sendFlags; }

  static std::uint8_t reverseBits(std::uint8_t x);
  static std::uint16_t reverseBits(std::uint16_t x);
  static std::uint32_t reverseBits(std::uint32_t x);
  static std::uint64_t reverseBits(std::uint64_t x);
  template <typename T>
  static void reverseData(T* data, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) data[i] = reverseBits(data[i]);
  }
  // One output word per bit, each element least significant bit first; null when memory
  // is exhausted.
  template <typename T>
  static std::unique_ptr<std::uint16_t[]> serializeBuf(const T* data, std::uint32_t bits);

 protected:
  template <typename T>
  std::uint16_t sendElements(const T* data, std::uint16_t bits, std::uint16_t flags);

  std::uint16_t m_bits = 0;
  std::uint16_t m_strobe = 0;
  std::uint16_t m_strobeMode = 0;
  std::uint16_t m_dataReg = kDataRegister;
  std::uint16_t m_sendFlags = 0;
  CCntrlReg* m_cs = nullptr;
  std::uint16_t m_csMask = 0;
  CCntrlReg* m_cs2 = nullptr;
  std::uint16_t m_cs2Mask = 0;
};

// Fills `words` (one per bit) from `elements`, each least significant bit first.
template <typename T>
void do_serialize_buf(const T* elements, std::uint16_t* words, std::uint32_t bits) {
  constexpr std::uint32_t w = sizeof(T) * 8;
  for (std::uint32_t i = 0; i < bits; ++i) words[i] = static_cast<std::uint16_t>((elements[i / w] >> (i % w)) & 1u);
}

template <typename T>
std::unique_ptr<std::uint16_t[]> CSerialDataBaseClass::serializeBuf(const T* data, std::uint32_t bits) {
  std::unique_ptr<std::uint16_t[]> buf(new (std::nothrow) std::uint16_t[bits == 0 ? 1 : bits]);
  if (buf) do_serialize_buf(data, buf.get(), bits);
  return buf;
}
