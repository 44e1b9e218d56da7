/*
 * Fills every sample with the mid-scale code, whatever the index.
 */
#include "firmware/waveunits/CStdDc.h"

#include <algorithm>

#include "firmware/waveunits/ShapeCode.h"

void CStdDc::CreateWaveShape(std::uint32_t len, std::uint16_t* buf, std::uint16_t) {
  if (buf == nullptr) return;
  std::fill(buf, buf + len, kShapeCodeMid);
}
