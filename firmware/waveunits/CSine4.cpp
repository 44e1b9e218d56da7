/*
 * Fills the buffer with the four-sample period mid, top, mid, bottom through writeRepeatedPeriod,
 * the same for every channel.
 */
#include "firmware/waveunits/CSine4.h"

#include <array>

#include "firmware/waveunits/ShapeCode.h"

namespace {
constexpr std::array<std::uint16_t, 4> kSine4Period = {0x0800, 0x0FFF, 0x0800, 0x0000};
}  // namespace

void CSine4::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  writeRepeatedPeriod(len, buf, kSine4Period);
}
