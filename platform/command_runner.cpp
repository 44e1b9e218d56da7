/*
 * Runs an instrument tool for real, or only records it. Each public entry first rejects an empty
 * argv. Host-changing tools, judged by base name, go to recordOnly, which answers a scripted
 * status, the simulator's result or 0. All other tools go to execute, which spawns them with
 * posix_spawnp. Both paths append a CommandRecord under mutex_, which also guards the script,
 * sink, simulator and reboot handler; recordOnly copies these out before calling any of them.
 */
#include "platform/command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/instrument_paths.h"

// The process environment, handed unchanged to every spawned tool.
extern char** environ;

namespace platform {
namespace {

constexpr std::array<std::string_view, 16> kHostChanging = {
    "reboot", "ifconfig", "route", "udhcpc", "killall", "telnetd", "mount",  "umount",
    "halt",   "ping",     "kill",  "avahi.sh", "ip",     "arping",  "pkill", "expand.sysinit"};

// Strips any folder, so "/sbin/ip" is judged and scripted as "ip"; a name with no slash comes back
// whole.
std::string_view baseName(std::string_view tool) {
  const auto slash = tool.rfind('/');
  return slash == std::string_view::npos ? tool : tool.substr(slash + 1);
}

// Maps a waitpid status to the documented range: exit code 3 gives 3, death by signal 9 gives 137,
// anything else gives -1.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string describeArgv(const Argv& argv) {
  std::string text;
  for (const auto& arg : argv) {
    if (!text.empty()) text += ' ';
    text += arg;
  }
  return text;
}

CommandRunner& CommandRunner::instance() {
  static CommandRunner runner;
  return runner;
}

CommandRunner::CommandRunner()
    : logSink_([](const std::string& line) {
        std::fprintf(stdout, "INF: %s\n", line.c_str());
        std::fflush(stdout);
      }),
      rebootHandler_([] {
        // _Exit skips stdio's own flushing, so every stream is flushed first or buffered log lines
        // would be lost.
        std::fflush(nullptr);
        std::_Exit(kRebootExitStatus);
      }) {}

bool CommandRunner::isHostChanging(std::string_view tool) {
  const std::string_view name = baseName(tool);
  // Any tool named avahi or starting with "avahi-" counts, besides the listed names.
  if (name.starts_with("avahi-") || name == "avahi") return true;
  for (const auto candidate : kHostChanging) {
    if (name == candidate) return true;
  }
  return false;
}

void CommandRunner::scriptStatus(const std::string& tool, int status) {
  std::lock_guard lock(mutex_);
  scripted_[tool] = status;
}

void CommandRunner::clearScript() {
  std::lock_guard lock(mutex_);
  scripted_.clear();
}

std::vector<CommandRecord> CommandRunner::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void CommandRunner::clearRecords() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

void CommandRunner::setLogSink(LogSink sink) {
  std::lock_guard lock(mutex_);
  logSink_ = std::move(sink);
}

void CommandRunner::setSimulator(Simulator simulator) {
  std::lock_guard lock(mutex_);
  simulator_ = std::move(simulator);
}

void CommandRunner::setRebootHandler(RebootHandler handler) {
  std::lock_guard lock(mutex_);
  rebootHandler_ = std::move(handler);
}

int CommandRunner::run(const Argv& argv, std::string* output) {
  if (output != nullptr) output->clear();
  if (argv.empty() || argv.front().empty()) return -1;
  if (isHostChanging(argv.front())) return recordOnly(argv, output, nullptr);
  return execute(argv, -1, output);
}

int CommandRunner::runQuiet(const Argv& argv, std::string* output) {
  if (output != nullptr) output->clear();
  if (argv.empty() || argv.front().empty()) return -1;
  if (isHostChanging(argv.front())) return recordOnly(argv, output, nullptr);
  return execute(argv, -1, output, true);
}

int CommandRunner::runToFile(const Argv& argv, const std::string& hostPath) {
  if (argv.empty() || argv.front().empty()) return -1;
  if (isHostChanging(argv.front())) return recordOnly(argv, nullptr, &hostPath);
  // O_TRUNC replaces earlier content. O_NOFOLLOW makes open fail when the final path element is a
  // symbolic link; the run then returns -1 without starting the tool.
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return -1;
  const int status = execute(argv, fd, nullptr);
  ::close(fd);
  return status;
}

int CommandRunner::recordOnly(const Argv& argv, std::string* output, const std::string* hostPath) {
  LogSink sink;
  RebootHandler reboot;
  Simulator simulator;
  std::optional<int> scripted;
  {
    std::lock_guard lock(mutex_);
    if (auto it = scripted_.find(std::string(baseName(argv.front()))); it != scripted_.end()) scripted = it->second;
    sink = logSink_;
    reboot = rebootHandler_;
    simulator = simulator_;
  }
  // The simulator runs outside the runner's lock: it may take its own (a file lock shared
  // with the other programs of the instrument).
  std::string simOutput;
  int status = 0;
  if (scripted) {
    status = *scripted;
  } else if (simulator) {
    // A simulator that answers nullopt leaves the tool as a success, as does having no simulator.
    status = simulator(argv, simOutput).value_or(0);
  }
  // A scripted status gives empty output, since only the simulator fills simOutput.
  if (output != nullptr) *output = simOutput;
  if (hostPath != nullptr) {
    const int fd = ::open(hostPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      [[maybe_unused]] const ssize_t n = ::write(fd, simOutput.data(), simOutput.size());
      ::close(fd);
    }
  }
  {
    std::lock_guard lock(mutex_);
    records_.push_back(CommandRecord{argv, false, status});
  }
  if (sink) sink("host command not executed on a PC: " + describeArgv(argv));
  // Reboot fires only after the record and log line are written, and only for a zero status, so a
  // test that scripts reboot to fail keeps the process alive.
  if (baseName(argv.front()) == "reboot" && status == 0 && reboot) reboot();
  return status;
}

int CommandRunner::execute(const Argv& argv, int stdoutFd, std::string* output, bool discardStderr) {
  {
    std::lock_guard lock(mutex_);
    // A scripted status also short-circuits real tools: nothing is spawned and the record says not
    // executed.
    if (auto it = scripted_.find(std::string(baseName(argv.front()))); it != scripted_.end()) {
      records_.push_back(CommandRecord{argv, false, it->second});
      return it->second;
    }
  }

  int pipeFds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the tool; the dup2 action gives the child a standard
  // output without that flag.
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  }
  if (discardStderr) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string root = instrumentRoot().string();
  std::error_code ec;
  // When the instrument root is missing, the tool runs in the caller's working folder.
  if (std::filesystem::is_directory(root, ec)) {
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawnError = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed here, or the read loop below would never see end of file
  // after the tool exits.
  if (output != nullptr) ::close(pipeFds[1]);

  if (spawnError != 0) {
    if (output != nullptr) ::close(pipeFds[0]);
    std::lock_guard lock(mutex_);
    records_.push_back(CommandRecord{argv, false, -1});
    return -1;
  }

  // Output is drained before waitpid, so a tool that writes more than the pipe can buffer is not
  // left blocked waiting for a reader.
  if (output != nullptr) {
    std::array<char, 4096> chunk{};
    for (;;) {
      const ssize_t n = ::read(pipeFds[0], chunk.data(), chunk.size());
      if (n > 0) {
        output->append(chunk.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipeFds[0]);
  }

  int rawStatus = 0;
  while (::waitpid(pid, &rawStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  const int status = decodeStatus(rawStatus);
  std::lock_guard lock(mutex_);
  records_.push_back(CommandRecord{argv, true, status});
  return status;
}

}  // namespace platform
