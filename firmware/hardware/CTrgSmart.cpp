#include "firmware/hardware/CTrgSmart.h"

#include "firmware/hardware/NumericConvert.h"

std::uint16_t CTrgSmart::setDValue(double v, double min, double max) {
  if (!(v >= min && v <= max)) return 2;
  if (v == dValue) return 0;
  dValue = v;
  return 1;
}

std::uint16_t CTrgSmart::setDValue(double v, double min, double max, double extra) {
  if (!((v >= min && v <= max) || v == extra)) return 2;
  if (v == dValue) return 0;
  dValue = v;
  return 1;
}

std::uint16_t CTrgSmart::setState(std::uint8_t s) {
  if (s > 1) return 2;
  if (s == state) return 0;
  state = s;
  return 1;
}

std::uint32_t CTrgSmart::computeDValue() const {
  std::uint32_t n = truncToUnsigned<std::uint32_t>((dValue / 1e-9) / 2.0);
  if (dValue < 3.2e-8) {
    n |= 0x80000000u;
  } else {
    n &= 0x7FFFFFFFu;
  }
  return n;
}
