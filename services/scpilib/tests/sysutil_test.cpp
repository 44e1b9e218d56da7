// Logging and system utilities under a temporary instrument root.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/tests/found3/TempTree.h"
#include "services/scpilib/scpiLib.h"

namespace {

using found3::readFile;

// ScopedRoot gives the library a temporary instrument root; path turns a relative name into a path
// under it.
class SysUtilTest : public ::testing::Test {
 protected:
  std::string path(const std::string& rel) const { return root.tree().path(rel); }
  found3::ScopedRoot root;
};

// The size before writing decides. At 9999 bytes the log is under the 10000 limit, so "x\n" is
// appended to make 10001. The next write finds 10001 and first moves the log to log_bk.txt, so the
// new log holds only "y\n". Empty and null text write nothing and return 0.
TEST_F(SysUtilTest, LogOf9999BytesGrowsAndOf10000BytesRotatesFirst) {
  root.tree().write("log/log.txt", std::string(9999, 'a'));
  EXPECT_EQ(print_to_log_file("x\n"), 2);
  EXPECT_EQ(std::filesystem::file_size(path("log/log.txt")), 10001u);
  EXPECT_FALSE(found3::exists(path("log/log_bk.txt")));
  EXPECT_EQ(print_to_log_file("y\n"), 2);
  EXPECT_EQ(readFile(path("log/log.txt")), "y\n");
  EXPECT_EQ(readFile(path("log/log_bk.txt")), std::string(9999, 'a') + "x\n");
  EXPECT_EQ(print_to_log_file(""), 0);
  EXPECT_EQ(print_to_log_file(nullptr), 0);
}

// The child takes an exclusive flock on the log, reports through the pipe, holds the lock for 300
// ms and then writes. The parent's write waits at least 200 ms for the lock and so lands after the
// child's line.
TEST_F(SysUtilTest, LogWriteWaitsForAnotherProcessHoldingTheLock) {
  root.tree().write("log/log.txt", "");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path("log/log.txt").c_str(), O_RDWR);
    ::flock(fd, LOCK_EX);
    if (::write(ready[1], "r", 1) != 1) _exit(1);
    ::usleep(300 * 1000);
    if (::write(fd, "child\n", 6) != 6) _exit(1);
    _exit(0);
  }
  char c;
  // Waiting for the child's byte ensures the lock is held before the parent writes; otherwise the
  // parent could write first and the wait would go untested.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(print_to_log_file("parent\n"), 7);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(readFile(path("log/log.txt")), "child\nparent\n");
  ::close(ready[0]);
  ::close(ready[1]);
}

// arbmain's writer appends line after line in one process while a service's writer
// rotates the log in another and then appends too: every line ends up whole and exactly
// once in the log or its rotated copy (one rotation: the log starts at the limit and the
// lines of both stay far below it afterwards).
TEST_F(SysUtilTest, TwoProcessesAppendingWhileOneRotatesLoseNoLine) {
  // A line is 19 characters plus its line end, so 300 + 20 lines make about 6400 bytes, well below
  // the 10000 limit; the single rotation comes from the starting size.
  constexpr int kRounds = 10;
  constexpr int kFirmwareLines = 300;
  constexpr int kServiceLines = 20;
  const auto text = [](char who, int i) { return std::string(1, who) + std::to_string(1000 + i) + " of the writer"; };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Each round restarts with a log exactly at the limit and no backup.
    root.tree().write("log/log.txt", std::string(10000, 'a'));
    std::filesystem::remove(path("log/log_bk.txt"));
    int running[2];
    ASSERT_EQ(::pipe(running), 0);
    // arbmain's writer: tells when its first line is in, then goes on.
    const pid_t firmware = ::fork();
    if (firmware == 0) {
      for (int i = 0; i < kFirmwareLines; ++i) {
        if (CLogUtils::AppendToOprLog(text('F', i)) != 0) _exit(3);
        // The byte goes out only after the first line is in, so the service's writer starts while
        // lines are still coming.
        if (i == 0 && ::write(running[1], "r", 1) != 1) _exit(2);
      }
      _exit(0);
    }
    // The service's writer: its first line rotates the log while arbmain's are coming.
    const pid_t service = ::fork();
    if (service == 0) {
      char c;
      // Blocks until the first writer has written its first line.
      if (::read(running[0], &c, 1) != 1) _exit(2);
      for (int i = 0; i < kServiceLines; ++i) {
        const std::string line = text('S', i) + "\n";
        // print_to_log_file returns the bytes written, so anything short of the whole line counts
        // as a failure.
        if (print_to_log_file(line.c_str()) != static_cast<int>(line.size())) _exit(3);
      }
      _exit(0);
    }
    // Exit code 2 marks a pipe failure and 3 a failed write in either child.
    for (const pid_t child : {firmware, service}) {
      int status = -1;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(running[0]);
    ::close(running[1]);
    const std::string backup = readFile(path("log/log_bk.txt"));
    // The backup must start with the log's original 10000 bytes; what follows them, together with
    // the current log, must hold every line.
    ASSERT_EQ(backup.substr(0, 10000), std::string(10000, 'a'));
    std::map<std::string, int> seen;
    // The backup's tail is read first and then the live log, and each line is tallied.
    std::istringstream lines(backup.substr(10000) + readFile(path("log/log.txt")));
    for (std::string line; std::getline(lines, line);) ++seen[line];
    for (int i = 0; i < kFirmwareLines; ++i) --seen[text('F', i)];
    for (int i = 0; i < kServiceLines; ++i) --seen[text('S', i)];
    std::string wrong;  // lines lost (-1), doubled (+1) or not written as they were
    for (const auto& [line, surplus] : seen) {
      if (surplus != 0) wrong += "\n" + std::to_string(surplus) + " " + line;
    }
    ASSERT_EQ(wrong, "");
  }
}

struct SplitCase {
  const char* line;
  const char* key;    // null: none
  const char* value;  // null: none
};

// Key and value lose surrounding blanks and the line end. The split is at the first '=' only; a
// line without '=' gives a trimmed key and no value, and a blank line gives neither. The length
// passed includes the terminating NUL.
TEST(SplitConfLine, TakesKeyAndValueApartInPlace) {
  const SplitCase cases[] = {
      {"key=value", "key", "value"},
      {"  key  =  some value  \n", "key", "some value"},
      {"key=", "key", ""},
      {"a=b=c", "a", "b=c"},
      {"no equals sign ", "no equals sign", nullptr},
      {"", nullptr, nullptr},
      {"   ", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    char line[64];
    std::snprintf(line, sizeof line, "%s", c.line);
    char* key = line;
    char* value = line;
    split_conf_file_line(line, static_cast<int>(std::strlen(line)) + 1, &key, &value);
    if (c.key == nullptr) {
      EXPECT_EQ(key, nullptr) << c.line;
    } else {
      ASSERT_NE(key, nullptr) << c.line;
      EXPECT_STREQ(key, c.key);
    }
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr) << c.line;
    } else {
      ASSERT_NE(value, nullptr) << c.line;
      EXPECT_STREQ(value, c.value);
    }
  }
  // With no terminator inside the 4 given bytes, the value comes back as "b", not "bc", so the
  // function stays within the stated length.
  char unterminated[4] = {'a', '=', 'b', 'c'};
  char* key = nullptr;
  char* value = nullptr;
  split_conf_file_line(unterminated, 4, &key, &value);
  EXPECT_STREQ(value, "b");
}

// The result is an absolute path ending in ".config". A 10-byte buffer is too small, so 0 is
// returned and the buffer is emptied.
TEST(ConfigFilePath, IsTheProgramsPathWithConfigOrEmptyWhenItDoesNotFit) {
  char buf[512];
  const int n = find_config_file_path(buf, sizeof buf, nullptr);
  ASSERT_GT(n, 8);
  EXPECT_EQ(buf[0], '/');
  EXPECT_TRUE(std::string(buf).ends_with(".config"));
  char small[10] = "x";
  EXPECT_EQ(find_config_file_path(small, sizeof small, nullptr), 0);
  EXPECT_STREQ(small, "");
}

// cmdline entries hold NUL-separated arguments. The result is 200, whose first argument equals the
// name exactly, rather than 150 with its longer name or 100 with its empty entry. An empty name
// matches nothing.
TEST_F(SysUtilTest, FindProcIdTakesTheFirstMatchingCommandLineAndPassesOverEmptyOnes) {
  root.tree().write("proc/100/cmdline", "");
  root.tree().write("proc/150/cmdline", std::string("udhcpcx\0-i\0eth0\0", 16));
  root.tree().write("proc/200/cmdline", std::string("udhcpc\0-i\0eth0\0", 15));
  root.tree().write("proc/300/cmdline", "udhcpc -b");
  root.tree().write("proc/self/cmdline", "udhcpc");
  EXPECT_EQ(find_proc_id("udhcpc"), 200);
  EXPECT_EQ(find_proc_id("avahi-daemon:"), -1);
  EXPECT_EQ(find_proc_id(""), -1);
}

// 300 does not fit in a byte, so the call fails and stores 0. The terminator is global, so the
// test sets it back to 10 at the end.
TEST(RespTermChar, IsStoredAndAValueAbove255BecomesZero) {
  EXPECT_EQ(scpiLib_SetRespTermChar(13), 0);
  EXPECT_EQ(scpiLib_GetRespTermChar(), 13);
  EXPECT_EQ(scpiLib_SetRespTermChar(300), -1);
  EXPECT_EQ(scpiLib_GetRespTermChar(), 0);
  EXPECT_EQ(scpiLib_SetRespTermChar(10), 0);
}

// A log shell is taken only when the process's fd/1 under the root is a terminal. A missing
// process or a FIFO leaves output on 1 and 2, while a pty slave linked there becomes the target of
// both.
TEST_F(SysUtilTest, LogShellIsTakenOnlyWhenItIsATerminal) {
  scpiLib_SetLogShell(4242);  // no such process
  EXPECT_EQ(scpiLib_GetLogFdOut(), 1);
  EXPECT_EQ(scpiLib_GetLogFdErr(), 2);
  // The failed attempt creates nothing under the root.
  EXPECT_FALSE(found3::exists(path("proc/4242/fd/1")));

  std::filesystem::create_directories(path("proc/77/fd"));
  ASSERT_EQ(::mkfifo(path("proc/77/fd/1").c_str(), 0600), 0);
  scpiLib_SetLogShell(77);
  EXPECT_EQ(scpiLib_GetLogFdOut(), 1);
  EXPECT_EQ(scpiLib_GetLogFdShell(), -1);

  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256];
  ASSERT_EQ(::ttyname_r(slave, name, sizeof name), 0);
  std::filesystem::create_directories(path("proc/78/fd"));
  std::filesystem::create_symlink(name, path("proc/78/fd/1"));
  scpiLib_SetLogShell(78);
  EXPECT_GE(scpiLib_GetLogFdShell(), 0);
  EXPECT_EQ(scpiLib_GetLogFdOut(), scpiLib_GetLogFdShell());
  EXPECT_EQ(scpiLib_GetLogFdErr(), scpiLib_GetLogFdShell());
  // The line read back from the master side shows the format: tag, function, line number, then the
  // formatted message.
  scpiLib_Log(kScpiLogErr, "SCPILIB-ERR", "probe", 7, "on the %s", "shell");
  char got[128] = {};
  const ssize_t n = ::read(master, got, sizeof got - 1);
  EXPECT_GT(n, 0);
  EXPECT_NE(std::string(got).find("SCPILIB-ERR: probe() (line 7): on the shell"), std::string::npos);

  // -1 gives up the shell and returns output to standard out.
  scpiLib_SetLogShell(-1);
  EXPECT_EQ(scpiLib_GetLogFdOut(), 1);
  EXPECT_EQ(scpiLib_GetLogFdShell(), -1);
  ::close(master);
  ::close(slave);
}

// Level 0 lets nothing through, not even errors; 1 passes warnings but not information; 3 passes
// debug lines. The level is global, so the saved value is restored.
TEST(LogFilter, VerbosityDecidesWhichLinesPass) {
  const int saved = scpiLib_GetLogVerbosLevel();
  scpiLib_SetLogVerbosLevel(0);
  EXPECT_FALSE(scpiLib_LogEnabled(kScpiLogErr));
  scpiLib_SetLogVerbosLevel(1);
  EXPECT_TRUE(scpiLib_LogEnabled(kScpiLogWrn));
  EXPECT_FALSE(scpiLib_LogEnabled(kScpiLogInf));
  scpiLib_SetLogVerbosLevel(3);
  EXPECT_TRUE(scpiLib_LogEnabled(kScpiLogDbg));
  scpiLib_SetLogVerbosLevel(saved);
  EXPECT_STREQ(get_scpi_lib_version(), "1.2.0");
}

}  // namespace
