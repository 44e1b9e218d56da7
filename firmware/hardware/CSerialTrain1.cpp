/*
 * Edits the words of the part trains and sends them: each setter changes m_words by a direct store
 * or putBit and sends only when its write argument is non-zero, so several setters can be batched
 * with write 0 and followed by one send. The init of each part zeroes the words and sets its
 * power-up state with write 0. Four setTrimCalib calls then each send the whole train, once per
 * trimmer selector. The clock-divider tables map a divider index to the bit fields of words 3 and
 * 8.
 */
#include "firmware/hardware/CSerialTrain1.h"

#include <cmath>

#include "firmware/hardware/DeviceOptions.h"

namespace {

// Part-0 train divider: row i = {word 8 bits 12-15, word 3 bits 11-12, word 3 bit 14}.
constexpr std::uint16_t hwSclkDividerPartA_1[5][3] = {{0, 0, 0}, {8, 1, 0}, {10, 2, 1}, {12, 3, 1}, {15, 3, 1}};
// Part-0 train divider: word 3 bits 8-10.
constexpr std::uint16_t hwSclkDividerPartA_2[5] = {0, 4, 5, 6, 7};
// Part 1 divider: entry 0 the mask, entries 1..5 the values.
constexpr std::uint16_t hwSclkDividerPartB[6] = {0x809F, 0x0000, 0x0C40, 0x5520, 0x5E60, 0x7F60};

constexpr float kPowerUpLevel = 1.6f;
constexpr std::uint16_t kTrimPowerUp = 128;

}  // namespace

void CSerialTrain1::initTrain(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits) {
  setChain(chipSelect, strobe, bits, kDrop);
  m_words.fill(0);
}

// MSB-first is forced on every send while the drop (6) comes from setChain. Part 0: 130 bits plus
// 6 make 136, which uses 9 words; part 1: 98 plus 6 make 104, which uses 7 words.
std::uint16_t CSerialTrain1::writeSerInf() {
  return sendSerialData(m_words.data(), m_bits, static_cast<std::uint16_t>(kMsbFirst | (m_sendFlags & kDropMask)));
}

void CSerialTrain1::setTrimCalib(std::uint16_t value, std::uint16_t selector, std::uint16_t write) {
  // Word 0 is rewritten whole, e.g. value 128 with selector 3 gives 0x0380; higher bits of either
  // argument are masked off.
  m_words[0] = static_cast<std::uint16_t>((value & 0xFF) | ((selector & 0x3) << 8));
  sendIf(write);
}

void CSerialTrain1::setMarkerEnable(std::uint16_t marker1, std::uint16_t marker2, std::uint16_t write) {
  // The marker sits in the last word: word 8 for part 0, word 6 for part 1.
  putBit(markerWord(), 0x0100, marker1 != 0 || marker2 != 0);
  sendIf(write);
}

void CSerialTrain1::setF8() { putBit(3, 0x0080, true); }

void CSerialTrain1::offset(int ch, std::uint16_t value, std::uint16_t write) {
  // Channel 0 uses word 2; any other channel number uses word 1.
  m_words[ch == 0 ? 2 : 1] = value;
  sendIf(write);
}

void CSerialTrain1::amplitudeOffset(int ch, std::uint16_t amplitude, std::uint16_t offsetValue, std::uint16_t write) {
  // For part 0 (first amplitude word 6), channel 0 writes word 7 and channel 1 word 6; for part 1
  // they are words 5 and 4.
  m_words[ch == 0 ? m_amplitudeWord + 1 : m_amplitudeWord] = amplitude;
  m_words[ch == 0 ? 2 : 1] = offsetValue;
  sendIf(write);
}

void CSerialTrain1::outputState(int ch, std::uint16_t on, std::uint16_t write) {
  putBit(3, ch == 0 ? 0x0002 : 0x0001, on != 0);
  sendIf(write);
}

void CSerialTrain1::outputStateEx(int ch, std::uint16_t on, std::uint16_t offsetValue, std::uint16_t write) {
  putBit(3, ch == 0 ? 0x0002 : 0x0001, on != 0);
  // When the output is switched off, the given offset is ignored and kOffsetWhenOff is stored
  // instead.
  m_words[ch == 0 ? 2 : 1] = on != 0 ? offsetValue : kOffsetWhenOff;
  sendIf(write);
}

void CSerialTrain1::outputStates(std::uint16_t first, std::uint16_t second, std::uint16_t write) {
  // Both channels are updated with write 0, so the train is sent at most once.
  outputState(0, first, 0);
  outputState(1, second, 0);
  sendIf(write);
}

// ---- part 0 ----

void CSerialTrain1PartA::init(CCntrlReg* chipSelect, std::uint16_t boardRevision) {
  initTrain(chipSelect, kStrobe, kBits);
  updateOffsetCh1(kPowerUpOffset, 0);
  updateOffsetCh2(kPowerUpOffset, 0);
  // 1.6 V gives 1.6 x 1638.2 + 8192 = 10813.12, truncated to 10813 and stored shifted as 43252.
  computeTrigLevelBits(kPowerUpLevel, 0);
  computeEventLevelBits(kPowerUpLevel, 0);
  if (GetDevBitsOpts(kDevOptNewOutputOnOff) != 0) {
    setOutputStateBitCH1(1, 0);
    setOutputStateBitCH2(1, 0);
  }
  setF8();
  // Revisions above 1 clear the impedance bit, and any non-zero revision sets the marker bit.
  if (boardRevision > 1) setTrigInpImp(1, 0);
  if (boardRevision != 0) setMarkerEnable(1, 1, 0);
  setSclkRef(0, 0);
  // Each call sends, so the train goes out four times with selectors 0 to 3 and trimmer value 128.
  for (std::uint16_t s = 0; s < 4; ++s) setTrimCalib(kTrimPowerUp, s, 1);
}

// Source 0 sets word 3 bits 2, 5, 6 and 13 and clears bit 4; 1 clears all five; 2 clears bit 2 and
// sets the other four; any other source changes nothing but still sends when asked.
void CSerialTrain1PartA::setSclkSource(std::uint16_t source, std::uint16_t write) {
  switch (source) {
    case 0:
      putBit(3, 0x0004, true);
      putBit(3, 0x0010, false);
      putBit(3, 0x0020, true);
      putBit(3, 0x0040, true);
      putBit(3, 0x2000, true);
      break;
    case 1:
      for (std::uint16_t m : {0x0004, 0x0010, 0x0020, 0x0040, 0x2000}) putBit(3, m, false);
      break;
    case 2:
      putBit(3, 0x0004, false);
      for (std::uint16_t m : {0x0010, 0x0020, 0x0040, 0x2000}) putBit(3, m, true);
      break;
    default:
      break;
  }
  sendIf(write);
}

void CSerialTrain1PartA::setSclkDivider(std::uint16_t index, std::uint16_t second, std::uint16_t write) {
  // An index or second value of 5 or more leaves the words unchanged. Example index 2, second 2:
  // word 8 bits 12-15 become 10, word 3 bits 11-12 become 2, bit 14 is set and bits 8-10 become 5.
  if (index < 5 && second < 5) {
    const auto& row = hwSclkDividerPartA_1[index];
    m_words[8] = static_cast<std::uint16_t>((m_words[8] & 0x0FFF) | (row[0] << 12));
    m_words[3] = static_cast<std::uint16_t>((m_words[3] & ~0x1800) | ((row[1] & 0x3) << 11));
    putBit(3, 0x4000, row[2] != 0);
    m_words[3] = static_cast<std::uint16_t>((m_words[3] & ~0x0700) | ((hwSclkDividerPartA_2[second] & 0x7) << 8));
  }
  sendIf(write);
}

void CSerialTrain1PartA::setSclkRef(std::uint16_t reference, std::uint16_t write) {
  if (reference == 0) putBit(3, 0x8000, true);
  if (reference == 1) putBit(3, 0x8000, false);
  sendIf(write);
}

void CSerialTrain1PartA::setTrigInpImp(std::uint16_t impedance, std::uint16_t write) {
  putBit(8, 0x0200, impedance != 1);
  sendIf(write);
}

std::uint16_t CSerialTrain1PartA::levelCode(float volts) {
  const float x = volts * 1638.2f + 8192.0f;
  // A negated comparison, so NaN and x <= 0 both give 0; e.g. -5 V gives -8191 + 8192 = 1, and +5
  // V clamps to 16383.
  if (!(x > 0.0f)) return 0;  // also NaN
  if (x >= 16383.0f) return 16383;
  return static_cast<std::uint16_t>(x);
}

void CSerialTrain1PartA::computeTrigLevelBits(float volts, std::uint16_t write) {
  // The 14-bit code is shifted left by 2 to occupy bits 2-15 of word 5.
  m_words[5] = static_cast<std::uint16_t>(levelCode(volts) << 2);
  sendIf(write);
}

void CSerialTrain1PartA::computeEventLevelBits(float volts, std::uint16_t write) {
  m_words[4] = static_cast<std::uint16_t>(levelCode(volts) << 2);
  sendIf(write);
}

// ---- part 1 ----

void CSerialTrain1PartB::init(CCntrlReg* chipSelect, std::uint16_t boardRevision) {
  // Part 1 has no level, reference or impedance set-up; the clock source is set to 0 instead.
  initTrain(chipSelect, kStrobe, kBits);
  updateOffsetCh3(kPowerUpOffset, 0);
  updateOffsetCh4(kPowerUpOffset, 0);
  if (GetDevBitsOpts(kDevOptNewOutputOnOff) != 0) {
    setOutputStateBitCH3(1, 0);
    setOutputStateBitCH4(1, 0);
  }
  setF8();
  setSclkSource(0, 0);
  if (boardRevision != 0) setMarkerEnable(1, 1, 0);
  for (std::uint16_t s = 0; s < 4; ++s) setTrimCalib(kTrimPowerUp, s, 1);
}

void CSerialTrain1PartB::setSclkSource(std::uint16_t source, std::uint16_t write) {
  if (source == 0 || source == 1) putBit(3, 0x0014, true);
  if (source == 2) putBit(3, 0x0014, false);
  sendIf(write);
}

void CSerialTrain1PartB::setSclkDivider(std::uint16_t index, std::uint16_t write) {
  if (index >= 1 && index <= 5) {
    // Table entry 0 is the keep-mask: bits 0-4, 7 and 15 survive, e.g. index 3 then ORs in 0x5520;
    // other indices leave the word unchanged but still send.
    m_words[3] = static_cast<std::uint16_t>((m_words[3] & hwSclkDividerPartB[0]) | hwSclkDividerPartB[index]);
  }
  sendIf(write);
}

void CSerialTrain1PartB::setFbits(std::uint16_t mask, std::uint16_t write) {
  m_words[3] = static_cast<std::uint16_t>(m_words[3] | mask);
  sendIf(write);
}

void CSerialTrain1PartB::resetFbits(std::uint16_t mask, std::uint16_t write) {
  // The mask lists the bits to keep, e.g. 0xFFF7 clears only bit 3.
  m_words[3] = static_cast<std::uint16_t>(m_words[3] & mask);
  sendIf(write);
}
