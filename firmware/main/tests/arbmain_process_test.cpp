// arbmain as a process: it starts under its root, reaches its main loop and ends in
// order on SIGUSR1 and on SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"

// Passed to `posix_spawn`, so the child inherits this process's environment.
extern char** environ;

namespace {

class ArbmainProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/arbmain-run-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // Kills and reaps a child that a failed test left running before its directory is removed.
  void TearDown() override {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir);
  }

  // Spawns the program under a root inside the test's directory with the boot wait skipped,
  // writing its output to out.txt.
  void start() {
    const std::string out = (dir / "out.txt").string();
    const std::string root = (dir / "root").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Stdout is opened first, so this makes stderr share the same file.
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    std::string prog = ARBMAIN_PATH;
    std::string a1 = "--root", a3 = "--no-boot-wait";
    std::string a2 = root;
    char* argv[] = {prog.data(), a1.data(), a2.data(), a3.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&fa);
  }

  std::string output() const {
    std::ifstream in(dir / "out.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Waits (up to a minute) for a line of the program's output.
  bool waitFor(const std::string& text) const {
    // 600 checks 100 ms apart give the one-minute limit; the whole output is reread each time.
    for (int i = 0; i < 600; ++i) {
      if (output().find(text) != std::string::npos) return true;
      platform::sleepMs(100);
    }
    return false;
  }

  int endWith(int sig) {
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    // A normal exit gives its status, and a death by signal gives 128 plus the signal, e.g. 137
    // for SIGKILL. Only an orderly exit yields 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::filesystem::path dir;
  pid_t pid = -1;
};

TEST_F(ArbmainProcess, EndsInOrderOnSigusr1AndSigterm) {
  // Both runs share one directory; the second spawn truncates out.txt and reuses the root.
  for (int sig : {SIGUSR1, SIGTERM}) {
    start();
    ASSERT_TRUE(waitFor("Entering into the main loop")) << output();
    const std::string out = output();
    EXPECT_NE(out.find("SW-Ver=2.25 (SVN 7132)"), std::string::npos) << out;
    EXPECT_NE(out.find("boot bar at 95,"), std::string::npos) << out;
    EXPECT_NE(out.find("IDN string: 'Kavor Electronics,RV5730D,"), std::string::npos) << out;
    EXPECT_EQ(endWith(sig), 0) << sig << "\n" << output();
    EXPECT_NE(output().find("End of free_recources()"), std::string::npos) << output();
  }
  // Holds after both runs, since the program created the log directory under its root.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "root" / "log"));
}

}  // namespace
