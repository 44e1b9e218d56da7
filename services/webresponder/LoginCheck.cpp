/*
 * Finds the stored login and checks a posted form against it. fcgi_get_login_data reads the login
 * file, writes the default login when the file is missing or has no password, and turns a
 * clear-text password into a hash; each failure goes to the log. fcgi_check_password calls it on
 * every attempt, so each check reads the file again. Any failure returns a StoredLogin with usable
 * false, which refuses every login.
 */
#include "services/webresponder/LoginCheck.h"

#include "platform/login_file.h"
#include "services/scpilib/scpiSysUtil.h"
#include "services/webresponder/BrowserToken.h"

namespace {

void logWhy(const std::string& why) { print_to_log_file(("webresponder: " + why + "\n").c_str()); }

}  // namespace

StoredLogin fcgi_get_login_data() {
  // usable starts false, so each early return below refuses all logins.
  StoredLogin s;
  platform::LoginFile file;
  std::string why;
  const auto status = platform::readLoginFile(file, &why);
  if (status == platform::LoginReadStatus::Unreadable) {
    logWhy(why + "; nobody can log in");
    return s;
  }
  if (status == platform::LoginReadStatus::Missing || !file.hasPassword) {
    if (platform::defaultLoginReset() != 0) {
      logWhy("login file cannot be written; nobody can log in");
      return s;
    }
    logWhy("login file written with the default login");
    // The status of this second read is not checked here; the check below rejects a file that
    // still lacks a user or a hash.
    platform::readLoginFile(file, &why);
  } else if (!platform::isCryptHash(file.password)) {
    // An old file holds the password itself: keep the same password, as its hash.
    const std::string hash = platform::hashPassword(file.password);
    if (hash.empty() || platform::writeLoginFile(file.user, hash) != 0) {
      logWhy("login file cannot be rewritten with a hash; nobody can log in");
      return s;
    }
    file.password = hash;
  }
  // Final gate for every path: a user name and a crypt-form hash must both be present.
  if (!file.hasUser || !platform::isCryptHash(file.password)) {
    logWhy("login file has no usable login; nobody can log in");
    return s;
  }
  s.usable = true;
  s.user = file.user;
  s.hash = file.password;
  return s;
}

bool fcgi_check_password(const FormPairs& input) {
  // A repeated field refuses the form before any lookup.
  if (hasRepeatedName(input)) return false;
  const std::string* user = formValue(input, "userName");
  const std::string* password = formValue(input, "password");
  if (user == nullptr || password == nullptr) return false;
  // No login holds a control character; a NUL would end the password crypt sees early.
  if (hasControlCharacter(*user) || hasControlCharacter(*password)) return false;
  const StoredLogin stored = fcgi_get_login_data();
  if (!stored.usable) return false;
  // Both checks run before they are combined, so a wrong user name still goes through the password
  // verification.
  const bool userOk = sameSecret(*user, stored.user);
  const bool passwordOk = platform::verifyPassword(*password, stored.hash);
  return userOk && passwordOk;
}
