// Control files and signals of the server under a temporary instrument root.
#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "firmware/foundation/tests/found3/TempTree.h"
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcService.h"
#include "services/rpcserver/rpcSignals.h"
#include "services/scpilib/scpiLib.h"

namespace {

// Raises verbosity to 1 for each test, then restores the level, the shell log descriptor and the
// response character 10 afterwards, because these are process-wide settings of the library.
class ControlFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLevel_ = scpiLib_GetLogVerbosLevel();
    scpiLib_SetLogVerbosLevel(1);
  }
  void TearDown() override {
    scpiLib_SetLogShell(-1);
    scpiLib_SetLogVerbosLevel(savedLevel_);
    scpiLib_SetRespTermChar(10);
  }
  // Control files live under var/run of the temporary instrument root.
  void file(const std::string& name, const std::string& text) { root.tree().write("var/run/" + name, text); }
  found3::ScopedRoot root;
  int savedLevel_ = 2;
};

TEST_F(ControlFilesTest, LogLevelIsTakenWhenItParsesAndKeptOtherwise) {
  struct Case {
    const char* text;
    int level;
  };
  // The cases run in order on shared state: "x" and "" don't parse and keep the 3 from the first
  // case, and "1234567890" keeps the 0 set just before it.
  for (const Case c : {Case{"3\n", 3}, Case{"x", 3}, Case{"", 3}, Case{"0", 0}, Case{"1234567890", 0}}) {
    file("vxi11.log_level", c.text);
    init_rpcserver_conf(false);
    EXPECT_EQ(scpiLib_GetLogVerbosLevel(), c.level) << c.text;
    // Sets the expected level explicitly, so the next case starts from a known value whatever
    // init_rpcserver_conf did.
    scpiLib_SetLogVerbosLevel(c.level);
  }
}

TEST_F(ControlFilesTest, ResponseCharacter) {
  struct Case {
    const char* text;
    int ch;
  };
  for (const Case c : {Case{"\n", 10}, Case{"13", 13}, Case{"300", 0}, Case{"abc", 10}, Case{"1234567890", 10}}) {
    scpiLib_SetRespTermChar(10);
    file("scpi_resp_term_char", c.text);
    init_rpcserver_conf(false);
    EXPECT_EQ(scpiLib_GetRespTermChar(), c.ch) << c.text;
  }
}

TEST_F(ControlFilesTest, LogShellFileIsTakenOnlyWhenOnlyThisUserCanWriteIt) {
  std::filesystem::create_directories(root.tree().path("proc/55/fd"));
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256];
  ASSERT_EQ(::ttyname_r(slave, name, sizeof name), 0);
  std::filesystem::create_symlink(name, root.tree().path("proc/55/fd/1"));
  const std::string pidFile = root.tree().path("var/run/log_shell.pid");

  file("log_shell.pid", "55\n");
  ::chmod(pidFile.c_str(), 0664);
  init_rpcserver_conf(false);
  EXPECT_EQ(scpiLib_GetLogFdShell(), -1) << "group-writable";

  // Only root can hand the file to another owner, so this case runs only with euid 0; chown back
  // to 0 restores the owner for the final step.
  if (::geteuid() == 0) {
    ::chmod(pidFile.c_str(), 0644);
    ASSERT_EQ(::chown(pidFile.c_str(), 65534, 65534), 0);
    init_rpcserver_conf(false);
    EXPECT_EQ(scpiLib_GetLogFdShell(), -1) << "another user's file";
    ASSERT_EQ(::chown(pidFile.c_str(), 0, 0), 0);
  }

  ::chmod(pidFile.c_str(), 0644);
  init_rpcserver_conf(false);
  EXPECT_GE(scpiLib_GetLogFdShell(), 0);
  ::close(master);
  ::close(slave);
}

// A server process of its own (no RPC transport): signals reach it between "calls".
class SignalsTest : public ::testing::Test {
 protected:
  // In the child, stdout and stderr go into a pipe and verbosity 2 makes the INF lines visible.
  // "ready" is written only after the handlers are installed, so the parent never signals too
  // early.
  pid_t startServer(bool trap) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(out[1], STDERR_FILENO);
      scpiLib_SetLogVerbosLevel(2);
      rpc_install_signal_handlers();
      if (::write(STDOUT_FILENO, "ready\n", 6) < 0) _exit(3);
      // __builtin_trap makes the kernel raise SIGILL (si_code > 0), not a signal sent with kill.
      if (trap) __builtin_trap();
      _exit(rpc_run_loop() == 0 ? 0 : 1);
    }
    ::close(out[1]);
    outFd_ = out[0];
    EXPECT_NE(readUntil("ready\n").find("ready"), std::string::npos);
    return pid;
  }
  // Waits at most 5 s per poll and returns what it has on timeout or EOF, so a missing line fails
  // the EXPECT instead of hanging.
  std::string readUntil(const std::string& text) {
    std::string got;
    while (got.find(text) == std::string::npos) {
      pollfd p{outFd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[512];
      const ssize_t n = ::read(outFd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(outFd_);
    return status;
  }
  std::string log() const { return found3::readFile(root.tree().path("log/log.txt")); }

  found3::ScopedRoot root;
  int outFd_ = -1;
};

// The SIGILL sent with kill has si_code 0, so the handler logs it and returns and the loop goes
// on. SIGTERM then ends with status 0, and the log file starts with the newline written in place
// of the timestamp's leading space.
TEST_F(SignalsTest, UserSignalsAreActedOnAndSigillFromKillIsLoggedAndSurvived) {
  const pid_t pid = startServer(false);
  ::kill(pid, SIGUSR1);
  EXPECT_NE(readUntil("sigNum == SIGUSR1.").find("VXI11-INF: rpc_handle_pending_signals()"), std::string::npos);
  ::kill(pid, SIGILL);
  EXPECT_NE(readUntil("RpcServer.").find("Exception Signal SIGILL was caught in RpcServer."), std::string::npos);
  ::kill(pid, SIGUSR2);
  EXPECT_NE(readUntil("sigNum == SIGUSR2.").find("SIGUSR2"), std::string::npos);
  ::kill(pid, SIGTERM);
  const int status = waitExit(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = log();
  EXPECT_EQ(text.find("\n"), 0u);
  EXPECT_NE(text.find(" Exception Signal SIGILL was caught in RpcServer.\n"), std::string::npos);
}

// _exit(-1) is seen as exit status 255. Because the process ends inside the handler, the faulting
// instruction is never re-run and exactly one SIGILL line is written.
TEST_F(SignalsTest, RealIllegalInstructionWritesOneCrashLineAndEnds) {
  const pid_t pid = startServer(true);
  const int status = waitExit(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string text = log();
  std::size_t count = 0;
  for (std::size_t p = text.find("SIGILL"); p != std::string::npos; p = text.find("SIGILL", p + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

}  // namespace
