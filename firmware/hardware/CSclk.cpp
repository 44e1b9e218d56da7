/*
 * Holds the sample-clock values of both parts and the external clock and reference selections,
 * keeping pending external values beside committed ones. The clock arithmetic lives in static
 * functions that read no member state. setRefOsc keeps DDSrefVal in step with refOsc, and
 * setExtVal and setTempExtVal store a raster divider together with its index.
 */
#include "firmware/hardware/CSclk.h"

#include <cmath>

#include "firmware/hardware/NumericConvert.h"
#include "firmware/hardware/SettingResult.h"

void CSclk::init() {
  sclkVal = {1e9, 1e9};
  refOsc = 0;
  sclkSource = 0;
  rasterDivider = 1;
  extSclkVal = 1e9;
  DDSrefVal = kInternalRef;
  tempExtSclkVal = 1e9;
  tempRasterDivider = 1;
  extRefValue = 0;
  rasterDividerIndex = 0;
}

bool CSclk::dividerIndex(std::uint16_t div, std::uint16_t* index) {
  // Only powers of two up to 16 are dividers, and the index is the exponent (8 gives 3); on a miss
  // *index is not written, so setExtVal and setTempExtVal keep the old rasterDividerIndex.
  constexpr std::uint16_t kDividers[5] = {1, 2, 4, 8, 16};
  for (std::uint16_t i = 0; i < 5; ++i) {
    if (kDividers[i] == div) {
      *index = i;
      return true;
    }
  }
  return false;
}

std::uint16_t CSclk::setSclkVal(double f, std::uint16_t part) {
  if (part > 1) return 2;
  return storeInRange(sclkVal[part], f, kMinSclk, kMaxSclk);
}

void CSclk::setCalSclkVal(double f, std::uint16_t part) {
  if (part < 2) sclkVal[part] = f;
}

std::uint16_t CSclk::setSclkSource(std::uint8_t source) {
  return storeInRange<std::uint8_t>(sclkSource, source, 0, 1);
}

std::uint16_t CSclk::setRefOsc(std::uint8_t ref) {
  if (ref > 1) return 2;
  if (ref == refOsc) return 0;
  refOsc = ref;
  // Choosing the external oscillator copies extRefValue at this moment; a later setExtRefValue
  // only reaches DDSrefVal through setDDSRefVal or another change of refOsc.
  DDSrefVal = ref == 0 ? kInternalRef : extRefValue;
  return 1;
}

std::uint16_t CSclk::setExtRefValue(std::uint16_t v) {
  return storeInRange<std::uint16_t>(extRefValue, v, 0, 3);
}

std::uint16_t CSclk::setTempExtSclkVal(double f) {
  return storeInRange(tempExtSclkVal, f, kMinSclk, kMaxSclk);
}

std::uint16_t CSclk::setTempRasterDivider(std::uint16_t div) {
  std::uint16_t index = 0;
  return storeSetting(tempRasterDivider, div, dividerIndex(div, &index));
}

void CSclk::setExtVal(double f, std::uint16_t div) {
  extSclkVal = f;
  rasterDivider = div;
  dividerIndex(div, &rasterDividerIndex);
}

void CSclk::setTempExtVal(double f, std::uint16_t div) {
  tempExtSclkVal = f;
  tempRasterDivider = div;
  dividerIndex(div, &rasterDividerIndex);
}

std::uint8_t CSclk::searchSclkDivider(double f) {
  for (std::uint8_t k = 1; k <= 5; ++k) {
    // Returns the first k with kMaxSclk / 2^k <= f: 1.2e9 gives 1 (1.15e9 limit), and 100e6 gives
    // 5 (71.875e6); anything lower gives 6.
    if (kMaxSclk / static_cast<double>(1u << k) <= f) return k;
  }
  return 6;
}

void CSclk::computeDDSNb(double f, _SSCLK_COMPUTE_2_* out) {
  out->dividerStep = searchSclkDivider(f);
  // Scales by 2^30 over the 2.5 GHz DDS clock: 1.25e9 gives exactly 2^29, integer 536870912 with
  // no fraction; the fraction is scaled by 1e9 and its low 8 bits are cleared.
  const double v = f * 1073741824.0 / kDdsClock;
  const double whole = std::floor(v);
  out->ddsNbInt = truncToUnsigned<std::uint32_t>(whole);
  out->ddsNbFrac = truncToUnsigned<std::uint32_t>((v - whole) * 1e9) & ~0xFFu;
}

std::uint8_t CSclk::searchCS10RangeVal(double f, CImageInstr* /*image*/) {
  if (f < 1.5e9) return 0;
  if (f < 2e9) return 1;
  return 2;
}

void CSclk::searchSclkRanges(double f, _SSCLK_RANGE_* out, CImageInstr* image) {
  out->cs10RangeVal = searchCS10RangeVal(f, image);
  double x = 0.0;
  std::uint16_t first = 0;
  // cs10RangeVal is set before this early return; below 800 MHz the band is 0 with fraction 0.
  if (f < 800e6) {
    out->bandIndex = 0;
    out->bandFraction = 0.0;
    return;
  }
  if (f < 1e9) {
    x = (f - 800e6) / 200e6;
    first = 1;
  } else if (f < 1.4e9) {
    x = (f - 1e9) / 100e6;
    first = 2;
  } else if (f < 2.2e9) {
    x = (f - 1.4e9) / 200e6;
    first = 6;
  } else {
    x = (f - 2.2e9) / 100e6;
    first = 10;
  }
  const double whole = std::floor(x);
  // Band 1 alone covers 800 MHz to 1 GHz, with no whole step added; 1 to 1.4 GHz gives bands 2..5,
  // 1.4 to 2.2 GHz gives 6..9, and 2.2 GHz and above gives 10 up. For example, 1.25e9 gives x 2.5,
  // band 4 and fraction 0.5.
  out->bandIndex = static_cast<std::uint16_t>(first + (first == 1 ? 0 : truncToUnsigned<std::uint16_t>(whole)));
  out->bandFraction = x - whole;
}
