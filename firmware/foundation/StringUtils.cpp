// String utilities.
#include "firmware/foundation/StringUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <stdexcept>
#include <unordered_set>

namespace {

// Error rows returned by the parsers: 0 means success and 115 means any failure.
constexpr uint16_t kRowOk = 0;
constexpr uint16_t kRowUndefined = 115;  // "undefined error"
constexpr const char* kTimeStrFormat = "%Y/%m/%d %H:%M:%S";

// The cast to unsigned char keeps bytes above 127 out of the negative range, where isspace is
// undefined.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The const char* overloads of the path helpers call this, so a null path throws std::logic_error
// instead of building a string from null.
const char* requireText(const char* text, const char* operation) {
  if (text == nullptr) throw std::logic_error(std::string("StringUtils::") + operation + ": null text");
  return text;
}

// Shared tail of the integer parsers: what the conversion consumed decides.
uint16_t checkInteger(const std::string& s, const char* end, bool isZero, bool whole) {
  const char* begin = s.c_str();
  // A zero result counts only if the last consumed character is a digit '0'. "abc" fails because
  // nothing was consumed, while "0x" in base 16 passes because strtoull took the "0".
  if (isZero && (end == begin || end[-1] != '0')) return kRowUndefined;
  // Only the first character after the number is checked, so "12a" fails and "12 a" passes.
  if (whole && *end != '\0' && !isSpace(*end)) return kRowUndefined;
  return kRowOk;
}

// strtoul / strtol on the magnitude after an optional sign, as the 32-bit conversions
// of the instrument do. `end` stays at the text's start when no digits were taken.
struct Magnitude {
  // True when a '-' sign preceded the digits.
  bool negative = false;
  unsigned long long value = 0;
  // Set when strtoull reported ERANGE.
  bool range = false;
  const char* end = nullptr;
};

// Strips blanks and one sign itself and hands only the unsigned digits to strtoull. `negative`
// then lets each caller apply its own 32-bit limits.
Magnitude parseMagnitude(const char* text, int base) {
  Magnitude m;
  m.end = text;
  const char* p = text;
  while (isSpace(*p)) ++p;
  if (*p == '+' || *p == '-') {
    m.negative = *p == '-';
    ++p;
  }
  // Inputs such as "+-5" or "- 5" leave `end` at the text's start, which checkInteger rejects.
  if (*p == '+' || *p == '-' || isSpace(*p)) return m;  // a second sign or a blank: no number
  errno = 0;
  char* end = nullptr;
  m.value = std::strtoull(p, &end, base);
  // strtoull sets EINVAL for a base it does not support; `end` then stays at the start.
  if (errno == EINVAL) return m;
  if (end == p) {
    m.value = 0;
    return m;
  }
  m.range = errno == ERANGE;
  m.end = end;
  return m;
}

}  // namespace

// With set "x", "xxab" becomes "ab", while "xxx" finds no other character (npos) and is left as it
// is.
std::string& StringUtils::TrimStart(std::string& s, const char* set) {
  if (set == nullptr) return s;
  const std::size_t first = s.find_first_not_of(set);
  if (first != std::string::npos) s.erase(0, first);
  return s;
}

std::string& StringUtils::TrimEnd(std::string& s, const char* set) {
  if (set == nullptr) return s;
  const std::size_t last = s.find_last_not_of(set);
  if (last != std::string::npos) s.erase(last + 1);
  return s;
}

// Unlike the `set` overloads, a string made only of white space becomes empty.
std::string& StringUtils::TrimStart(std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  s.erase(0, i);
  return s;
}

std::string& StringUtils::TrimEnd(std::string& s) {
  std::size_t n = s.size();
  while (n > 0 && isSpace(s[n - 1])) --n;
  s.erase(n);
  return s;
}

std::string& StringUtils::Trim(std::string& s) { return TrimStart(TrimEnd(s)); }

// Bytes 128 and above pass unchanged, whatever the locale's tolower would do with them.
std::string& StringUtils::ToLower(std::string& s) {
  for (auto& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128) c = static_cast<char>(std::tolower(u));
  }
  return s;
}

std::string& StringUtils::ToUpper(std::string& s) {
  for (auto& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 128) c = static_cast<char>(std::toupper(u));
  }
  return s;
}

// The '.' may sit in a folder name, so "dir.d/file" gives "d/file".
std::string StringUtils::GetFileExt(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string StringUtils::GetFileExt(const char* path) { return GetFileExt(std::string(requireText(path, "GetFileExt"))); }

// Only '/' separates; a '\\' stays part of the name.
std::string StringUtils::GetFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StringUtils::GetFileName(const char* path) {
  return GetFileName(std::string(requireText(path, "GetFileName")));
}

// "/a/b/" searches from index 3 and finds '/' at 2, giving "/a". "a/b" gives "a". "/a" finds '/'
// at index 0 and gives "". Texts shorter than two characters give "".
std::string StringUtils::GetPathRoot(const std::string& path) {
  if (path.size() < 2) return {};
  // A trailing '/' (that is not also the first character) is ignored.
  const std::size_t from = path.back() == '/' ? path.size() - 2 : path.size() - 1;
  const std::size_t slash = path.rfind('/', from);
  if (slash == std::string::npos || slash == 0) return {};
  return path.substr(0, slash);
}

std::string StringUtils::GetPathRoot(const char* path) {
  return GetPathRoot(std::string(requireText(path, "GetPathRoot")));
}

std::string StringUtils::MakeDirPath(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

std::string StringUtils::MakeDirPath(const char* path) {
  if (path == nullptr) return {};
  return MakeDirPath(std::string(path));
}

std::wstring StringUtils::StrToWStr(const char* text) {
  std::wstring wide;
  if (text == nullptr) return wide;
  for (const char* p = text; *p != '\0'; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return wide;
}

std::string StringUtils::GetCurrTimeStr(const char* format) {
  char buf[80] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {};
  // A format whose result is longer than 79 characters makes strftime answer 0, and the text is
  // then "".
  if (std::strftime(buf, sizeof buf, format != nullptr ? format : kTimeStrFormat, &local) == 0) buf[0] = '\0';
  return buf;
}

// The mutex guards both the engine and the set of issued names. The set only grows, and the loop
// draws again on a repeat, among 36^6 = 2,176,782,336 possible names.
std::string StringUtils::GetTmpFileName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::size_t kLength = 6;
  static std::mutex mutex;
  static std::mt19937_64 engine{std::random_device{}()};
  static std::unordered_set<std::string> issued;
  // sizeof counts the terminating NUL, so 37 - 2 = 35 is the index of the last letter or digit.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::lock_guard lock(mutex);
  for (;;) {
    std::string name(kLength, ' ');
    for (auto& c : name) c = kAlphabet[pick(engine)];
    if (issued.insert(name).second) return name;
  }
}

bool StringUtils::IsStrStartWith(const char* s, const char* prefix) {
  if (s == nullptr || prefix == nullptr) return false;
  const std::size_t n = std::strlen(prefix);
  // Comparing the lengths first keeps strncmp from being asked to read past a shorter `s`.
  return std::strlen(s) >= n && std::strncmp(s, prefix, n) == 0;
}

bool StringUtils::IsStrEndWith(const char* s, const char* suffix) {
  if (s == nullptr || suffix == nullptr) return false;
  const std::size_t n = std::strlen(suffix);
  const std::size_t len = std::strlen(s);
  return len >= n && std::memcmp(s + len - n, suffix, n) == 0;
}

bool StringUtils::IsStrStartWith(const std::string& s, const char* prefix) {
  return prefix != nullptr && IsStrStartWith(s, std::string(prefix));
}

bool StringUtils::IsStrEndWith(const std::string& s, const char* suffix) {
  return suffix != nullptr && IsStrEndWith(s, std::string(suffix));
}

bool StringUtils::IsStrStartWith(const std::string& s, const std::string& prefix) { return s.starts_with(prefix); }

bool StringUtils::IsStrEndWith(const std::string& s, const std::string& suffix) { return s.ends_with(suffix); }

// For "a,,b," and ",", the pieces are "a", "b" and a final "" after the trailing comma. Null or
// empty separators append the whole text as one piece.
void StringUtils::SplitString(const std::string& s, const char* separators, std::vector<std::string>& parts) {
  std::size_t start = 0;
  if (separators != nullptr && *separators != '\0') {
    for (std::size_t p = s.find_first_of(separators); p != std::string::npos;
         p = s.find_first_of(separators, start)) {
      if (p > start) parts.push_back(s.substr(start, p - start));
      start = p + 1;
    }
  }
  // `start` is at most p + 1 with p < size, so this always appends the remainder, which is ""
  // after a trailing separator or for an empty text.
  if (start <= s.size()) parts.push_back(s.substr(start));
}

uint16_t StringUtils::ParseDouble(const std::string& s, double& value, bool whole) {
  value = 0.0;
  if (s.empty()) return kRowUndefined;
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtod(begin, &end);
  // Any errno counts as failure, including the ERANGE that strtod reports on overflow or
  // underflow.
  if (errno != 0) return kRowUndefined;
  // strtod returns 0 with `end` at the start when it converted nothing, so "abc" and "" are
  // rejected here.
  if (value == 0.0 && (end == begin || isSpace(end[-1]))) return kRowUndefined;
  if (whole && *end != '\0' && !isSpace(*end)) return kRowUndefined;
  return kRowOk;
}

uint16_t StringUtils::ParseULong(const std::string& s, uint32_t& value, int base, bool whole) {
  value = 0;
  if (s.empty()) return kRowUndefined;
  const Magnitude m = parseMagnitude(s.c_str(), base);
  // "4294967296" answers 115 with value UINT32_MAX and errno ERANGE.
  if (m.range || m.value > UINT32_MAX) {
    value = UINT32_MAX;
    errno = ERANGE;
    return kRowUndefined;
  }
  // As strtoul: a minus sign negates the unsigned result.
  value = static_cast<uint32_t>(m.negative ? 0u - static_cast<uint32_t>(m.value) : static_cast<uint32_t>(m.value));
  // Successful paths clear errno, so a caller only sees ERANGE after an overflow.
  errno = 0;
  return checkInteger(s, m.end, value == 0, whole);
}

uint16_t StringUtils::ParseLong(const std::string& s, int32_t& value, int base, bool whole) {
  value = 0;
  if (s.empty()) return kRowUndefined;
  const Magnitude m = parseMagnitude(s.c_str(), base);
  // The limit is one larger on the negative side, so "-2147483648" is accepted while "2147483648"
  // gives INT32_MAX and 115.
  const unsigned long long limit =
      m.negative ? static_cast<unsigned long long>(INT32_MAX) + 1 : static_cast<unsigned long long>(INT32_MAX);
  if (m.range || m.value > limit) {
    value = m.negative ? INT32_MIN : INT32_MAX;
    errno = ERANGE;
    return kRowUndefined;
  }
  // Negating in long long keeps the magnitude 2147483648 from overflowing before it narrows to
  // INT32_MIN.
  value = m.negative ? static_cast<int32_t>(-static_cast<long long>(m.value)) : static_cast<int32_t>(m.value);
  errno = 0;
  return checkInteger(s, m.end, value == 0, whole);
}
