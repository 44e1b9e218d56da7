#include "pc/control/programs/LinkTool.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "firmware/foundation/ErrorTable.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/scpi/CInvParserTable.h"
#include "pc/control/AttributeLine.h"
#include "pc/control/CNetwork.h"
#include "pc/control/Core.h"
#include "pc/control/GuiCmdRelay.h"
#include "pc/control/LinkRows.h"
#include "pc/control/Trace.h"
#include "services/scpilib/scpiLog.h"

namespace pc {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitRow = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;
constexpr std::uint32_t kTextSize = 4096;

int usage(std::ostream& err, const std::string& why) {
  err << "orlenta-link: " << why << "\n"
      << "usage: orlenta-link [--ip HOST] [--port PORT] [--timeout MS] [-v] ACTION [--then ACTION]...\n"
      << "  set ID [VALUE...] | get ID [PARAM...] [--results N] | raw TEXT | error\n";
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

std::optional<long long> integerText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const bool negative = !hex && text[0] == '-';
  char* end = nullptr;
  errno = 0;
  long long v = 0;
  if (negative) {
    v = std::strtoll(text.c_str(), &end, 10);
  } else {
    const unsigned long long u = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
    if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
    v = static_cast<long long>(u);
  }
  if (errno != 0 || end == nullptr || *end != '\0' || (hex && end == text.c_str() + 2)) return std::nullopt;
  return v;
}

std::optional<double> realText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (*end != '\0') return std::nullopt;
  return v;
}

template <typename T>
void store(_ALL_TYPE_& v, T value) {
  v.raw = 0;
  std::memcpy(v.bytes, &value, sizeof value);
}

bool storeInteger(_ALL_TYPE_& v, const std::string& text, long long min, long long max) {
  const std::optional<long long> n = integerText(text);
  if (!n || *n < min || *n > max) return false;
  v.raw = static_cast<std::uint64_t>(*n);  // little-endian: the low bytes are the value in any width
  return true;
}

// One VALUE of set (or PARAM of get) by the id and the parameter's descriptor.
bool convertValue(std::uint16_t id, const CMD_INF* info, unsigned index, const std::string& text, _ALL_TYPE_& v) {
  if (id == kAttRunMode || id == kAttHorizontalUnit) return storeInteger(v, text, 0, 255);
  if (id == kAttIpAddress || id == kAttSubnetMask || id == kAttGateway) {
    std::uint32_t address = 0;
    if (ke_inet_aton(text.c_str(), &address) != 1) return false;
    store(v, address);
    return true;
  }
  if (info == nullptr || index >= kMaxAttValues) {
    if (storeInteger(v, text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max())) {
      return true;
    }
    const std::optional<double> d = realText(text);
    if (d) store(v, *d);
    return d.has_value();
  }
  switch (ScpiDescType(info->descriptor[index])) {
    case 1:
    case 2: {
      unsigned short choice = 0;
      if (CInvParserTable::GetInstance().StrToChoise(id, text.c_str(), choice) == 0) {
        store(v, choice);
        return true;
      }
      return storeInteger(v, text, 0, ScpiDescType(info->descriptor[index]) == 1 ? 0xFF : 0xFFFF);
    }
    case 3: return storeInteger(v, text, -32768, 32767);
    case 4:
    case 13:
    case 14:
      if (const std::optional<double> d = realText(text)) {
        store(v, static_cast<float>(*d));
        return true;
      }
      return false;
    case 6:
      if (text.size() != 1) return false;
      store(v, text[0]);
      return true;
    case 8: return storeInteger(v, text, 0, 0xFFFF);
    case 11:
      store(v, text.c_str());
      return true;
    case 12:
      if (const std::optional<double> d = realText(text)) {
        store(v, *d);
        return true;
      }
      return false;
    case 15:
    case 17: return storeInteger(v, text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case 18: return storeInteger(v, text, 0, 0xFF);
    default:  // 5, 7, 16 and codes without a form of their own
      return storeInteger(v, text, 0, std::numeric_limits<std::uint32_t>::max());
  }
}

std::string resultText(const S_GenAtt& a) {
  char buf[64];
  switch (a.Tag()) {
    case kGenAttS8: std::snprintf(buf, sizeof buf, "%d", a.Value<std::int8_t>()); break;
    case kGenAttU8: std::snprintf(buf, sizeof buf, "%u", a.Value<std::uint8_t>()); break;
    case kGenAttS16: std::snprintf(buf, sizeof buf, "%d", a.Value<std::int16_t>()); break;
    case kGenAttU16: std::snprintf(buf, sizeof buf, "%u", a.Value<std::uint16_t>()); break;
    case kGenAttFloat: std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(a.Value<float>())); break;
    case kGenAttDouble: std::snprintf(buf, sizeof buf, "%.17g", a.Value<double>()); break;
    case kGenAttU32: std::snprintf(buf, sizeof buf, "%" PRIu32, a.Value<std::uint32_t>()); break;
    case kGenAttS32: std::snprintf(buf, sizeof buf, "%" PRId32, a.Value<std::int32_t>()); break;
    case kGenAttText: return a.Value<const char*>();
    case kGenAttS64: std::snprintf(buf, sizeof buf, "%" PRId64, a.Value<std::int64_t>()); break;
    case kGenAttU64: {
      const std::uint64_t w = a.Value<std::uint64_t>();
      std::snprintf(buf, sizeof buf, "0x%08X 0x%08X", static_cast<unsigned>(w & 0xFFFFFFFFu),
                    static_cast<unsigned>(w >> 32));
      break;
    }
    default: std::snprintf(buf, sizeof buf, "?"); break;
  }
  return buf;
}

struct Options {
  std::string ip = "127.0.0.1";
  std::string port = "5025";
  std::uint32_t timeoutMs = CNetwork::kDefaultTimeoutMs;
  int verbosity = 0;
};

// What an action does once the link is bound: its row.
using Action = std::function<std::uint16_t(Core& core, std::ostream& out)>;

std::optional<std::uint16_t> idText(const std::string& text) {
  const std::optional<long long> n = integerText(text);
  if (!n || *n < 0 || *n > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*n);
}

// Converts the words of a set or get into values; false on a bad one.
bool convertValues(std::uint16_t id, const std::vector<std::string>& words, std::vector<_ALL_TYPE_>& values,
                   std::string& why) {
  const CMD_INF* info = CInvParserTable::GetInstance().GetCmdInf(id);
  values.assign(words.size(), _ALL_TYPE_{});
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!convertValue(id, info, static_cast<unsigned>(i), words[i], values[i])) {
      why = "value \"" + words[i] + "\" does not fit attribute " + std::to_string(id);
      return false;
    }
  }
  return true;
}

std::optional<Action> parseSet(const std::vector<std::string>& words, std::string& why) {
  const std::optional<std::uint16_t> id = words.size() >= 2 ? idText(words[1]) : std::nullopt;
  if (!id) {
    why = "set needs an attribute id";
    return std::nullopt;
  }
  // Text values point into the words: the action keeps them.
  auto texts = std::make_shared<const std::vector<std::string>>(words.begin() + 2, words.end());
  std::vector<_ALL_TYPE_> values;
  if (!convertValues(*id, *texts, values, why)) return std::nullopt;
  return [id = *id, values, texts](Core& core, std::ostream&) {
    S_SetAttArgs args;
    args.cmdId = id;
    args.values = values.empty() ? nullptr : values.data();
    args.count = static_cast<std::uint8_t>(std::min<std::size_t>(values.size(), 255));
    return core.SetAttribute(&args);
  };
}

std::optional<Action> parseGet(const std::vector<std::string>& words, std::string& why) {
  const std::optional<std::uint16_t> id = words.size() >= 2 ? idText(words[1]) : std::nullopt;
  if (!id) {
    why = "get needs an attribute id";
    return std::nullopt;
  }
  auto params = std::make_shared<std::vector<std::string>>();
  long long results = 1;
  for (std::size_t i = 2; i < words.size(); ++i) {
    if (words[i] == "--results") {
      const std::optional<long long> n = i + 1 < words.size() ? integerText(words[i + 1]) : std::nullopt;
      if (!n || *n < 0 || *n > 255) {
        why = "--results needs a count from 0 to 255";
        return std::nullopt;
      }
      results = *n;
      ++i;
    } else {
      params->push_back(words[i]);
    }
  }
  std::vector<_ALL_TYPE_> values;
  if (!convertValues(*id, *params, values, why)) return std::nullopt;
  return [id = *id, values, params, results](Core& core, std::ostream& out) {
    std::vector<S_GenAtt> atts(static_cast<std::size_t>(results));
    std::vector<signed char> text(kTextSize);
    S_GetAttArgs args;
    args.cmdId = id;
    args.values = values.empty() ? nullptr : values.data();
    args.count = static_cast<std::uint8_t>(std::min<std::size_t>(values.size(), 255));
    args.atts = atts.empty() ? nullptr : atts.data();
    args.nAtts = static_cast<std::uint8_t>(atts.size());
    args.text = text.data();
    args.textSize = static_cast<std::uint32_t>(text.size());
    const std::uint16_t row = core.GetAttribute(&args);
    for (const S_GenAtt& a : atts) {
      if (a.Tag() != kGenAttNone) out << static_cast<unsigned>(a.Tag()) << " " << resultText(a) << "\n";
    }
    return row;
  };
}

std::optional<Action> parseRaw(const std::vector<std::string>& words, std::string& why) {
  if (words.size() != 2) {
    why = "raw needs one text";
    return std::nullopt;
  }
  return [text = words[1]](Core& core, std::ostream& out) {
    if (text.find('?') == std::string::npos) return core.DoCommand(text.c_str());
    std::vector<char> reply(kTextSize);
    const std::uint16_t row = core.DoQuery(text.c_str(), reply.data(), static_cast<std::uint32_t>(reply.size()));
    if (row == 0) out << reply.data() << "\n";
    return row;
  };
}

std::optional<Action> parseError(const std::vector<std::string>& words, std::string& why) {
  if (words.size() != 1) {
    why = "error takes no arguments";
    return std::nullopt;
  }
  return [](Core& core, std::ostream& out) -> std::uint16_t {
    const std::uint16_t row = core.ReadDevError();
    // The row read back is the instrument's report; only a failed query fails the action.
    if (row == kRowCommunication && !core.IsLinkOk()) return row;
    out << row << " " << GetErrMsgStr(row) << "\n";
    return 0;
  };
}

std::optional<Action> parseAction(const std::vector<std::string>& words, std::string& why) {
  static const struct {
    const char* name;
    std::optional<Action> (*parse)(const std::vector<std::string>&, std::string&);
  } kActions[] = {{"set", parseSet}, {"get", parseGet}, {"raw", parseRaw}, {"error", parseError}};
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
          const std::uint16_t row = action(core, out);
          if (row != 0) {
            err << "row " << row << ": " << GetErrMsgStr(row) << "\n";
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
