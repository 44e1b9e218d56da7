/*
 * Reads, writes and checks the login file, which holds a user name and a password hash as "usr="
 * and "pwd=" lines under the instrument root. Passwords are hashed with crypt's "$6$" method and a
 * fresh salt. A password is checked by running crypt again with the stored hash as its setting and
 * comparing the result. defaultLoginReset joins hashPassword and writeLoginFile to restore the
 * built-in user and password.
 */
#include "platform/login_file.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"

#ifndef ARB_DEFAULT_LOGIN_PASSWORD
#define ARB_DEFAULT_LOGIN_PASSWORD "vuvedave"
#endif

namespace platform {
namespace {

// Visits every byte of the shorter string whatever it finds, with a length mismatch seeded into
// `diff`, so the loop's running time does not depend on where the first difference lies.
bool constantTimeEqual(const std::string& a, const std::string& b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A byte below 0x20 or 0x7F: it would end or split a line of the file, or (NUL) end the
// text that crypt sees.
bool hasControlCharacter(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

const std::string& defaultLoginPassword() {
  static const std::string password = ARB_DEFAULT_LOGIN_PASSWORD;
  return password;
}

LoginReadStatus readLoginFile(LoginFile& out, std::string* why) {
  out = {};
  const std::string path = instrumentPath(kLoginFilePath);
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as present and then
  // fails at the open below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    if (why != nullptr) *why = "login file missing";
    return LoginReadStatus::Missing;
  }
  // O_NOFOLLOW makes opening a symbolic link fail, which is reported as Unreadable.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why != nullptr) *why = std::string("login file cannot be read: ") + std::strerror(errno);
    return LoginReadStatus::Unreadable;
  }
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 64 * 1024) text.append(buf, static_cast<std::size_t>(n));
  const bool failed = n < 0;
  ::close(fd);
  if (failed) {
    if (why != nullptr) *why = "login file cannot be read";
    return LoginReadStatus::Unreadable;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines other than "usr=" and "pwd=" are skipped; when a key repeats, the last line wins.
    if (line.rfind("usr=", 0) == 0) {
      out.user = line.substr(4);
      out.hasUser = true;
    } else if (line.rfind("pwd=", 0) == 0) {
      out.password = line.substr(4);
      out.hasPassword = true;
    }
    pos = end + 1;
  }
  return LoginReadStatus::Ok;
}

int writeLoginFile(const std::string& user, const std::string& passwordHash) {
  // A control byte would add or split lines in the file, so such input is refused with EINVAL
  // before anything is written.
  if (hasControlCharacter(user) || hasControlCharacter(passwordHash)) return EINVAL;
  const std::string path = instrumentPathForWrite(kLoginFilePath);
  // Returns 0 on success, otherwise errno from the failed replacement, or EIO when errno is 0.
  return replaceFileAtomically(path, "usr=" + user + "\npwd=" + passwordHash + "\n", 0600) ? 0 : (errno != 0 ? errno : EIO);
}

std::string hashPassword(const std::string& password) {
  if (password.find('\0') != std::string::npos) return {};
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // Count 0 and null random bytes leave the round count and the randomness to the crypt library.
  if (crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt) == nullptr) return {};
  crypt_data data{};
  const char* hash = crypt_r(password.c_str(), salt, &data);
  // The crypt library signals failure with a text beginning with '*'. That case, like every other
  // failure here, returns an empty string.
  if (hash == nullptr || hash[0] == '*') return {};
  return hash;
}

// Accepts "$6$" and "$y$" hashes for checking, although hashPassword only ever produces "$6$".
bool isCryptHash(const std::string& value) { return value.rfind("$6$", 0) == 0 || value.rfind("$y$", 0) == 0; }

bool verifyPassword(const std::string& password, const std::string& hash) {
  // crypt takes the password up to its first NUL: a longer text is never its match.
  if (!isCryptHash(hash) || password.find('\0') != std::string::npos) return false;
  crypt_data data{};
  // crypt reads the method, salt and parameters from the stored hash, so a matching password
  // reproduces that hash exactly.
  const char* computed = crypt_r(password.c_str(), hash.c_str(), &data);
  if (computed == nullptr || computed[0] == '*') return false;
  return constantTimeEqual(computed, hash);
}

// Returns 0 on success and 1 when hashing or writing fails.
int defaultLoginReset() {
  const std::string hash = hashPassword(defaultLoginPassword());
  if (hash.empty()) return 1;
  return writeLoginFile(kDefaultLoginUser, hash) == 0 ? 0 : 1;
}

}  // namespace platform
