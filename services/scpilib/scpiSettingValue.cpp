/*
 * Turns a setting value into the text placed after its header, refusing any character that could
 * end the SCPI line or add another command. A quoted value is wrapped in double quotes, and each
 * '"' inside it is doubled.
 */
#include "services/scpilib/scpiSettingValue.h"

#include "services/scpilib/scpiLog.h"

namespace scpilib {

std::optional<std::string> settingValueOnWire(const char* value, bool quoted) {
  if (value == nullptr) return std::nullopt;
  std::string wire;
  if (quoted) wire += '"';
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool refused = c < 0x20 || c == 0x7F || c == '?' ||
                         (!quoted && (c == ';' || c == '"' || c == '\'' || c == '#'));
    if (refused) {
      SCPILIB_WRN("setting value refused: character 0x%02x.", c);
      return std::nullopt;
    }
    // The value a"b, quoted, becomes "a""b".
    if (quoted && c == '"') wire += '"';
    wire += static_cast<char>(c);
  }
  if (quoted) wire += '"';
  return wire;
}

}  // namespace scpilib
