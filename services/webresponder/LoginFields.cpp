/*
 * Implements both login field checks on one shared pattern. An empty value passes; otherwise the
 * length is checked, then the pattern, then the rule against two adjacent hyphens, and the first
 * message that fails is returned.
 */
#include "firmware/foundation/TextPattern.h"
#include "services/webresponder/LoginFields.h"

namespace {

// ^([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\-]+[A-Za-z0-9])$
bool loginPattern(const std::string& v) {
  // Matches one letter or digit, or a run that starts and ends with a letter or digit with hyphens
  // allowed inside: "ab-c" passes, "-abc" and "abc-" do not. The static pattern is built on the
  // first call only.
  static const TextPattern re("^([A-Za-z0-9]|[A-Za-z0-9][A-Za-z0-9\\-]+[A-Za-z0-9])$");
  return re.matches(v);
}

}  // namespace

std::optional<std::string> checkUserName(const std::string& value) {
  if (value.empty()) return std::nullopt;
  if (value.size() < 4) return "Username: " + value + " is not a valid Username, the Username mast contain at least 4 chars.";
  if (!loginPattern(value)) return "Username: " + value + " is not a valid Username.";
  // "a--b" fits the pattern, so doubled hyphens need this separate test.
  if (value.find("--") != std::string::npos) return "Username: " + value + ": Two adjacent hyphens are not valid.";
  return std::nullopt;
}

std::optional<std::string> checkPassword(const std::string& value) {
  if (value.empty()) return std::nullopt;
  // The form's field holds at most 32 characters; a longer value gets the same message.
  if (value.size() < 6 || value.size() > 32) return std::string("Password:  The Password mast contain 6-32 chars.");
  if (!loginPattern(value)) return "Password: " + value + " is not a valid Password.";
  if (value.find("--") != std::string::npos) return "Password: " + value + ": Two adjacent hyphens are not valid.";
  return std::nullopt;
}
