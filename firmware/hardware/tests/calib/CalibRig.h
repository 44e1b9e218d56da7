#pragma once
// A calibration object on a simulated FPGA with its EEPROM, beside an instrument image
// whose trains and delay lines have their strobes (the image rig of the clock tests,
// with the trimmer trains, delay lines and outputs set up too), and read-backs of both.
#include <array>
#include <cstdint>
#include <vector>

#include "firmware/hardware/CCalib.h"
#include "firmware/hardware/tests/clocks/ImageRig.h"
#include "platform/fpga/eeprom_image.h"

class CalibRigTest : public ImageRigTest {
 protected:
  void SetUp() override {
    ImageRigTest::SetUp();
    image.m_trimmerTrain[0].init(&image.m_serialCsReg, 0x1008, 16, 0);
    image.m_trimmerTrain[1].init(&image.m_serialCsReg, 0x100C, 16, 0);
    image.m_clkCompDelay[0].init(0x1028);
    image.m_clkCompDelay[1].init(0x1070);
    image.m_markerDelay[0].init(0x1040);
    image.m_markerDelay[1].init(0x1074);
    image.m_skewDelay[0].init(0x1044);
    image.m_skewDelay[1].init(0x1078);
    image.m_coupleSkewDelay.init(0x106C);
    for (std::uint8_t c = 0; c < 4; ++c) image.m_output[c].init(c);
    rig.fpga.clearLog();
  }

  // EEPROM byte a as the chip holds it (a half of the word at a with bit 0 cleared).
  static std::uint8_t byteOf(const platform::fpga::EepromWords& w, std::uint16_t a) {
    const std::uint16_t word = w[a & 0xFEu];
    return static_cast<std::uint8_t>((a & 1u) != 0 ? word >> 8 : word & 0xFF);
  }
  static void putByte(platform::fpga::EepromWords& w, std::uint16_t a, std::uint8_t b) {
    std::uint16_t& word = w[a & 0xFEu];
    word = (a & 1u) != 0 ? static_cast<std::uint16_t>((word & 0x00FF) | (b << 8))
                         : static_cast<std::uint16_t>((word & 0xFF00) | b);
  }
  // The calibration block as the EEPROM holds it now.
  std::array<std::uint8_t, 148> eepromBlock() const {
    std::array<std::uint8_t, 148> out{};
    const auto w = rig.fpga.eepromWords();
    for (std::uint16_t i = 0; i < 148; ++i) out[i] = byteOf(w, static_cast<std::uint16_t>(10 + i));
    return out;
  }
  std::size_t eepromPortWrites() const { return rig.fpga.writesTo(0x1088).size(); }

  CCalib calib;
};
