/*
 * Keeps every login in one process-wide vector. Each lookup first drops the logins idle for
 * kLoginIdleMs, then matches the request's login cookie against the stored tokens and refreshes
 * the match's time. Starting a login evicts the least recently used entry once kMaxLogins are
 * held. Form tokens fall back to the browser's token cookie when no login matches.
 */
#include "services/webresponder/WebLogins.h"

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "services/webresponder/BrowserToken.h"
#include "services/webresponder/IWebRequest.h"
#include "services/webresponder/WebResponse.h"

namespace {

std::vector<WebLogin>& logins() {
  static std::vector<WebLogin> table;
  return table;
}

void dropExpired() {
  const std::uint64_t now = platform::nowMs();
  auto& t = logins();
  // Example: a login last used at 1000 ms is dropped by the first call whose now is 1801000 ms or
  // later.
  t.erase(std::remove_if(t.begin(), t.end(), [&](const WebLogin& l) { return now - l.lastUsedMs >= kLoginIdleMs; }),
          t.end());
}

}  // namespace

WebLogin* currentLogin(const IWebRequest& request) {
  dropExpired();
  const auto token = cookieToken(request, kLoginCookie);
  if (!token) return nullptr;
  for (auto& l : logins()) {
    if (sameSecret(l.token, *token)) {
      l.lastUsedMs = platform::nowMs();
      return &l;
    }
  }
  return nullptr;
}

WebLogin& startLogin(const IWebRequest& request, WebResponse& response) {
  dropExpired();
  auto& t = logins();
  // Evicting before the push keeps the size at most kMaxLogins; min_element picks the smallest
  // lastUsedMs, which is the least recently used login.
  if (t.size() >= kMaxLogins) {
    t.erase(std::min_element(t.begin(), t.end(),
                             [](const WebLogin& a, const WebLogin& b) { return a.lastUsedMs < b.lastUsedMs; }));
  }
  WebLogin l;
  l.token = newRandomToken();
  l.formToken = newRandomToken();
  l.lastUsedMs = platform::nowMs();
  response.cookies.push_back(tokenCookie(request, kLoginCookie, l.token));
  t.push_back(std::move(l));
  // The reference points into the vector, so a later erase or push can invalidate it.
  return t.back();
}

void endLogin(const IWebRequest& request, WebResponse& response) {
  const auto token = cookieToken(request, kLoginCookie);
  if (!token) return;
  auto& t = logins();
  t.erase(std::remove_if(t.begin(), t.end(), [&](const WebLogin& l) { return sameSecret(l.token, *token); }), t.end());
  response.cookies.push_back(tokenCookie(request, kLoginCookie, "", true));
}

void endAllLogins() { logins().clear(); }

std::size_t loginCount() {
  dropExpired();
  return logins().size();
}

std::string formTokenFor(const IWebRequest& request, WebResponse& response) {
  if (WebLogin* l = currentLogin(request)) return l->formToken;
  return browserToken(request, response);
}

bool formTokenValid(const IWebRequest& request, const std::string* posted) {
  if (posted == nullptr) return false;
  if (WebLogin* l = currentLogin(request)) return sameSecret(l->formToken, *posted);
  // Without a login, the posted token must equal the browser's token cookie; a missing cookie
  // fails.
  const auto browser = cookieToken(request, kTokenCookie);
  return browser && sameSecret(*browser, *posted);
}
