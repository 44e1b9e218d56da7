#pragma once
// The calibration values of an instrument that has not read its calibration block: the
// defaults a blank EEPROM receives, with the stored buffer in use and point 2 current.
// The image reads calibration data from this until the factory calibration object
// takes its place.
#include <array>
#include <cstdint>

#include "firmware/hardware/ICalibData.h"

class CCalibDefaults : public ICalibData {
 public:
  static constexpr std::uint8_t kFill = 128;

  CCalibDefaults();

  std::uint8_t getStatus() const override { return 0; }
  std::uint16_t getCalNb() const override { return 1; }
  std::uint8_t getBlockByte(std::uint16_t i) const override { return i < kBlockBytes ? m_block[i] : 0xFF; }
  std::int16_t getCalibValues(std::uint16_t c, std::uint16_t n) const override;
  int getClkxCompINT(std::uint16_t p, std::uint16_t band) const override;

 private:
  std::array<std::uint8_t, kBlockBytes> m_block{};
  std::array<std::array<std::int16_t, 12>, 2> m_clkxComp{};
};

// The value of point n + 1 for channel c read from a block through the layout table; -1
// for a point without a value.
std::int16_t calibValueOfBlock(const ICalibData& data, std::uint16_t c, std::uint16_t n);
