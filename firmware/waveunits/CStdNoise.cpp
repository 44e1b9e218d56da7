/*
 * Fills every sample with a random value masked to the shape-code bits; the index is ignored.
 */
#include "firmware/waveunits/CStdNoise.h"

#include "firmware/waveunits/ShapeCode.h"
#include "platform/random.h"

void CStdNoise::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  if (buf == nullptr) return;
  for (std::uint32_t i = 0; i < len; ++i)
    buf[i] = static_cast<std::uint16_t>(platform::randomValue() & kShapeCodeMask);
}
