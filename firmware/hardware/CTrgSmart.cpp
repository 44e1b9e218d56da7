/*
 * The setters validate and store the width and state through the shared range helpers, which
 * return 0 for unchanged, 1 for changed and 2 for rejected. computeDValue turns the stored width
 * into the hardware number.
 */
#include "firmware/hardware/CTrgSmart.h"

#include "firmware/hardware/NumericConvert.h"
#include "firmware/hardware/SettingResult.h"

std::uint16_t CTrgSmart::setDValue(double v, double min, double max) { return storeInRange(dValue, v, min, max); }

std::uint16_t CTrgSmart::setDValue(double v, double min, double max, double extra) {
  // A value equal to extra is accepted even when it lies outside min..max.
  return storeSetting(dValue, v, (v >= min && v <= max) || v == extra);
}

std::uint16_t CTrgSmart::setState(std::uint8_t s) {
  return storeInRange<std::uint8_t>(state, s, 0, 1);
}

std::uint32_t CTrgSmart::computeDValue() const {
  // Example: 1e-6 s is 1000 ns, halved to 500 with bit 31 clear; 20e-9 s gives 10 with bit 31 set.
  std::uint32_t n = truncToUnsigned<std::uint32_t>((dValue / 1e-9) / 2.0);
  if (dValue < 3.2e-8) {
    n |= 0x80000000u;
  } else {
    n &= 0x7FFFFFFFu;
  }
  return n;
}
