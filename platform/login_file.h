#pragma once
// The web login file "/opt/kavor/userData.txt" under the instrument root, shared by
// arbmain (its LAN reset writes the default login) and the web responder: a line
// "usr=" with the user name and a line "pwd=" with the password's crypt(3) hash. Readers
// look only at lines beginning "usr=" and "pwd=". The file is written whole, atomically
// (a temporary file in the same folder renamed over it) with mode 0600.
//
// The built-in default login is user "admin" with the password of the build setting
// ARB_DEFAULT_LOGIN_PASSWORD; it is never shown or logged.
#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kLoginFilePath = "/opt/kavor/userData.txt";
inline constexpr const char* kDefaultLoginUser = "admin";

// The password of the built-in default login (a build setting).
const std::string& defaultLoginPassword();

struct LoginFile {
  bool hasUser = false;
  bool hasPassword = false;
  std::string user;
  std::string password;  // the "pwd=" value: a crypt hash, or clear text in an old file
};

enum class LoginReadStatus { Ok, Missing, Unreadable };

// Reads the file; `why` receives the reason of a failure (never a password).
LoginReadStatus readLoginFile(LoginFile& out, std::string* why = nullptr);

// Writes "usr=<user>\npwd=<hash>\n" atomically with mode 0600. 0, or errno (EINVAL,
// nothing written, when either holds a control character).
int writeLoginFile(const std::string& user, const std::string& passwordHash);

// A SHA-512 ("$6$") crypt hash of the password with a random salt; empty on failure and
// for a password holding NUL.
std::string hashPassword(const std::string& password);
// True for a "$6$" or "$y$" crypt hash.
bool isCryptHash(const std::string& value);
// The password matches the hash (compared by crypt, in constant time); never one that
// holds NUL.
bool verifyPassword(const std::string& password, const std::string& hash);

// Writes the default login: user "admin" and the hash of the default password. 0, or 1
// when the file cannot be written.
int defaultLoginReset();

}  // namespace platform
