#pragma once
// Records of the sample-clock arithmetic.
#include <cstdint>

// DDS tuning numbers of one sample clock.
struct _SSCLK_COMPUTE_2_ {
  std::uint32_t ddsNbInt = 0;   // integer tuning word
  std::uint32_t ddsNbFrac = 0;  // fraction of the tuning word x 1e9, low 8 bits cleared
  std::uint8_t dividerStep = 0; // clock-divider step 1..5
  bool operator==(const _SSCLK_COMPUTE_2_&) const = default;
};

// Frequency band of a sample clock for the clock compensation.
struct _SSCLK_RANGE_ {
  std::uint8_t cs10RangeVal = 0;  // clock range 0..2
  std::uint16_t bandIndex = 0;    // calibration band 0..11
  double bandFraction = 0.0;      // position between band point bandIndex and bandIndex + 1, [0, 1)
};
