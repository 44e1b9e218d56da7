/*
 * Fills the buffer with a 16-sample square period through writeRepeatedPeriod, the same for every
 * channel.
 */
#include "firmware/waveunits/CSquare16.h"

#include <array>

#include "firmware/waveunits/ShapeCode.h"

namespace {
// Eight bottom samples, then eight top ones: high half the time with a period of 16 samples.
constexpr std::array<std::uint16_t, 16> kSquare16Period = {0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
                                                   0x0000, 0x0000, 0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF,
                                                   0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF};
}  // namespace

void CSquare16::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  writeRepeatedPeriod(len, buf, kSquare16Period);
}
