/*
 * Keeps a per-bit image of a pod's serial train and shifts it out through control registers.
 * initParam must run first to size the image and choose the registers; the word writers and
 * clearImage only edit the image, and sendTrain writes it out.
 */
#include "firmware/waveunits/CDigPodBaseSerialTrain.h"

#include <algorithm>

#include "firmware/hardware/CCntrlReg.h"

void CDigPodBaseSerialTrain::initParam(std::uint16_t bits, std::uint16_t strobe, std::uint16_t pod) {
  m_bits = bits;
  m_strobe = strobe;
  // The image is resized only when the bit count changes, so a repeated setup keeps the bits
  // already written.
  if (m_image.size() != bits) m_image.resize(bits, 0);
  m_dataReg = pod == 0 ? 0x180 : 0x194;
  m_dataBit = pod == 0 ? 0 : 1;
}

void CDigPodBaseSerialTrain::putBit(std::uint32_t index, bool bit) {
  // Each image entry is either 0 or the data-bit mask, so writing it to the data register drives
  // only that pod's bit.
  if (index < m_image.size()) m_image[index] = static_cast<std::uint16_t>(bit ? 1u << m_dataBit : 0u);
}

void CDigPodBaseSerialTrain::_serialisedWord(std::uint16_t n, std::uint32_t value, std::uint16_t first) {
  for (std::uint32_t i = 0; i < n; ++i) putBit(first + i, ((value >> i) & 1u) != 0);
}

void CDigPodBaseSerialTrain::_serialisedReversedWord(std::uint16_t n, std::uint32_t value,
                                                     std::uint16_t first) {
  // Value bit 0 lands at first + n - 1, so the highest bit is shifted first.
  for (std::uint32_t i = 0; i < n; ++i) putBit(first + n - 1 - i, ((value >> i) & 1u) != 0);
}

void CDigPodBaseSerialTrain::sendTrain() const {
  if (m_image.empty()) return;
  // The order is select, every data bit, the strobe, then deselect; the strobe latches only after
  // all bits are in.
  CCntrlReg::writeWord(kSelectRegister, kSelectValue);
  for (std::uint16_t word : m_image) CCntrlReg::writeWord(m_dataReg, word);
  CCntrlReg::writeWord(m_strobe, 0);
  CCntrlReg::writeWord(kSelectRegister, 0);
}

void CDigPodBaseSerialTrain::clearImage() { std::fill(m_image.begin(), m_image.end(), std::uint16_t{0}); }
