/*
 * Runs the orlenta-link command line. Options are read up to the first word that is not an option,
 * and the rest is split at --then into actions, each parsed before any connection is made. One
 * CNetwork channel is then opened and bound to a Core through a ConsoleManager, and the actions
 * run in order on that link. The trace and SCPI library log levels follow -v for the run and are
 * put back afterward. Exit status is 2 for bad usage before connecting, 3 when there is no
 * connection or the link is lost mid-run, and 1 for a non-zero row.
 */
#include "pc/control/programs/LinkTool.h"

#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/CNetwork.h"
#include "pc/control/Core.h"
#include "pc/control/GuiCmdRelay.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"
#include "pc/control/programs/LinkActions.h"
#include "services/scpilib/scpiLog.h"
#include "services/scpilib/scpiSocket.h"

namespace pc {
namespace {

// Exit statuses of the run. A later action can raise 1 to 3, but nothing lowers a status back to
// 0.
constexpr int kExitOk = 0;
constexpr int kExitRow = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;

constexpr const char* kUsage =
    "usage: orlenta-link [--ip HOST] [--port PORT] [--timeout MS] [-v]... ACTION [--then ACTION]...\n"
    "  set ID [VALUE...] | get ID [PARAM...] [--results N] | raw TEXT | error\n"
    "  table-write TYPE FILE | table-read TYPE [--size BYTES] [--offset N]\n"
    "  flash LETTER | hwversion | hwvers | mac | gpib [ADDRESS] | lan\n";

constexpr const char* kHelp =
    "Runs front-panel attribute writes and reads through the PC control's instrument link, one\n"
    "connection per run.\n"
    "Options:\n"
    "  --ip HOST       the instrument (default 127.0.0.1)\n"
    "  --port PORT     its SCPI port: a number 1-65535 or a TCP service name (default 5025)\n"
    "  --timeout MS    how long connecting and each query may take (default 4000)\n"
    "  -v              the link's error lines, GUI commands and channel LEDs on standard error;\n"
    "                  -v -v every log line\n"
    "  --help          this text\n"
    "Actions (joined by --then, run in order):\n"
    "  set ID [VALUE...]           attribute write, values converted by the id's parameters\n"
    "  get ID [PARAM...] [--results N]\n"
    "                              attribute read: one \"TAG VALUE\" line per result (N, default 1)\n"
    "  raw TEXT                    a query when TEXT holds '?' (its reply printed), else a command\n"
    "  error                       one error read-back: \"ROW MESSAGE\"\n"
    "  table-write TYPE FILE       the file's bytes as the table's rows, as one block\n"
    "  table-read TYPE [--size BYTES] [--offset N]\n"
    "                              \"rows R rowsize S\", then each row in hex (type 7: the digital\n"
    "                              data chunk at offset N, one line)\n"
    "  flash LETTER                a field of the flash parameter store\n"
    "  hwversion | mac             the hardware version, the MAC address\n"
    "  hwvers                      \"RESULT REVISION\" (the main-board revision: B 0, B1 1, C 2)\n"
    "  gpib [ADDRESS]              sets the GPIB address, or prints it\n"
    "  lan                         \"dhcp D ip A mask M gateway G status 0xS\"\n"
    "Exit status: 0 every action answered row 0; 1 an action answered another row (\"row N:\n"
    "MESSAGE\" on standard error); 2 bad usage; 3 no connection, a query not answered within\n"
    "--timeout, the connection closed by the instrument before it answered (all its SCPI\n"
    "sessions may be taken) or lost (the run ends at that action).\n";

int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-link: " << why << "\n" << kUsage;
  return kExitUsage;
}

// A port text the link can connect to: a number 1-65535 (with the automatic base the
// channel reads) or a TCP service name.
bool validPort(const std::string& text) {
  // A null host makes init_ip_addr read only the port text, and a resolved port of 0 is refused as
  // well.
  sockaddr_in address{};
  return init_ip_addr(nullptr, &address, text.c_str()) == 0 && address.sin_port != 0;
}

// The action's words, for the messages that name it.
std::string joined(const Words& words) {
  std::string text;
  // Adds a space only between words, so {"get","12","3"} gives "get 12 3".
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The manager of the tool: one connection, bound once; no panel, no GUI threads.
class ConsoleManager : public IRemCtrlProc {
 public:
  // The GUI relay's callback only prints the command and its parameter, and only under -v, because
  // nothing here draws.
  ConsoleManager(Core& core, std::ostream& err, bool verbose)
      : m_core(core), m_err(err), m_verbose(verbose), m_gui([this](std::uint16_t id, long param) {
          if (m_verbose) m_err << "gui command " << id << " " << param << "\n";
        }) {}
  // There is no window to notify, so both notification calls report failure.
  bool PostNotify(std::uint32_t, std::uint32_t) override { return false; }
  bool SendNotify(std::uint32_t, std::uint32_t) override { return false; }
  FwCB* GetFwCallbacks() override { return nullptr; }
  IGuiCtrl* GetGuiCtrl() override { return &m_gui; }
  // The tool connects once per run: it cannot be started again.
  bool Start() override { return false; }
  // CloseNetwork detaches the core from the channel before the state drops to off.
  bool Stop() override {
    CloseNetwork();
    SetState(CMR_OFF);
    return true;
  }
  bool PostKey(std::uint32_t) override { return false; }
  std::uint32_t GetState() override { return m_state; }
  const char* GetStateName() override { return CtrlMgrRunStateName(m_state); }
  bool IsOn() override { return m_state == CMR_ON; }
  void WorkerThreadProc() override {}
  void StartupThreadProc() override {}
  void CloseNetwork() override { m_core.Detach(); }
  void SetState(std::uint32_t state) override { m_state = state; }
  void RequestLcdRedraw() override {}
  void SetModeLeds(std::uint16_t) override {}
  // Prints the mask as four upper-case hex digits, so a mask of 5 prints "channel leds 0x0005".
  void SetChannelLeds(std::uint16_t mask) override {
    if (m_verbose) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(mask));
      m_err << "channel leds " << text << "\n";
    }
  }

 private:
  Core& m_core;
  std::ostream& m_err;
  bool m_verbose;
  GuiCmdRelay m_gui;  // the tool has no screen: it reports the GUI commands
  std::uint32_t m_state = CMR_OFF;
};

// The joined words name the action in the "lost" and "no reply" messages.
struct NamedAction {
  std::string name;
  Action run;
};

// Defaults used when the options are absent; the time-out default comes from CNetwork.
struct Options {
  std::string ip = "127.0.0.1";
  std::string port = "5025";
  std::uint32_t timeoutMs = CNetwork::kDefaultTimeoutMs;
  int verbosity = 0;
};

// Matches the first word exactly against the table, so "hwvers" and "hwversion" never shadow each
// other. The chosen parser gets every word, including the action's name. The caller guarantees
// words is not empty.
std::optional<Action> parseAction(const Words& words, std::string& why) {
  static constexpr struct {
    const char* name;
    ActionParser parse;
  } kActions[] = {
      {"set", parseSet},     {"get", parseGet},       {"raw", parseRaw},           {"error", parseError},
      {"table-write", parseTableWrite}, {"table-read", parseTableRead}, {"flash", parseFlash},
      {"hwversion", parseHwVersion}, {"hwvers", parseHwVers}, {"mac", parseMac}, {"gpib", parseGpib},
      {"lan", parseLan},
  };
  for (const auto& a : kActions) {
    if (words[0] == a.name) return a.parse(words, why);
  }
  why = "unknown action \"" + words[0] + "\"";
  return std::nullopt;
}

}  // namespace

int RunLinkTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options opt;
  std::size_t i = 0;
  // Stops at the first word without a leading dash. Words after it, such as get's --results,
  // belong to the actions and not to these options.
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-v") {
      ++opt.verbosity;
    } else if (a == "--help") {
      out << kUsage << kHelp;
      return kExitOk;
    } else if (a == "--ip" || a == "--port" || a == "--timeout") {
      if (i + 1 == args.size()) return usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--ip") {
        if (value.empty()) return usage(err, "--ip needs a host name or address");
        opt.ip = value;
      } else if (a == "--port") {
        if (!validPort(value)) {
          return usage(err, "--port needs a port number from 1 to 65535 or a TCP service name, not \"" + value + "\"");
        }
        opt.port = value;
      } else {
        const std::optional<long long> ms = integerText(value);
        // Accepts 1 to 3600000 ms, one hour at most. integerText also accepts "0x" forms, so
        // "0x10" means 16 ms.
        if (!ms || *ms < 1 || *ms > 3600000) {
          return usage(err, "--timeout needs milliseconds from 1 to 3600000, not \"" + value + "\"");
        }
        opt.timeoutMs = static_cast<std::uint32_t>(*ms);
      }
    } else if (a.starts_with("-")) {
      return usage(err, "unknown option \"" + a + "\"");
    } else {
      break;
    }
  }
  // Example: "get 5 --then error" gives the actions {get,5} and {error}. Two --then in a row give
  // an empty action and a usage error.
  std::vector<NamedAction> actions;
  while (i < args.size()) {
    std::vector<std::string> words;
    for (; i < args.size() && args[i] != "--then"; ++i) words.push_back(args[i]);
    if (words.empty()) return usage(err, "an action is missing");
    std::string why;
    std::optional<Action> action = parseAction(words, why);
    if (!action) return usage(err, why);
    actions.push_back({joined(words), std::move(*action)});
    // Steps over the --then that ended this action. A --then as the very last word would leave
    // nothing after it, which the next line rejects.
    if (i < args.size()) ++i;  // --then
    if (i == args.size() && args.back() == "--then") return usage(err, "an action is missing");
  }
  if (actions.empty()) return usage(err, "no action");

  // The log levels are process-wide, so they are saved here and restored after the run for any
  // caller that keeps running in the same process.
  const int savedVerbosity = GetTraceVerbosity();
  const int savedLibraryVerbosity = scpiLib_GetLogVerbosLevel();
  SetTraceVerbosity(opt.verbosity);
  scpiLib_SetLogVerbosLevel(opt.verbosity);
  int status = kExitOk;
  {
    const std::string where = opt.ip + " port " + opt.port;
    // The same --timeout reaches the channel twice: through the constructor and through
    // SetTimeoutMs.
    CNetwork channel(opt.ip.c_str(), opt.port.c_str(), -1, opt.timeoutMs);
    channel.SetTimeoutMs(opt.timeoutMs);
    // Why the link failed in an action (empty: while binding): the instrument closed the
    // connection before it answered anything, a query found no reply in time, or the
    // connection went.
    const auto failure = [&](const std::string& action) -> std::string {
      // A close before any answer gives the same text during binding or in an action. No reply and
      // a lost connection say "the instrument does not answer" only while binding, when the action
      // name is empty.
      switch (channel.LastFailure()) {
        case CNetwork::Failure::ClosedBeforeAnswer: return where + ": " + scpilib::kClosedBeforeAnswerText;
        case CNetwork::Failure::NoReply: {
          const std::string late = "no reply from " + where + " within " + std::to_string(opt.timeoutMs) + " ms";
          return action.empty() ? "the instrument does not answer: " + late
                                : action + ": " + late + "; the run ends here";
        }
        default: break;
      }
      const std::string lost = "the connection to " + where + " was lost";
      return action.empty() ? "the instrument does not answer: " + lost : lost;
    };
    // A channel that is already closed here never got a working connection. An instrument that
    // accepted and then closed at once gets its own message, and any other failure prints the
    // connect errno when there is one.
    if (channel.IsClosed() != 0) {
      if (channel.LastFailure() == CNetwork::Failure::ClosedBeforeAnswer) {
        err << "orlenta-link: " << failure("") << "\n";
      } else {
        err << "orlenta-link: cannot connect to " << where;
        if (channel.ConnectError() != 0) err << ": " << std::strerror(channel.ConnectError());
        err << "\n";
      }
      status = kExitNoConnection;
    } else {
      Core core;
      ConsoleManager manager(core, err, opt.verbosity > 0);
      // The manager reports itself on before the core binds the link through it.
      manager.SetState(CMR_ON);
      // Binding reports a communication row when the instrument does not take part, which ends the
      // run with status 3 and runs no action.
      if (core.Attach(&channel, &manager) == kRowCommunication) {
        err << "orlenta-link: " << failure("") << "\n";
        status = kExitNoConnection;
      } else {
        for (const NamedAction& action : actions) {
          const int row = action.run(core, out);
          // The link is checked before the row, so a lost link ends the run with 3 even when the
          // action also returned a row.
          if (!core.IsLinkOk()) {
            // Every action after this one would fail the same way: the run ends here.
            err << "orlenta-link: " << failure(action.name) << "\n";
            status = kExitNoConnection;
            break;
          }
          // A row of -1 and any other non-zero row both leave status 1, but the remaining actions
          // still run.
          if (row == kActionFailed) {
            err << "orlenta-link: no answer (-1)\n";
            status = kExitRow;
          } else if (row != 0) {
            // Only non-zero rows other than -1 reach here, and they are looked up in the firmware
            // error table.
            err << "row " << row << ": " << GetErrMsgStr(static_cast<std::uint32_t>(row)) << "\n";
            status = kExitRow;
          }
        }
      }
      // Stop detaches the core from the channel. After this the core, declared after the channel,
      // is destroyed before the channel.
      manager.Stop();
    }
  }
  // The saved levels come back on every path that got past parsing, connected or not.
  SetTraceVerbosity(savedVerbosity);
  scpiLib_SetLogVerbosLevel(savedLibraryVerbosity);
  return status;
}

}  // namespace pc
