#pragma once
// Numbers in the fields of the instrument's replies: a field must be wholly a number
// (blanks around it allowed), so that a text such as "N/A" or "NA" never reads as 0.
#include <cstdint>
#include <optional>
#include <string>

namespace pc {

// base as strtoll/strtoull (0: decimal, "0x" hexadecimal, leading 0 octal).
std::optional<long long> SignedField(const std::string& field, int base);
std::optional<unsigned long long> UnsignedField(const std::string& field, int base);
std::optional<double> RealField(const std::string& field);

}  // namespace pc
