/*
 * Formats one value as text and as a tagged S_GenAtt value. Each public responder first tags `att`
 * through Tag, which skips a null `att`, and then writes text through Print, printDbl or
 * ChoiceName, which give 0 when there is no buffer. No responder has to check the buffer itself.
 * Choice and boolean names come from the CInvParserTable singleton.
 */
#include "firmware/scpi/CSwUtilRespond.h"

#include <cstdarg>
#include <cstdio>

#include "firmware/scpi/CInvParserTable.h"

namespace CSwUtil {
namespace {

bool HasText(const signed char* buf, uint32_t size) { return buf != nullptr && size != 0; }

// Returns the vsnprintf result, which is the length the whole text needs, so a result of `size` or
// more means the text was cut. The format attribute lets the compiler check the arguments against
// the format string.
__attribute__((format(printf, 3, 4))) int32_t Print(signed char* buf, uint32_t size, const char* fmt, ...) {
  if (!HasText(buf, size)) return 0;
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(reinterpret_cast<char*>(buf), size, fmt, ap);
  va_end(ap);
  return n;
}

template <typename T>
void Tag(S_GenAtt* att, uint8_t tag, T value) {
  if (att == nullptr) return;
  // The tag is set before the value. A null `att` leaves both unset, so callers that only want
  // text pass null.
  att->SetTag(tag);
  att->SetValue(value);
}

// Decimal, or hexadecimal with "0x" and `hexDigits` digits.
int32_t PrintUnsigned(signed char* buf, uint32_t size, uint32_t value, int hexDigits, bool hex) {
  // The width argument pads with zeros: value 10 with hexDigits 4 gives "0x000a" and a result of
  // 6. The casts match the "l" length modifier.
  if (hex) return Print(buf, size, "0x%0*lx", hexDigits, static_cast<unsigned long>(value));
  return Print(buf, size, "%lu", static_cast<unsigned long>(value));
}

int32_t PrintSigned(signed char* buf, uint32_t size, int32_t value) {
  return Print(buf, size, "%ld", static_cast<long>(value));
}

int32_t ChoiceName(uint16_t cmdId, uint16_t value, signed char* buf, uint32_t size) {
  // Without a buffer the table is not consulted and the result is 0; otherwise the table's result,
  // including a failure, is passed through unchanged.
  if (!HasText(buf, size)) return 0;
  return CInvParserTable::GetInstance().ChoiseToStr(cmdId, value, reinterpret_cast<char*>(buf), size, true);
}

}  // namespace

int32_t printDbl(double value, char* buf, uint32_t size, int precision, char letter) {
  if (buf == nullptr || size == 0) return 0;
  // A negative precision leaves snprintf's default of six digits, so 1.6 with 'f' gives
  // "1.600000". Precision 3 gives "1.600" and a result of 5.
  if (precision < 0) {
    switch (letter) {
      case 'E': return std::snprintf(buf, size, "%E", value);
      case 'F': return std::snprintf(buf, size, "%F", value);
      case 'G': return std::snprintf(buf, size, "%G", value);
      case 'e': return std::snprintf(buf, size, "%e", value);
      case 'f': return std::snprintf(buf, size, "%f", value);
      default: return std::snprintf(buf, size, "%g", value);
    }
  }
  switch (letter) {
    case 'E': return std::snprintf(buf, size, "%.*E", precision, value);
    case 'F': return std::snprintf(buf, size, "%.*F", precision, value);
    case 'G': return std::snprintf(buf, size, "%.*G", precision, value);
    case 'e': return std::snprintf(buf, size, "%.*e", precision, value);
    case 'f': return std::snprintf(buf, size, "%.*f", precision, value);
    default: return std::snprintf(buf, size, "%.*g", precision, value);
  }
}

int32_t GetDblRespond(double value, signed char* buf, uint32_t size, S_GenAtt* att, int precision, char letter) {
  Tag(att, kGenAttDouble, value);
  // The size is forced to 0 for a null buffer, so printDbl returns 0 while the tag is still set.
  return printDbl(value, reinterpret_cast<char*>(buf), buf != nullptr ? size : 0, precision, letter);
}

int32_t GetFltRespond(float value, signed char* buf, uint32_t size, S_GenAtt* att, int precision, char letter) {
  Tag(att, kGenAttFloat, value);
  return printDbl(static_cast<double>(value), reinterpret_cast<char*>(buf), buf != nullptr ? size : 0, precision,
                  letter);
}

int32_t GetBoolRespond(uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att, const char* offText,
                       const char* onText) {
  // The tag holds only 0 or 1: a value of 7 tags 1 and writes onText, or "1" when onText is null.
  Tag(att, kGenAttU8, static_cast<uint8_t>(value != 0 ? 1 : 0));
  if (value != 0) return Print(buf, size, "%s", onText != nullptr ? onText : "1");
  return Print(buf, size, "%s", offText != nullptr ? offText : "0");
}

int32_t GetBoolRespond(uint16_t cmdId, uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  // Unlike the other overload, the tag keeps the raw byte (for example 7), while the name looked
  // up is the one for choice 1.
  Tag(att, kGenAttU8, value);
  return ChoiceName(cmdId, value != 0 ? 1 : 0, buf, size);
}

int32_t GetChoiceRespond(uint16_t index, signed char* buf, uint32_t size, S_GenAtt* att, const char** texts) {
  Tag(att, kGenAttU16, index);
  if (texts == nullptr) return Print(buf, size, "%u", static_cast<unsigned>(index));
  const char* answer = "";
  // The list is read until a null or empty entry, so it must end with one unless `index` lies
  // inside it. With {"A","B",null}, index 1 gives "B", and index 5 gives "" with a result of 0.
  for (unsigned i = 0;; ++i) {
    const char* t = texts[i];
    if (t == nullptr || t[0] == 0) break;
    if (i == index) {
      answer = t;
      break;
    }
  }
  return Print(buf, size, "%s", answer);
}

int32_t GetChoiceRespond(uint16_t cmdId, uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttU16, value);
  return ChoiceName(cmdId, value, buf, size);
}

int32_t GetUIntRespondEx(uint16_t a, uint16_t b, signed char* buf, uint32_t size, S_GenAtt* att) {
  if (att != nullptr) {
    Tag(att, kGenAttU16, a);
    Tag(att + 1, kGenAttU16, b);
  }
  // Values 3 and 12 give "3,12" and a result of 4.
  return Print(buf, size, "%lu,%lu", static_cast<unsigned long>(a), static_cast<unsigned long>(b));
}

int32_t GetUIntRespond(uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttU16, value);
  return PrintUnsigned(buf, size, value, 0, false);
}

int32_t GetSIntRespond(int16_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttS16, value);
  return PrintSigned(buf, size, value);
}

int32_t GetU8Respond(uint8_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex) {
  Tag(att, kGenAttU8, value);
  // Two hex digits for a byte: 255 gives "0xff" with hex, and "255" without it.
  return PrintUnsigned(buf, size, value, 2, hex);
}

int32_t GetS8Respond(int8_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttS8, value);
  // The byte is written as a character, not a number: 65 gives "A" and a result of 1.
  return Print(buf, size, "%c", static_cast<int>(value));
}

int32_t GetU16Respond(uint16_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex) {
  Tag(att, kGenAttU16, value);
  return PrintUnsigned(buf, size, value, 4, hex);
}

int32_t GetS16Respond(int16_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttS16, value);
  return PrintSigned(buf, size, value);
}

int32_t GetU32Respond(uint32_t value, signed char* buf, uint32_t size, S_GenAtt* att, bool hex) {
  Tag(att, kGenAttU32, value);
  return PrintUnsigned(buf, size, value, 8, hex);
}

int32_t GetS32Respond(int32_t value, signed char* buf, uint32_t size, S_GenAtt* att) {
  Tag(att, kGenAttS32, value);
  return PrintSigned(buf, size, value);
}

}  // namespace CSwUtil
