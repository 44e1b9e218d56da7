/*
 * Compares floats and doubles with a tolerance: an absolute difference is checked first, then
 * either the distance in units in the last place, measured on the integer view of each value, or a
 * difference relative to the larger magnitude. AlmostEqual fixes the tolerances and the ULP count,
 * and the ordering and range helpers all rely on it. Each template serves both widths through the
 * public overloads.
 */
#include "firmware/foundation/FloatCompare.h"

#include <algorithm>
#include <cmath>

namespace {

// One body for both widths: V is the value view (Float_t or Double_t).
template <typename V, typename X>
bool UlpsAndAbs(X a, X b, X maxDiff, int maxUlpsDiff) {
  const X diff = std::fabs(a - b);
  // Values near zero can be many ULPs apart but close in absolute terms, so this check must come
  // first.
  if (diff <= maxDiff) return true;
  const V va(a);
  const V vb(b);
  // Opposite signs get here only when their difference is above maxDiff, so they count as unequal.
  if (va.Negative() != vb.Negative()) return false;
  // Same sign: the difference of the integer views cannot overflow.
  const auto ulps = va.i > vb.i ? va.i - vb.i : vb.i - va.i;
  return ulps <= maxUlpsDiff;
}

template <typename X>
bool RelativeAndAbs(X a, X b, X maxDiff, X maxRelDiff) {
  const X diff = std::fabs(a - b);
  if (diff <= maxDiff) return true;
  const X largest = std::max(std::fabs(a), std::fabs(b));
  // The tolerance scales with the larger magnitude: for 100 and 101 with maxRelDiff 0.02, 1 <=
  // 2.02 holds.
  return diff <= largest * maxRelDiff;
}

template <typename X>
bool LessOrAlmost(X a, X b) {
  return a < b || AlmostEqual(a, b);
}

template <typename X>
bool Between(X min, X value, X max) {
  if (value < min) return AlmostEqual(value, min);
  if (value > max) return AlmostEqual(value, max);
  return true;
}

template <typename X>
bool FitToRange(X min, X& value, X max) {
  if (value < min) {
    if (!AlmostEqual(value, min)) return false;
    value = min;
    return true;
  }
  if (value > max) {
    if (!AlmostEqual(value, max)) return false;
    value = max;
    return true;
  }
  return true;
}

}  // namespace

bool AlmostEqualUlpsAndAbs(float a, float b, float maxDiff, int maxUlpsDiff) {
  return UlpsAndAbs<Float_t>(a, b, maxDiff, maxUlpsDiff);
}
bool AlmostEqualUlpsAndAbs(double a, double b, double maxDiff, int maxUlpsDiff) {
  return UlpsAndAbs<Double_t>(a, b, maxDiff, maxUlpsDiff);
}

bool AlmostEqual(float a, float b) {
  return AlmostEqualUlpsAndAbs(a, b, kFloatAbsTolerance, kAlmostEqualUlps);
}
bool AlmostEqual(double a, double b) {
  return AlmostEqualUlpsAndAbs(a, b, kDoubleAbsTolerance, kAlmostEqualUlps);
}

bool AlmostEqualRelativeAndAbs(float a, float b, float maxDiff, float maxRelDiff) {
  return RelativeAndAbs(a, b, maxDiff, maxRelDiff);
}
bool AlmostEqualRelativeAndAbs(double a, double b, double maxDiff, double maxRelDiff) {
  return RelativeAndAbs(a, b, maxDiff, maxRelDiff);
}

bool LessOrAlmostEqual(float a, float b) { return LessOrAlmost(a, b); }
bool LessOrAlmostEqual(double a, double b) { return LessOrAlmost(a, b); }

bool BetweenOrAlmostEqual(float min, float value, float max) { return Between(min, value, max); }
bool BetweenOrAlmostEqual(double min, double value, double max) { return Between(min, value, max); }

bool TryFitToRange(float min, float& value, float max) { return FitToRange(min, value, max); }
bool TryFitToRange(double min, double& value, double max) { return FitToRange(min, value, max); }
