/*
 * Keeps software shadows of the FPGA control registers. init gives every shadow its address and
 * power-up value, so it runs before any setter. Each setter changes bits in a shadow and then
 * writes it with writeWord, unless a write flag is zero. The temperature data and fast-offset step
 * addresses are read or written directly, without a shadow.
 */
#include "firmware/hardware/CparalleleInf.h"

#include "firmware/hardware/DeviceOptions.h"
#include "platform/clock.h"

namespace {
constexpr std::uint16_t kRunControlPowerUp = 0x0100;
// Firmware channel -> LED bit of 0x1050 (the LED of user channel n+1 is bit n).
constexpr std::array<std::uint16_t, 4> kLedBitOfChannel = {0x0002, 0x0001, 0x0008, 0x0004};
}  // namespace

void CparalleleInf::init() {
  // With the new output on/off option, the path register starts at 0 and is not written. Otherwise
  // it starts at 0xFF and is written.
  if (GetDevBitsOpts(kDevOptNewOutputOnOff) != 0) {
    m_outputPath.initCntrlRegParam(kOutputPathReg, 0);
  } else {
    m_outputPath.initCntrlRegParam(kOutputPathReg, 0xFF);
    m_outputPath.writeWord();
  }
  m_outputLeds.initCntrlRegParam(kOutputLedReg, 0);
  m_outputLeds.writeWord();
  m_tempDds.initCntrlRegParam(kTempDdsReg, kTempSelect);
  m_tempDds.writeWord();
  for (int r = 0; r < kRows; ++r) {
    for (int b = 0; b < kBanks; ++b) {
      // Only row 1 (+0x08) of banks 0 and 1 starts with run enable, for example 0x1808 = 0x0100.
      // Bank 2 starts at 0, and no bank register is written here.
      const std::uint16_t value = (r == 1 && b != 2) ? kRunControlPowerUp : 0;
      m_rows[r][b].initCntrlRegParam(static_cast<std::uint16_t>(kBankBase[b] + kRowOffset[r]), value);
    }
  }
}

CCntrlReg* CparalleleInf::reg(std::uint16_t bank, std::uint16_t offset) {
  if (bank >= kBanks) return nullptr;
  // Linear search of kRowOffset. An offset between rows, such as +0x04 or the fast-offset +0x44,
  // gives null.
  for (int r = 0; r < kRows; ++r) {
    if (kRowOffset[r] == offset) return &m_rows[r][bank];
  }
  return nullptr;
}

const CCntrlReg* CparalleleInf::reg(std::uint16_t bank, std::uint16_t offset) const {
  return const_cast<CparalleleInf*>(this)->reg(bank, offset);
}

void CparalleleInf::setCS2D8(std::uint16_t bank) {
  rc(bank).setBits(kRunEnable);
  rc(bank).writeWord();
}

void CparalleleInf::resetCS2D8(std::uint16_t bank) {
  rc(bank).clearBits(kRunEnable);
  rc(bank).writeWord();
}

std::uint16_t CparalleleInf::getCS2D8(std::uint16_t bank) const { return rc(bank).testBit(kRunEnable) ? 1 : 0; }

void CparalleleInf::setCS2D9(std::uint16_t bank) {
  rc(bank).setBits(kCS2D9);
  rc(bank).writeWord();
}

void CparalleleInf::resetCS2D9(std::uint16_t bank) {
  rc(bank).clearBits(kCS2D9);
  rc(bank).writeWord();
}

void CparalleleInf::setCS0D6(std::uint16_t bank) {
  m_rows[0][bank].setBits(kCS0D6);
  m_rows[0][bank].writeWord();
}

void CparalleleInf::resetCS0D6(std::uint16_t bank) {
  m_rows[0][bank].clearBits(kCS0D6);
  m_rows[0][bank].writeWord();
}

void CparalleleInf::permitTrigger(std::uint16_t digitalInstalled) {
  resetCS2D9(0);
  resetCS2D9(1);
  if (digitalInstalled != 0) resetCS2D9(2);
  platform::settleMs(1);
  setCS2D8(0);
  setCS2D8(1);
  setCS2D8(2);
}

void CparalleleInf::setHWAmplType(std::uint16_t code, std::uint16_t write) {
  // For codes 0..11, k = code % 4 picks bits 1<<k and 1<<(4+k), and code / 4 picks the action. For
  // example, code 6 clears 0x04 and sets 0x40. Larger codes change nothing but still write when
  // asked.
  if (code < 12) {
    const auto k = static_cast<std::uint16_t>(code % 4);
    const auto amp = static_cast<std::uint16_t>(1u << k);
    const auto path = static_cast<std::uint16_t>(1u << (4 + k));
    switch (code / 4) {
      case 0: m_outputPath.setBits(static_cast<std::uint16_t>(amp | path)); break;
      case 1:
        m_outputPath.clearBits(amp);
        m_outputPath.setBits(path);
        break;
      default: m_outputPath.clearBits(path); break;
    }
  }
  if (write != 0) m_outputPath.writeWord();
}

void CparalleleInf::setHWAmplType(std::uint16_t channel, std::uint16_t amplifier, std::uint16_t write) {
  if (channel > 3) return;
  // Amplifier 0 maps to group 0 (both bits set) and any other amplifier to group 1. Group 2, which
  // clears the path bit, is reached only through the code overload.
  setHWAmplType(static_cast<std::uint16_t>(amplifier == 0 ? channel : channel + 4), write);
}

void CparalleleInf::setOutputLeds(std::uint16_t channel, std::uint16_t state, std::uint16_t write) {
  if (channel > 3) return;
  m_outputLeds.putBit(kLedBitOfChannel[channel], state == 1);
  if (write != 0) m_outputLeds.writeWord();
}

void CparalleleInf::setOutputLeds(std::uint16_t part, std::uint16_t stateA, std::uint16_t stateB,
                                  std::uint16_t write) {
  if (part > 1) return;
  // Part 0 uses bits 0x1 and 0x2 and part 1 uses 0x4 and 0x8. By kLedBitOfChannel, stateA drives
  // firmware channel 1 or 3 and stateB drives channel 0 or 2.
  const auto bitA = static_cast<std::uint16_t>(part == 0 ? 0x1 : 0x4);
  m_outputLeds.putBit(bitA, stateA == 1);
  m_outputLeds.putBit(static_cast<std::uint16_t>(bitA << 1), stateB == 1);
  if (write != 0) m_outputLeds.writeWord();
}

void CparalleleInf::writeTempSelect(bool select) {
  m_tempDds.putBit(kTempSelect, !select);
  m_tempDds.writeWord();
}

float CparalleleInf::readTemperature() {
  // exchange returns the old flag, so only the first reading since start or rearm runs the 16
  // discarded reads and 16 zero writes.
  if (!s_tempWarmedUp.exchange(true)) {
    writeTempSelect(true);
    std::uint16_t discard = 0;
    for (int i = 0; i < 16; ++i) m_tempDds.readWord(kTempDataReg, &discard);
    for (int i = 0; i < 16; ++i) CCntrlReg::writeWord(kTempDataReg, 0);
    writeTempSelect(false);
  }
  writeTempSelect(true);
  platform::settleUs(1);
  std::uint16_t raw = 0;
  // Each of the sixteen reads gives one bit in bit 0, and the first read goes into bit 15.
  for (int i = 0; i < 16; ++i) {
    std::uint16_t v = 0;
    m_tempDds.readWord(kTempDataReg, &v);
    if ((v & 1u) != 0) raw = static_cast<std::uint16_t>(raw | (1u << (15 - i)));
  }
  for (int i = 0; i < 16; ++i) CCntrlReg::writeWord(kTempDataReg, 0);
  writeTempSelect(false);
  // The word is taken as signed, its low five bits are dropped and the rest is scaled by 0.25. For
  // example, raw 0x0C80 is 3200, and 3200 >> 5 = 100, which gives 25.0.
  return static_cast<float>((static_cast<std::int16_t>(raw) >> 5) * 0.25);
}

void CparalleleInf::writeFastOffset(std::int16_t steps) {
  if (steps > 0) {
    // Positive steps write part 0's step address that many times and negative steps write part
    // 1's. The int cast lets -32768 give 32768 writes.
    for (int i = 0; i < steps; ++i) CCntrlReg::writeWord(kFastOffsetPart0, 0);
  } else if (steps < 0) {
    for (int i = 0; i < -static_cast<int>(steps); ++i) CCntrlReg::writeWord(kFastOffsetPart1, 0);
  }
}

void CparalleleInf::writeXsynchFastOffset(std::int16_t steps) {
  for (int i = 0; i < steps; ++i) {
    CCntrlReg::writeWord(kFastOffsetPart0, 0);
    CCntrlReg::writeWord(kFastOffsetPart1, 0);
  }
}

void CparalleleInf::setDDSPowerDown(std::uint16_t part) {
  // Part 0 uses bit 0x10 and any other part number uses 0x20. The chip-select pair below uses 0x40
  // and 0x80 in the same way.
  m_tempDds.setBits(part == 0 ? 0x10 : 0x20);
  m_tempDds.writeWord();
}

void CparalleleInf::setDDSPowerUp(std::uint16_t part) {
  m_tempDds.clearBits(part == 0 ? 0x10 : 0x20);
  m_tempDds.writeWord();
}

void CparalleleInf::setCsDDS(std::uint16_t part) {
  m_tempDds.setBits(part == 0 ? 0x40 : 0x80);
  m_tempDds.writeWord();
}

void CparalleleInf::resetCsDDS(std::uint16_t part) {
  m_tempDds.clearBits(part == 0 ? 0x40 : 0x80);
  m_tempDds.writeWord();
}
