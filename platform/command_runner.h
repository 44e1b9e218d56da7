#pragma once
// Runs the shell tools of the instrument. Tools always get an argument vector and
// are never run through a shell, so no outside text can change what runs.
//
// PC policy: tools that would change the host or reach the network (reboot, ifconfig,
// route, ip, udhcpc, arping, ping, kill, pkill, killall, telnetd, avahi-*, the avahi
// reload script avahi.sh, mount, umount, the system init script expand.sysinit) are
// recorded and never run. A recorded tool
// answers the status a test scripted; else the status and output of the registered
// simulator (the simulated network, platform/net/SimNetwork.h, gives ifconfig, route, ip,
// udhcpc, arping, ping and kill their effect on the simulated "eth0"); else success.
// "reboot" ends the process with kRebootExitStatus once recorded. Harmless tools (tar,
// date, df, ...) run for real with the instrument root as working folder.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Argv = std::vector<std::string>;

// Exit status of the process when the firmware asks for a reboot on a PC.
inline constexpr int kRebootExitStatus = 86;

struct CommandRecord {
  Argv argv;
  bool executed = false;  // false: host-changing tool, only recorded
  int status = 0;
};

class CommandRunner {
 public:
  static CommandRunner& instance();

  // Runs argv[0] (searched in PATH) with the given arguments and returns its exit
  // status: 0..255 from the tool, 128+N when signal N ended it, -1 when it could not
  // be started. `output`, when given, receives the tool's standard output.
  int run(const Argv& argv, std::string* output = nullptr);
  // As run(), with the tool's standard error discarded (tools whose complaints are of no
  // use to the caller).
  int runQuiet(const Argv& argv, std::string* output);

  // As run(), but the tool's standard output goes to the file at hostPath.
  int runToFile(const Argv& argv, const std::string& hostPath);

  // True for tools that change the host and are only recorded on a PC.
  static bool isHostChanging(std::string_view tool);

  // Test hooks: make the next runs of `tool` answer `status` (recorded tools) or
  // stop scripting it; read back and clear what was run.
  void scriptStatus(const std::string& tool, int status);
  void clearScript();
  std::vector<CommandRecord> records() const;
  void clearRecords();

  // Where recorded (not executed) tools are reported; defaults to an "INF: " line on
  // standard output. The logging module points it at the operation log.
  using LogSink = std::function<void(const std::string& line)>;
  void setLogSink(LogSink sink);

  // Gives recorded tools their effect: the status (and standard output) of one recorded
  // tool, or nullopt for a tool it does not simulate. Null: no simulator.
  using Simulator = std::function<std::optional<int>(const Argv& argv, std::string& output)>;
  void setSimulator(Simulator simulator);

  // What "reboot" does once recorded; defaults to ending the process with
  // kRebootExitStatus. Tests replace it.
  using RebootHandler = std::function<void()>;
  void setRebootHandler(RebootHandler handler);

 private:
  CommandRunner();
  int execute(const Argv& argv, int stdoutFd, std::string* output, bool discardStderr = false);
  int recordOnly(const Argv& argv, std::string* output, const std::string* hostPath);

  mutable std::mutex mutex_;
  std::map<std::string, int, std::less<>> scripted_;
  std::vector<CommandRecord> records_;
  LogSink logSink_;
  RebootHandler rebootHandler_;
  Simulator simulator_;
};

// Joins an argument vector for log lines (not for running).
std::string describeArgv(const Argv& argv);

}  // namespace platform
