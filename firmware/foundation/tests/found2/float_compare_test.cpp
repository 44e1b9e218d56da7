/*
 * Tests for the floating-point comparisons in FloatCompare. They cover AlmostEqual with its fixed
 * tolerances, the variants that take an absolute tolerance plus a ULP or relative limit, the
 * ordering and range checks, and the Float_t and Double_t views of a value's bits. Distances are
 * measured in representable steps produced by StepsAbove, and most cases are checked in both
 * argument orders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "firmware/foundation/FloatCompare.h"

namespace {

// Moves x up by n representable values with nextafter toward +infinity, so StepsAbove(1.0f, 2)
// lies exactly 2 ULPs above 1.0f.
float StepsAbove(float x, int n) {
  for (int i = 0; i < n; ++i) x = std::nextafter(x, std::numeric_limits<float>::infinity());
  return x;
}
double StepsAbove(double x, int n) {
  for (int i = 0; i < n; ++i) x = std::nextafter(x, std::numeric_limits<double>::infinity());
  return x;
}

struct EqualCase {
  const char* name;
  double a;
  double b;
  bool expected;
};

// The same NaN on both sides separates AlmostEqual, which counts it as equal, from
// AlmostEqualRelativeAndAbs, which does not.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// AlmostEqual on doubles: absolute tolerance 1e-15, else at most 2 ULPs of one sign.
const EqualCase kDoubleCases[] = {
    {"zero and minus zero", 0.0, -0.0, true},
    {"tiny opposite signs within 1e-15", 1e-16, -1e-16, true},
    {"opposite signs beyond 1e-15", 1e-14, -1e-14, false},
    {"two ulps above one", 1.0, 1.0 + 2 * std::ldexp(1.0, -52), true},
    // Near 1.0 the absolute tolerance spans four steps of 2^-52 (four times 2.2e-16 is 8.9e-16).
    {"four ulps above one, within 1e-15", 1.0, 1.0 + 4 * std::ldexp(1.0, -52), true},
    {"five ulps above one, beyond 1e-15", 1.0, 1.0 + 5 * std::ldexp(1.0, -52), false},
    {"two ulps above 1e6", 1e6, StepsAbove(1e6, 2), true},
    {"three ulps above 1e6", 1e6, StepsAbove(1e6, 3), false},
    {"two ulps, negative values", -1.0, -(1.0 + 2 * std::ldexp(1.0, -52)), true},
    {"same NaN", kNaN, kNaN, true},
    {"NaN and a number", kNaN, 1.0, false},
    {"equal large values", 2.3e9, 2.3e9, true},
    {"clearly different", 1.0, 1.001, false},
};

// Near 1e6 one ULP is 2^-33, about 1.2e-10, far above 1e-15, so those cases are decided by the
// 2-ULP limit alone.
TEST(FloatCompare, AlmostEqualDoubleTable) {
  for (const auto& c : kDoubleCases) {
    EXPECT_EQ(AlmostEqual(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(AlmostEqual(c.b, c.a), c.expected) << c.name << " (swapped)";
  }
}

// Three steps above 1.0f (3 × 1.19e-7) fail the 2-ULP limit. 1e-13f and -1e-13f are 2e-13 apart,
// inside the float tolerance 1e-12, while 1e-6f and -1e-6f are not.
TEST(FloatCompare, AlmostEqualFloatTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct FloatCase {
    const char* name;
    float a;
    float b;
    bool expected;
  } cases[] = {
      {"one step above one", 1.0f, StepsAbove(1.0f, 1), true},
      {"two steps above one", 1.0f, StepsAbove(1.0f, 2), true},
      {"three steps above one", 1.0f, StepsAbove(1.0f, 3), false},
      {"zero and minus zero", 0.0f, -0.0f, true},
      {"tiny opposite signs within 1e-12", 1e-13f, -1e-13f, true},
      {"opposite signs beyond 1e-12", 1e-6f, -1e-6f, false},
      {"same NaN", nan, nan, true},
      {"NaN and a number", nan, 1.0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AlmostEqual(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(AlmostEqual(c.b, c.a), c.expected) << c.name << " (swapped)";
  }
}

TEST(FloatCompare, UlpsAndAbsHonoursItsArguments) {
  // A wide absolute tolerance decides before the ULP test.
  EXPECT_TRUE(AlmostEqualUlpsAndAbs(1.0, 1.5, 0.5, 0));
  // With zero tolerance and zero ULPs only exact equality passes, so even one step apart fails.
  EXPECT_FALSE(AlmostEqualUlpsAndAbs(1.0, StepsAbove(1.0, 1), 0.0, 0));
  EXPECT_TRUE(AlmostEqualUlpsAndAbs(1.0, StepsAbove(1.0, 5), 0.0, 5));
  EXPECT_TRUE(AlmostEqualUlpsAndAbs(1.0f, StepsAbove(1.0f, 5), 0.0f, 5));
  // Extreme values of one sign: the ULP distance is computed without overflow.
  EXPECT_FALSE(AlmostEqualUlpsAndAbs(-std::numeric_limits<double>::max(), -0.0, 0.0, 2));
  EXPECT_FALSE(AlmostEqualUlpsAndAbs(std::numeric_limits<float>::max(), 0.0f, 0.0f, 2));
}

TEST(FloatCompare, RelativeAndAbs) {
  // 100.0 and 100.9 differ by 0.9, within 1% of either value (1.0 to 1.009). 100.0 and 102.0
  // differ by 2, beyond 1% of either.
  EXPECT_TRUE(AlmostEqualRelativeAndAbs(100.0, 100.9, 0.0, 0.01));
  EXPECT_FALSE(AlmostEqualRelativeAndAbs(100.0, 102.0, 0.0, 0.01));
  // The values are 1e-9 apart, inside the absolute tolerance 1e-8, so the zero relative limit does
  // not matter.
  EXPECT_TRUE(AlmostEqualRelativeAndAbs(0.0, 1e-9, 1e-8, 0.0));
  EXPECT_TRUE(AlmostEqualRelativeAndAbs(-100.0f, -100.9f, 0.0f, 0.01f));
  EXPECT_FALSE(AlmostEqualRelativeAndAbs(kNaN, kNaN, 1.0, 1.0));
}

TEST(FloatCompare, LessOrAlmostEqual) {
  EXPECT_FALSE(LessOrAlmostEqual(2.0, 1.0));
  // One ULP above 1.0 counts as almost equal, so the check holds although the first value is
  // larger.
  EXPECT_TRUE(LessOrAlmostEqual(1.0 + std::ldexp(1.0, -52), 1.0));
  EXPECT_TRUE(LessOrAlmostEqual(0.5, 1.0));
  EXPECT_FALSE(LessOrAlmostEqual(StepsAbove(1.0f, 3), 1.0f));
  EXPECT_TRUE(LessOrAlmostEqual(StepsAbove(1.0f, 2), 1.0f));
}

TEST(FloatCompare, RangeTestsAndFitting) {
  struct RangeCase {
    const char* name;
    double value;
    bool inRange;     // BetweenOrAlmostEqual and TryFitToRange
    double fitted;    // value after TryFitToRange
  } cases[] = {
      {"just below min", -1e-16, true, 0.0},
      {"clearly below min", -1e-3, false, -1e-3},
      {"on max", 10.0, true, 10.0},
      {"two ulps above max", StepsAbove(10.0, 2), true, 10.0},
      {"three ulps above max", StepsAbove(10.0, 3), false, StepsAbove(10.0, 3)},
      {"inside", 5.0, true, 5.0},
  };
  for (const auto& c : cases) {
    // With min 0 and max 10, -1e-16 is within the absolute tolerance of 0 and is fitted to 0, and
    // 2 ULPs above 10 is pulled back to 10. A value out of reach is left as it was and both calls
    // return false.
    EXPECT_EQ(BetweenOrAlmostEqual(0.0, c.value, 10.0), c.inRange) << c.name;
    double v = c.value;
    EXPECT_EQ(TryFitToRange(0.0, v, 10.0), c.inRange) << c.name;
    EXPECT_EQ(v, c.fitted) << c.name;
  }
  // NaN is neither below min nor above max: inside, unchanged.
  double v = kNaN;
  EXPECT_TRUE(BetweenOrAlmostEqual(0.0, v, 10.0));
  EXPECT_TRUE(TryFitToRange(0.0, v, 10.0));
  EXPECT_TRUE(std::isnan(v));

  // One step above the float max 1.0f is within 2 ULPs, so it is fitted to exactly 1.0f.
  float f = StepsAbove(1.0f, 1);
  EXPECT_TRUE(TryFitToRange(0.0f, f, 1.0f));
  EXPECT_EQ(f, 1.0f);
  f = -0.5f;
  EXPECT_FALSE(TryFitToRange(0.0f, f, 1.0f));
  EXPECT_EQ(f, -0.5f);
  EXPECT_TRUE(BetweenOrAlmostEqual(0.0f, -1e-13f, 1.0f));
}

TEST(FloatCompare, ValueViews) {
  // Negative reads the sign bit, so -0.0f counts as negative although it compares equal to 0.
  EXPECT_TRUE(Float_t(-0.0f).Negative());
  EXPECT_FALSE(Float_t(0.0f).Negative());
  EXPECT_TRUE(Double_t(-1.0).Negative());
  // i holds the IEEE 754 bit pattern: 1.0 has exponent field 1023 and a zero mantissa.
  EXPECT_EQ(Double_t(1.0).i, 0x3FF0000000000000LL);
  EXPECT_EQ(Float_t(1.0f).i, 0x3F800000);
}

}  // namespace
