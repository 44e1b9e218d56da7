// The watchdog child: a restart request reaches it as SIGUSR1 (no reboot), every other
// end as SIGUSR2, after which it is reaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "firmware/main/MainProgram.h"
#include "firmware/main/Watchdog.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"

namespace {

// Each test gets a fresh temporary instrument root holding opt/kavor/watchdog.sh. The script
// appends "started" to <script>.log, then loops. On USR1 or USR2 it appends the signal's name and
// exits.
class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/arb-watchdog-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    platform::setInstrumentRoot(root);
    std::filesystem::create_directories(root / "opt/kavor");
    script = root / "opt/kavor/watchdog.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "trap 'echo USR1 >> \"$0.log\"; exit 0' USR1\n"
                             "trap 'echo USR2 >> \"$0.log\"; exit 0' USR2\n"
                             "echo started >> \"$0.log\"\n"
                             "while :; do sleep 0.05; done\n";
    ::chmod(script.c_str(), 0755);
    platform::CommandRunner::instance().clearRecords();
    // A no-op handler lets a reboot be recorded without ending the test process; TearDown restores
    // the exit with kRebootExitStatus.
    platform::CommandRunner::instance().setRebootHandler([] {});
  }
  void TearDown() override {
    // Ending the watchdog before the root is removed keeps its child from outliving a failed test.
    EndWatchdog();
    platform::CommandRunner::instance().setRebootHandler([] { std::_Exit(platform::kRebootExitStatus); });
    std::filesystem::remove_all(root);
  }
  std::string log() const {
    std::ifstream in(script.string() + ".log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool waitForLog(const std::string& text) const {
    // Polls up to 300 times at 10 ms intervals, about 3 s, for the script to append the text.
    for (int i = 0; i < 300; ++i) {
      if (log().find(text) != std::string::npos) return true;
      platform::sleepMs(10);
    }
    return false;
  }
  bool rebooted() const {
    for (const auto& r : platform::CommandRunner::instance().records()) {
      if (!r.argv.empty() && r.argv[0] == "reboot") return true;
    }
    return false;
  }
  std::filesystem::path root;
  std::filesystem::path script;
};

TEST_F(WatchdogTest, RestartGoesToTheWatchdog) {
  ASSERT_GT(StartWatchdog(), 0);
  ASSERT_TRUE(waitForLog("started"));
  launch_fw_restart();
  // A restart must signal the child instead of rebooting.
  EXPECT_FALSE(rebooted());
  EXPECT_TRUE(waitForLog("USR1")) << log();
}

TEST_F(WatchdogTest, EveryOtherEndTellsAndReapsIt) {
  const pid_t pid = StartWatchdog();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitForLog("started"));
  EndWatchdog();
  EXPECT_EQ(WatchdogPid(), -1);
  EXPECT_NE(log().find("USR2"), std::string::npos) << log();
  // kill with signal 0 fails once the child has been reaped.
  EXPECT_NE(::kill(pid, 0), 0);  // reaped: the pid is gone
}

}  // namespace
