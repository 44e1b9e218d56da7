#pragma once
// Form input of a request (application/x-www-form-urlencoded): the body is taken apart
// at '&' into pairs, each split at its first '=', and then name and value are decoded:
// '+' is a blank and "%XX" the byte XX; a '%' not followed by two hexadecimal digits
// stays a '%'.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IWebRequest;

struct FormPair {
  std::string name;
  std::string value;
  bool hasEquals = true;  // false for a pair without '='
};
using FormPairs = std::vector<FormPair>;

// The largest body read; a longer one is refused (413) and not read.
inline constexpr std::size_t kMaxFormBody = 16 * 1024;

std::string formDecode(std::string_view text);
FormPairs decodeForm(std::string_view body);

// The request's body: CONTENT_LENGTH bytes (0 when absent or not a number), fewer when
// the input ends early. Nothing when the length is above kMaxFormBody.
std::optional<std::string> fcgi_read_std_input(IWebRequest& request);

// The value of the pair with this name; nothing when no pair has it, or more than one
// does: a field named twice is never checked in one copy and applied in another.
const std::string* formValue(const FormPairs& pairs, std::string_view name);

// A name (as decoded) that two pairs of the form carry. The pages' forms name each field
// once; a form that repeats one is refused as a whole.
bool hasRepeatedName(const FormPairs& pairs);

// A byte below 0x20 or 0x7F, NUL among them: never part of a login or a command line.
bool hasControlCharacter(std::string_view text);
