// Rounding and the digit generator behind the front panel's number display.
#include <cmath>
#include <cstdint>

#include "firmware/foundation/ke_util.h"

namespace {

char g_cvtBuf[kCvtBufSize];
char g_emptyText[1] = {'\0'};

// Digits of value into buf (size L): n digits after the point (fcvt) or n
// significant digits (ecvt), one more generated for rounding. Positions are kept as
// indices so that nothing points outside the buffer.
char* cvt(double value, int n, int* decpt, int* sign, char* buf, uint32_t size, bool ecvt) {
  int decDummy = 0;
  int signDummy = 0;
  if (decpt == nullptr) decpt = &decDummy;
  if (sign == nullptr) sign = &signDummy;
  *decpt = 0;
  *sign = 0;

  const int64_t L = buf != nullptr ? size : 0;
  if (L >= 1) buf[0] = '\0';
  if (L <= 1) return buf != nullptr ? buf : g_emptyText;

  int64_t digits = n < 0 ? 0 : n;
  if (digits + 1 >= L) digits = L - 2;

  if (value < 0) {
    *sign = 1;
    value = -value;
  }
  // Infinity and NaN have no digits.
  if (!std::isfinite(value)) return buf;

  int64_t x = 0;
  int64_t p = 0;  // write position
  double I = 0.0;
  double F = std::modf(value, &I);

  if (I != 0.0) {
    int64_t p1 = L;
    while (p1 > 0 && I != 0.0) {
      const double g = std::modf(I / 10.0, &I);
      buf[--p1] = static_cast<char>(static_cast<int>((g + 0.03) * 10.0) + '0');
      ++x;
    }
    while (p1 < L) buf[p++] = buf[p1++];
  } else if (F > 0.0) {
    double t;
    while ((t = F * 10.0) < 1.0) {
      F = t;
      --x;
    }
  }

  int64_t last = digits + (ecvt ? 0 : x);
  *decpt = static_cast<int>(x);
  if (last < 0) {
    buf[0] = '\0';
    return buf;
  }
  while (p <= last && p < L) {
    double d = 0.0;
    F = std::modf(F * 10.0, &d);
    buf[p++] = static_cast<char>(static_cast<int>(d) + '0');
  }
  if (last >= L) {
    buf[L - 1] = '\0';
    return buf;
  }

  // Round at the extra digit, which itself is dropped.
  int64_t end = last;
  int64_t q = last;
  buf[q] = static_cast<char>(buf[q] + 5);
  while (buf[q] > '9') {
    buf[q] = '0';
    if (q > 0) {
      ++buf[--q];
    } else {
      buf[q] = '1';
      ++*decpt;
      if (!ecvt) {
        if (end > 0) buf[end] = '0';
        // The text grows by one digit, but never past the buffer.
        if (end + 1 < L) ++end;
      }
    }
  }
  buf[end] = '\0';
  return buf;
}

}  // namespace

double ke_round(double value, int32_t digits) {
  if (digits < 0 || digits > 14) return value;
  const double scale = std::pow(10.0, digits);
  const double signFactor = std::signbit(value) ? -1.0 : 1.0;
  double i = 0.0;
  const double f = std::modf(std::fabs(value), &i);
  const double q = std::floor(f * scale + 0.5);
  return (i + q / scale) * signFactor;
}

char* ke_fcvt_buf(double value, int digits, int* decpt, int* sign, char* buf, uint32_t size) {
  return cvt(value, digits, decpt, sign, buf, size, false);
}

char* ke_ecvt_buf(double value, int digits, int* decpt, int* sign, char* buf, uint32_t size) {
  return cvt(value, digits, decpt, sign, buf, size, true);
}

char* ke_fcvt(double value, int digits, int* decpt, int* sign) {
  return cvt(value, digits, decpt, sign, g_cvtBuf, kCvtBufSize, false);
}

char* ke_ecvt(double value, int digits, int* decpt, int* sign) {
  return cvt(value, digits, decpt, sign, g_cvtBuf, kCvtBufSize, true);
}
