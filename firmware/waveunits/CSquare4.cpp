/*
 * Fills the buffer with the four-sample period bottom, bottom, top, top through
 * writeRepeatedPeriod, the same for every channel.
 */
#include "firmware/waveunits/CSquare4.h"

#include <array>

#include "firmware/waveunits/ShapeCode.h"

namespace {
constexpr std::array<std::uint16_t, 4> kSquare4Period = {0x0000, 0x0000, 0x0FFF, 0x0FFF};
}  // namespace

void CSquare4::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  writeRepeatedPeriod(len, buf, kSquare4Period);
}
