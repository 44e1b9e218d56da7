/*
 * Fills the buffer with the two-sample period bottom, top through writeRepeatedPeriod, the same
 * for every channel.
 */
#include "firmware/waveunits/CSquare2.h"

#include <array>

#include "firmware/waveunits/ShapeCode.h"

namespace {
constexpr std::array<std::uint16_t, 2> kSquare2Period = {0x0000, 0x0FFF};
}  // namespace

void CSquare2::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  writeRepeatedPeriod(len, buf, kSquare2Period);
}
