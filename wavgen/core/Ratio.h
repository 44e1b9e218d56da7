#pragma once
// Exact fractions of unsigned integers with a separate sign. The engines choose sample
// clocks, cycle lengths and segment lengths that must divide each other exactly, so they
// compute with these instead of floating point.
//
// Normal form (every operation except the three-argument constructor produces it):
// numerator and denominator without a common divisor, zero is 0/1 with sign +1.
//
// Sums and products are computed exactly in 128 bits and reduced; when the reduced
// result does not fit T the operation throws std::overflow_error rather than returning
// a wrapped value. A zero denominator throws std::domain_error.
#include <concepts>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace KavorElectronics::WavGen::ModCore {

// The widths the library uses: unsigned long long (frequency hops), uint32_t (the
// instrument's unsigned int and unsigned long).
template <class T>
concept RatioBaseType =
    std::unsigned_integral<T> && !std::same_as<T, bool> && (sizeof(T) == 4 || sizeof(T) == 8);

namespace RatioDetail {

using U128 = unsigned __int128;

inline U128 Gcd128(U128 a, U128 b) {
  while (b != 0) {
    if ((a >> 64) == 0 && (b >> 64) == 0) {
      return std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    }
    const U128 r = a % b;
    a = b;
    b = r;
  }
  return a;
}

[[noreturn]] inline void ThrowOverflow(const char* what) {
  throw std::overflow_error(std::string("fraction overflow in ") + what);
}

}  // namespace RatioDetail

template <RatioBaseType T>
class Ratio {
 public:
  using base_type = T;

  constexpr Ratio() = default;
  // |n| over 1 (2^31 for the most negative int), sign of n.
  constexpr Ratio(int n)  // NOLINT(google-explicit-constructor): numbers mix freely with fractions
      : num_(n < 0 ? static_cast<T>(0u - static_cast<uint32_t>(n)) : static_cast<T>(n)),
        sign_(n < 0 ? -1 : 1) {}
  constexpr Ratio(T n) : num_(n) {}              // NOLINT(google-explicit-constructor)
  constexpr Ratio(unsigned char n) : num_(n) {}  // NOLINT(google-explicit-constructor)
  // Any other unsigned type (uint64_t beside unsigned long long, uint16_t, a 64-bit value
  // for 32-bit T); std::overflow_error when n does not fit T.
  template <std::unsigned_integral U>
  requires(!std::same_as<U, T> && !std::same_as<U, unsigned char> &&
           !std::same_as<U, bool>) constexpr Ratio(U n)
      : num_(Narrow(n)) {}  // NOLINT(google-explicit-constructor)
  // Any other signed type: |n| over 1 with the sign of n; std::overflow_error when |n| does
  // not fit T.
  template <std::signed_integral S>
  requires(!std::same_as<S, int>) constexpr Ratio(S n)
      : Ratio(FromSigned(n)) {}  // NOLINT(google-explicit-constructor)
  // Normalised; throws std::domain_error("division by zero.") for a zero denominator.
  Ratio(const T& num, const T& den) : num_(num), den_(den) { normalize(); }
  // Stored as given, not normalised (the sign is kept as +1 or -1).
  constexpr Ratio(const T& num, const T& den, int sign) : num_(num), den_(den), sign_(sign < 0 ? -1 : 1) {}

  constexpr const T& Num() const { return num_; }
  constexpr const T& Den() const { return den_; }
  constexpr int Sign() const { return sign_; }
  constexpr bool IsZero() const { return num_ == 0; }

  void normalize() {
    if (den_ == 0) throw std::domain_error("division by zero.");
    if (num_ == 0) {
      den_ = 1;
      sign_ = 1;
      return;
    }
    if (num_ == 1 || den_ == 1) return;
    const T g = std::gcd(num_, den_);
    if (g > 1) {
      num_ /= g;
      den_ /= g;
    }
  }

  constexpr Ratio operator-() const { return num_ == 0 ? *this : Ratio(num_, den_, -sign_); }

  // +1 when num1/den1 < num2/den2, 0 when equal, -1 when greater; exact for all values.
  // A zero denominator counts as a zero product, as the comparison by cross products gives.
  static constexpr int compare(const T& num1, const T& den1, const T& num2, const T& den2) {
    const RatioDetail::U128 p = static_cast<RatioDetail::U128>(num1) * den2;
    const RatioDetail::U128 q = static_cast<RatioDetail::U128>(num2) * den1;
    return q > p ? 1 : (q == p ? 0 : -1);
  }

  // The magnitude sum num1/den1 + num2/den2 when sameSign, otherwise the difference
  // num1/den1 - num2/den2 with its sign. Exact; normalised; throws std::overflow_error when
  // the result does not fit T.
  static Ratio add(const T& num1, const T& den1, const T& num2, const T& den2, bool sameSign) {
    using RatioDetail::U128;
    const T g = std::gcd(den1, den2);
    U128 p, q, den;
    if (g <= 1) {
      p = static_cast<U128>(num1) * den2;
      q = static_cast<U128>(num2) * den1;
      den = static_cast<U128>(den1) * den2;
    } else {
      const T t = den1 / g;
      den = static_cast<U128>(den2) * t;
      p = static_cast<U128>(num1) * (den2 / g);
      q = static_cast<U128>(t) * num2;
    }
    U128 num;
    int sign = 1;
    if (sameSign) {
      if (__builtin_add_overflow(p, q, &num)) RatioDetail::ThrowOverflow("add");
    } else if (p == q) {
      return Ratio();
    } else if (q < p) {
      num = p - q;
    } else {
      num = q - p;
      sign = -1;
    }
    return FromWide(num, den, sign, "add");
  }

  Ratio& operator+=(const Ratio& b) {
    if (b.num_ == 0) return *this;
    if (num_ == 0) return *this = b;
    const bool negative = sign_ < 0;
    Ratio r = add(num_, den_, b.num_, b.den_, sign_ == b.sign_);
    if (negative) r = -r;
    return *this = r;
  }
  Ratio& operator-=(const Ratio& b) { return *this += -b; }

  Ratio& operator*=(const Ratio& b) {
    if (num_ == 0) return *this;
    if (b.num_ == 0) return *this = Ratio();
    using RatioDetail::U128;
    // Cross-reduce first, so that the products stay small where they can.
    T a = num_, e = b.den_;
    if (const T g1 = std::gcd(a, e); g1 > 1) {
      a /= g1;
      e /= g1;
    }
    T bn = b.num_, d = den_;
    if (const T g2 = std::gcd(bn, d); g2 > 1) {
      bn /= g2;
      d /= g2;
    }
    return *this = FromWide(static_cast<U128>(a) * bn, static_cast<U128>(e) * d, sign_ * b.sign_, "multiply");
  }

  // Throws std::domain_error("division by zero") for a zero divisor.
  Ratio& operator/=(const Ratio& d) {
    if (d.num_ == 0) throw std::domain_error("division by zero");
    return *this *= Ratio(d.den_, d.num_, d.sign_);
  }

  Ratio GetInv() const {
    if (num_ == 0) throw std::domain_error("division by zero");
    return Ratio(den_, num_, sign_);
  }

  // sign x num / den in double precision (the instrument's long double).
  constexpr double ToLongDouble() const {
    return static_cast<double>(sign_) * static_cast<double>(num_) / static_cast<double>(den_);
  }
  explicit constexpr operator double() const { return ToLongDouble(); }

  Ratio operator*(const Ratio& b) const { return Ratio(*this) *= b; }
  Ratio operator/(const Ratio& b) const { return Ratio(*this) /= b; }
  Ratio operator+(const Ratio& b) const { return Ratio(*this) += b; }
  Ratio operator-(const Ratio& b) const { return Ratio(*this) -= b; }

  // Equality relies on the normal form.
  friend constexpr bool operator==(const Ratio& a, const Ratio& b) {
    if (a.num_ != b.num_) return false;
    return a.num_ == 0 || (a.den_ == b.den_ && a.sign_ == b.sign_);
  }
  friend constexpr bool operator<(const Ratio& a, const Ratio& b) {
    if (a.num_ == 0) return b.num_ != 0 && b.sign_ > 0;
    if (b.num_ == 0) return a.sign_ < 0;
    if (a.sign_ != b.sign_) return a.sign_ < b.sign_;
    return compare(a.num_, a.den_, b.num_, b.den_) * a.sign_ > 0;
  }
  friend constexpr bool operator<=(const Ratio& a, const Ratio& b) { return a == b || a < b; }
  friend constexpr bool operator>(const Ratio& a, const Ratio& b) { return !(a <= b); }
  friend constexpr bool operator>=(const Ratio& a, const Ratio& b) { return !(a < b); }
  // Signed numbers convert through Ratio(S), never to a huge unsigned or a truncated int.
  template <std::signed_integral S>
  friend constexpr bool operator>(const Ratio& a, const S& b) {
    return a > Ratio(b);
  }

  friend Ratio operator*(const T& a, const Ratio& b) { return Ratio(a) *= b; }
  friend Ratio operator*(const Ratio& a, const T& b) { return Ratio(a) *= Ratio(b); }
  // Other unsigned numbers (unsigned char, uint16_t, 32-bit beside 64-bit T, uint64_t beside
  // unsigned long long, 64-bit beside 32-bit T) multiply without ambiguity or truncation.
  template <std::unsigned_integral U>
  requires(!std::same_as<U, T> && !std::same_as<U, bool>) friend Ratio operator*(const U& a, const Ratio& b) {
    return Ratio(Narrow(a)) *= b;
  }
  template <std::unsigned_integral U>
  requires(!std::same_as<U, T> && !std::same_as<U, bool>) friend Ratio operator*(const Ratio& a, const U& b) {
    return Ratio(a) *= Ratio(Narrow(b));
  }
  template <std::signed_integral S>
  friend Ratio operator*(const S& a, const Ratio& b) {
    return Ratio(a) *= b;
  }
  template <std::signed_integral S>
  friend Ratio operator*(const Ratio& a, const S& b) {
    return Ratio(a) *= Ratio(b);
  }
  template <std::signed_integral S>
  friend Ratio& operator/=(Ratio& a, const S& b) {
    return a /= Ratio(b);
  }

 private:
  template <std::unsigned_integral U>
  static constexpr T Narrow(U n) {
    if (n > std::numeric_limits<T>::max()) RatioDetail::ThrowOverflow("conversion");
    return static_cast<T>(n);
  }

  template <std::signed_integral S>
  static constexpr Ratio FromSigned(S n) {
    using US = std::make_unsigned_t<S>;
    const US mag = n < 0 ? static_cast<US>(US{0} - static_cast<US>(n)) : static_cast<US>(n);
    if (mag > std::numeric_limits<T>::max()) RatioDetail::ThrowOverflow("conversion");
    return Ratio(static_cast<T>(mag), T{1}, n < 0 ? -1 : 1);
  }

  // Reduces a wide fraction and checks that it fits T.
  static Ratio FromWide(RatioDetail::U128 num, RatioDetail::U128 den, int sign, const char* what) {
    if (den == 0) throw std::domain_error("division by zero.");
    if (num == 0) return Ratio();
    if (const RatioDetail::U128 g = RatioDetail::Gcd128(num, den); g > 1) {
      num /= g;
      den /= g;
    }
    constexpr RatioDetail::U128 kMax = std::numeric_limits<T>::max();
    if (num > kMax || den > kMax) RatioDetail::ThrowOverflow(what);
    return Ratio(static_cast<T>(num), static_cast<T>(den), sign);
  }

  T num_ = 0;
  T den_ = 1;
  int32_t sign_ = 1;
};

}  // namespace KavorElectronics::WavGen::ModCore
