#include "pc/control/programs/LinkTool.h"

#include <cstdio>
#include <optional>

#include "firmware/foundation/ErrorTable.h"
#include "pc/control/CNetwork.h"
#include "pc/control/Core.h"
#include "pc/control/GuiCmdRelay.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"
#include "pc/control/programs/LinkActions.h"
#include "services/scpilib/scpiLog.h"

namespace pc {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitRow = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;

int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-link: " << why << "\n"
      << "usage: orlenta-link [--ip HOST] [--port PORT] [--timeout MS] [-v] ACTION [--then ACTION]...\n"
      << "  set ID [VALUE...] | get ID [PARAM...] [--results N] | raw TEXT | error\n"
      << "  table-write TYPE FILE | table-read TYPE [--size BYTES] [--offset N]\n"
      << "  flash LETTER | hwversion | hwvers | mac | gpib [ADDRESS] | lan\n";
  return kExitUsage;
}

// The manager of the tool: one connection, bound once; no panel, no GUI threads.
class ConsoleManager : public IRemCtrlProc {
 public:
  ConsoleManager(Core& core, std::ostream& err, bool verbose)
      : m_core(core), m_err(err), m_verbose(verbose), m_gui([this](std::uint16_t id, long param) {
          if (m_verbose) m_err << "gui command " << id << " " << param << "\n";
        }) {}
  bool PostNotify(std::uint32_t, std::uint32_t) override { return false; }
  bool SendNotify(std::uint32_t, std::uint32_t) override { return false; }
  FwCB* GetFwCallbacks() override { return nullptr; }
  IGuiCtrl* GetGuiCtrl() override { return &m_gui; }
  // The tool connects once per run: it cannot be started again.
  bool Start() override { return false; }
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

struct Options {
  std::string ip = "127.0.0.1";
  std::string port = "5025";
  std::uint32_t timeoutMs = CNetwork::kDefaultTimeoutMs;
  int verbosity = 0;
};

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
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-v") {
      ++opt.verbosity;
    } else if ((a == "--ip" || a == "--port" || a == "--timeout") && i + 1 < args.size()) {
      const std::string& value = args[++i];
      if (a == "--ip") {
        opt.ip = value;
      } else if (a == "--port") {
        opt.port = value;
      } else {
        const std::optional<long long> ms = integerText(value);
        if (!ms || *ms < 1 || *ms > 3600000) return usage(err, "--timeout needs milliseconds");
        opt.timeoutMs = static_cast<std::uint32_t>(*ms);
      }
    } else if (a.starts_with("-")) {
      return usage(err, "unknown option \"" + a + "\"");
    } else {
      break;
    }
  }
  std::vector<Action> actions;
  while (i < args.size()) {
    std::vector<std::string> words;
    for (; i < args.size() && args[i] != "--then"; ++i) words.push_back(args[i]);
    if (words.empty()) return usage(err, "an action is missing");
    std::string why;
    std::optional<Action> action = parseAction(words, why);
    if (!action) return usage(err, why);
    actions.push_back(std::move(*action));
    if (i < args.size()) ++i;  // --then
    if (i == args.size() && args.back() == "--then") return usage(err, "an action is missing");
  }
  if (actions.empty()) return usage(err, "no action");

  const int savedVerbosity = GetTraceVerbosity();
  const int savedLibraryVerbosity = scpiLib_GetLogVerbosLevel();
  SetTraceVerbosity(opt.verbosity);
  scpiLib_SetLogVerbosLevel(opt.verbosity);
  int status = kExitOk;
  {
    CNetwork channel(opt.ip.c_str(), opt.port.c_str());
    channel.SetTimeoutMs(opt.timeoutMs);
    if (channel.IsClosed() != 0) {
      err << "orlenta-link: cannot connect to " << opt.ip << " port " << opt.port << "\n";
      status = kExitNoConnection;
    } else {
      Core core;
      ConsoleManager manager(core, err, opt.verbosity > 0);
      manager.SetState(CMR_ON);
      if (core.Attach(&channel, &manager) == kRowCommunication) {
        err << "orlenta-link: the instrument does not answer at " << opt.ip << " port " << opt.port << "\n";
        status = kExitNoConnection;
      } else {
        for (const Action& action : actions) {
          const int row = action(core, out);
          if (!core.IsLinkOk()) {
            // Every action after this one would fail the same way: the run ends here.
            err << "orlenta-link: the connection to " << opt.ip << " port " << opt.port << " was lost\n";
            status = kExitNoConnection;
            break;
          }
          if (row == kActionFailed) {
            err << "orlenta-link: no answer (-1)\n";
            status = kExitRow;
          } else if (row != 0) {
            err << "row " << row << ": " << GetErrMsgStr(static_cast<std::uint32_t>(row)) << "\n";
            status = kExitRow;
          }
        }
      }
      manager.Stop();
    }
  }
  SetTraceVerbosity(savedVerbosity);
  scpiLib_SetLogVerbosLevel(savedLibraryVerbosity);
  return status;
}

}  // namespace pc
