/*
 * Parses text input for the tools. ParsePcKey peels '+'-separated modifiers off the front and
 * passes the remainder to ParseKeyName. ParseKeyName tries a single character, then "vk:" hex,
 * then F1 to F10, then the name table, in that order. ParsePanelPoint splits at the first comma.
 * All numbers go through ParseInt, which accepts only text that is wholly a number.
 */
#include "pc/control/PcKeySpec.h"

#include <strings.h>

#include <array>
#include <charconv>

namespace pc {
namespace {

// Compares exactly size() characters without regard to case, so the views need not be
// NUL-terminated.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<int> ParseInt(std::string_view text, int base) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Empty text, trailing characters ("12a") and out-of-range values are all rejected; from_chars
  // takes a leading '-' but not a '+'.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

struct NamedKey {
  std::string_view name;
  std::uint32_t code;
};

constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"Enter", vk::kReturn},       {"Esc", vk::kEscape},        {"Home", vk::kHome},
    {"LWin", vk::kLeftWindows},   {"RWin", vk::kRightWindows}, {"Up", vk::kUp},
    {"Down", vk::kDown},          {"Left", vk::kLeft},         {"Right", vk::kRight},
    {"NumDecimal", vk::kDecimal}, {"NumAdd", vk::kAdd},        {"NumSubtract", vk::kSubtract},
    {"Period", vk::kOemPeriod},   {"Minus", vk::kOemMinus},    {"Plus", vk::kOemPlus},
    {"Num0", vk::kNumpad0},       {"Num1", vk::kNumpad0 + 1},  {"Num2", vk::kNumpad0 + 2},
    {"Num3", vk::kNumpad0 + 3},   {"Num4", vk::kNumpad0 + 4},  {"Num5", vk::kNumpad0 + 5},
    {"Num6", vk::kNumpad0 + 6},   {"Num7", vk::kNumpad0 + 7},  {"Num8", vk::kNumpad0 + 8},
    {"Num9", vk::kNumpad0 + 9},
}};

std::optional<std::uint32_t> ParseKeyName(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    // Lower-case letters map to the same codes as upper-case ones, so "a" and "A" give the same
    // key.
    if (c >= '0' && c <= '9') return vk::kDigit0 + static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return vk::kLetterA + static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return vk::kLetterA + static_cast<std::uint32_t>(c - 'a');
    return std::nullopt;
  }
  if (name.size() > 3 && SameName(name.substr(0, 3), "vk:")) {
    std::string_view hex = name.substr(3);
    // "0x" is stripped only when something follows it; "vk:0x" leaves "0x", which parses as 0 with
    // a trailing 'x' and so fails.
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    const auto code = ParseInt(hex, 16);
    // Only codes 0 to 0xFF are accepted; "vk:-1" parses as -1 and is rejected here.
    if (!code || *code < 0 || *code > 0xFF) return std::nullopt;
    return static_cast<std::uint32_t>(*code);
  }
  // "F" followed by 1 to 10; names such as "F11" fall through to the table, which has no name
  // starting with F, and fail.
  if (name[0] == 'F' || name[0] == 'f') {
    if (const auto n = ParseInt(name.substr(1), 10); n && *n >= 1 && *n <= 10)
      return vk::kF1 + static_cast<std::uint32_t>(*n - 1);
  }
  // The table is searched without regard to case.
  for (const NamedKey& k : kNamedKeys)
    if (SameName(name, k.name)) return k.code;
  return std::nullopt;
}

}  // namespace

std::optional<PcKeySpec> ParsePcKey(std::string_view spec) {
  PcKeySpec result{};
  for (;;) {
    // The key name is whatever follows the last '+'; "ctrl++" leaves an empty modifier and fails,
    // so the plus key must be written "Plus".
    const std::size_t plus = spec.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view modifier = spec.substr(0, plus);
    // A repeated modifier is accepted and just sets its flag again.
    if (SameName(modifier, "ctrl")) result.state.ctrl = true;
    else if (SameName(modifier, "shift")) result.state.shift = true;
    else if (SameName(modifier, "alt")) result.state.alt = true;
    else if (SameName(modifier, "caps")) result.state.capsLock = true;
    else if (SameName(modifier, "numlock")) result.state.numLock = true;
    else return std::nullopt;
    spec.remove_prefix(plus + 1);
  }
  const auto key = ParseKeyName(spec);
  if (!key) return std::nullopt;
  result.key = *key;
  return result;
}

std::optional<PanelPoint> ParsePanelPoint(std::string_view text) {
  // Only the first comma splits, so "1,2,3" fails because "2,3" is not a number; negative
  // coordinates parse, spaces do not.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = ParseInt(text.substr(0, comma), 10), y = ParseInt(text.substr(comma + 1), 10);
  if (!x || !y) return std::nullopt;
  return PanelPoint{*x, *y};
}

}  // namespace pc
