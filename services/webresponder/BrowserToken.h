#pragma once
// The token rule of every state-changing form: the browser holds a random token in an
// HttpOnly, SameSite=Strict cookie (set by the first page that has none), and a form
// posts it back in its hidden field "token". A POST whose field does not match its
// cookie changes nothing. A foreign page can neither read the cookie nor make the
// browser send it along.
#include <optional>
#include <string>

#include "services/webresponder/FormInput.h"

class IWebRequest;
struct WebResponse;

inline constexpr const char* kTokenCookie = "awgToken";
inline constexpr const char* kTokenField = "token";

// 32 hexadecimal characters from getrandom (128 bits).
std::string newRandomToken();

// A cookie's value from the request's HTTP_COOKIE, when it is a well-formed token.
std::optional<std::string> cookieToken(const IWebRequest& request, const char* name);

// The browser's token; a new one is made and set in the response when it has none.
std::string browserToken(const IWebRequest& request, WebResponse& response);

// The Set-Cookie value of a token (Secure when the request came over HTTPS).
std::string tokenCookie(const IWebRequest& request, const char* name, const std::string& token,
                        bool expire = false);

// Compares in constant time.
bool sameSecret(const std::string& a, const std::string& b);

// The posted form's token field equals the browser's token cookie.
bool postTokenMatches(const IWebRequest& request, const FormPairs& form);
