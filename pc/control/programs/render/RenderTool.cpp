/*
 * Turns the orlenta-render command line into a list of actions, each a closure over values already
 * parsed, and then builds one panel model and runs the actions against it in order. All parsing
 * ends before the model exists, so a bad option or value, a repeated picture file or an empty
 * command line returns the usage status without printing anything on standard output. Tool bundles
 * the kernel, the notification counter and display parameters the kernel is initialised with, and
 * the output stream; every action receives it. The two picture files are not actions: they are
 * kept aside and written after every action has run, LCD first.
 */
#include "pc/control/programs/render/RenderTool.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/control/ArrowMap.h"
#include "pc/control/CLayout.h"
#include "pc/control/PanelPicture.h"
#include "pc/control/PanelRenderer.h"
#include "pc/control/PcKeySpec.h"
#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/NotifyCounter.h"

namespace pc {
namespace {

// The exit statuses of the header: 1 only when a picture file cannot be written, 2 for any refused
// command line.
constexpr int kExitOk = 0;
constexpr int kExitWrite = 1;
constexpr int kExitUsage = 2;

// Goes to standard error after a usage error's reason, and to standard output ahead of kHelp for
// --help.
constexpr const char* kUsage =
    "usage: orlenta-render [--hit X,Y] [--press X,Y] [--pc-key SPEC] [--dump-arrow-map]\n"
    "         [--start-screen] [--start-screen-plain] [--reset-progress] [--progress-steps N]\n"
    "         [--boot-bar-pos V[,INDEX]] [--store-bar-pos V[,INDEX]] [--boot-bar-border INDEX]\n"
    "         [--lcd-fill X,Y,W,H,INDEX] [--lcd-pixel X,Y,INDEX] [--lcd-wfm X,MODE,INDEX,V0,V1,...]\n"
    "         [--mode-leds MASK] [--channel-leds MASK] [--notifications] [--lcd-png FILE] [--png FILE]\n"
    "  SPEC: [ctrl+][shift+][alt+][caps+][numlock+]KEY, KEY a name (A, 7, F3, Enter, Num8, ...) or vk:0xNN\n";

constexpr const char* kHelp =
    "The PC control's panel model without a link. The options run in the order given, each\n"
    "printing at most one line (the arrow map 91); the pictures are written last.\n"
    "  --hit X,Y             prints \"CODE INDEX\" of the panel key at the point, which is then held\n"
    "  --press X,Y           holds the key at the point for the picture\n"
    "  --pc-key SPEC         prints the panel code of a PC keystroke\n"
    "  --dump-arrow-map      prints the 91 rows of the arrow map (1-4 the arrow buttons)\n"
    "  --start-screen        draws the LCD's start screen with its progress frame;\n"
    "  --start-screen-plain  without it\n"
    "  --reset-progress      empties the start screen's progress bar\n"
    "  --progress-steps N    steps it N times: \"progress T of N\"\n"
    "  --boot-bar-pos V[,INDEX], --store-bar-pos V[,INDEX]\n"
    "                        the boot or store bar at V in colour INDEX (default 30)\n"
    "  --boot-bar-border INDEX   the boot bar's frame\n"
    "  --lcd-fill X,Y,W,H,INDEX, --lcd-pixel X,Y,INDEX, --lcd-wfm X,MODE,INDEX,V0,V1,...\n"
    "                        draw on the LCD through the view kernel\n"
    "  --mode-leds MASK, --channel-leds MASK   the LED rows (decimal or 0x hexadecimal)\n"
    "  --notifications       prints \"notifications N\", the LCD's change notifications so far\n"
    "  --lcd-png FILE        writes the LCD alone (320 x 240)\n"
    "  --png FILE            writes the panel (1234 x 343) with the LCD, held key and LEDs\n"
    "  --help                this text\n"
    "Exit status: 0, 1 when a picture cannot be written, 2 for bad usage.\n";

// Returns kExitUsage so that a parsing step can refuse with a single return statement.
int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-render: " << why << "\n" << kUsage;
  return kExitUsage;
}

// The numbers of a comma-separated list, each within [low, high]; between `least` and
// `most` of them.
std::optional<std::vector<long>> ParseList(std::string_view text, std::size_t least, std::size_t most, long low,
                                           long high) {
  // Each comma ends a field. An empty field fails, so "60," and "10,,20" are refused, and so is an
  // empty text. The count is checked only after every field has parsed: with least 1 and most 2,
  // "50,30" gives {50, 30} and "50,30,1" is refused.
  std::vector<long> values;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    long value = 0;
    // from_chars must consume the whole field, so "1.5", "7a", " 7" and "+7" fail. A value that
    // overflows long fails through ec. "-1" parses, but the low bound can still refuse it.
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value, 10);
    if (field.empty() || ec != std::errc{} || end != field.data() + field.size() || value < low || value > high)
      return std::nullopt;
    values.push_back(value);
    if (comma == std::string_view::npos) break;
    // After a trailing comma the text left is empty, and the next round fails on its empty field.
    text.remove_prefix(comma + 1);
  }
  if (values.size() < least || values.size() > most) return std::nullopt;
  return values;
}

// An LED mask: decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> ParseMask(std::string_view text) {
  // The prefix is removed only when something follows it. A bare "0x" therefore stays in base 10
  // and fails at the 'x'. from_chars itself takes no "0x".
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  // Parsing into an unsigned 32-bit type refuses a minus sign and any value above 0xFFFFFFFF. An
  // empty text or one like "ZZ" after the prefix is refused too.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The single state every action works on. kernel keeps pointers to target and params from Init, so
// all three live and die together in this one object. out is the caller's standard-output stream.
struct Tool {
  CRemCtrlKernel kernel;
  NotifyCounter target;
  PanelDispParams params;
  std::ostream& out;
};

using Action = std::function<void(Tool&)>;

// Bounds for the parsed fields: 16-bit coordinates and sample values, and 8-bit colour indices.
// kDefaultBarColour is the colour used when a bar position comes without an INDEX.
constexpr long kU16 = 0xFFFF;
constexpr long kIndex = 0xFF;
constexpr long kDefaultBarColour = 30;

// The action of an option that takes a value; nullopt for a bad value.
std::optional<Action> ValueAction(const std::string& option, const std::string& value) {
  // Both options run the same hit test; only --hit prints. It reads the code and index back from
  // the layout after the test. A point off every key, such as -5,-5, prints "0 -1".
  if (option == "--hit" || option == "--press") {
    const auto point = ParsePanelPoint(value);
    if (!point) return std::nullopt;
    const bool print = option == "--hit";
    return [at = *point, print](Tool& t) {
      t.kernel.Layout().HitTest(at.x, at.y);
      if (print) t.out << t.kernel.Layout().KeyCode() << " " << t.kernel.Layout().KeyIndex() << "\n";
    };
  }
  if (option == "--pc-key") {
    const auto spec = ParsePcKey(value);
    if (!spec) return std::nullopt;
    // The translation prints 0 for a keystroke with no panel key: Num9 gives 57 with numlock and 0
    // without.
    return [spec = *spec](Tool& t) { t.out << TranslatePcKey(spec.key, spec.state) << "\n"; };
  }
  if (option == "--progress-steps") {
    const auto n = ParseList(value, 1, 1, 0, 1000000);
    if (!n) return std::nullopt;
    // T counts only the steps that returned true, so it can fall short of N. After two earlier
    // steps, a further 100 give "progress 64 of 100".
    return [n = (*n)[0]](Tool& t) {
      long stepped = 0;
      for (long i = 0; i < n; ++i) stepped += t.kernel.StepStartProgress() ? 1 : 0;
      t.out << "progress " << stepped << " of " << n << "\n";
    };
  }
  if (option == "--boot-bar-pos" || option == "--store-bar-pos") {
    // The position may be any 32-bit value. The colour, when given, must be within 0 to 255, so
    // "50,256" is refused. "50" gives position 50 in colour 30.
    const auto v = ParseList(value, 1, 2, INT32_MIN, INT32_MAX);
    if (!v || (v->size() == 2 && ((*v)[1] < 0 || (*v)[1] > kIndex))) return std::nullopt;
    const int position = static_cast<int>((*v)[0]);
    const int colour = static_cast<int>(v->size() == 2 ? (*v)[1] : kDefaultBarColour);
    const bool boot = option == "--boot-bar-pos";
    return [position, colour, boot](Tool& t) {
      CGUICtrl& gui = t.kernel.GuiCtrl();
      (boot ? gui.getProgressBarObject() : gui.getStoreProgressBarObject())->setPos(position, colour);
    };
  }
  if (option == "--boot-bar-border") {
    const auto v = ParseList(value, 1, 1, 0, kIndex);
    if (!v) return std::nullopt;
    return [colour = static_cast<int>((*v)[0])](Tool& t) {
      t.kernel.GuiCtrl().getProgressBarObject()->drawBorder(colour);
    };
  }
  if (option == "--lcd-fill") {
    // Every field is checked against 0 to 65535 first and the fifth field then against 255. So
    // both "65536,0,10,10,5" and "0,0,10,10,256" are refused.
    const auto v = ParseList(value, 5, 5, 0, kU16);
    if (!v || (*v)[4] > kIndex) return std::nullopt;
    return [v = *v](Tool& t) {
      t.kernel.FillRect(static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                        static_cast<std::uint16_t>(v[2]), static_cast<std::uint16_t>(v[3]),
                        static_cast<std::uint8_t>(v[4]));
    };
  }
  if (option == "--lcd-pixel") {
    const auto v = ParseList(value, 3, 3, 0, kU16);
    if (!v || (*v)[2] > kIndex) return std::nullopt;
    return [v = *v](Tool& t) {
      t.kernel.SetPixel(static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                        static_cast<std::uint32_t>(v[2]), false);
    };
  }
  if (option == "--lcd-wfm") {
    // At least X, MODE, INDEX and one sample. At most 65535 samples, so the sample count still
    // fits the 16-bit argument. Example: "0,1,5,3,9,9" draws samples {3, 9, 9} at X 0 with mode 1
    // and index 5.
    const auto v = ParseList(value, 4, 3 + kU16, 0, kU16);
    if (!v || (*v)[1] > kIndex || (*v)[2] > kIndex) return std::nullopt;
    return [v = *v](Tool& t) {
      std::vector<std::uint16_t> values;
      // The parsed list holds longs, so the samples are copied into a 16-bit buffer that lives
      // through the draw call.
      for (std::size_t i = 3; i < v.size(); ++i) values.push_back(static_cast<std::uint16_t>(v[i]));
      t.kernel.DrawWfm(static_cast<std::uint16_t>(v[0]), values.data(), static_cast<std::uint16_t>(values.size()),
                       static_cast<std::uint8_t>(v[1]), static_cast<std::uint8_t>(v[2]));
    };
  }
  if (option == "--mode-leds" || option == "--channel-leds") {
    const auto mask = ParseMask(value);
    if (!mask) return std::nullopt;
    // The mode LEDs go through the kernel's hardware callback table as a signed 32-bit value. The
    // channel LEDs are set on the GUI control directly.
    if (option == "--mode-leds")
      return [mask = *mask](Tool& t) { t.kernel.HwCallbacks()->set_LED_state(static_cast<std::int32_t>(mask)); };
    return [mask = *mask](Tool& t) { t.kernel.GuiCtrl().SetChannelLeds(mask); };
  }
  return std::nullopt;
}

// The action of an option without a value; nullopt for an unknown option.
std::optional<Action> FlagAction(const std::string& option) {
  if (option == "--dump-arrow-map")
    return [](Tool& t) {
      // Prints kArrowMapSize rows of kArrowMapSize characters from the row-major table: entry row
      // * size + column. '0' plus the value is a digit only for values up to 9.
      for (int row = 0; row < kArrowMapSize; ++row) {
        std::string line(kArrowMapSize, '0');
        for (int column = 0; column < kArrowMapSize; ++column)
          line[static_cast<std::size_t>(column)] =
              static_cast<char>('0' + kArrowMap[static_cast<std::size_t>(row * kArrowMapSize + column)]);
        t.out << line << "\n";
      }
    };
  if (option == "--start-screen" || option == "--start-screen-plain")
    return [frame = option == "--start-screen"](Tool& t) { t.kernel.DrawStartScreen(frame); };
  if (option == "--reset-progress") return [](Tool& t) { t.kernel.ResetStartProgress(); };
  if (option == "--notifications")
    return [](Tool& t) { t.out << "notifications " << t.target.Posted(kNotifyLcdChanged) << "\n"; };
  return std::nullopt;
}

// The options that consume the following argument. An option missing here is handed to FlagAction
// and refused as unknown. The array's size must match the number of names.
constexpr std::array<std::string_view, 14> kValueOptions{
    "--hit",        "--press",          "--pc-key",   "--png",           "--lcd-png",
    "--progress-steps", "--boot-bar-pos", "--store-bar-pos", "--boot-bar-border", "--lcd-fill",
    "--lcd-pixel",  "--lcd-wfm",        "--mode-leds", "--channel-leds"};

bool TakesValue(const std::string& option) {
  return std::find(kValueOptions.begin(), kValueOptions.end(), option) != kValueOptions.end();
}

}  // namespace

int RunRenderTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<Action> actions;
  std::optional<std::string> png;
  std::optional<std::string> lcdPng;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // --help returns before anything runs. It only takes effect if no earlier argument was already
    // refused, so "--frobnicate --help" exits 2.
    if (option == "--help") {
      out << kUsage << kHelp;
      return kExitOk;
    }
    // Any argument that takes no value, dashed or not, must be a known flag.
    if (!TakesValue(option)) {
      auto action = FlagAction(option);
      if (!action) return usage(err, "unknown option \"" + option + "\"");
      actions.push_back(std::move(*action));
      continue;
    }
    if (i + 1 == args.size()) return usage(err, option + " needs a value");
    // The next argument is taken as the value verbatim, even when it starts with "--".
    const std::string& value = args[++i];
    // Picture files are kept aside rather than queued. Each may be named once and not as an empty
    // string.
    if (option == "--png" || option == "--lcd-png") {
      std::optional<std::string>& file = option == "--png" ? png : lcdPng;
      if (file) return usage(err, option + " is given twice");
      if (value.empty()) return usage(err, option + " needs a file name");
      file = value;
      continue;
    }
    auto action = ValueAction(option, value);
    if (!action) return usage(err, "bad value for " + option + ": \"" + value + "\"");
    actions.push_back(std::move(*action));
  }
  if (actions.empty() && !png && !lcdPng) return usage(err, "nothing to do");

  // The kernel is default-constructed and initialised only after parsing has succeeded.
  Tool tool{{}, {}, {}, out};
  tool.kernel.Init(&tool.target, &tool.params);
  for (const Action& action : actions) action(tool);
  // The LCD picture is written first. When it fails, the run returns at once and the panel picture
  // is not written.
  if (lcdPng && !WriteLcdPng(*lcdPng, tool.kernel.Lcd().Snapshot())) {
    err << "orlenta-render: cannot write " << *lcdPng << "\n";
    return kExitWrite;
  }
  if (png && !WritePanelPng(*png, tool.kernel.PaintPanel())) {
    err << "orlenta-render: cannot write " << *png << "\n";
    return kExitWrite;
  }
  return kExitOk;
}

}  // namespace pc
