#pragma once
// Values of the named settings go to the instrument inside an SCPI line, so they must
// not be able to end it or add commands to it.
#include <optional>
#include <string>

namespace scpilib {

// The value as it goes on the wire: a text value as an IEEE-488.2 string (every '"'
// inside doubled), any other value as it is. Nothing when the value holds a control
// character (below 0x20 or 0x7F) or '?' (the parser would take it for a query mark),
// or, unquoted, ';', '"', '\'' or '#'.
std::optional<std::string> settingValueOnWire(const char* value, bool quoted);

}  // namespace scpilib
