/*
 * Sends bit-serial data: each sendSerialData overload calls sendElements, which orders a copy of
 * the elements, expands it into one 16-bit word per bit and hands the words to sendSerialBuf.
 * sendSerialBuf frames them with the chip select(s) and the strobe. setChain must run before any
 * send, because it sets the chip select, the strobe address, the strobe mode and the bit count.
 * setSecondChipSelect optionally adds a second select, which is raised and dropped only while the
 * first one is set.
 */
#include "firmware/hardware/CSerialDataBaseClass.h"

#include <array>
#include <vector>

void CSerialDataBaseClass::setChain(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits,
                                    std::uint16_t sendFlags) {
  // The data register and the strobe mode are fixed here, so every chain configured through
  // setChain strobes by writing.
  m_dataReg = kDataRegister;
  m_cs = chipSelect;
  m_csMask = kChipSelectMask;
  m_strobe = strobe;
  m_strobeMode = kStrobeWrite;
  m_bits = bits;
  m_sendFlags = sendFlags;
}

void CSerialDataBaseClass::setSecondChipSelect(CCntrlReg* chipSelect, std::uint16_t mask) {
  m_cs2 = chipSelect;
  m_cs2Mask = mask;
}

std::uint8_t CSerialDataBaseClass::reverseBits(std::uint8_t x) {
  std::uint8_t r = 0;
  // Bit i moves to bit 7-i, e.g. 0x01 becomes 0x80 and 0x03 becomes 0xC0.
  for (int i = 0; i < 8; ++i) r = static_cast<std::uint8_t>(r | (((x >> i) & 1u) << (7 - i)));
  return r;
}

std::uint16_t CSerialDataBaseClass::reverseBits(std::uint16_t x) {
  // Each byte is reversed and the two are swapped, e.g. 0x0001 gives 0x8000; the 32- and 64-bit
  // forms repeat this on halves.
  return static_cast<std::uint16_t>((reverseBits(static_cast<std::uint8_t>(x & 0xFF)) << 8) |
                                    reverseBits(static_cast<std::uint8_t>(x >> 8)));
}

std::uint32_t CSerialDataBaseClass::reverseBits(std::uint32_t x) {
  return (static_cast<std::uint32_t>(reverseBits(static_cast<std::uint16_t>(x & 0xFFFF))) << 16) |
         reverseBits(static_cast<std::uint16_t>(x >> 16));
}

std::uint64_t CSerialDataBaseClass::reverseBits(std::uint64_t x) {
  return (static_cast<std::uint64_t>(reverseBits(static_cast<std::uint32_t>(x & 0xFFFFFFFFu))) << 32) |
         reverseBits(static_cast<std::uint32_t>(x >> 32));
}

template <typename T>
std::uint16_t CSerialDataBaseClass::sendElements(const T* data, std::uint16_t bits, std::uint16_t flags) {
  constexpr std::uint32_t w = sizeof(T) * 8;
  std::uint32_t drop = flags & kDropMask;
  const bool msb = (flags & kMsbFirst) != 0;
  if (msb) {
    // In MSB mode a width that is a multiple of the element size drops nothing, even if a drop was
    // given; otherwise the given drop is used, or w - bits % w when it is 0. Example: 16-bit
    // words, 130 bits, drop 6 gives total 136 and 9 elements; drop 0 would give 14 and total 144.
    drop = (bits % w == 0) ? 0 : (drop != 0 ? drop : w - bits % w);
  }
  const std::uint32_t total = bits + drop;
  const std::uint32_t elements = (total + w - 1) / w;
  // The elements are ordered in a copy, so sending the same buffer twice sends the same bits.
  std::vector<T> copy(data, data + elements);
  // Reversal lets the LSB-first expansion put each element's original most significant bit first.
  if (msb) reverseData(copy.data(), static_cast<std::uint32_t>(copy.size()));

  std::array<std::uint16_t, 256> local{};
  std::unique_ptr<std::uint16_t[]> heap;
  std::uint16_t* words = local.data();
  // Up to 256 bit-words fit the stack array; larger totals are allocated, and an allocation
  // failure sends nothing and returns 0.
  if (total > local.size()) {
    heap = serializeBuf(copy.data(), total);
    if (!heap) return 0;
    words = heap.get();
  } else {
    do_serialize_buf(copy.data(), words, total);
  }
  // Skipping the first drop words discards the leading bits of the first element, so the payload
  // is right-aligned in it.
  sendSerialBuf(words + drop, bits);
  return bits;
}

std::uint16_t CSerialDataBaseClass::sendSerialData(const std::uint8_t* data, std::uint16_t bits, std::uint16_t flags) {
  return sendElements(data, bits, flags);
}
std::uint16_t CSerialDataBaseClass::sendSerialData(const std::uint16_t* data, std::uint16_t bits,
                                                   std::uint16_t flags) {
  return sendElements(data, bits, flags);
}
std::uint16_t CSerialDataBaseClass::sendSerialData(const std::uint32_t* data, std::uint16_t bits,
                                                   std::uint16_t flags) {
  return sendElements(data, bits, flags);
}
std::uint16_t CSerialDataBaseClass::sendSerialData(const std::uint64_t* data, std::uint16_t bits,
                                                   std::uint16_t flags) {
  return sendElements(data, bits, flags);
}

// Chip selects are set by OR-ing the mask into each register's current value and cleared with
// AND-NOT, so other bits in those registers are kept; with no first chip select, neither select is
// touched.
void CSerialDataBaseClass::sendSerialBuf(const std::uint16_t* words, std::uint16_t bits) {
  if (m_cs != nullptr) {
    m_cs->writeWord(static_cast<std::uint16_t>(m_cs->getValue() | m_csMask));
    if (m_cs2 != nullptr) m_cs2->writeWord(static_cast<std::uint16_t>(m_cs2->getValue() | m_cs2Mask));
  }
  // One register write per bit, so words must hold at least bits entries.
  for (std::uint16_t i = 0; i < bits; ++i) CCntrlReg::writeWord(m_dataReg, words[i]);
  activateStrobe();
  if (m_cs != nullptr) {
    m_cs->writeWord(static_cast<std::uint16_t>(m_cs->getValue() & ~m_csMask));
    if (m_cs2 != nullptr) m_cs2->writeWord(static_cast<std::uint16_t>(m_cs2->getValue() & ~m_cs2Mask));
  }
}

// Only modes 1 and 2 act; a chain that setChain never configured has mode 0 and sends without a
// strobe. In read mode the value read is discarded.
void CSerialDataBaseClass::activateStrobe() {
  if (m_strobeMode == kStrobeWrite) {
    CCntrlReg::writeWord(m_strobe, 0);
  } else if (m_strobeMode == kStrobeRead) {
    std::uint16_t discard = 0;
    CCntrlReg probe;
    probe.readWord(m_strobe, &discard);
  }
}
