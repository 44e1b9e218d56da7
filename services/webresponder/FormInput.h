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

// The value of the first pair with this name.
const std::string* formValue(const FormPairs& pairs, std::string_view name);
