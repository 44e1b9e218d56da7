/*
 * Issues and checks the per-browser form token. newRandomToken makes 32 lower-case hex characters,
 * and browserToken reuses the cookie's token or sets a new one in the response. postTokenMatches
 * compares a posted field with that cookie. A cookie value counts as a token only in the exact
 * shape newRandomToken produces.
 */
#include "services/webresponder/BrowserToken.h"

#include <sys/random.h>

#include <cstdio>

#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/WebResponse.h"

namespace {

// Exactly 32 lower-case hex digits, the shape of newRandomToken's output; upper-case digits are
// refused.
bool wellFormed(const std::string& t) {
  if (t.size() != 32) return false;
  for (const char c : t) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string newRandomToken() {
  unsigned char bytes[16] = {};
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop keeps filling from where it stopped.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string text;
  for (const unsigned char b : bytes) {
    char hex[3];
    // Two zero-padded digits per byte, so byte 0x0a becomes "0a" and 16 bytes give 32 characters.
    std::snprintf(hex, sizeof hex, "%02x", b);
    text += hex;
  }
  return text;
}

std::optional<std::string> cookieToken(const IWebRequest& request, const char* name) {
  const auto header = request.param("HTTP_COOKIE");
  if (!header) return std::nullopt;
  const std::string key = std::string(name) + "=";
  std::size_t pos = 0;
  while (pos < header->size()) {
    while (pos < header->size() && (*header)[pos] == ' ') ++pos;
    const std::size_t end = header->find(';', pos);
    const std::string item = header->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // The name matches only at the item's start after its blanks, so "xawgToken=..." does not
    // count. A malformed value is skipped, and a later item with the same name can still match.
    if (item.compare(0, key.size(), key) == 0) {
      const std::string value = item.substr(key.size());
      if (wellFormed(value)) return value;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return std::nullopt;
}

std::string tokenCookie(const IWebRequest& request, const char* name, const std::string& token, bool expire) {
  std::string c = std::string(name) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  if (request.param("HTTPS").value_or("") == "on") c += "; Secure";
  if (expire) c += "; Max-Age=0";
  return c;
}

std::string browserToken(const IWebRequest& request, WebResponse& response) {
  if (auto t = cookieToken(request, kTokenCookie)) return *t;
  const std::string t = newRandomToken();
  response.cookies.push_back(tokenCookie(request, kTokenCookie, t));
  return t;
}

bool sameSecret(const std::string& a, const std::string& b) {
  // A length mismatch marks a difference up front, yet the shorter prefix is still compared byte
  // by byte without stopping early.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool postTokenMatches(const IWebRequest& request, const FormPairs& form) {
  const auto cookie = cookieToken(request, kTokenCookie);
  const std::string* field = formValue(form, kTokenField);
  return cookie && field != nullptr && sameSecret(*cookie, *field);
}
