// Exact fractions, their approximation of doubles, and the numeric helpers.
#include "wavgen/core/Ratio.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "wavgen/core/GcdEvaluator.h"
#include "wavgen/core/Limits.h"
#include "wavgen/core/NumericHelpers.h"
#include "wavgen/core/RatioApprox.h"
#include "wavgen/core/RetCode.h"

namespace KavorElectronics::WavGen::ModCore {
namespace {

using R = Ratio<unsigned long long>;
using R32 = Ratio<uint32_t>;
constexpr unsigned long long kMax64 = std::numeric_limits<unsigned long long>::max();

// Checks the stored form: an unsigned numerator and denominator plus a separate sign of +1 or -1,
// so a zero value must carry +1.
void ExpectRatio(const R& r, unsigned long long num, unsigned long long den, int sign) {
  EXPECT_EQ(r.Num(), num);
  EXPECT_EQ(r.Den(), den);
  EXPECT_EQ(r.Sign(), sign);
}

// Runs f and returns the std::domain_error message, or a fixed text if nothing is thrown. Other
// exception types pass through and fail the test.
template <class F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const std::domain_error& e) {
    return e.what();
  }
  return "<nothing thrown>";
}

// The two-number constructor reduces by the GCD (6/4 becomes 3/2), and zero becomes 0/1 with sign
// +1. Signed integers are stored as magnitude and sign, so INT_MIN gives 2147483648 without being
// negated in int.
TEST(Ratio, ConstructionNormalises) {
  ExpectRatio(R(), 0, 1, 1);
  ExpectRatio(R(6ull, 4ull), 3, 2, 1);
  ExpectRatio(R(0ull, 5ull), 0, 1, 1);
  ExpectRatio(R(-3), 3, 1, -1);
  ExpectRatio(R(INT_MIN), 2147483648ull, 1, -1);
  EXPECT_EQ(R32(INT_MIN).Num(), 2147483648u);
  ExpectRatio(R(static_cast<unsigned char>(200)), 200, 1, 1);
  ExpectRatio(R(uint64_t{1} << 40), 1ull << 40, 1, 1);  // uint64_t is not unsigned long long here
  ExpectRatio(R(uint16_t{7}), 7, 1, 1);
  EXPECT_EQ(R32(uint16_t{7}).Num(), 7u);
  ExpectRatio(R(6ull, 4ull, -1), 6, 4, -1);  // stored as given
  // Construction and normalize throw the text with a trailing full stop, while GetInv and division
  // throw it without one. The texts are compared exactly.
  EXPECT_EQ(ThrownText([] { R(1ull, 0ull); }), "division by zero.");
  // The three-argument constructor accepts a raw 0/0, which is rejected only when normalized.
  R raw(0ull, 0ull, 1);
  EXPECT_EQ(ThrownText([&] { raw.normalize(); }), "division by zero.");
}

// Sums come out reduced and signed, for example -1/2 + 1/3 = -1/6. An exact zero result has sign
// +1.
TEST(Ratio, AdditionAndSigns) {
  ExpectRatio(R(1ull, 3ull) + R(1ull, 6ull), 1, 2, 1);
  ExpectRatio(R(1ull, 3ull) + -R(1ull, 3ull), 0, 1, 1);
  ExpectRatio(-R(1ull, 2ull) + R(1ull, 3ull), 1, 6, -1);
  ExpectRatio(-R(1ull, 2ull) + -R(1ull, 3ull), 5, 6, -1);
  ExpectRatio(R(1ull, 2ull) - R(5ull, 6ull), 1, 3, -1);
  ExpectRatio(R() + R(2ull, 3ull), 2, 3, 1);
  ExpectRatio(-R(2ull, 3ull) + R(), 2, 3, -1);
  ExpectRatio(-R(), 0, 1, 1);
  // Unnormalised operands still give the normal form.
  ExpectRatio(R(2ull, 4ull, 1) + R(2ull, 4ull, 1), 1, 1, 1);
}

// Products are reduced, for example 2/3 x 9/4 = 3/2. A negative plain integer carries its sign
// into the result, and multiplying by 0 gives +0.
TEST(Ratio, MultiplicationAndDivision) {
  ExpectRatio(R(2ull, 3ull) * R(9ull, 4ull), 3, 2, 1);
  ExpectRatio(-R(2ull, 3ull) * R(9ull, 4ull), 3, 2, -1);
  ExpectRatio(-R(2ull, 3ull) * -R(9ull, 4ull), 3, 2, 1);
  ExpectRatio(R(2ull, 3ull) * R(), 0, 1, 1);
  ExpectRatio(-R(2ull, 3ull) * 0, 0, 1, 1);
  ExpectRatio(R(2ull, 3ull) * 3ull, 2, 1, 1);
  ExpectRatio(3ull * R(2ull, 3ull), 2, 1, 1);
  ExpectRatio(static_cast<unsigned char>(6) * R(1ull, 4ull), 3, 2, 1);
  ExpectRatio(R(2ull, 3ull) * -3, 2, 1, -1);
  ExpectRatio(R(2ull, 3ull) / R(4ull, 9ull), 3, 2, 1);
  R x(3ull, 4ull);
  // 3/4 divided by -3 gives 1/4 with sign -1.
  x /= -3;
  ExpectRatio(x, 1, 4, -1);
  ExpectRatio(R(2ull, 3ull).GetInv(), 3, 2, 1);
  ExpectRatio(R(-2) / R(3), 2, 3, -1);
  ExpectRatio((-R(2ull, 3ull)).GetInv(), 3, 2, -1);
  // Mixed with plain numbers of any width and sign.
  R y(1ull << 41);
  y /= (1ull << 40);  // an unsigned divisor is never squeezed into an int
  ExpectRatio(y, 2, 1, 1);
  ExpectRatio(R(3ull, 4ull) * 4u, 3, 1, 1);
  ExpectRatio(4u * R(3ull, 4ull), 3, 1, 1);
  ExpectRatio(R(3ull, 4ull) * uint64_t{8}, 6, 1, 1);
  ExpectRatio(R(3ull, 4ull) * -8LL, 6, 1, -1);
  ExpectRatio(R(-5LL), 5, 1, -1);
  ExpectRatio(R(INT64_MIN), 1ull << 63, 1, -1);
  // Values and products that do not fit 32 bits throw std::overflow_error instead of truncating,
  // while 1/2 x 6 = 3 fits.
  EXPECT_THROW(R32(int64_t{-5000000000}), std::overflow_error);
  EXPECT_THROW(R32(uint64_t{5000000000}), std::overflow_error);
  EXPECT_THROW((void)(R32(1u) * uint64_t{5000000000}), std::overflow_error);  // not truncated
  EXPECT_EQ(R32(1u, 2u) * uint64_t{6}, R32(3u));
  EXPECT_TRUE(R(5ull) > 4u);
  EXPECT_FALSE(R(5ull) > 5LL);
  EXPECT_EQ(ThrownText([] { (void)R().GetInv(); }), "division by zero");
  EXPECT_EQ(ThrownText([] { (void)(R(1) / R()); }), "division by zero");
}

// Each case gives either the exact reduced result or std::overflow_error, and fits says which one
// is expected.
TEST(Ratio, ExactOrOverflowNearTheTopOfTheRange) {
  struct Case {
    const char* what;
    R a, b;
    bool add;  // else multiply
    bool fits;
    unsigned long long num, den;
    int sign;
  };
  // Worked: 1/(max-1) + 1/(max-1) = 2/(max-1), and since max-1 is even this reduces to
  // 1/((max-1)/2). For max/2^32 x -(2^32/3), the 2^32 cancels and max is divisible by 3, giving
  // -(max/3).
  const Case cases[] = {
      {"max + 0", R(kMax64), R(), true, true, kMax64, 1, 1},
      {"max - 1 + 1", R(kMax64 - 1), R(1), true, true, kMax64, 1, 1},
      {"max + 1", R(kMax64), R(1), true, false, 0, 0, 0},
      {"max + (-1)", R(kMax64), R(-1), true, true, kMax64 - 1, 1, 1},
      {"-max + (-1)", -R(kMax64), R(-1), true, false, 0, 0, 0},
      {"1/(max-1) + 1/(max-1)", R(1ull, kMax64 - 1), R(1ull, kMax64 - 1), true, true, 1, (kMax64 - 1) / 2, 1},
      // The common denominator 2^32 (2^31 - 1)(2^31 + 1) overflows 64 bits, the reduced sum does not.
      {"1/(2^32 (2^31-1)) + 1/(2^32 (2^31+1))", R(1ull, 9223372032559808512ull),
       R(1ull, 9223372041149743104ull), true, true, 1, 4611686018427387903ull, 1},
      // Unnormalised halves: the sum of the numerators needs 65 bits.
      {"2^63/2^63 + 2^63/2^63", R(1ull << 63, 1ull << 63, 1), R(1ull << 63, 1ull << 63, 1), true, true, 2, 1,
       1},
      {"1/max + 1/(max-1)", R(1ull, kMax64), R(1ull, kMax64 - 1), true, false, 0, 0, 0},
      {"(max-1)/max - (max-2)/(max-1)", R(kMax64 - 1, kMax64), -R(kMax64 - 2, kMax64 - 1), true, false, 0, 0,
       0},
      {"2^32 * 2^31", R(1ull << 32), R(1ull << 31), false, true, 1ull << 63, 1, 1},
      {"2^32 * 2^32", R(1ull << 32), R(1ull << 32), false, false, 0, 0, 0},
      {"max * 1/max", R(kMax64), R(1ull, kMax64), false, true, 1, 1, 1},
      {"max/2^32 * 2^32/3", R(kMax64, 1ull << 32), -R(1ull << 32, 3ull), false, true, kMax64 / 3, 1, -1},
      {"1/max * 1/2", R(1ull, kMax64), R(1ull, 2ull), false, false, 0, 0, 0},
  };
  // A fitting case checks the result. A refused case must leave r equal to its first operand, so a
  // throwing operator changes nothing.
  for (const Case& k : cases) {
    R r = k.a;
    if (k.fits) {
      if (k.add) {
        r += k.b;
      } else {
        r *= k.b;
      }
      ExpectRatio(r, k.num, k.den, k.sign);
      SCOPED_TRACE(k.what);
    } else {
      EXPECT_THROW(k.add ? (void)(r += k.b) : (void)(r *= k.b), std::overflow_error) << k.what;
      ExpectRatio(r, k.a.Num(), k.a.Den(), k.a.Sign());  // unchanged after a refusal
    }
  }
}

// compare(a, b, c, d) returns 1 when a/b < c/d, 0 when equal and -1 when greater. Comparing
// max/(max-1) with (max-1)/(max-2) needs cross products wider than 64 bits and must still be
// exact.
TEST(Ratio, CompareIsExactForAllValues) {
  EXPECT_EQ(R::compare(1, 3, 1, 2), 1);
  EXPECT_EQ(R::compare(2, 4, 1, 2), 0);
  EXPECT_EQ(R::compare(1, 2, 1, 3), -1);
  EXPECT_EQ(R::compare(kMax64, kMax64 - 1, kMax64 - 1, kMax64 - 2), 1);
  EXPECT_EQ(R::compare(kMax64 - 1, kMax64 - 2, kMax64, kMax64 - 1), -1);
  EXPECT_EQ(R::compare(kMax64, kMax64, 1, 1), 0);
  EXPECT_EQ(R::compare(0, 5, 0, 7), 0);
  EXPECT_EQ(R::compare(0, 5, 1, kMax64), 1);
}

// These cases mix signs, zero and plain integers. R() == -R() holds because zero is always stored
// with sign +1.
TEST(Ratio, Ordering) {
  const R half = R(1ull, 2ull), third = R(1ull, 3ull), fifth = R(1ull, 5ull);
  EXPECT_TRUE(-half < third);
  EXPECT_TRUE(-half < -third);
  EXPECT_FALSE(-third < -half);
  EXPECT_TRUE(R() < fifth);
  EXPECT_FALSE(R() < -fifth);
  EXPECT_TRUE(-fifth < R());
  EXPECT_TRUE(third < half);
  EXPECT_TRUE(third <= third);
  EXPECT_TRUE(half > third);
  EXPECT_FALSE(third > third);
  EXPECT_TRUE(half > 0);
  EXPECT_FALSE(-half > 0);
  EXPECT_TRUE(R(6ull, 4ull) == R(3ull, 2ull));
  EXPECT_TRUE(R(3ull, 2ull) != -R(3ull, 2ull));
  EXPECT_TRUE(R() == -R());
  EXPECT_TRUE(R() == 0 && 0 == R() && R(-2) != 2 && R(3) >= 3 && -R(1ull, 2ull) < 0);
  EXPECT_DOUBLE_EQ(-R(3ull, 4ull).ToLongDouble(), -0.75);
  EXPECT_DOUBLE_EQ(static_cast<double>(R(kMax64, 1ull)), 18446744073709551615.0);
}

// 4,000,000,000 + 400,000,000 and 4,000,000,000 x 2 both exceed 2^32 - 1 and throw. Results whose
// reduced form fits are exact.
TEST(Ratio, ThirtyTwoBitWidthRefusesWhatDoesNotFit) {
  R32 a(4000000000u);
  EXPECT_THROW(a += R32(400000000u), std::overflow_error);
  EXPECT_THROW(a *= R32(2u), std::overflow_error);
  EXPECT_EQ(R32(6u, 4u) * R32(2u, 3u), R32(1u));
  EXPECT_EQ(R32(1u, 3u) + R32(1u, 6u), R32(1u, 2u));
}

// Golden values of a plain transcription of the continued-fraction steps.
struct ApproxCase {
  // Expected result of RatioApprox(x, maxDen) at 64-bit and 32-bit width. A false fits flag means
  // that width must throw std::overflow_error.
  double x;
  uint32_t maxDen;
  bool fits64;
  unsigned long long num64, den64;
  int sign64;
  bool fits32;
  uint32_t num32, den32;
  int sign32;
};
// The rows come from the included file, in ApproxCase field order.
const ApproxCase kApproxCases[] = {
#include "wavgen/core/tests/wavcore/ratio_approx_golden.inc"
};

TEST(RatioApprox, MatchesTheGoldenValues) {
  for (const ApproxCase& k : kApproxCases) {
    SCOPED_TRACE(std::to_string(k.x) + " / " + std::to_string(k.maxDen));
    if (k.fits64) {
      const R r = RatioApprox<unsigned long long>(k.x, k.maxDen);
      ExpectRatio(r, k.num64, k.den64, k.sign64);
    } else {
      EXPECT_THROW(RatioApprox<unsigned long long>(k.x, k.maxDen), std::overflow_error);
    }
    if (k.fits32) {
      const R32 r = RatioApprox<uint32_t>(k.x, k.maxDen);
      EXPECT_EQ(r.Num(), k.num32);
      EXPECT_EQ(r.Den(), k.den32);
      EXPECT_EQ(r.Sign(), k.sign32);
    } else {
      EXPECT_THROW(RatioApprox<uint32_t>(k.x, k.maxDen), std::overflow_error);
    }
  }
}

// With denominators up to 1000, pi gives 355/113. At maxDen 1, 2.5 lies equally far from 2 and 3,
// and 2 is expected. 1/3 at maxDen 2 gives 1/2, at distance 1/6 against 1/3 for 0/1.
TEST(RatioApprox, PinnedValues) {
  ExpectRatio(RatioApprox<unsigned long long>(0.75, 1000), 3, 4, 1);
  ExpectRatio(RatioApprox<unsigned long long>(3.14159265358979, 1000), 355, 113, 1);
  ExpectRatio(RatioApprox<unsigned long long>(-0.5, 1), 0, 1, 1);  // tie: the convergent wins
  ExpectRatio(RatioApprox<unsigned long long>(2.5, 1), 2, 1, 1);
  ExpectRatio(RatioApprox<unsigned long long>(1.0 / 3.0, 2), 1, 2, 1);
  // A clock of 2.3 GHz over the largest 32-bit denominator is exact.
  ExpectRatio(RatioApprox<unsigned long long>(2.3e9, 0xFFFFFFFFu), 2300000000ull, 1, 1);
}

// A zero maximum denominator is an invalid argument, and NaN and infinity are domain errors. 1e20
// (above 2^64) and 5e9 (above 2^32) overflow the chosen width.
TEST(RatioApprox, RefusesBadArguments) {
  EXPECT_THROW(RatioApprox<unsigned long long>(0.5, 0), std::invalid_argument);
  EXPECT_THROW(RatioApprox<unsigned long long>(std::nan(""), 10), std::domain_error);
  EXPECT_THROW(RatioApprox<uint32_t>(INFINITY, 10), std::domain_error);
  EXPECT_THROW(RatioApprox<unsigned long long>(1e20, 10), std::overflow_error);
  EXPECT_THROW(RatioApprox<uint32_t>(5e9, 1), std::overflow_error);  // not truncated to 32 bits
}

// The best fraction with a denominator up to maxDen, searched over every denominator;
// distances in 64-bit-mantissa arithmetic, where x * den is exact for den <= 200.
struct Best {
  // dist is the best distance found, and second is the best distance of any other reduced
  // fraction, used to skip near-ties.
  long double dist, second;
  unsigned long long num, den;
};
// For each denominator only the floor and ceiling of ax x den can be nearest, so only those two
// numerators are tried. Non-reduced fractions, and 0 over anything but 1, are skipped so each
// value counts once. A new best moves the old best distance into second.
Best BruteForce(double ax, uint32_t maxDen) {
  Best b{INFINITY, INFINITY, 0, 1};
  for (uint32_t den = 1; den <= maxDen; ++den) {
    const long double scaled = static_cast<long double>(ax) * den;
    for (long double num : {floorl(scaled), ceill(scaled)}) {
      const long double d = fabsl(scaled - num) / den;
      // Equal values (2/4 beside 1/2) are not rivals.
      if (std::gcd(static_cast<unsigned long long>(num), static_cast<unsigned long long>(den)) != 1 &&
          num != 0) {
        continue;
      }
      if (num == 0 && den != 1) continue;
      if (d < b.dist) {
        b.second = b.dist;
        b = Best{d, b.second, static_cast<unsigned long long>(num), den};
      } else if (d < b.second && !(static_cast<unsigned long long>(num) == b.num && den == b.den)) {
        b.second = d;
      }
    }
  }
  return b;
}

// x spans 10^-6 to 10^3 with alternating sign, and maxDen runs from 1 to 200. The brute force
// works on |x| and the sign is checked separately: +1 when the numerator is 0. At least 2500 of
// the 3000 draws must be clear of near-ties.
TEST(RatioApprox, IsTheBestFractionForSmallDenominators) {
  std::mt19937_64 rnd(42);
  std::uniform_real_distribution<double> mag(-6.0, 3.0);
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    const double x = std::pow(10.0, mag(rnd)) * ((i & 1) ? -1.0 : 1.0);
    const uint32_t maxDen = 1 + static_cast<uint32_t>(rnd() % 200);
    const Best best = BruteForce(std::fabs(x), maxDen);
    // Near-ties may go either way through the double-precision distances.
    if (best.second - best.dist <= 1e-12L * std::fabs(x)) continue;
    const R r = RatioApprox<unsigned long long>(x, maxDen);
    EXPECT_EQ(r.Num(), best.num) << x << " / " << maxDen;
    EXPECT_EQ(r.Den(), best.den) << x << " / " << maxDen;
    EXPECT_EQ(r.Sign(), (x < 0 && r.Num() != 0) ? -1 : 1);
    ++checked;
  }
  EXPECT_GT(checked, 2500);
}

// When one argument is zero, the other is returned.
TEST(GcdEvaluator, Integers) {
  EXPECT_EQ(GcdEvaluator<uint32_t>()(12u, 18u), 6u);
  EXPECT_EQ(GcdEvaluator<uint32_t>()(0u, 18u), 18u);
  EXPECT_EQ(GcdEvaluator<uint32_t>()(18u, 0u), 18u);
  EXPECT_EQ(GcdEvaluator<unsigned long long>()(kMax64, 5ull), 5ull);
  EXPECT_EQ(GcdEvaluator<unsigned long>()(1ul << 40, 3ul << 20), 1ul << 20);
}

// The double GCD returns 0 for NaN, infinity, a value below its tolerance and 2e19. Its result for
// 0.3 and 0.2 is pinned bit for bit.
TEST(GcdEvaluator, Doubles) {
  const GcdEvaluator<double> gcd;
  EXPECT_NEAR(gcd(0.3, 0.2), 0.1, 1e-15);
  EXPECT_EQ(gcd(0.3, 0.2), 0.09999999999999998);  // the same bits as the instrument
  EXPECT_EQ(gcd(1.0, 0.0), 1.0);
  EXPECT_EQ(gcd(0.0, 2.5), 2.5);
  EXPECT_EQ(gcd(-3.0, 3.0), 3.0);
  EXPECT_EQ(gcd(std::nan(""), 1.0), 0.0);
  EXPECT_EQ(gcd(1.0, INFINITY), 0.0);
  EXPECT_EQ(gcd(1.0, 1e-17), 0.0);  // below the tolerance
  EXPECT_EQ(gcd(2e19, 3.0), 0.0);
  EXPECT_EQ(gcd(1e6, 2.5e5), 2.5e5);
}

// -1e-20 is expected to give 360 rather than 0, so the upper end of the range can be reached.
// Modulo by zero throws std::domain_error, and a default Triple holds zeros.
TEST(NumericHelpers, AnglesModuloFinite) {
  EXPECT_EQ(NormalizeAngle(-90.0), 270.0);
  EXPECT_EQ(NormalizeAngle(720.0), 0.0);
  EXPECT_EQ(NormalizeAngle(359.5), 359.5);
  EXPECT_EQ(NormalizeAngle(-1e-20), 360.0);
  EXPECT_EQ(NormalizeAngle(-720.0), 0.0);
  EXPECT_EQ(Modulo<unsigned long long>(17, 5), 2ull);
  EXPECT_THROW(Modulo<unsigned long long>(17, 0), std::domain_error);
  EXPECT_TRUE(Is_Finite(1.0));
  EXPECT_FALSE(Is_Finite(std::nan("")));
  EXPECT_FALSE(Is_Finite(-INFINITY));
  const Triple<R, unsigned long long, unsigned long long> t;
  EXPECT_EQ(t.first, R());
  EXPECT_EQ(t.second, 0ull);
  const Triple<R, unsigned long long, unsigned long long> u(R(1ull, 2ull), 3, 4), v(u);
  EXPECT_EQ(v.first, R(1ull, 2ull));
  EXPECT_EQ(v.third, 4ull);
}

// RES_INACCURTE maps to the same unknown text as an unlisted code, is not OK and counts as failed.
// The limits are pinned to the 32-bit and 64-bit maxima and to INT64_MIN.
TEST(RetCode, TextsAndTests) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {RetCode::RES_OK, "Operation successful."},
      {RetCode::RES_INACCURTE, "Unknown RetCode."},
      {RetCode::ERR_NOTIMPL, "Not implemented."},
      {RetCode::ERR_POINTER, "Invalid pointer."},
      {RetCode::ERR_FAIL, "Unspecified failure."},
      {RetCode::ERR_CONFLICT, "Settings conflict."},
      {RetCode::ERR_OUTOFMEMORY, "Not enough memory."},
      {RetCode::ERR_INVALIDARG, "Invalid argument(s)."},
      {0x80004002u, "Unknown RetCode."},
  };
  for (const Case& k : cases) EXPECT_STREQ(RetCode::ToString(k.code), k.text) << std::hex << k.code;
  EXPECT_TRUE(RetCode::IsOk(RetCode::RES_OK));
  EXPECT_FALSE(RetCode::IsOk(RetCode::RES_INACCURTE));
  EXPECT_TRUE(RetCode::Failed(RetCode::RES_INACCURTE));
  EXPECT_FALSE(RetCode::Failed(RetCode::RES_OK));
  EXPECT_EQ(Limits::size_t_max, 4294967295u);
  EXPECT_EQ(Limits::uint_type_max, 18446744073709551615ull);
  EXPECT_EQ(Limits::int_type_min, INT64_MIN);
  EXPECT_EQ(Limits::ratio_base_type_max, kMax64);
}

}  // namespace
}  // namespace KavorElectronics::WavGen::ModCore
