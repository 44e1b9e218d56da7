#pragma once
// A level attenuator train of a digital pod (16 bits): the 8-bit attenuation of one line
// (quarter-dB steps below 4 V) with the line's attenuator channel in bits 8 .. 10, least
// significant bit first. Chip 0 serves lines 1 .. 4 and 6 .. 9, chip 1 lines 5 and
// 10 .. 14.
#include <cstdint>

#include "firmware/waveunits/CDigPodBaseSerialTrain.h"

class CAttenTrain : public CDigPodBaseSerialTrain {
 public:
  static constexpr std::uint16_t kBits = 16;
  static constexpr float kPowerUpAmplitude = 0.5f;

  // Strobe 0x188 / 0x190 (first pod, chip 0 / 1) or 0x19C / 0x1A4 (second pod).
  void setPwrUpInf(std::uint16_t chip, std::uint16_t pod);
  // floor(80 x log10(4 / volts)) as an 8-bit code: 0.5 V 72, 4 V 0, 0.2 V 104.
  static std::uint8_t getAttenuatorVal(float volts);
  // Code | channel of the line << 8, 12 bits into the image, sent.
  void wrAttenValue(float volts, std::uint16_t line);
  // 0.5 V to each line of the chip, each sent.
  void initHw(std::uint16_t chip);
  // Image cleared, then initHw.
  void resetInf(std::uint16_t chip);
};
