/*
 * Programs a part's DDS. updateDDSNb powers the DDS up once per part, routes the reference and
 * source, and resets the chip select and the DDS. It then sends eight 40-bit register words and
 * sets the chip select and the clock divider. The reference is always set on part A's train,
 * whatever the part.
 */
#include "firmware/hardware/CDDSInf.h"

#include "firmware/hardware/CSerialGeneric.h"
#include "firmware/instrument/CImageInstr.h"
#include "platform/clock.h"

void CDDSInf::init() {
  DDSPowerMode = {0, 0};
  settingDDSNb = {};
}

void CDDSInf::setDDSRef(std::uint16_t part, std::uint16_t selection, CImageInstr* image) {
  if (part > 1 || selection >= kRefWords.size()) return;
  CSerialLong ref;
  ref.init(&image->m_serialCsReg, kRefStrobe[part], 24, 0, 1);
  for (std::uint32_t w : kRefWords[selection]) ref.setSerData(w, 1);
}

void CDDSInf::resetDDS(std::uint16_t part) { CCntrlReg::writeWord(kResetRegister[part & 1], 0); }

void CDDSInf::updateDDSNb(std::uint16_t part, const _SSCLK_COMPUTE_2_* nb, std::uint8_t refOsc, std::uint8_t source,
                          CImageInstr* image) {
  if (part > 1) return;
  CSerialDLong dds;
  dds.init(&image->m_serialCsReg, kDdsStrobe[part], 40, 0, 1);
  if (DDSPowerMode[part] == 0) {
    image->m_parallel.setDDSPowerUp(part);
    DDSPowerMode[part] = 1;
  }
  image->m_trainPartA.setSclkRef(refOsc, 0);
  if (part == 0) {
    image->m_trainPartA.setSclkSource(source, 1);
  } else {
    image->m_trainPartB.setSclkSource(source, 1);
  }
  image->m_parallel.resetCsDDS(part);
  resetDDS(part);
  // The register number goes above the 32 data bits, so word(4, n) is 0x04 followed by n's eight
  // hex digits.
  auto word = [](std::uint64_t reg, std::uint32_t data) { return (reg << 32) | data; };
  const std::uint64_t words[] = {
      word(3, 0x01052120), word(3, 0x00052120), word(0, 0x00010002), word(1, 0x00090900),
      word(2, 0x0000191C), word(4, nb->ddsNbInt), word(5, kFractionDenominator), word(6, nb->ddsNbFrac),
  };
  bool first = true;
  for (std::uint64_t w : words) {
    dds.setSerData(w, 1);
    if (first) platform::settleMs(1);
    first = false;
  }
  image->m_parallel.setCsDDS(part);
  if (part == 0) {
    // Part A's divider gets dividerStep − 1, while part B's gets dividerStep itself.
    image->m_trainPartA.setSclkDivider(static_cast<std::uint16_t>(nb->dividerStep - 1), 1);
  } else {
    image->m_trainPartB.setSclkDivider(nb->dividerStep, 1);
  }
}
