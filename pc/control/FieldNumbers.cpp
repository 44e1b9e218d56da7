/*
 * Parses reply fields with strtoll, strtoull or strtod, giving nullopt when no number was read or
 * non-blank text follows it, and, for the integers, when errno reports overflow.
 */
#include "pc/control/FieldNumbers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace pc {
namespace {

// The strto functions skip leading blanks themselves; this accepts only blanks after the number.
bool onlyBlanks(const char* p) {
  while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return *p == '\0';
}

}  // namespace

std::optional<long long> SignedField(const std::string& field, int base) {
  const char* text = field.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, base);
  if (end == text || errno != 0 || !onlyBlanks(end)) return std::nullopt;
  return v;
}

std::optional<unsigned long long> UnsignedField(const std::string& field, int base) {
  const char* text = field.c_str();
  char* end = nullptr;
  errno = 0;
  // strtoull takes a leading minus and negates, so "-1" reads as the largest unsigned value.
  const unsigned long long v = std::strtoull(text, &end, base);
  if (end == text || errno != 0 || !onlyBlanks(end)) return std::nullopt;
  return v;
}

std::optional<double> RealField(const std::string& field) {
  const char* text = field.c_str();
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || !onlyBlanks(end)) return std::nullopt;
  return v;
}

}  // namespace pc
