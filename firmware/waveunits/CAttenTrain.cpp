/*
 * Builds the 16-bit attenuator words of a digital pod's lines and sends them through the serial
 * train base, one send per line.
 */
#include "firmware/waveunits/CAttenTrain.h"

#include <cmath>

#include "firmware/waveunits/DigPodLines.h"

void CAttenTrain::setPwrUpInf(std::uint16_t chip, std::uint16_t pod) {
  static constexpr std::uint16_t kStrobe[2][2] = {{0x188, 0x190}, {0x19C, 0x1A4}};
  initParam(kBits, kStrobe[pod != 0 ? 1 : 0][chip != 0 ? 1 : 0], pod);
}

std::uint8_t CAttenTrain::getAttenuatorVal(float volts) {
  // Example 0.5 V: log10(8) = 0.903, times 80 is 72.2, and the floor gives 72.
  const double code = std::floor(80.0 * std::log10(4.0 / volts));
  // Negative volts give NaN, which fails the comparison and returns 0; 0 V gives infinity and
  // clamps to 255.
  if (!(code > 0.0)) return 0;  // 4 V and above (and no level at all)
  return code >= 255.0 ? 255 : static_cast<std::uint8_t>(code);
}

void CAttenTrain::wrAttenValue(float volts, std::uint16_t line) {
  // Lines outside 1 .. 14 get attenuator channel 0.
  const std::uint16_t channel = isPodLine(line) ? attnCh1ToCh8CsValBuff[line - 1] : 0;
  _serialisedWord(12, getAttenuatorVal(volts) | (channel << 8), 0);
  sendTrain();
}

void CAttenTrain::initHw(std::uint16_t chip) {
  for (std::uint16_t line = 1; line <= kDigPodLines; ++line) {
    // Each chip writes only its own group of lines; chip 1 takes the second group.
    if (isSecondGroupLine(line) == (chip == 1)) wrAttenValue(kPowerUpAmplitude, line);
  }
}

void CAttenTrain::resetInf(std::uint16_t chip) {
  clearImage();
  initHw(chip);
}
