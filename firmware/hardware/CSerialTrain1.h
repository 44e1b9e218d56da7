#pragma once
// The part trains: the 130-bit train of part 0 (channels 1 and 2, strobe 0x1000) and the
// 98-bit train of part 1 (channels 3 and 4, strobe 0x1004). Each holds its 16-bit words
// and sends them most significant bit first with the first word right-aligned (drop 6):
// word 0 bits 9..0, the middle words whole, then the high byte of the last word.
//
// Part 0 words: 0 trimmer value (bits 0-7) and selector (8-9); 1 offset ch 2; 2 offset
// ch 1; 3 control (bit 0 output ch 2, bit 1 output ch 1, clock source, F bits, divider,
// reference); 4 event level code x 4; 5 trigger level code x 4; 6 amplitude ch 2;
// 7 amplitude ch 1; 8 bit 8 marker, bit 9 trigger impedance, bits 12-15 divider.
// Part 1 words: 0 trimmer; 1 offset ch 4; 2 offset ch 3; 3 control (bit 0 output ch 4,
// bit 1 output ch 3, clock source, F bits / divider); 4 amplitude ch 4; 5 amplitude
// ch 3; 6 bit 8 marker.
#include <array>
#include <cstdint>

#include "firmware/hardware/CSerialDataBaseClass.h"

class CSerialTrain1 : public CSerialDataBaseClass {
 public:
  static constexpr std::uint16_t kDrop = 6;
  static constexpr std::uint16_t kOffsetWhenOff = 32108;
  static constexpr std::uint16_t kPowerUpOffset = 32766;

  // Sends the whole train.
  std::uint16_t writeSerInf();
  // Word 0 = value (bits 0-7) and selector 0..3 (bits 8-9).
  void setTrimCalib(std::uint16_t value, std::uint16_t selector, std::uint16_t write);
  // Marker bit = 1 when either argument is non-zero.
  void setMarkerEnable(std::uint16_t marker1, std::uint16_t marker2, std::uint16_t write);
  // Word 3 bit 7, no send.
  void setF8();

  std::uint16_t word(std::size_t i) const { return m_words[i]; }
  std::size_t wordCount() const { return m_count; }

 protected:
  CSerialTrain1(std::size_t words, std::size_t firstAmplitudeWord)
      : m_count(words), m_amplitudeWord(firstAmplitudeWord) {}
  void initTrain(CCntrlReg* chipSelect, std::uint16_t strobe, std::uint16_t bits);
  // Channel in the part: 0 = the train's first output (ch 1 / ch 3), 1 = the second (ch 2 / ch 4).
  void offset(int ch, std::uint16_t value, std::uint16_t write);
  void amplitudeOffset(int ch, std::uint16_t amplitude, std::uint16_t offsetValue, std::uint16_t write);
  void outputState(int ch, std::uint16_t on, std::uint16_t write);
  void outputStateEx(int ch, std::uint16_t on, std::uint16_t offsetValue, std::uint16_t write);
  void outputStates(std::uint16_t first, std::uint16_t second, std::uint16_t write);
  void sendIf(std::uint16_t write) {
    if (write != 0) writeSerInf();
  }
  void putBit(std::size_t word, std::uint16_t mask, bool on) {
    m_words[word] = static_cast<std::uint16_t>(on ? (m_words[word] | mask) : (m_words[word] & ~mask));
  }
  std::size_t markerWord() const { return m_count - 1; }

  std::array<std::uint16_t, 9> m_words{};
  std::size_t m_count;
  std::size_t m_amplitudeWord;  // amplitude of the second channel; the first follows it
};

class CSerialTrain1PartA : public CSerialTrain1 {
 public:
  static constexpr std::uint16_t kStrobe = 0x1000;
  static constexpr std::uint16_t kBits = 130;

  CSerialTrain1PartA() : CSerialTrain1(9, 6) {}
  // Power-up set-up; sends the train four times (the four trimmer selectors).
  void init(CCntrlReg* chipSelect, std::uint16_t boardRevision);

  void updateOffsetCh1(std::uint16_t n, std::uint16_t write) { offset(0, n, write); }
  void updateOffsetCh2(std::uint16_t n, std::uint16_t write) { offset(1, n, write); }
  void updateAmplitudeOffsetCh1(std::uint16_t a, std::uint16_t o, std::uint16_t write) { amplitudeOffset(0, a, o, write); }
  void updateAmplitudeOffsetCh2(std::uint16_t a, std::uint16_t o, std::uint16_t write) { amplitudeOffset(1, a, o, write); }
  void setOutputStateBitCH1(std::uint16_t on, std::uint16_t write) { outputState(0, on, write); }
  void setOutputStateBitCH2(std::uint16_t on, std::uint16_t write) { outputState(1, on, write); }
  void setOutputStateBitCH1Ex(std::uint16_t on, std::uint16_t o, std::uint16_t write) { outputStateEx(0, on, o, write); }
  void setOutputStateBitCH2Ex(std::uint16_t on, std::uint16_t o, std::uint16_t write) { outputStateEx(1, on, o, write); }
  // State A: channel 1, state B: channel 2; one send at the end when asked.
  void setOutputStateBits(std::uint16_t stateA, std::uint16_t stateB, std::uint16_t write) {
    outputStates(stateA, stateB, write);
  }

  void setSclkSource(std::uint16_t source, std::uint16_t write);
  void setSclkDivider(std::uint16_t index, std::uint16_t write) { setSclkDivider(index, index, write); }
  void setSclkDivider(std::uint16_t index, std::uint16_t second, std::uint16_t write);
  // 0 sets word 3 bit 15, 1 clears it, others leave it.
  void setSclkRef(std::uint16_t reference, std::uint16_t write);
  // 1 clears word 8 bit 9, any other value sets it.
  void setTrigInpImp(std::uint16_t impedance, std::uint16_t write);
  void computeTrigLevelBits(float volts, std::uint16_t write);
  void computeEventLevelBits(float volts, std::uint16_t write);
  void resetF4() { putBit(3, 0x0008, false); }

  // Level code: volts x 1638.2 + 8192 in single precision, truncated (kept in 0..16383).
  static std::uint16_t levelCode(float volts);
};

class CSerialTrain1PartB : public CSerialTrain1 {
 public:
  static constexpr std::uint16_t kStrobe = 0x1004;
  static constexpr std::uint16_t kBits = 98;

  CSerialTrain1PartB() : CSerialTrain1(7, 4) {}
  void init(CCntrlReg* chipSelect, std::uint16_t boardRevision);

  void updateOffsetCh3(std::uint16_t n, std::uint16_t write) { offset(0, n, write); }
  void updateOffsetCh4(std::uint16_t n, std::uint16_t write) { offset(1, n, write); }
  void updateAmplitudeOffsetCh3(std::uint16_t a, std::uint16_t o, std::uint16_t write) { amplitudeOffset(0, a, o, write); }
  void updateAmplitudeOffsetCh4(std::uint16_t a, std::uint16_t o, std::uint16_t write) { amplitudeOffset(1, a, o, write); }
  void setOutputStateBitCH3(std::uint16_t on, std::uint16_t write) { outputState(0, on, write); }
  void setOutputStateBitCH4(std::uint16_t on, std::uint16_t write) { outputState(1, on, write); }
  void setOutputStateBitCH3Ex(std::uint16_t on, std::uint16_t o, std::uint16_t write) { outputStateEx(0, on, o, write); }
  void setOutputStateBitCH4Ex(std::uint16_t on, std::uint16_t o, std::uint16_t write) { outputStateEx(1, on, o, write); }
  // State A: channel 3, state B: channel 4.
  void setOutputStateBits(std::uint16_t stateA, std::uint16_t stateB, std::uint16_t write) {
    outputStates(stateA, stateB, write);
  }

  // Sources 0 and 1 set word 3 bits 2 and 4, source 2 clears them.
  void setSclkSource(std::uint16_t source, std::uint16_t write);
  // Word 3 AND 0x809F, then OR entry index (1..5) of the divider table.
  void setSclkDivider(std::uint16_t index, std::uint16_t write);
  void setFbits(std::uint16_t mask, std::uint16_t write);
  void resetFbits(std::uint16_t mask, std::uint16_t write);
};
