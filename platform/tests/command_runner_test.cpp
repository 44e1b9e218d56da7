/*
 * Tests the process-wide CommandRunner. Arguments reach tools without a shell, exit statuses come
 * back, and quiet runs and file output behave as expected. Tools that would change the host are
 * recorded rather than run, and scripted statuses or a simulator can stand in for them. The reboot
 * handler is checked, as is that harmless tools run with the instrument root as their working
 * directory. The fixture clears records and script around each test and collects log lines in
 * logged_.
 */
#include "platform/command_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/instrument_paths.h"

namespace {

using platform::CommandRunner;

class CommandRunnerTest : public ::testing::Test {
 protected:
  // The runner is a singleton shared by every test, so records and scripted statuses left behind
  // by an earlier test are cleared first. The sink then collects each logged line into logged_.
  void SetUp() override {
    runner().clearRecords();
    runner().clearScript();
    runner().setLogSink([this](const std::string& line) { logged_.push_back(line); });
  }
  void TearDown() override {
    runner().clearScript();
    runner().clearRecords();
    runner().setLogSink(nullptr);
    // A handler set by a test captures that test's local variables, so it is replaced by one that
    // ends the process with kRebootExitStatus.
    runner().setRebootHandler([] { std::_Exit(platform::kRebootExitStatus); });
  }
  static CommandRunner& runner() { return CommandRunner::instance(); }
  std::vector<std::string> logged_;
};

TEST_F(CommandRunnerTest, PassesArgumentsUntouchedAndCapturesOutput) {
  // Shell metacharacters stay plain text: nothing is run through a shell.
  const platform::Argv argv = {"printf", "%s|", "a b", "$(id)", "; rm -rf /", "`x`"};
  std::string out;
  // printf repeats "%s|" for each following argument, so the output shows that every argument
  // arrived whole and unexpanded.
  EXPECT_EQ(runner().run(argv, &out), 0);
  EXPECT_EQ(out, "a b|$(id)|; rm -rf /|`x`|");
  const auto records = runner().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].executed);
  EXPECT_EQ(records[0].argv, argv);
}

TEST_F(CommandRunnerTest, ReturnsTheToolsExitStatus) {
  EXPECT_EQ(runner().run({"false"}), 1);
  EXPECT_EQ(runner().run({"sh", "-c", "exit 7"}), 7);
  // A tool that cannot be started and an empty argv both give -1 rather than an exit status.
  EXPECT_EQ(runner().run({"no-such-tool-here"}), -1);
  EXPECT_EQ(runner().run({}), -1);
}

TEST_F(CommandRunnerTest, QuietRunDiscardsStandardErrorOnly) {
  const platform::Argv argv = {"sh", "-c", "echo out; echo complaint >&2; exit 3"};
  std::string out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runner().runQuiet(argv, &out), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out, "out\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(runner().run(argv, &out), 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "complaint\n");
}

TEST_F(CommandRunnerTest, WritesOutputToAFile) {
  const auto file = std::filesystem::temp_directory_path() / ("runner_" + std::to_string(::getpid()));
  ASSERT_EQ(runner().runToFile({"echo", "hello"}, file.string()), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "hello\n");
  std::filesystem::remove(file);
}

TEST_F(CommandRunnerTest, HostChangingToolsAreRecordedNotRun) {
  // Each of these 13 tools counts as host-changing: run answers 0 without executing it and logs
  // one line, which is why logged_ ends with 13 entries.
  for (const char* tool : {"ifconfig", "route", "udhcpc", "killall", "telnetd", "mount", "umount",
                           "avahi-set-host-name", "/sbin/ifconfig", "ip", "arping", "ping", "pkill"}) {
    EXPECT_TRUE(CommandRunner::isHostChanging(tool)) << tool;
    EXPECT_EQ(runner().run({tool, "eth0", "down"}), 0) << tool;
  }
  for (const auto& record : runner().records()) EXPECT_FALSE(record.executed);
  EXPECT_EQ(logged_.size(), 13u);
  for (const char* tool : {"tar", "date", "df", "uname", "dmesg"}) {
    EXPECT_FALSE(CommandRunner::isHostChanging(tool)) << tool;
  }
}

TEST_F(CommandRunnerTest, ScriptedFailureIsReturned) {
  runner().scriptStatus("udhcpc", 1);
  runner().scriptStatus("tar", 2);
  EXPECT_EQ(runner().run({"udhcpc", "-i", "eth0"}), 1);
  EXPECT_EQ(runner().run({"tar", "-xzf", "x.tgz"}), 2);
  runner().clearScript();
  EXPECT_EQ(runner().run({"udhcpc", "-i", "eth0"}), 0);
}

TEST_F(CommandRunnerTest, SimulatorGivesRecordedToolsStatusAndOutput) {
  std::vector<platform::Argv> seen;
  runner().setSimulator([&](const platform::Argv& argv, std::string& output) -> std::optional<int> {
    seen.push_back(argv);
    if (argv[0] != "ifconfig") return std::nullopt;
    output = "listing\n";
    return 3;
  });
  std::string out;
  EXPECT_EQ(runner().run({"ifconfig", "eth0"}, &out), 3);
  EXPECT_EQ(out, "listing\n");
  EXPECT_EQ(runner().run({"pkill", "telnetd"}), 0);  // not simulated: success
  EXPECT_EQ(runner().run({"tar", "--version"}, &out), 0);  // harmless tools never reach it
  const auto file = std::filesystem::temp_directory_path() / ("simout_" + std::to_string(::getpid()));
  EXPECT_EQ(runner().runToFile({"ifconfig", "eth0"}, file.string()), 3);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "listing\n");
  std::filesystem::remove(file);
  runner().scriptStatus("ifconfig", 1);  // a scripted status wins, without the tool's effect
  EXPECT_EQ(runner().run({"ifconfig", "eth0", "down"}), 1);
  // The simulator saw three calls: ifconfig through run, pkill, and ifconfig through runToFile.
  // The scripted ifconfig run and the tar run never reached it.
  EXPECT_EQ(seen.size(), 3u);
  for (const auto& record : runner().records()) EXPECT_EQ(record.executed, record.argv[0] == "tar");
  runner().setSimulator(nullptr);
}

TEST_F(CommandRunnerTest, RebootRunsTheRebootHandler) {
  int reboots = 0;
  runner().setRebootHandler([&] { ++reboots; });
  EXPECT_EQ(runner().run({"reboot"}), 0);
  EXPECT_EQ(reboots, 1);
}

TEST(CommandRunnerDeathTest, RebootEndsTheProcessWithItsOwnStatus) {
  // EXPECT_EXIT runs the call in a child process and expects it to end with kRebootExitStatus,
  // with any text on standard error.
  EXPECT_EXIT(CommandRunner::instance().run({"reboot"}),
              ::testing::ExitedWithCode(platform::kRebootExitStatus), "");
}

TEST_F(CommandRunnerTest, HarmlessToolsRunInsideTheRoot) {
  const auto saved = platform::instrumentRoot();
  const auto dir = std::filesystem::temp_directory_path() / ("runroot_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::setInstrumentRoot(dir);
  std::string out;
  // The tool's working directory is the root, so pwd prints it; the expected text uses the
  // canonical form of the directory.
  EXPECT_EQ(runner().run({"pwd"}, &out), 0);
  EXPECT_EQ(out, std::filesystem::canonical(dir).string() + "\n");
  platform::setInstrumentRoot(saved);
  std::filesystem::remove_all(dir);
}

}  // namespace
