#pragma once
// Tolerance comparisons for computed parameter values.
//
// A value that misses a limit only by the noise of floating-point arithmetic counts as
// on the limit; a value just outside is pulled onto it. Every function exists for float
// and for double with the same rules. No state: safe on any thread.
#include <bit>
#include <cstdint>

// Integer view of a float: the bit pattern as a signed 32-bit value. Values of one sign
// are ordered by their distance from zero, so the difference of two views of the same
// sign counts the representable values between them (ULPs).
struct Float_t {
  constexpr explicit Float_t(float v) : f(v), i(std::bit_cast<int32_t>(v)) {}
  constexpr bool Negative() const { return i < 0; }
  float f;
  int32_t i;
};

// The same for a double with a 64-bit integer view.
struct Double_t {
  constexpr explicit Double_t(double v) : d(v), i(std::bit_cast<int64_t>(v)) {}
  constexpr bool Negative() const { return i < 0; }
  double d;
  int64_t i;
};

// Absolute tolerance and ULP distance used by AlmostEqual.
inline constexpr float kFloatAbsTolerance = 1e-12f;
inline constexpr double kDoubleAbsTolerance = 1e-15;
inline constexpr int kAlmostEqualUlps = 2;

// True when |a - b| <= maxDiff, or a and b have the same sign and lie at most
// maxUlpsDiff representable values apart. Two NaNs with the same bits compare equal.
bool AlmostEqualUlpsAndAbs(float a, float b, float maxDiff, int maxUlpsDiff);
bool AlmostEqualUlpsAndAbs(double a, double b, double maxDiff, int maxUlpsDiff);

// AlmostEqualUlpsAndAbs with the fixed tolerances above.
bool AlmostEqual(float a, float b);
bool AlmostEqual(double a, double b);

// True when |a - b| <= maxDiff or |a - b| <= max(|a|, |b|) * maxRelDiff.
bool AlmostEqualRelativeAndAbs(float a, float b, float maxDiff, float maxRelDiff);
bool AlmostEqualRelativeAndAbs(double a, double b, double maxDiff, double maxRelDiff);

// a < b, or AlmostEqual(a, b).
bool LessOrAlmostEqual(float a, float b);
bool LessOrAlmostEqual(double a, double b);

// min <= value <= max, or almost equal to the limit it misses. A NaN value counts as
// inside (it is neither below min nor above max).
bool BetweenOrAlmostEqual(float min, float value, float max);
bool BetweenOrAlmostEqual(double min, double value, double max);

// True when value lies in [min, max] (unchanged) or is almost equal to the limit it
// misses (then set to that limit); false otherwise, value unchanged. NaN: true, unchanged.
bool TryFitToRange(float min, float& value, float max);
bool TryFitToRange(double min, double& value, double max);
