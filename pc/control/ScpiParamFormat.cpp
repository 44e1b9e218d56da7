/*
 * Turns one stored attribute value into its SCPI text. FormatScpiParam takes the type code and the
 * unit family from the descriptor, valueText reinterprets the value's raw bytes by that type code
 * and prints them, and then the unit suffix is appended. Choices go through the parser table's
 * keyword lookup. Characters and texts go through the client library's setting-value rule, which
 * can refuse them.
 */
#include "pc/control/ScpiParamFormat.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "firmware/scpi/CInvParserTable.h"
#include "firmware/scpi/ScpiTables.h"
#include "services/scpilib/scpiSettingValue.h"

namespace pc {
namespace {

// memcpy reads the first sizeof(T) bytes of the value as T without casting a pointer to the
// value's storage.
template <typename T>
T valueAs(const _ALL_TYPE_& v) {
  T out;
  std::memcpy(&out, v.bytes, sizeof out);
  return out;
}

// Only family 2 gets a leading blank (" HZ"); the other suffixes follow the number directly, and
// families 0, 1 and above 7 add nothing.
const char* unitSuffix(std::uint32_t family) {
  switch (family) {
    case 2: return " HZ";
    case 3: return "V";
    case 4: return "S";
    case 5: return "D";
    case 6: return "%";
    case 7: return "S/s";
    default: return "";
  }
}

std::string printed(const char* format, auto value) {
  char buf[kScpiParamTextSize];
  const int n = std::snprintf(buf, sizeof buf, format, value);
  // snprintf returns the full length even when it cuts the text, so n is capped at sizeof buf - 1,
  // the characters actually stored.
  return n > 0 ? std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1)) : std::string();
}

// The value's text without its unit; nothing when it cannot be formatted, kFormatRefused
// in `refused` when the value may not go on the wire.
std::optional<std::string> valueText(const _ALL_TYPE_& v, std::uint16_t cmdId, std::uint32_t type, bool& refused) {
  switch (type) {
    case 1:
    case 2: {
      // Type 1 stores its choice in one byte and type 2 in two bytes.
      const unsigned short choice = type == 1 ? valueAs<std::uint8_t>(v) : valueAs<std::uint16_t>(v);
      char buf[kScpiParamTextSize];
      // A negative result means the id has no keyword for this choice, which FormatScpiParam
      // reports as kFormatFailed.
      if (CInvParserTable::GetInstance().ChoiseToStr(cmdId, choice, buf, sizeof buf, true) < 0) return std::nullopt;
      return std::string(buf);
    }
    case 3: return printed("%d", static_cast<int>(valueAs<std::int16_t>(v)));
    case 4:
    case 13:
    case 14: return printed("%0.6g", static_cast<double>(valueAs<float>(v)));
    case 5: return printed("0x%lx", static_cast<unsigned long>(valueAs<std::uint32_t>(v)));
    case 6: {
      // One character, never a blank, through the unquoted rule of setting values.
      const char c[2] = {valueAs<char>(v), '\0'};
      std::optional<std::string> wire;
      // A NUL or blank character gets no wire text, so it is refused in the same way as a
      // character the library rejects.
      if (c[0] != '\0' && c[0] != ' ') wire = scpilib::settingValueOnWire(c, false);
      refused = !wire.has_value();
      return wire;
    }
    case 7:
    case 16: return printed("%lu", static_cast<unsigned long>(valueAs<std::uint32_t>(v)));
    case 8: return printed("%u", static_cast<unsigned>(valueAs<std::uint16_t>(v)));
    case 11: {
      // A text goes out as one quoted string: ';', ':' and ',' inside it stay text.
      std::optional<std::string> wire = scpilib::settingValueOnWire(valueAs<const char*>(v), true);
      refused = !wire.has_value();
      return wire;
    }
    case 12: return printed("%0.12g", valueAs<double>(v));
    case 15:
    case 17: return printed("%ld", static_cast<long>(valueAs<std::int32_t>(v)));
    case 18: return printed("%d", static_cast<int>(valueAs<std::uint8_t>(v)));
    default: return std::nullopt;
  }
}

}  // namespace

int FormatScpiParam(const _ALL_TYPE_* values, std::uint16_t cmdId, std::string& text, unsigned index,
                    const std::uint32_t* descriptors) {
  text.clear();
  if (values == nullptr || descriptors == nullptr) return kFormatFailed;
  // Neither array is bounds-checked, so both must hold at least index + 1 entries.
  const std::uint32_t descriptor = descriptors[index];
  bool refused = false;
  std::optional<std::string> value = valueText(values[index], cmdId, ScpiDescType(descriptor), refused);
  if (!value) return refused ? kFormatRefused : kFormatFailed;
  text = std::move(*value);
  // An empty value gets no unit. For example, float 1.5 with unit family 3 becomes "1.5V", and the
  // call returns 4.
  if (!text.empty() && text.size() < kScpiParamTextSize) text += unitSuffix(ScpiDescFamily(descriptor));
  return static_cast<int>(text.size());
}

}  // namespace pc
