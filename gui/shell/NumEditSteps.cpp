// Knob and arrow steps of the value-edit engine: one step up or down at the digit under
// the cursor, by value type, with the sign toggle, the step shrink of signed integers,
// the float rule and the near-zero rule of doubles.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "gui/shell/NumEdit.h"
#include "gui/shell/NumEntry.h"

namespace {

using numedit::saturate;

template <class T>
T stepOf(const EDITEX_Obj* r) {
  T s;
  std::memcpy(&s, r->stepValue.bytes, sizeof s);
  return s;
}

template <class T>
void setStep(EDITEX_Obj* r, T s) {
  _ALL_TYPE_ a{};
  std::memcpy(a.bytes, &s, sizeof s);
  r->stepValue = a;
}

template <class T>
T valueOf(const S_GenAtt& v) {
  return v.Value<T>();
}

// The integer logarithm of a positive number: its count of decimal digits less one.
int ilog10(std::uint64_t x) {
  int n = 0;
  for (; x >= 10; x /= 10) ++n;
  return n;
}

std::uint64_t pow10u(int d) {
  std::uint64_t p = 1;
  for (; d > 0; --d) p *= 10;
  return p;
}

// x rounded to a multiple of k: truncate(x/k + half) × k, in the magnitude.
long double toMultiple(long double x, long double k, long double half) { return std::trunc(x / k + half) * k; }

// The step shrinks to the leading digit of a smaller magnitude m (0 < m < s) and the
// exponent follows it.
template <class T>
void shrink(EDITEX_Obj* r, T& s, std::uint64_t m) {
  const int d = ilog10(static_cast<std::uint64_t>(s)) - ilog10(m);
  s = static_cast<T>(static_cast<std::uint64_t>(s) / pow10u(d));
  r->exponent -= d;
}

// ---- Bytes and 16-bit integers -----------------------------------------------------

bool byteStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const int s = r->stepValue.ucVal;
  const bool isSigned = v->Tag() == kGenAttS8;
  const int x = isSigned ? valueOf<std::int8_t>(*v) : valueOf<std::uint8_t>(*v);
  const int res = up ? x + s : x - s;
  if (res < (isSigned ? -128 : 0) || res > (isSigned ? 127 : 255)) return false;
  if (isSigned)
    v->SetValue(static_cast<std::int8_t>(res));
  else
    v->SetValue(static_cast<std::uint8_t>(res));
  return true;
}

bool shortStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const int s = stepOf<std::int16_t>(r);
  const int k = r->step;
  const int x = valueOf<std::int16_t>(*v);
  int res = 0;
  if (up) {
    res = x + s;
    if (res > 32767) return false;
    if (x < 0 && ((res == 0 && s > 9) || (res != 0 && -res < s))) return false;
  } else {
    res = x - s;
    if (res < -32768) return false;
    const bool neg = (r->options & EDITEX_MASK_SIGN) && res < 0;
    int m = neg ? -res : res;
    if (m < s) {
      if (s < 10) {
        if (m < 0) m = 0;
      } else if (k < 2 || m < s / k) {
        return false;
      }
    }
    res = neg ? -m : m;
  }
  v->SetValue(static_cast<std::int16_t>(res));
  return true;
}

bool ushortStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const int s = stepOf<std::uint16_t>(r);
  const int k = r->step;
  const int x = valueOf<std::uint16_t>(*v);
  const int res = up ? x + s : x - s;
  if (up ? res > 65535 : res < 0) return false;
  if (!up && res < s && s >= 10 && (k < 2 || res < s / k)) return false;
  v->SetValue(static_cast<std::uint16_t>(res));
  return true;
}

// ---- Unsigned 32 and 64 bits ----------------------------------------------------------

template <class T>
bool unsignedStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const bool wide = std::is_same_v<T, std::uint64_t>;
  const T s = stepOf<T>(r);
  const long long k = r->step;
  T x = valueOf<T>(*v);
  if (up) {
    // 32 bits add max(s, k) and keep multiples of k; 64 bits add s.
    const T amount = wide ? s : std::max<T>(s, static_cast<T>(std::max<long long>(k, 0)));
    if (x > std::numeric_limits<T>::max() - amount) return false;
    x += amount;
    if (!wide && k > 1 && x % k != 0) {
      const long double m = toMultiple(x, static_cast<long double>(k), 0.5L);
      if (m > static_cast<long double>(std::numeric_limits<T>::max())) return false;
      x = static_cast<T>(m);
    }
  } else {
    if (x < s) return false;
    x -= s;
    if (k > 1 && x % k != 0) x = static_cast<T>(toMultiple(x, static_cast<long double>(k), 0.49999L));
    // Below the step at a digit of tens or more: 64 bits refuse reaching 0 as well.
    if (x < s && s >= 10 && (k < 2 || ((wide || x != 0) && x < s / static_cast<T>(k)))) return false;
  }
  v->SetValue(x);
  return true;
}

// ---- Signed 32 and 64 bits ------------------------------------------------------------

template <class T>
bool signedStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  T s = stepOf<T>(r);
  const T k = static_cast<T>(r->step);
  const T x = valueOf<T>(*v);
  const T amount = std::max(s, k);
  if (s < k) {
    s = k;
    setStep(r, s);
  }
  const bool negBefore = x < 0;
  T res{};
  if (up) {
    if (__builtin_add_overflow(x, amount, &res)) res = std::numeric_limits<T>::max();
    if (negBefore && res > 0) {  // across zero: the plain sum
      v->SetValue(res);
      return true;
    }
    if (k > 1 && res % k != 0) {
      const long double m = toMultiple(negBefore ? -static_cast<long double>(res) : res, k, 0.5L);
      res = saturate<T>(negBefore ? -m : m);
    }
    if (negBefore) {
      if (res == 0 && s > 9) {
        r->exponent = 0;
        setStep(r, std::max<T>(k, 1));
      } else if (res < 0 && res != std::numeric_limits<T>::lowest() && -res < s) {
        shrink(r, s, static_cast<std::uint64_t>(-res));
        setStep(r, s);
      }
    }
    v->SetValue(res);
    return true;
  }
  if (__builtin_sub_overflow(x, amount, &res)) res = std::numeric_limits<T>::lowest();
  if (res < 0 && !(r->options & EDITEX_MASK_SIGN)) {  // across zero without the sign position: the plain sum
    v->SetValue(res);
    return true;
  }
  const bool neg = res < 0;
  std::uint64_t m = neg ? static_cast<std::uint64_t>(-(res + 1)) + 1 : static_cast<std::uint64_t>(res);
  if (k > 1 && m % static_cast<std::uint64_t>(k) != 0)
    m = static_cast<std::uint64_t>(toMultiple(static_cast<long double>(m), k, 0.49999L));
  if (m > 0 && s > 0 && m < static_cast<std::uint64_t>(s)) {
    shrink(r, s, m);
    setStep(r, s);
  }
  if (s > 0 && m < static_cast<std::uint64_t>(s) && s >= 10 &&
      (k < 2 || (m != 0 && m < static_cast<std::uint64_t>(s / k))))
    return false;
  if (m == 0) {
    r->exponent = 0;
    setStep(r, std::max<T>(k, 1));
  }
  v->SetValue(saturate<T>(neg ? -static_cast<long double>(m) : static_cast<long double>(m)));
  return true;
}

// ---- Floats ---------------------------------------------------------------------------

// The exponent of a magnitude below the step: -1, -2 or -3 by its logarithm, else as it is.
void smallExponent(EDITEX_Obj* r, double magnitude) {
  if (magnitude > 0) {
    const double l = std::log10(magnitude);
    if (l >= -1)
      r->exponent = -1;
    else if (l >= -2)
      r->exponent = -2;
    else if (l >= -3)
      r->exponent = -3;
  }
  setStep(r, static_cast<float>(std::pow(10.0, r->exponent)));
}

// A multiple of 0.001, rounded by `half` (-0.5 toward the next lower multiple for the
// negative increments, +0.5 half up).
double thousandths(double x, double half) { return std::trunc((x * 10000 + half) / 10) * 10 / 10000; }

bool floatStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const double s = stepOf<float>(r);
  const double x = valueOf<float>(*v);
  if (up) {
    double res = x + s;
    if (res > -1 && res < 0) res = thousandths(res, -0.5);
    if (x < 0) {
      if (!(r->options & EDITEX_MASK_NEAR_ZERO)) {
        if (res == 0 || -res < s) return false;
      } else if (-res < s) {
        if (res > -1 && res < 0) smallExponent(r, -res);
        v->SetValue(static_cast<float>(res));
        return true;
      }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%+9.3e", res);
    float rounded = 0;
    std::sscanf(text, "%f", &rounded);
    v->SetValue(rounded);
    return true;
  }
  const bool neg = (r->options & EDITEX_MASK_SIGN) && x <= 0;
  double m = neg ? -x - (-s) : x - s;
  m = thousandths(m, 0.5);
  if (m < s) {
    if (r->options & EDITEX_MASK_NEAR_ZERO)
      smallExponent(r, m);
    else if ((r->options & EDITEX_MASK_FLOAT_ZERO) && r->exponent == -1)
      m = 0;
    else
      return false;
  }
  v->SetValue(static_cast<float>(neg ? -m : m));
  return true;
}

// ---- Doubles --------------------------------------------------------------------------

// Near zero a double is cut to 10 ps and the step follows its leading digit; below 10 ps
// the step is refused with the cursor moved one place left.
bool nearZero(EDITEX_Obj* r, double& x, bool up) {
  double s = stepOf<double>(r);
  if (!up && x >= -1e-12 && x < 1e-12) {
    x = 0;
  } else if (up ? (x > -1 && x < 0) : (x > 0 && x < 1)) {
    const double q = std::trunc((x * 1e12 + (up ? -0.5 : 0.5)) / 10);
    x = q * 10 / 1e12;
    if (q != 0) {
      const int e = static_cast<int>(std::trunc(std::log10(std::fabs(q) * 10))) - 12;
      if (e < r->exponent) {
        s /= std::pow(10.0, r->exponent - e);
        r->exponent = e;
        setStep(r, s);
      }
    }
  }
  if (s < 1e-11) {
    r->exponent = -11;
    setStep(r, 1e-11);
    if (r->cursor > 0) --r->cursor;
    return false;
  }
  return true;
}

bool doubleStep(EDITEX_Obj* r, S_GenAtt* v, bool up) {
  const double s = stepOf<double>(r);
  double x = valueOf<double>(*v);
  x = up ? x + s : x - s;
  if (r->options & EDITEX_MASK_NEAR_ZERO) {
    if (!nearZero(r, x, up)) return false;
  } else if (!up && x < s) {
    return false;
  }
  v->SetValue(x);
  return true;
}

// ---- Sign ----------------------------------------------------------------------------

bool signTag(std::uint8_t tag) {
  return tag == kGenAttS16 || tag == kGenAttFloat || tag == kGenAttDouble || tag == kGenAttS32 || tag == kGenAttS64;
}

template <class T>
void negate(S_GenAtt* v) {
  const T x = valueOf<T>(*v);
  if constexpr (std::is_integral_v<T>)
    v->SetValue(x == std::numeric_limits<T>::lowest() ? std::numeric_limits<T>::max() : static_cast<T>(-x));
  else
    v->SetValue(x == 0 ? T{0} : -x);  // zero stays positive
}

void toggleSign(S_GenAtt* v) {
  switch (v->Tag()) {
    case kGenAttS16: negate<std::int16_t>(v); break;
    case kGenAttFloat: negate<float>(v); break;
    case kGenAttDouble: negate<double>(v); break;
    case kGenAttS32: negate<std::int32_t>(v); break;
    default: negate<std::int64_t>(v); break;
  }
}

}  // namespace

bool EDITEX__StepValue(EDITEX_Obj* r, int operation, S_GenAtt* candidate) {
  const bool up = operation == kEditIncrement;
  const std::uint8_t tag = candidate->Tag();
  if ((r->options & EDITEX_MASK_SIGN) && r->cursor == 0 && signTag(tag)) {
    toggleSign(candidate);
    return true;
  }
  switch (tag) {
    case kGenAttS8:
    case kGenAttU8: return byteStep(r, candidate, up);
    case kGenAttS16: return shortStep(r, candidate, up);
    case kGenAttU16: return ushortStep(r, candidate, up);
    case kGenAttFloat: return floatStep(r, candidate, up);
    case kGenAttDouble: return doubleStep(r, candidate, up);
    case kGenAttU32: return unsignedStep<std::uint32_t>(r, candidate, up);
    case kGenAttS32: return signedStep<std::int32_t>(r, candidate, up);
    case kGenAttS64: return signedStep<std::int64_t>(r, candidate, up);
    case kGenAttU64: return unsignedStep<std::uint64_t>(r, candidate, up);
    default: return false;
  }
}
