/*
 * Runs the PC control with its live panel and no window system. A PanelController paints into a
 * HeadlessView and posts its window notifications to a WindowMsgQueue. The queue's handler passes
 * each notification back to the control and tracks the link's run state and LCD changes. A key
 * hook counts the keys the link accepted. RunHeadless checks every option before building
 * anything. Headless::run then sets the properties, creates the control, runs the actions in order
 * until one fails, closes the control and drains the queue. Waits pump the queue themselves, so
 * notifications are handled only while an action waits.
 */
#include "pc/control/programs/headless/HeadlessTool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <span>
#include <utility>

#include "gui/shell/KeyCodes.h"
#include "pc/control/CLCDCtrl.h"
#include "pc/control/IPanelView.h"
#include "pc/control/PanelController.h"
#include "pc/control/PanelRenderer.h"
#include "pc/control/PcKeySpec.h"
#include "pc/control/Trace.h"
#include "pc/control/WindowMsgQueue.h"

namespace pc {
namespace {

using Clock = WindowMsgQueue::Clock;

// Maps a --key name to its panel key code. Digits and plain numbers are handled in
// ParseHeadlessKey, not in this table.
struct KeyName {
  std::string_view name;
  int code;
};

constexpr std::array kKeyNames = {
    KeyName{"FUNC", keys::kStd},       KeyName{"ARB", keys::kArb},
    KeyName{"SEQ", keys::kSeq},        KeyName{"MOD", keys::kMod},
    KeyName{"DIG", keys::kPulse},      KeyName{"RUNMODE", keys::kRunMode},
    KeyName{"STORE", keys::kStoreRecall}, KeyName{"UTILITY", keys::kUtility},
    KeyName{"MARKERS", keys::kMarkers}, KeyName{"OUTPUTS", keys::kOutputs},
    KeyName{"PATTERN", keys::kPattern}, KeyName{"ENTER", keys::kEnter},
    KeyName{"CANCEL", keys::kCancel},  KeyName{"BACK", keys::kBackspace},
    KeyName{"TOP", keys::kBack},       KeyName{"LEFT", keys::kLeft},
    KeyName{"UP", keys::kUp},          KeyName{"RIGHT", keys::kRight},
    KeyName{"DOWN", keys::kDown},      KeyName{"KNOB-", keys::kKnobDown},
    KeyName{"KNOB+", keys::kKnobUp},   KeyName{"SOFT1", keys::kSoft1},
    KeyName{"SOFT2", keys::kSoft2},    KeyName{"SOFT3", keys::kSoft3},
    KeyName{"SOFT4", keys::kSoft4},    KeyName{"SIGN", keys::kSign},
    KeyName{"DOT", keys::kPoint},      KeyName{"M", keys::kUnitMega},
    KeyName{"K", keys::kUnitKilo},     KeyName{"X", keys::kUnitNone},
    KeyName{"MS", keys::kUnitMilli},   KeyName{"SYNC", keys::kSync},
    KeyName{"TRIG", keys::kManualTrigger},
};

// One limit shared by all three waits of a --settle, not a limit per wait.
constexpr std::chrono::milliseconds kSettleLimit{30000};
// How often a wait looks at the manager's counters between notifications.
constexpr std::chrono::milliseconds kPollStep{5};

// A whole non-negative decimal number that fits `limit`.
std::optional<long> parseNumber(std::string_view text, long limit) {
  // from_chars accepts a leading '-' for long, so the value < 0 check is what rejects signs. A
  // trailing character, as in "12x", leaves ptr short of end and fails.
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > limit) return std::nullopt;
  return value;
}

// A wheel delta: a whole number of either sign.
std::optional<int> parseDelta(std::string_view text) {
  // The sign is stripped before parseNumber, which rejects signs. So "-240" gives -240, "--5"
  // fails, and the magnitude is at most 1000000.
  const bool negative = !text.empty() && text[0] == '-';
  const std::optional<long> magnitude = parseNumber(negative ? text.substr(1) : text, 1000000);
  if (!magnitude) return std::nullopt;
  return static_cast<int>(negative ? -*magnitude : *magnitude);
}

// The window the control paints into: what was marked for repainting.
class HeadlessView final : public IPanelView {
 public:
  // Counts repaint requests: lcd for each rectangle, all for each full repaint.
  void Invalidate(const KeyRect&) override { ++lcd; }
  void InvalidateAll() override { ++all; }
  long lcd = 0;
  long all = 0;
};

// An action option and its value, which is empty for --load-parameter and --cursor.
struct Action {
  std::string option;
  std::string value;
};

class Headless {
 public:
  // m_view and m_queue are declared before m_control, so they exist when the controller takes
  // references to them.
  Headless(std::ostream& out, std::ostream& err, bool keyLines)
      : m_out(out), m_err(err), m_keyLines(keyLines), m_control(m_view, m_queue) {
    m_queue.SetHandler([this](std::uint32_t code, std::uint32_t value) { handle(code, value); });
    m_control.SetKeyHook([this](std::uint32_t key, bool accepted) { posted(key, accepted); });
  }

  // A null ip or port leaves the control's own default property. OnCreate starts the link only
  // when both texts are set. The first action returning non-zero ends the loop, and its status
  // becomes the exit status.
  int run(const std::string* ip, const std::string* port, std::uint32_t timeoutMs, const std::vector<Action>& actions) {
    if (ip != nullptr) m_control.SetIPAddress(*ip);
    if (port != nullptr) m_control.SetPortNumber(*port);
    CCtrlManager& manager = m_control.Manager();
    manager.SetQueryTimeoutMs(timeoutMs);
    manager.SetBeepHook([this] { m_out << "beep\n" << std::flush; });
    m_control.OnCreate();
    int status = 0;
    for (const Action& a : actions) {
      status = act(a);
      if (status != 0) break;
    }
    m_control.OnClose();
    manager.SetBeepHook({});
    // The notifications of the last stop.
    while (m_queue.HandleOne(Clock::now())) {
    }
    return status;
  }

 private:
  void handle(std::uint32_t code, std::uint32_t value) {
    // The control sees every notification before it is tracked here.
    m_control.OnWndMsg(code, value);
    if (code == kNotifyRunState) {
      // m_lastState is kept for every notification, even those that print no line.
      m_lastState = value;
      if (value == CMR_STARTUP) m_started = true;
      // Every start and every binding stops first: a link that is off passes through the
      // shut-down state back to off, which changes nothing worth a line.
      const bool idleStop = value == CMR_SHUTDWN && m_printedState == CMR_OFF;
      if (!idleStop && value != m_printedState) {
        m_printedState = value;
        m_out << "state " << CtrlMgrRunStateName(value) << "\n" << std::flush;
      }
    } else if (code == kNotifyLcdChanged) {
      m_lastLcd = Clock::now();
    }
  }

  // Only accepted keys count toward the number settle waits for the link to hand on.
  void posted(std::uint32_t key, bool accepted) {
    if (accepted) ++m_keysPosted;
    if (m_keyLines) m_out << "key " << key << (accepted ? " accepted\n" : " refused\n") << std::flush;
  }

  // Handles notifications until `done` holds or the deadline passes; whether it held.
  template <typename Done>
  bool pumpUntil(Clock::time_point deadline, Done done) {
    // Each HandleOne is bounded by the deadline or a short step, whichever is sooner, so done is
    // checked again after every short wait and not only at the deadline.
    for (;;) {
      if (done()) return true;
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      m_queue.HandleOne(std::min(deadline, now + kPollStep));
    }
  }

  // Three steps under one 30 s limit. First, every accepted key so far has been handed on. Then a
  // GUI tick that ends after that point. Then quiet ms without an LCD change. Passing the limit
  // simply ends the settle. A link that goes off skips the tick step. For example, with quiet 200,
  // each LCD change restarts the count, and the settle ends 200 ms after the last one.
  void settle(std::chrono::milliseconds quiet) {
    CCtrlManager& manager = m_control.Manager();
    const Clock::time_point limit = Clock::now() + kSettleLimit;
    const std::uint64_t posted = m_keysPosted;
    if (!pumpUntil(limit, [&] { return manager.KeysHanded() >= posted || !manager.IsOn(); })) return;
    if (manager.IsOn()) {
      const std::uint64_t ticks = manager.TicksEnded();
      if (!pumpUntil(limit, [&] { return manager.TicksEnded() > ticks || !manager.IsOn(); })) return;
    }
    // Restarts the quiet count now, so an LCD change seen before the settle cannot shorten it.
    m_lastLcd = Clock::now();
    pumpUntil(limit, [&] { return Clock::now() - m_lastLcd >= quiet; });
  }

  int act(const Action& a) {
    CCtrlManager& manager = m_control.Manager();
    if (a.option == "--wait-on") {
      // RunHeadless let through only values parseNumber accepts, so the dereference holds. The
      // same is true for the other parsed values below.
      const auto ms = std::chrono::milliseconds(*parseNumber(a.value, 86400000));
      // A link that went off after a start (the connection refused, the power key) stays
      // off: nothing is left to wait for. A start still in progress keeps the wait going.
      const auto ended = [&] {
        // The wait counts as over only when both the last notified state and the manager's own
        // state are off after a start, so a notification that lags the manager cannot end it
        // early.
        return m_lastState == CMR_ON || (m_started && m_lastState == CMR_OFF && manager.GetState() == CMR_OFF);
      };
      // The wait succeeds only when the link is on. A wait that ended with the link off after a
      // start still fails with 3.
      if (pumpUntil(Clock::now() + ms, ended) && m_lastState == CMR_ON) return 0;
      if (m_lastState == CMR_OFF && m_started) {
        m_err << "orlenta-headless: the link went off\n";
      } else {
        m_err << "orlenta-headless: the link is not on after " << ms.count() << " ms\n";
      }
      return 3;
    }
    if (a.option == "--wait-ms") {
      m_queue.PumpUntil(Clock::now() + std::chrono::milliseconds(*parseNumber(a.value, 86400000)));
      return 0;
    }
    if (a.option == "--settle") {
      settle(std::chrono::milliseconds(*parseNumber(a.value, 86400000)));
      return 0;
    }
    if (a.option == "--key") {
      const auto key = static_cast<std::uint32_t>(*ParseHeadlessKey(a.value));
      // The key hook does not run on this path, so the result goes through posted directly to be
      // counted and printed. A refused key also prints "beep" through the beep hook.
      posted(key, manager.PostKey(key));
      return 0;
    }
    if (a.option == "--down" || a.option == "--up" || a.option == "--click") {
      const PanelPoint p = *ParsePanelPoint(a.value);
      // --click sends both the press and the release, --down only the press, and --up only the
      // release.
      if (a.option != "--up") m_control.OnLButtonDown(p.x, p.y);
      if (a.option != "--down") m_control.OnLButtonUp(p.x, p.y);
      return 0;
    }
    if (a.option == "--hwheel") {
      m_control.OnMouseHWheel(*parseDelta(a.value));
      return 0;
    }
    if (a.option == "--pc-key") {
      const PcKeySpec spec = *ParsePcKey(a.value);
      // OnKeyDown answers false when the keystroke maps to no panel key.
      if (!m_control.OnKeyDown(spec.key, spec.state)) m_out << "ignored\n" << std::flush;
      return 0;
    }
    if (a.option == "--cursor") {
      m_out << (m_control.OnSetCursor(true) ? "cursor hand\n" : "cursor arrow\n") << std::flush;
      return 0;
    }
    if (a.option == "--set-ip") {
      m_control.SetIPAddress(a.value);
      return 0;
    }
    if (a.option == "--set-port") {
      m_control.SetPortNumber(a.value);
      return 0;
    }
    if (a.option == "--load-parameter") {
      m_control.LoadParameter();
      return 0;
    }
    // --png and --lcd-png are the only actions left to reach this line. The first writes the whole
    // painted panel and the second the LCD snapshot alone.
    const bool written = a.option == "--png" ? WritePanelPng(a.value, m_control.OnDraw())
                                             : WriteLcdPng(a.value, m_control.Kernel().Lcd().Snapshot());
    if (written) return 0;
    m_err << "orlenta-headless: cannot write " << a.value << "\n";
    return 1;
  }

  std::ostream& m_out;
  std::ostream& m_err;
  bool m_keyLines;
  WindowMsgQueue m_queue;
  HeadlessView m_view;
  PanelController m_control;
  // m_lastState is the last run state notified. m_lastLcd is when the LCD last changed.
  // m_keysPosted counts the keys the link accepted.
  std::uint32_t m_lastState = CMR_OFF;
  std::uint32_t m_printedState = CMR_OFF;  // the state of the last "state" line
  bool m_started = false;  // a start of the link was seen
  Clock::time_point m_lastLcd = Clock::now();
  std::uint64_t m_keysPosted = 0;
};

constexpr const char* kUsage =
    "usage: orlenta-headless [--ip HOST] [--port PORT] [--timeout MS] [--wait-on MS] [--wait-ms MS]\n"
    "         [--settle MS] [--key K] [--set-ip HOST] [--set-port PORT] [--load-parameter]\n"
    "         [--png FILE] [--lcd-png FILE] [--down X,Y] [--up X,Y] [--click X,Y] [--hwheel DELTA]\n"
    "         [--pc-key SPEC] [--cursor] [-v|--verbose]...\n";

constexpr const char* kHelp =
    "The PC control with its live panel, without a window system. Set before the control's window\n"
    "is created (which starts the link when both texts are set):\n"
    "  --ip HOST          the IPAddress property (empty by default: the link stays off)\n"
    "  --port PORT        the PortNumber property (default 5025)\n"
    "  --timeout MS       how long a query waits for the instrument's reply (default 4000)\n"
    "  -v, --verbose      the control's trace lines on standard error, \"key CODE accepted\" or\n"
    "                     \"key CODE refused\" for every key handed to the link\n"
    "  --help             this text\n"
    "Then the actions, in the order given:\n"
    "  --wait-on MS       until the link is on, the panel ready for keys (exit 3 when not within MS)\n"
    "  --wait-ms MS       handles the window's notifications for MS milliseconds\n"
    "  --settle MS        every key posted has reached the GUI and a GUI step ended, then no LCD\n"
    "                     change for MS (at most 30 s in all)\n"
    "  --key K            a panel key: a code of two or more digits, or a name: FUNC, ARB, SEQ, MOD,\n"
    "                     DIG, RUNMODE, STORE, UTILITY, MARKERS, OUTPUTS, PATTERN, ENTER, CANCEL,\n"
    "                     BACK, TOP, LEFT, UP, RIGHT, DOWN, KNOB-, KNOB+, SOFT1-SOFT4, SIGN, DOT,\n"
    "                     0-9, M, K, X, MS, SYNC, TRIG\n"
    "  --set-ip HOST, --set-port PORT   a property (taken at the next start)\n"
    "  --load-parameter   stops the link and starts it when both properties are set\n"
    "  --png FILE         the panel as the control paints it; --lcd-png FILE the LCD alone\n"
    "  --down X,Y, --up X,Y, --click X,Y   the left mouse button at a point of the panel picture\n"
    "  --hwheel DELTA     the horizontal wheel: one knob step per 120 (negative: left)\n"
    "  --pc-key SPEC      a PC keystroke as for orlenta-render --pc-key (\"ignored\" without a panel key)\n"
    "  --cursor           prints \"cursor hand\" or \"cursor arrow\"\n"
    "It prints \"state NAME\" for each change of the link's run state and \"beep\" for a refused key.\n"
    "Exit status: 0, 1 when a picture cannot be written, 2 for bad usage, 3 for a failed wait.\n";

// Prints the reason and the usage on standard error and gives exit status 2.
int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-headless: " << why << "\n" << kUsage;
  return 2;
}

// Option groups used both to recognise options and to check their values.
constexpr std::array<std::string_view, 3> kMsActions = {"--wait-on", "--wait-ms", "--settle"};
constexpr std::array<std::string_view, 3> kPointActions = {"--down", "--up", "--click"};
constexpr std::array<std::string_view, 4> kTextActions = {"--set-ip", "--set-port", "--png", "--lcd-png"};

bool contains(std::span<const std::string_view> list, std::string_view option) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

}  // namespace

std::optional<int> ParseHeadlessKey(std::string_view text) {
  for (const KeyName& k : kKeyNames) {
    if (k.name == text) return k.code;
  }
  // After the names, a single digit is a digit key, so "5" is the 5 key. Two or more digits are a
  // raw code from 0 to 255, so "05" is code 5.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') return keys::kDigit0 + (text[0] - '0');
  const std::optional<long> code = parseNumber(text, 255);
  if (code) return static_cast<int>(*code);
  return std::nullopt;
}

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> ip;
  std::optional<std::string> port;
  std::uint32_t timeoutMs = 4000;
  std::vector<Action> actions;
  bool keyLines = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    // --help prints and exits at once, even if later words are wrong.
    if (option == "--help") {
      out << kUsage << kHelp;
      return 0;
    }
    if (option == "--load-parameter" || option == "--cursor") {
      actions.push_back({option, ""});
      continue;
    }
    if (option == "--verbose" || option == "-v") {
      // The trace level is set while parsing, so it is already in force when the control is
      // created.
      SetTraceVerbosity(2);
      keyLines = true;
      continue;
    }
    const bool known = option == "--ip" || option == "--port" || option == "--timeout" || option == "--key" ||
                       option == "--hwheel" || option == "--pc-key" || contains(kPointActions, option) ||
                       contains(kMsActions, option) || contains(kTextActions, option);
    // Every option that gets past this line takes a value.
    if (!known) return usage(err, "unknown option \"" + option + "\"");
    if (i + 1 >= args.size()) return usage(err, option + " needs a value");
    const std::string& value = args[++i];
    // A repeated --ip or --port replaces the earlier one. These set the properties before
    // creation, unlike --set-ip and --set-port, which are actions.
    if (option == "--ip") {
      ip = value;
    } else if (option == "--port") {
      port = value;
    } else if (option == "--timeout") {
      const std::optional<long> ms = parseNumber(value, 86400000);
      if (!ms) return usage(err, "--timeout needs milliseconds from 0 to 86400000, not \"" + value + "\"");
      timeoutMs = static_cast<std::uint32_t>(*ms);
    } else {
      // Each value is checked here, so a bad value ends the run with 2 before the control exists
      // and before any action runs.
      const std::string quoted = "\"" + value + "\"";
      if (contains(kMsActions, option) && !parseNumber(value, 86400000))
        return usage(err, option + " needs milliseconds from 0 to 86400000, not " + quoted);
      if (option == "--key" && !ParseHeadlessKey(value)) return usage(err, "unknown key " + quoted);
      if (contains(kPointActions, option) && !ParsePanelPoint(value))
        return usage(err, option + " needs a point X,Y of the panel picture, not " + quoted);
      if (option == "--hwheel" && !parseDelta(value)) return usage(err, "--hwheel needs a whole number, not " + quoted);
      if (option == "--pc-key" && !ParsePcKey(value)) return usage(err, "unknown PC key " + quoted);
      actions.push_back({option, value});
    }
  }
  Headless tool(out, err, keyLines);
  // An option that was not given passes as null, so the control keeps its default.
  return tool.run(ip ? &*ip : nullptr, port ? &*port : nullptr, timeoutMs, actions);
}

}  // namespace pc
