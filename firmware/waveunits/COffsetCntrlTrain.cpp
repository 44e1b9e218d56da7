/*
 * Builds and sends the 64-bit offset-DAC train of a pod. A line chooses frame A, frame B or both,
 * and putField writes a field at the frame's start bit plus the field's offset through
 * _serialisedReversedWord. wrOffsetNum writes command, address and data in that order, then sends
 * the train.
 */
#include "firmware/waveunits/COffsetCntrlTrain.h"

#include "firmware/waveunits/DigPodLines.h"

namespace {
constexpr unsigned kFrameA = 1;
constexpr unsigned kFrameB = 2;
// A field at bit 8 of frame B lands at train bit 32 + 8 = 40.
constexpr std::uint16_t kFrameStart[2] = {0, 32};
constexpr std::uint16_t kCommandBit = 8;
constexpr std::uint16_t kAddressBit = 12;
constexpr std::uint16_t kDataBit = 16;
}  // namespace

void COffsetCntrlTrain::setPwrUpInf(std::uint16_t pod) { initParam(kBits, pod != 0 ? 0x1A0 : 0x18C, pod); }

unsigned COffsetCntrlTrain::framesOf(std::uint16_t line) {
  if (line == 0) return kFrameA | kFrameB;
  return isSecondGroupLine(line) ? kFrameA : kFrameB;
}

void COffsetCntrlTrain::putField(unsigned frames, std::uint16_t first, std::uint16_t width,
                                 std::uint32_t value) {
  for (unsigned f = 0; f < 2; ++f) {
    // Bit 0 of frames selects frame A, which starts at 0; bit 1 selects frame B, which starts at
    // 32.
    if ((frames & (1u << f)) != 0) _serialisedReversedWord(width, value, kFrameStart[f] + first);
  }
}

void COffsetCntrlTrain::setCommandCode(std::uint16_t command, std::uint16_t line) {
  const unsigned own = framesOf(line);
  if (own == (kFrameA | kFrameB)) {
    putField(own, kCommandBit, 4, kCommandAll);
    return;
  }
  putField(own, kCommandBit, 4, command);
  // The other frame gets kCommandNone, so its DAC ignores this train.
  putField(own ^ (kFrameA | kFrameB), kCommandBit, 4, kCommandNone);
}

void COffsetCntrlTrain::setCommandAddr(std::uint16_t line) {
  const unsigned own = framesOf(line);
  if (own == (kFrameA | kFrameB) || !isPodLine(line)) {
    putField(kFrameA | kFrameB, kAddressBit, 4, kAddressAll);
    return;
  }
  putField(own, kAddressBit, 4, offsetTrainAddr[line - 1]);
  putField(own ^ (kFrameA | kFrameB), kAddressBit, 4, kAddressAll);
}

std::uint16_t COffsetCntrlTrain::offsetCode(float volts) {
  // Example: 0.25 V gives (0.75 + 5) × 409.6 = 2355.2, stored as 2355. −5/3 V or lower (and NaN)
  // gives 0, and about 1.666 V or higher gives 4095.
  const float code = (volts * 3.0f + 5.0f) * 409.6f;
  if (!(code > 0.0f)) return 0;
  return code >= 4095.0f ? 4095 : static_cast<std::uint16_t>(code);
}

void COffsetCntrlTrain::setOffsetNum(float volts, std::uint16_t line) {
  putField(framesOf(line), kDataBit, 12, offsetCode(volts));
}

void COffsetCntrlTrain::wrOffsetNum(float volts, std::uint16_t line) {
  setCommandCode(kCommandOne, line);
  setCommandAddr(line);
  setOffsetNum(volts, line);
  sendTrain();
}

void COffsetCntrlTrain::resetInf() {
  clearImage();
  initHw();
}
