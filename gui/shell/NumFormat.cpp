// Number texts of the front panel: the four formatters, the composer that adds prefix,
// unit, cursor and grouping, and the digit reduction of finished texts.
#include "gui/shell/NumFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/foundation/ke_util.h"

namespace {

// Working text of the formatters, valid until the next call. It holds the longest
// intermediate text: a float printed without scaling (up to 39 digits, sign, point and
// decimals) and the grouped text with prefix and unit, before the cut to the caller's
// kNumTextSize.
constexpr std::size_t kWorkSize = 64;
char m_sz[kWorkSize];

constexpr char kPrefixLetters[] = "pnum kMG";  // index e/3 + 4
constexpr int kBlankPrefix = 4;

int DigitCount(std::uint32_t word) { return static_cast<int>(word & kFmtDigits); }

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The position of the decimal point of value printed with the given decimals
// (0 for zero and for 0.1 up to below 1, -1 for 0.01 up to below 0.1, ...).
int DecimalPoint(double value, int decimals) {
  char digits[kCvtBufSize];
  int decpt = 0;
  int sign = 0;
  ke_fcvt_buf(value, decimals, &decpt, &sign, digits, sizeof digits);
  return decpt;
}

// Prints value with the given decimals after a sign prefix (may be empty) into m_sz. A
// negative count of decimals prints none.
void PrintFixed(const char* sign, int decimals, double value) {
  std::snprintf(m_sz, sizeof m_sz, "%s%.*f", sign, std::max(decimals, 0), value);
}

// Keeps the first `keep` characters of m_sz (none when keep is negative).
void KeepChars(int keep) {
  const std::size_t k = static_cast<std::size_t>(std::max(keep, 0));
  if (std::strlen(m_sz) > k) m_sz[k] = '\0';
}

// Keeps n characters after the point of m_sz (a text without a point stays).
void KeepAfterPoint(int n) {
  char* point = std::strchr(m_sz, '.');
  if (point != nullptr && std::strlen(point + 1) > static_cast<std::size_t>(n)) point[1 + n] = '\0';
}

// The prefix letter of exponent e, or 0 for none.
char PrefixLetter(int e, const char* unit) {
  const int i = e / 3 + 4;
  if (i < 0 || i == kBlankPrefix) return 0;
  if (i < kBlankPrefix * 2) return kPrefixLetters[i];
  // Beyond giga: 'z' behind a unit, nothing without one.
  return (unit != nullptr && unit[0] != '\0') ? 'z' : 0;
}

// Cursor index in a text without a point.
struct SmallUnitRule {
  int maxExponent;
  std::uint32_t bit;
  int kOther, kTwo, kOne;  // k by integer digits: other, 2, 1
  int cursorBelow;         // c must lie below this for a non-zero index
};
constexpr SmallUnitRule kSmallUnitRules[] = {
    {-3, kFmtMilli, 1, 2, 3, 0},
    {-6, kFmtMicro, 4, 5, 6, -4},
    {-9, kFmtNano, 7, 8, 9, -7},
    {-12, kFmtPico, 10, 11, 12, -10},
};

int IntegerCursor(const char* composed, int e, int intDigits, std::uint32_t word, int c) {
  const int plus = (word & kFmtSign) != 0 ? 1 : 0;
  for (const SmallUnitRule& r : kSmallUnitRules) {
    if (e > r.maxExponent || (word & r.bit) == 0) continue;
    const int k = intDigits == 1 ? r.kOne : intDigits == 2 ? r.kTwo : r.kOther;
    return (c < r.cursorBelow ? -c - k : 0) + plus;
  }
  const int index = (intDigits < 2 || intDigits < c + 1) ? 0 : intDigits - c - 1;
  return index + (plus != 0 && composed[0] == '+' ? 1 : 0);
}

// Cursor index in a text with a point at index p.
int FractionCursor(int p, int e, std::uint32_t word, int c) {
  if (e <= c) return p - 1 - (c - e);
  const int d = e - c;
  int index = p + d;
  if ((word & kFmtGroup) != 0) {
    // Separators among the first d fraction digits.
    const int separators = d / 3 - (d % 3 == 0 ? 1 : 0);
    index += std::max(separators, 0);
  }
  return index;
}

// Groups composed into m_sz: the first group runs to the point plus three fraction
// digits (the first three characters without a point), then a ',' before each further
// group of three characters, `separators` in all; a separator before a non-digit is
// dropped and the rest follows unchanged. True when characters remain after the last
// group: only then is the grouped text used.
bool Group(const char* composed, const char* point, int separators) {
  const std::size_t len = std::strlen(composed);
  const std::size_t first = point != nullptr ? static_cast<std::size_t>(point - composed) + 4 : 3;
  if (first >= len) return false;
  std::size_t in = first;
  std::size_t out = first;
  std::memcpy(m_sz, composed, first);
  for (int s = 0; s < separators && in < len && IsDigit(composed[in]); ++s) {
    const std::size_t group = std::min<std::size_t>(3, len - in);
    if (out + 1 + group >= sizeof m_sz) break;
    m_sz[out++] = ',';
    std::memcpy(m_sz + out, composed + in, group);
    out += group;
    in += group;
  }
  if (in >= len) return false;
  std::snprintf(m_sz + out, sizeof m_sz - out, "%s", composed + in);
  return true;
}

// The finished text into the caller's buffer, cut to kNumTextSize - 1 characters.
void CopyOut(char* text, const char* from) { ke_sfStrncpy(text, kNumTextSize, from, kWorkSize); }

}  // namespace

int _FormatEngValue(const char* number, int e, int intDigits, const char* unit, std::uint32_t word, int c,
                    char* text) {
  // number usually lies in m_sz, which the grouping rewrites: compose into a copy.
  char composed[kWorkSize];
  const char letter = (word & kFmtPrefix) != 0 ? PrefixLetter(e, unit) : 0;
  std::snprintf(composed, sizeof composed, "%s%.*s%s", number, letter != 0 ? 1 : 0, &letter,
                unit != nullptr ? unit : "");

  const char* numberPoint = std::strchr(number, '.');
  const char* point = numberPoint != nullptr ? composed + (numberPoint - number) : nullptr;
  if (point != nullptr && point - composed >= static_cast<std::ptrdiff_t>(std::strlen(composed))) point = nullptr;

  int index = 0;
  if ((word & kFmtCursor) != 0) {
    index = point != nullptr ? FractionCursor(static_cast<int>(point - composed), e, word, c)
                             : IntegerCursor(composed, e, intDigits, word, c);
  }

  if ((word & kFmtGroup) != 0) {
    const int n = DigitCount(word);
    const int m = n > 0 ? n - intDigits : intDigits;
    const int separators = m / 3 - (m % 3 == 0 ? 1 : 0);
    if (separators > 0 && Group(composed, point, separators)) {
      if (point == nullptr) {
        // The separators after the third and the sixth character move the cursor.
        if (index > 2) ++index;
        if (index > 6) ++index;
      }
      CopyOut(text, m_sz);
      return index;
    }
  }
  CopyOut(text, composed);
  return index;
}

int _EngExponent(double value) {
  const double biased = value + 1e-13;
  if (biased == 0.0) return 0;
  const double L = std::log10(std::fabs(biased));
  if (L == 0.0 || !std::isfinite(L)) return 0;
  const int below = (L < 0.0 && std::fmod(L, 3.0) != 0.0) ? 1 : 0;
  return (static_cast<int>(std::trunc(L / 3.0)) - below) * 3;
}

int HW_ultostr(std::uint32_t value, const char* unit, std::uint32_t word, int c, char* text) {
  const bool plus = (word & kFmtSign) != 0;
  std::snprintf(m_sz, sizeof m_sz, "%s%" PRIu32, plus ? "+" : "", value);
  const int intDigits = static_cast<int>(std::strlen(m_sz)) - (plus ? 1 : 0);
  return _FormatEngValue(m_sz, c, intDigits, unit, word, c, text);
}

int HW_ltostr(std::int32_t value, const char* unit, std::uint32_t word, int c, char* text) {
  const bool plus = (word & kFmtSign) != 0 && value >= 0;
  std::snprintf(m_sz, sizeof m_sz, "%s%" PRId32, plus ? "+" : "", value);
  const int intDigits = static_cast<int>(std::strlen(m_sz)) - (plus ? 1 : 0);
  return _FormatEngValue(m_sz, c, intDigits, unit, word, c, text);
}

int HW_ftostr(float value, const char* unit, std::uint32_t word, int c, char* text) {
  const bool signed_ = (word & kFmtSign) != 0;
  const char sign[2] = {value < 0.0f ? '-' : '+', '\0'};
  if (signed_) value = std::fabs(value);

  const int d = DecimalPoint(value, 6) - 5;
  int e = 0;
  if ((word & kFmtPrefix) != 0) {
    value += static_cast<float>(std::pow(10.0, d));
    const double L = value == 0.0f ? 0.0 : std::log10(std::fabs(static_cast<double>(value)));
    if (std::isfinite(L)) {
      const int below = (L < 0.0 && std::fmod(L, 3.0) != 0.0) ? 1 : 0;
      e = static_cast<int>(std::trunc(L / 3.0 - below)) * 3;
    }
    value /= static_cast<float>(std::pow(10.0, e));
  } else if (c % 3 == 0) {
    e = c;
  }

  const int n = DigitCount(word);
  int count = (word & kFmtFixed) != 0 ? 0 : n;
  if (count == 0) count = std::abs(e);
  int P = DecimalPoint(value, 6);

  const bool milli = (word & kFmtMilli) != 0 && e <= -3;
  if (milli) {
    count = P > 0 ? P - 1 : 0;
    if (e <= -6) {
      value = 0.0f;
      count = 4;
      P = 2;
    } else {
      P = 4;
    }
  }
  if (signed_) ++count;
  PrintFixed(signed_ ? sign : "", 5 - P, value);
  if ((word & kFmtFixed) != 0) {
    KeepAfterPoint(n);
  } else {
    KeepChars(count + 1);
  }

  int intDigits = P;
  if (milli) {
    if (e <= -6) {
      e = 0;
    } else {
      intDigits = static_cast<int>(std::strlen(m_sz)) - (signed_ ? 1 : 0);
    }
  }
  return _FormatEngValue(m_sz, e, intDigits, unit, word, c, text);
}

int HW_dtostr(double value, const char* unit, std::uint32_t word, int c, char* text) {
  const int n = DigitCount(word);
  const bool signed_ = (word & kFmtSign) != 0;
  const char sign[2] = {value < 0.0 ? '-' : '+', '\0'};
  if (signed_) value = std::fabs(value);

  int e = _EngExponent(value);
  value /= std::pow(10.0, e);

  int P = DecimalPoint(value, 14);
  if ((word & kFmtIntDigit) != 0 && P == 0) P = 1;
  if ((word & kFmtFixed) != 0) P = 0;

  int count = n;
  if (signed_ && value != 0.0) ++count;
  const int decimals = ((word & kFmtPico) != 0 && e == -12) ? 0 : count != 0 ? count - P : 14;
  PrintFixed(signed_ ? sign : "", decimals, value);
  if (count == 0) count = std::abs(e);

  // Resolution rule: digits down to 10^-k units at most.
  if ((word & (kFmtMilli | kFmtMicro | kFmtNano | kFmtPico)) != 0 && e <= 0) {
    const int k = (word & kFmtPico) != 0 ? 12 : (word & kFmtNano) != 0 ? 9 : (word & kFmtMicro) != 0 ? 6 : 3;
    count = P + e + k;
    // A negative count sets every bit of the word with its two's complement.
    word = (word & ~kFmtDigits) | static_cast<std::uint32_t>(count);
    if (count <= 3 && (word & kFmtPico) == 0) --count;
  }
  if ((word & kFmtFixed) != 0) {
    KeepAfterPoint(DigitCount(word));
  } else {
    KeepChars(count + 1);
  }
  if (n <= 3 && e == -3) word |= kFmtMilli;
  if ((word & kFmtIntDigit) != 0 && value == 0.0) e = -9;
  return _FormatEngValue(m_sz, e, P, unit, word, c, text);
}

char* HW_ReductionSpanOfNumber(char* text, std::uint8_t k) {
  if (text == nullptr) return text;
  const int span = static_cast<int>(std::strspn(text, "0123456789.,+-"));
  int cut = k;
  int digits = 0;
  // Index 0 is never looked at.
  for (int i = span - 1; i >= 1 && digits < cut + 1; --i) {
    if (IsDigit(text[i])) {
      ++digits;
    } else {
      ++cut;
    }
  }
  if (span - cut > 1) std::memmove(text + span - cut, text + span, std::strlen(text + span) + 1);
  return text;
}
