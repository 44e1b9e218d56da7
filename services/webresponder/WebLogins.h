#pragma once
// Logins per browser: a login is a random 128-bit token in the browser's "awgLogin"
// cookie (HttpOnly, SameSite=Strict, Path=/), looked up in this table. A login ends after
// 30 minutes without a request from its browser (clock seam), at its browser's logout,
// when the table's 32 places are full and a newer one needs a place (the oldest ends),
// and for everybody when the password changes. Each login has its own form token for the
// protected forms and keeps the command page's last reply.
#include <cstdint>
#include <optional>
#include <string>

class IWebRequest;
struct WebResponse;

inline constexpr const char* kLoginCookie = "awgLogin";
inline constexpr std::uint64_t kLoginIdleMs = 30ull * 60 * 1000;
inline constexpr std::size_t kMaxLogins = 32;

struct WebLogin {
  std::string token;      // the cookie's value
  std::string formToken;  // the hidden field of this login's forms
  std::string cmdResponse;
  std::uint64_t lastUsedMs = 0;
};

// The request's login, refreshed; null when it has none (or it ended).
WebLogin* currentLogin(const IWebRequest& request);
// Starts a login for the browser and sets its cookie in the response.
WebLogin& startLogin(const IWebRequest& request, WebResponse& response);
// Ends the request's login (and expires its cookie).
void endLogin(const IWebRequest& request, WebResponse& response);
void endAllLogins();
std::size_t loginCount();

// The form token for a page: the login's own while logged in, else the browser's.
std::string formTokenFor(const IWebRequest& request, WebResponse& response);
// A posted form's token matches the login's (when logged in) or the browser's.
bool formTokenValid(const IWebRequest& request, const std::string* posted);
