#pragma once
// The checks of the LAN editor's form script, run again on the server in the script's
// order and with its messages: the four addresses, the host name, the login fields, the
// domain and the keepalive time. Besides them the server refuses an "Auto TCP IP" other
// than the radio pair's OFF and ON, and a description holding a control character. Values are trimmed where the script trims them, the
// addresses rewritten from their four numbers, and an empty host name or description
// takes its default, as the script does before it posts.
#include <optional>
#include <string>

#include "services/webresponder/FormInput.h"

// The message of the first failure (the form is then applied not at all), or nothing;
// the form's values are normalised in place.
std::optional<std::string> lanCheckFields(FormPairs& form, const std::string& defaultHostName,
                                          const std::string& defaultDescription);
