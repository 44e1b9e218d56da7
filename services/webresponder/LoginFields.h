#pragma once
// The rules of the login fields, as the LAN editor's form script checks them: a user
// name of at least 4 characters, a password of 6 to 32, both of letters, digits and
// inner hyphens (never two in a row). Each check gives the script's message, or nothing
// when the value passes.
#include <optional>
#include <string>

std::optional<std::string> checkUserName(const std::string& value);
std::optional<std::string> checkPassword(const std::string& value);
