/*
 * Reads an instrument's comma-separated reply back into tagged attribute values. SplitResponse
 * cuts the reply into fields, ParseScpiValue reads one field by the parameter's type code, and
 * ParseSpecialValue handles the ids whose answers have their own form. Each successful parse sets
 * the tag and then the value on the S_GenAtt. Every failure returns a row code before the result
 * is touched. Text results are copied into the caller's TextArea, which moves past each copy, so
 * texts placed earlier stay in place while later ones are added.
 */
#include "pc/control/ScpiReplyParse.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <algorithm>
#include <string_view>

#include "firmware/foundation/ke_util.h"
#include "firmware/scpi/CInvParserTable.h"
#include "pc/control/LinkRows.h"

namespace pc {
namespace {

bool onlyBlanks(const char* p) {
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // True when only whitespace follows, including when nothing follows at all.
  return *p == '\0';
}

// Numbers that fill the whole field (blanks around them allowed); a text such as "N/A"
// does not read.
std::optional<long long> readSigned(const std::string& field, int base) {
  const char* text = field.c_str();
  char* end = nullptr;
  // strtoll sets errno only on overflow, so errno is cleared first; a number too large for long
  // long is then rejected instead of being clamped.
  errno = 0;
  const long long v = std::strtoll(text, &end, base);
  if (end == text || errno != 0 || !onlyBlanks(end)) return std::nullopt;
  return v;
}

std::optional<unsigned long long> readUnsigned(const std::string& field, int base) {
  const char* text = field.c_str();
  char* end = nullptr;
  errno = 0;
  // strtoull accepts a leading '-' and negates the value, so "-1" reads as the largest unsigned
  // long long.
  const unsigned long long v = std::strtoull(text, &end, base);
  if (end == text || errno != 0 || !onlyBlanks(end)) return std::nullopt;
  return v;
}

std::optional<double> readReal(const std::string& field) {
  const char* text = field.c_str();
  char* end = nullptr;
  // errno is not checked here: an overflowing real such as "1e999" reads as infinity.
  const double v = std::strtod(text, &end);
  if (end == text || !onlyBlanks(end)) return std::nullopt;
  return v;
}

// A real truncated toward zero to 64 bits; nothing when it does not fit.
std::optional<std::int64_t> readTruncated(const std::string& field) {
  const std::optional<double> v = readReal(field);
  // The negated comparison also rejects NaN and infinity. Because 9.2e18 is below 2^63 (about
  // 9.22e18), the cast cannot overflow.
  if (!v || !(std::fabs(*v) < 9.2e18)) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

template <typename T>
void put(S_GenAtt& result, std::uint8_t tag, T value) {
  result.SetTag(tag);
  result.SetValue<T>(value);
}

std::uint16_t parseChoice(std::uint32_t type, S_GenAtt& result, const std::string& field, std::uint16_t cmdId) {
  unsigned short value = 0;
  // A non-zero result means the field is no keyword of this id. Only one-byte choices (type 1)
  // then fall back to OFF and ON, matched case-insensitively, as 0 and 1.
  if (CInvParserTable::GetInstance().StrToChoise(cmdId, field.c_str(), value) != 0) {
    if (type != 1) return kRowUndefined;
    if (::strcasecmp(field.c_str(), "off") == 0) {
      value = 0;
    } else if (::strcasecmp(field.c_str(), "on") == 0) {
      value = 1;
    } else {
      return kRowUndefined;
    }
  }
  if (type == 1) {
    put<std::uint8_t>(result, kGenAttU8, static_cast<std::uint8_t>(value));
  } else {
    put<std::uint16_t>(result, kGenAttU16, value);
  }
  return 0;
}

std::uint16_t parseText(TextArea& area, S_GenAtt& result, const std::string& field) {
  // The copy also needs room for its terminating NUL, so a 5-character field needs left >= 6; a
  // null area never has room.
  if (area.next == nullptr || field.size() + 1 > area.left) return kRowUndefined;
  char* copy = area.next;
  std::memcpy(copy, field.c_str(), field.size() + 1);
  area.next += field.size() + 1;
  area.left -= field.size() + 1;
  put<const char*>(result, kGenAttText, copy);
  return 0;
}

// The build date of the instrument ("Dec 16 2019 18:40:02") or the form
// "2019-12-16 18:40:02", as seconds since 1970 with the fields taken as UTC.
std::optional<std::int32_t> buildDateSeconds(const std::string& field) {
  // The formats are tried in order and the first that parses wins. tm is fresh on each try, and
  // the time_t from timegm is narrowed to 32 bits.
  for (const char* format : {"%b %d %Y %T", "%Y-%m-%d %H:%M:%S"}) {
    std::tm tm{};
    if (ke_strptime(field.c_str(), format, &tm) != nullptr) return static_cast<std::int32_t>(::timegm(&tm));
  }
  return std::nullopt;
}

// "major.minor" at the start of the text: major in the high, minor in the low 16 bits.
std::optional<std::uint32_t> versionWord(const std::string& field) {
  const char* p = field.c_str();
  // The text must start with a digit, so a sign or a blank gives nothing. Text after the minor
  // number is ignored, so "1.4b" gives 0x00010004.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  char* end = nullptr;
  const unsigned long major = std::strtoul(p, &end, 10);
  if (*end != '.' || !std::isdigit(static_cast<unsigned char>(end[1]))) return std::nullopt;
  const unsigned long minor = std::strtoul(end + 1, &end, 10);
  // The minor number is masked to 16 bits, and bits of the major number shifted past 32 are lost
  // in the cast.
  return static_cast<std::uint32_t>((major << 16) | (minor & 0xFFFFu));
}

// The instrument answers its options as "%d0%s" ("4016", "4032D"), while the option
// grammar wants the memory code right behind the channel count ("416").
std::optional<std::uint32_t> optionWord(const std::string& field) {
  std::uint32_t word = 0;
  if (ke_parse_opt_str(field.c_str(), &word) == 0) return word;
  // Fallback that drops the '0' in second place and tries again, so "4032D" becomes "432D".
  if (field.size() >= 2 && field[1] == '0') {
    const std::string packed = field.substr(0, 1) + field.substr(2);
    if (ke_parse_opt_str(packed.c_str(), &word) == 0) return word;
  }
  return std::nullopt;
}

template <std::size_t N>
std::optional<std::uint16_t> indexOf(const std::string& field, const char* const (&words)[N],
                                     const std::uint16_t (&values)[N]) {
  // Comparison is exact and case-sensitive, and the first matching word wins.
  for (std::size_t i = 0; i < N; ++i) {
    if (field == words[i]) return values[i];
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitResponse(const std::string& reply) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // An empty reply gives no fields. Interior empty pieces stay as fields: "a,,b" gives "a", "",
  // "b", while "a,b," gives only "a" and "b".
  while (start < reply.size()) {
    // find returns npos when no comma is left, and min turns that into the reply's end so the last
    // piece runs to the end.
    const std::size_t comma = std::min(reply.find(',', start), reply.size());
    fields.emplace_back(reply, start, comma - start);
    start = comma + 1;
  }
  // A comma at the very end leaves an empty piece, which is no field: the loop ends there.
  return fields;
}

std::uint16_t ParseScpiValue(std::uint32_t type, TextArea& area, S_GenAtt& result, const std::string& field,
                             std::uint16_t cmdId) {
  switch (type) {
    case 1:
    case 2: return parseChoice(type, result, field, cmdId);
    case 3:
      if (const auto v = readSigned(field, 10)) {
        // The value is narrowed without a range check, so "70000" reads as a long long and is
        // stored as 4464, its low 16 bits.
        put<std::int16_t>(result, kGenAttS16, static_cast<std::int16_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 4:
    case 13:
    case 14:
      if (const auto v = readReal(field)) {
        put<float>(result, kGenAttFloat, static_cast<float>(*v));
        return 0;
      }
      return kRowUndefined;
    case 5:
      // Type 5 reads base 16 with or without a 0x prefix. Types 7, 8 and 18 use base 0, so "0x10"
      // reads as 16 and "010" as 8.
      if (const auto v = readUnsigned(field, 16)) {
        put<std::uint32_t>(result, kGenAttU32, static_cast<std::uint32_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 6:
      // Only the field's first byte is taken and the rest is ignored; an empty field gives 0.
      put<std::uint8_t>(result, kGenAttU8, static_cast<std::uint8_t>(field.empty() ? 0 : field[0]));
      return 0;
    case 7:
      if (const auto v = readUnsigned(field, 0)) {
        put<std::uint32_t>(result, kGenAttU32, static_cast<std::uint32_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 8:
      if (const auto v = readUnsigned(field, 0)) {
        put<std::uint16_t>(result, kGenAttU16, static_cast<std::uint16_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 11: return parseText(area, result, field);
    case 12:
      if (const auto v = readReal(field)) {
        put<double>(result, kGenAttDouble, *v);
        return 0;
      }
      return kRowUndefined;
    case 15:
      if (const auto v = readSigned(field, 10)) {
        put<std::int32_t>(result, kGenAttS32, static_cast<std::int32_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 16:
      // Types 16 and 17 accept a real and truncate it toward zero, so "12.9" gives 12 and "-3.5"
      // gives -3.
      if (const auto v = readTruncated(field)) {
        put<std::uint32_t>(result, kGenAttU32, static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
        return 0;
      }
      return kRowUndefined;
    case 17:
      if (const auto v = readTruncated(field)) {
        put<std::int32_t>(result, kGenAttS32, static_cast<std::int32_t>(*v));
        return 0;
      }
      return kRowUndefined;
    case 18:
      if (const auto v = readUnsigned(field, 0)) {
        put<std::uint8_t>(result, kGenAttU8, static_cast<std::uint8_t>(*v));
        return 0;
      }
      return kRowUndefined;
    // An unknown type code is reported apart from a field that does not read.
    default: return kRowAssertion;
  }
}

std::uint16_t ParseSpecialValue(unsigned index, S_GenAtt& result, const std::string& field, std::uint16_t cmdId) {
  // This first switch only picks out the ids that have a special form; the second switch does the
  // reading.
  switch (cmdId) {
    case 1272:
    case 1278:
    case 1280:
    case 1281:
    case 1307:
    case 1308:
    case 1323:
    case 1333: break;
    default: return kRowNotApplicable;
  }
  // Each special form is one value, so any field after the first is refused.
  if (index != 0) return kRowIllegalValue;
  switch (cmdId) {
    case 1272:
      // A real is tried first, so "1.4" is stored as the float 1.4. Only a field that is not a
      // whole number, such as "1.4.2", becomes a version word, here 0x00010004.
      if (const auto v = readReal(field)) {
        put<float>(result, kGenAttFloat, static_cast<float>(*v));
        return 0;
      }
      if (const auto w = versionWord(field)) {
        put<std::uint32_t>(result, kGenAttU32, *w);
        return 0;
      }
      return kRowIllegalValue;
    case 1278: {
      static constexpr const char* kWords[] = {"NO", "YES"};
      static constexpr std::uint16_t kValues[] = {0, 1};
      if (const auto v = indexOf(field, kWords, kValues)) {
        put<std::uint8_t>(result, kGenAttU8, static_cast<std::uint8_t>(*v));
        return 0;
      }
      return kRowIllegalValue;
    }
    case 1280:
      if (const auto s = buildDateSeconds(field)) {
        put<std::int32_t>(result, kGenAttS32, *s);
        return 0;
      }
      return kRowIllegalValue;
    case 1281: {
      std::uint32_t words[2] = {0, 0};
      if (ke_getSvnCode(field.c_str(), words) != 0) return kRowIllegalValue;
      // words[0] becomes the low half of the 64-bit value and words[1] the high half.
      put<std::uint64_t>(result, kGenAttU64, words[0] | (static_cast<std::uint64_t>(words[1]) << 32));
      return 0;
    }
    case 1307:
      put<std::uint8_t>(result, kGenAttU8, static_cast<std::uint8_t>(field.empty() ? 0 : field[0]));
      return 0;
    case 1308: {
      // "0.0" and "0" both map to 0, and "1.2" is stored as 12.
      static constexpr const char* kWords[] = {"1.2", "1.4", "0.0", "0"};
      static constexpr std::uint16_t kValues[] = {12, 14, 0, 0};
      if (const auto v = indexOf(field, kWords, kValues)) {
        put<std::uint16_t>(result, kGenAttU16, *v);
        return 0;
      }
      return kRowIllegalValue;
    }
    case 1323: {
      static constexpr const char* kWords[] = {"SET", "WAVE", "ALL", "EMPTY"};
      static constexpr std::uint16_t kValues[] = {0, 1, 2, 3};
      if (const auto v = indexOf(field, kWords, kValues)) {
        put<std::uint16_t>(result, kGenAttU16, *v);
        return 0;
      }
      return kRowIllegalValue;
    }
    // After the first switch, only id 1333 can reach this branch.
    default:  // 1333
      if (const auto w = optionWord(field)) {
        put<std::uint32_t>(result, kGenAttU32, *w);
        return 0;
      }
      return kRowIllegalValue;
  }
}

}  // namespace pc
