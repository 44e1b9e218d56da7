// The value-edit engine's common frame: the step value, the check, the commit and the
// redisplay, the parsers and the completion of typed numbers.
#include "gui/shell/NumEdit.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "firmware/foundation/GccWarnings.h"
#include "gui/shell/Header.h"
#include "gui/shell/NumEntry.h"
#include "gui/shell/NumFormat.h"

namespace {

using numedit::saturate;

// The engine knows the tags 1 to 8 and the 64-bit integers.
bool engineTag(std::uint8_t tag) {
  // _EditValue returns 0 at once for any tag outside this set.
  return (tag >= kGenAttS8 && tag <= kGenAttS32) || tag == kGenAttS64 || tag == kGenAttU64;
}

// S8, U8, float and double are left out, so for them the milli key is not ignored but goes on
// through completion.
bool integerTag(std::uint8_t tag) {
  return tag == kGenAttS16 || tag == kGenAttU16 || tag == kGenAttU32 || tag == kGenAttS32 || tag == kGenAttS64 ||
         tag == kGenAttU64;
}

// 10^e, exact for every whole power a 64-bit integer holds.
long double powerOfTen(int e) { return std::pow(10.0L, static_cast<long double>(e)); }

// ---- Parsers -----------------------------------------------------------------------

int base(std::uint16_t options) {
  // Binary wins when both the binary and the hex bits are set.
  if (options & EDITEX_MASK_BINARY) return 2;
  if (options & EDITEX_MASK_HEX) return 16;
  return 10;
}

// Reads the whole text, trailing white space allowed, into the range [lo, hi].
template <class T>
int parseWhole(const char* text, std::uint16_t options, T* out) {
  if (text == nullptr || out == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  constexpr bool isSigned = std::numeric_limits<T>::is_signed;
  if (!isSigned && *p == '-') return 0;  // strtoull would wrap a negative number
  char* end = nullptr;
  errno = 0;
  T v{};
  if constexpr (isSigned) {
    // A number that fits long long but not T is refused here, e.g. "3000000000" for a 32-bit
    // signed value.
    const long long n = std::strtoll(p, &end, base(options));
    if (n < static_cast<long long>(std::numeric_limits<T>::lowest()) ||
        n > static_cast<long long>(std::numeric_limits<T>::max()))
      return 0;
    v = static_cast<T>(n);
  } else {
    const unsigned long long n = std::strtoull(p, &end, base(options));
    if (n > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return 0;
    v = static_cast<T>(n);
  }
  // No digits, or a number outside long long, fails; errno was cleared first so an earlier ERANGE
  // cannot fail a good number.
  if (end == p || errno == ERANGE) return 0;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  // Anything other than trailing white space fails, e.g. "12k" returns 0 and leaves *out
  // unchanged.
  if (*end != '\0') return 0;
  *out = v;
  return 1;
}

// ---- Completion ----------------------------------------------------------------------

enum class Completion { Ignored, Failed, Done };

// The exponent of a unit key, with and without small units.
int unitExponent(int operation, bool small) {
  // Without small units the keys give 6, 3, 0 and -3; with them -9, -6, -3 and 0; any operation
  // other than the first three is treated as milli.
  switch (operation) {
    case kEditCompleteMega: return small ? -9 : 6;
    case kEditCompleteKilo: return small ? -6 : 3;
    case kEditCompleteNone: return small ? -3 : 0;
    default: return small ? 0 : -3;  // kEditCompleteMilli
  }
}

// The leading decimal number of text times 10^e, 0 when the text holds none. The
// digits and the exponent are read as one decimal text, so the result is the double
// nearest the typed number (5 with e -9 gives exactly the double nearest 5e-9).
double typedDecimal(const char* text, int e) {
  // The first strtod only finds where the number ends: "2.5 V" with e 3 becomes the text "2.5e3"
  // and reads as 2500.
  char* end = nullptr;
  std::strtod(text, &end);
  if (end == text) return 0.0;
  std::string number(text, static_cast<std::size_t>(end - text));
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  number += "e" + std::to_string(e);
  ARB_GCC_IGNORE_END
  return std::strtod(number.c_str(), nullptr);
}

// The typed integer of the tag's parser, as a long double (exact for every 64-bit value).
bool typedInteger(std::uint8_t tag, const char* text, std::uint16_t options, long double* n) {
  // S16, U16 and S32 take the 32-bit signed parser; complete applies their narrower ranges
  // afterwards.
  switch (tag) {
    case kGenAttU32: {
      std::uint32_t v = 0;
      if (!EDITEX__ParseULong(text, options, &v)) return false;
      *n = v;
      return true;
    }
    case kGenAttS64: {
      std::int64_t v = 0;
      if (!EDITEX__ParseLongLong(text, options, &v)) return false;
      *n = static_cast<long double>(v);
      return true;
    }
    case kGenAttU64: {
      std::uint64_t v = 0;
      if (!EDITEX__ParseULongLong(text, options, &v)) return false;
      *n = static_cast<long double>(v);
      return true;
    }
    default: {
      std::int32_t v = 0;
      if (!EDITEX__ParseLong(text, options, &v)) return false;
      *n = v;
      return true;
    }
  }
}

// Completes the typed text into the candidate with the unit key of `operation`.
Completion complete(EDITEX_Obj* r, int operation, S_GenAtt* candidate) {
  const std::uint8_t tag = candidate->Tag();
  const int e = unitExponent(operation, (r->options & EDITEX_MASK_SMALL_UNITS) != 0);
  // Ignored returns before the exponent is changed; past this line the exponent is set even if
  // parsing fails, and redisplay then restores it from e0.
  if (integerTag(tag) && e == -3) return Completion::Ignored;  // milli on a whole number: the typed text stays
  r->exponent = e;
  const char* text = EDITEX__Text(r);
  switch (tag) {
    case kGenAttS8:
    case kGenAttU8: {
      std::int32_t v = 0;
      const int lo = tag == kGenAttS8 ? -128 : 0;
      const int hi = tag == kGenAttS8 ? 127 : 255;
      if (!EDITEX__ParseLong(text, r->options, &v) || v < lo || v > hi) return Completion::Failed;
      if (tag == kGenAttS8)
        candidate->SetValue(static_cast<std::int8_t>(v));
      else
        candidate->SetValue(static_cast<std::uint8_t>(v));
      break;
    }
    case kGenAttFloat: {
      const double x = typedDecimal(text, e);
      // Written as a negated test so a NaN also fails.
      if (!(std::fabs(x) <= FLT_MAX)) return Completion::Failed;
      candidate->SetValue(static_cast<float>(x));
      break;
    }
    case kGenAttDouble: {
      const double x = typedDecimal(text, e);
      if (!std::isfinite(x)) return Completion::Failed;
      candidate->SetValue(x);
      break;
    }
    default: {  // the integer tags 3, 4, 7, 8, 10 and 11
      long double n = 0;
      if (!typedInteger(tag, text, r->options, &n)) return Completion::Failed;
      // The typed whole number is scaled by the unit, e.g. 5 with the kilo key gives 5000.
      long double x = n * powerOfTen(e);
      const bool granular = tag == kGenAttU32 || tag == kGenAttS32 || tag == kGenAttS64 || tag == kGenAttU64;
      // The magnitude is rounded to the nearest multiple of step, halves away from zero: with step
      // 10, -25 gives trunc(2.5 + 0.5) * 10 = 30 and then -30.
      if (granular && r->step > 1) {
        const long double k = r->step;
        const long double m = std::trunc(std::fabs(x) / k + 0.5L) * k;
        x = x < 0 ? -m : m;
      }
      long double lo = 0;
      long double hi = 0;
      switch (tag) {
        case kGenAttS16: lo = -32768; hi = 32767; break;
        case kGenAttU16: lo = 0; hi = 65535; break;
        case kGenAttU32: lo = 0; hi = 4294967295.0L; break;
        case kGenAttS32: lo = -2147483648.0L; hi = 2147483647; break;
        case kGenAttS64: lo = -9223372036854775808.0L; hi = 9223372036854775807.0L; break;
        default: lo = 0; hi = 18446744073709551615.0L; break;
      }
      // The negated test also fails a NaN; values are checked before the cast so the cast never
      // leaves the type's range.
      if (!(x >= lo && x <= hi)) return Completion::Failed;
      switch (tag) {
        case kGenAttS16: candidate->SetValue(static_cast<std::int16_t>(x)); break;
        case kGenAttU16: candidate->SetValue(static_cast<std::uint16_t>(x)); break;
        case kGenAttU32: candidate->SetValue(static_cast<std::uint32_t>(x)); break;
        case kGenAttS32: candidate->SetValue(static_cast<std::int32_t>(x)); break;
        case kGenAttS64: candidate->SetValue(static_cast<std::int64_t>(x)); break;
        default: candidate->SetValue(static_cast<std::uint64_t>(x)); break;
      }
    }
  }
  // typed is reset only when completion succeeds.
  r->typed = 0;
  return Completion::Done;
}

// ---- Commit and redisplay --------------------------------------------------------------

// The field shows its unchanged value again. After a failed completion the error display
// of class 1 comes once per run of failures.
int redisplay(EDITEX_Obj* r, int e0, bool failedCompletion) {
  // The notice comes only at the first failure after a redisplay that was not for a failed
  // completion; refused stays 1 until such a redisplay clears it.
  if (failedCompletion && r->refused == 0) DT_NotifyErr(1, 2000, 0);
  r->refused = failedCompletion ? 1 : 0;
  r->exponent = e0;
  // The unchanged value is formatted at the restored exponent; a negative position puts the cursor
  // at 0, and a U8 value keeps its cursor.
  const int at = EDITEX__Format(r, &r->value, r->exponent);
  if (r->value.Tag() != kGenAttU8) r->cursor = std::max(at, 0);
  EDITEX__CalcStep(r);
  r->typed = 0;
  return 0;
}

int commit(EDITEX_Obj* r, S_GenAtt candidate, int e0, bool completion) {
  // A candidate refused by the check is redisplayed without the error notice.
  if (EDITEX__CheckValue(r, &candidate) != 0) return redisplay(r, e0, false);
  // Read before formatting moves the cursor: with the sign option set and the cursor on the sign,
  // the cursor stays at 0.
  const bool onSign = (r->options & EDITEX_MASK_SIGN) && r->cursor == 0;
  const int at = EDITEX__Format(r, &candidate, r->exponent);
  r->value = candidate;
  if (candidate.Tag() != kGenAttU8) r->cursor = onSign ? 0 : std::max(at, 0);
  // Only completions recompute the step value; increments and decrements keep the step value they
  // had.
  if (completion) EDITEX__CalcStep(r);
  DT_EraseErrorSymbol();
  return 1;
}

}  // namespace

// Unknown tags give 0.
long double numedit::number(const S_GenAtt& v) {
  switch (v.Tag()) {
    case kGenAttS8: return v.Value<std::int8_t>();
    case kGenAttU8: return v.Value<std::uint8_t>();
    case kGenAttS16: return v.Value<std::int16_t>();
    case kGenAttU16: return v.Value<std::uint16_t>();
    case kGenAttFloat: return v.Value<float>();
    case kGenAttDouble: return v.Value<double>();
    case kGenAttU32: return v.Value<std::uint32_t>();
    case kGenAttS32: return v.Value<std::int32_t>();
    case kGenAttS64: return static_cast<long double>(v.Value<std::int64_t>());
    case kGenAttU64: return static_cast<long double>(v.Value<std::uint64_t>());
    default: return 0;
  }
}

char* EDITEX__Text(EDITEX_Obj* r) { return static_cast<char*>(GUI_MemPtr(r->text)); }

void EDITEX__StoreText(EDITEX_Obj* r, const char* text) {
  char* t = EDITEX__Text(r);
  if (t == nullptr) return;
  // Copies at most the buffer size less one byte for the terminator; a negative maxLen counts as
  // 0, and with no text buffer nothing is written.
  const std::size_t n =
      std::min(std::strlen(text), static_cast<std::size_t>(EDITEX__TextBytes(std::max<int>(r->maxLen, 0)) - 1));
  std::memcpy(t, text, n);
  t[n] = '\0';
}

int EDITEX__Format(EDITEX_Obj* r, S_GenAtt* value, int c) {
  // Without a formatter the text stays as it is and the position is 0.
  if (r->formatter == nullptr) return 0;
  char scratch[kNumTextSize] = {};
  const int at = r->formatter(r->attribute, value, c, scratch);
  // Terminated at its last byte in case the formatter fills the whole scratch buffer.
  scratch[kNumTextSize - 1] = '\0';
  EDITEX__StoreText(r, scratch);
  return at;
}

void EDITEX__CalcStep(EDITEX_Obj* r) {
  _ALL_TYPE_ s{};
  const std::uint8_t tag = r->value.Tag();
  const bool display = (r->options & EDITEX_MASK_DISPLAY) != 0;
  if (tag == kGenAttS8 || tag == kGenAttU8) {
    // S8 and U8 step by 2^exponent for exponents 0 to 7 and by 0 otherwise, e.g. exponent 3 gives
    // 8; display mode always steps by 1.
    s.ucVal = display ? 1 : (r->exponent >= 0 && r->exponent <= 7 ? static_cast<std::uint8_t>(1u << r->exponent) : 0);
    r->stepValue = s;
    return;
  }
  // Other tags step by 10^exponent, multiplied by step only at exponent 0: step 5 at exponent 0
  // gives 5, exponent 2 gives 100 whatever step is.
  long double v = display ? 1.0L : powerOfTen(r->exponent);
  if (!display && r->exponent == 0) v *= r->step;
  switch (tag) {
    case kGenAttS16: s.sVal = saturate<std::int16_t>(v); break;
    case kGenAttU16: s.usVal = saturate<std::uint16_t>(v); break;
    case kGenAttFloat: s.fVal = static_cast<float>(static_cast<double>(v)); break;
    case kGenAttDouble: s.dVal = static_cast<double>(v); break;
    case kGenAttU32: s.ulVal = saturate<std::uint32_t>(v); break;
    case kGenAttS32: s.lVal = saturate<std::int32_t>(v); break;
    case kGenAttS64: {
      const std::int64_t q = saturate<std::int64_t>(v);
      std::memcpy(s.bytes, &q, sizeof q);
      break;
    }
    case kGenAttU64: s.raw = saturate<std::uint64_t>(v); break;
    default: break;
  }
  r->stepValue = s;
}

int EDITEX__CheckValue(EDITEX_Obj* r, S_GenAtt* candidate) {
  // A setter, when present, decides alone; otherwise the low 32 bits of the value, read as signed,
  // are compared with lower and upper, and a nonzero result means refused.
  if (r->setter != nullptr) return r->setter(r->attribute, candidate);
  std::uint32_t low = 0;
  std::memcpy(&low, candidate->bytes + S_GenAtt::kValueOffset, sizeof low);
  const auto v = static_cast<std::int32_t>(low);
  return v < r->lower || v > r->upper ? 1 : 0;
}

int _EditValue(EDITEX_Obj* r, int operation) {
  if (r == nullptr || !engineTag(r->value.Tag())) return 0;
  S_GenAtt candidate = r->value;
  // The exponent is kept so that a failed or refused completion can restore it.
  const int e0 = r->exponent;
  switch (operation) {
    case kEditCompleteMega:
    case kEditCompleteKilo:
    case kEditCompleteNone:
    case kEditCompleteMilli:
      switch (complete(r, operation, &candidate)) {
        case Completion::Ignored: return 0;
        case Completion::Failed: return redisplay(r, e0, true);
        case Completion::Done: return commit(r, candidate, e0, true);
      }
      return 0;
    case kEditIncrement:
    case kEditDecrement:
      // A refused step changes neither value nor text (what it did to e, s or the
      // cursor stays).
      if (!EDITEX__StepValue(r, operation, &candidate)) return 0;
      return commit(r, candidate, e0, false);
    default:
      return 0;
  }
}

// Each parser stores the value and returns 1 on success, and returns 0 with *out unchanged
// otherwise.
int EDITEX__ParseLong(const char* text, std::uint16_t options, std::int32_t* out) { return parseWhole(text, options, out); }
int EDITEX__ParseULong(const char* text, std::uint16_t options, std::uint32_t* out) {
  return parseWhole(text, options, out);
}
int EDITEX__ParseLongLong(const char* text, std::uint16_t options, std::int64_t* out) {
  return parseWhole(text, options, out);
}
int EDITEX__ParseULongLong(const char* text, std::uint16_t options, std::uint64_t* out) {
  return parseWhole(text, options, out);
}
