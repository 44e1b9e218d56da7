/*
 * computeRanges must run before the matching value call, because the value functions read the
 * bands, coarse count and period it stores. The digital computeRanges leaves coarseNb and rangeGap
 * as they were. The digital value call updates only the first compensation value.
 */
#include "firmware/hardware/CCompensation.h"

#include "firmware/hardware/NumericConvert.h"

void CCompensation::computeRanges(double f1, double f2) {
  const double g1 = f1 / 1e9;
  const double g2 = f2 / 1e9;
  // T1 is four periods in ps: f1 = 2e9 gives T1 2000. With f2 = 2.5e9, D is 400, coarseNb is 11
  // and W is 6108, so band 0 runs from 0.982 to 3 GHz.
  const double T1 = 4000.0 / g1;
  const double T2 = 4000.0 / g2;
  const double D = T1 - T2;
  coarseNb = truncToUnsigned<std::uint16_t>(D / kCount);
  period4 = T1;
  const double W = kAnalogWindow - D + T1;
  constexpr double kCycles[4] = {6000, 10000, 14000, 18000};
  for (int i = 0; i < 4; ++i) {
    compRanges[i] = {kCycles[i] / T1, kCycles[i] / W, kCycles[i]};
  }
  for (int i = 0; i < 3; ++i) {
    const double high = compRanges[i + 1].rangeHigh;
    const double low = compRanges[i].rangeLow;
    rangeGap[i] = high <= low ? 0.0 : (high - low) / 2.0;
  }
}

void CCompensation::computeRanges(double f) {
  const double T = 4000.0 / (f / 1e6);
  const double W = T + kDigitalWindow;
  constexpr double kCycles[6] = {6, 10, 14, 18, 22, 26};
  for (int i = 0; i < 6; ++i) {
    compRanges[i] = {kCycles[i] / T, kCycles[i] / W, kCycles[i]};
  }
  period4 = T;
}

void CCompensation::computeCompensationValue(double f) {
  const double g = f / 1e9;
  if (g < compRanges[0].rangeLow) {
    compValue = {coarseNb, 0};
    return;
  }
  for (int i = 0; i < 4; ++i) {
    const Range& r = compRanges[i];
    // Band 3 takes any g not matched earlier, so every call above band 0's low edge sets a value.
    // With the bands above, g = 2 gives fine (3000 − 2000) / 35.5 = 28 and value 39.
    if ((r.rangeLow <= g && g <= r.rangeHigh) || i == 3) {
      const std::uint16_t fine = truncToUnsigned<std::uint16_t>((r.rangeCycles / g - period4) / kCount);
      compValue = {static_cast<std::uint16_t>(fine + coarseNb), fine};
      return;
    }
    if (rangeGap[i] != 0.0 && r.rangeHigh <= g && g <= compRanges[i + 1].rangeLow) {
      if (rangeGap[i] > g) {
        compValue = {coarseNb, 0};
      } else {
        compValue = {kMaxValue, static_cast<std::uint16_t>(kMaxValue - coarseNb)};
      }
      return;
    }
  }
}

void CCompensation::computeCompensationValueDig(double f) {
  const double g = f / 1e9;
  for (int i = 0; i < 6; ++i) {
    const Range& r = compRanges[i];
    if (r.rangeLow > g) break;
    if (g <= r.rangeHigh) {
      // For f = 1e9 after computeRanges(500e6): T is 8 and W is 12.5, so band 1 spans 0.8 to 1.25.
      // The value is (10 − 8) × 28.17 + 0.5, truncated to 56.
      compValue[0] = truncToUnsigned<std::uint16_t>((r.rangeCycles / g - period4) * kDigitalScale + 0.5);
      return;
    }
  }
  // Below band 0, in a gap between bands, or above band 5.
  compValue[0] = 0;
}
