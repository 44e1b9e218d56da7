#include "pc/control/programs/render/RenderTool.h"

#include <strings.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "pc/control/ArrowMap.h"
#include "pc/control/CLayout.h"
#include "pc/control/PanelPicture.h"
#include "pc/control/PanelRenderer.h"
#include "pc/control/PcKeys.h"

namespace pc {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitWrite = 1;
constexpr int kExitUsage = 2;

int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-render: " << why << "\n"
      << "usage: orlenta-render [--hit X,Y] [--press X,Y] [--pc-key SPEC] [--dump-arrow-map] [--png FILE]...\n"
      << "  SPEC: [ctrl+][shift+][alt+][caps+][numlock+]KEY, KEY a name (A, 7, F3, Enter, Num8, ...) or vk:0xNN\n";
  return kExitUsage;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<int> ParseInt(std::string_view text, int base = 10) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

struct Point {
  int x;
  int y;
};

std::optional<Point> ParsePoint(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto x = ParseInt(text.substr(0, comma)), y = ParseInt(text.substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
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
    if (c >= '0' && c <= '9') return vk::kDigit0 + static_cast<std::uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return vk::kLetterA + static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return vk::kLetterA + static_cast<std::uint32_t>(c - 'a');
    return std::nullopt;
  }
  if (name.size() > 3 && SameName(name.substr(0, 3), "vk:")) {
    std::string_view hex = name.substr(3);
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    const auto code = ParseInt(hex, 16);
    if (!code || *code < 0 || *code > 0xFF) return std::nullopt;
    return static_cast<std::uint32_t>(*code);
  }
  if (name[0] == 'F' || name[0] == 'f') {
    if (const auto n = ParseInt(name.substr(1)); n && *n >= 1 && *n <= 10)
      return vk::kF1 + static_cast<std::uint32_t>(*n - 1);
  }
  for (const NamedKey& k : kNamedKeys)
    if (SameName(name, k.name)) return k.code;
  return std::nullopt;
}

struct PcKeySpec {
  std::uint32_t key;
  PcKeyState state;
};

std::optional<PcKeySpec> ParsePcKey(std::string_view spec) {
  PcKeySpec result{};
  for (;;) {
    const std::size_t plus = spec.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view modifier = spec.substr(0, plus);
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

struct Hit {
  Point at;
  bool print;
};
struct PcKey {
  PcKeySpec spec;
};
struct DumpArrowMap {};
using Action = std::variant<Hit, PcKey, DumpArrowMap>;

}  // namespace

int RunRenderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<Action> actions;
  std::optional<std::string> png;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--dump-arrow-map") {
      actions.emplace_back(DumpArrowMap{});
      continue;
    }
    if (option != "--hit" && option != "--press" && option != "--pc-key" && option != "--png")
      return usage(err, "unknown option \"" + option + "\"");
    if (i + 1 == args.size()) return usage(err, option + " needs a value");
    const std::string& value = args[++i];
    if (option == "--png") {
      if (png) return usage(err, "--png is given twice");
      if (value.empty()) return usage(err, "--png needs a file name");
      png = value;
    } else if (option == "--pc-key") {
      const auto spec = ParsePcKey(value);
      if (!spec) return usage(err, "not a PC key: \"" + value + "\"");
      actions.emplace_back(PcKey{*spec});
    } else {
      const auto point = ParsePoint(value);
      if (!point) return usage(err, option + " needs X,Y: \"" + value + "\"");
      actions.emplace_back(Hit{*point, option == "--hit"});
    }
  }
  if (actions.empty() && !png) return usage(err, "nothing to do");

  CLayout layout;
  layout.BuildKeyRects(kLayoutWidth, kLayoutHeight);
  for (const Action& action : actions) {
    if (const auto* hit = std::get_if<Hit>(&action)) {
      layout.HitTest(hit->at.x, hit->at.y);
      if (hit->print) out << layout.KeyCode() << " " << layout.KeyIndex() << "\n";
    } else if (const auto* key = std::get_if<PcKey>(&action)) {
      out << TranslatePcKey(key->spec.key, key->spec.state) << "\n";
    } else {
      for (int row = 0; row < kArrowMapSize; ++row) {
        std::string line(kArrowMapSize, '0');
        for (int column = 0; column < kArrowMapSize; ++column)
          line[static_cast<std::size_t>(column)] =
              static_cast<char>('0' + kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)]);
        out << line << "\n";
      }
    }
  }
  if (png) {
    const RgbCanvas panel = RenderPanel(DrawPanelPicture(), layout);
    if (!WritePanelPng(*png, panel)) {
      err << "orlenta-render: cannot write " << *png << "\n";
      return kExitWrite;
    }
  }
  return kExitOk;
}

}  // namespace pc
