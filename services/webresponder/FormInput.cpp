/*
 * Turns an urlencoded body into decoded name/value pairs and offers the checks that form handlers
 * apply to them: single lookup, repeated names and control bytes. fcgi_read_std_input reads the
 * body only after CONTENT_LENGTH passes the size limit.
 */
#include "services/webresponder/FormInput.h"

#include <cstdlib>
#include <set>

#include "services/webresponder/IWebRequest.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string formDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // For example, "%4A" gives 4 × 16 + 10 = 74, while "%4" at the end or "%zz" falls to the
      // else branch and stays literal.
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

FormPairs decodeForm(std::string_view body) {
  FormPairs pairs;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    const std::size_t amp = body.find('&', pos);
    const std::string_view pair = body.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    // Empty pieces, from "&&" or a leading or trailing '&', yield no pair.
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      FormPair p;
      if (eq == std::string_view::npos) {
        p.name = formDecode(pair);
        p.hasEquals = false;
      } else {
        p.name = formDecode(pair.substr(0, eq));
        p.value = formDecode(pair.substr(eq + 1));
      }
      pairs.push_back(std::move(p));
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return pairs;
}

std::optional<std::string> fcgi_read_std_input(IWebRequest& request) {
  std::size_t length = 0;
  if (const auto text = request.param("CONTENT_LENGTH"); text && !text->empty()) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text->c_str(), &end, 10);
    // A length above the limit is clamped to kMaxFormBody + 1 before the size_t cast, so "20000"
    // becomes 16385 and is refused below. Trailing non-digits leave the length at 0.
    if (*end == '\0') length = n > kMaxFormBody ? kMaxFormBody + 1 : static_cast<std::size_t>(n);
  }
  if (length > kMaxFormBody) return std::nullopt;
  return request.readInput(length);
}

const std::string* formValue(const FormPairs& pairs, std::string_view name) {
  const std::string* found = nullptr;
  for (const auto& p : pairs) {
    if (p.name != name) continue;
    // A second match makes the name ambiguous, so the lookup fails rather than pick one.
    if (found != nullptr) return nullptr;
    found = &p.value;
  }
  return found;
}

bool hasRepeatedName(const FormPairs& pairs) {
  // The views point into the pairs' names and live only within this call.
  std::set<std::string_view> names;
  for (const auto& p : pairs) {
    if (!names.insert(p.name).second) return true;
  }
  return false;
}

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}
