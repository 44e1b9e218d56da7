// The operation log, its rotation at start-up, its lock against the services, and the
// line reader over the logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/tests/found3/TempTree.h"
#include "platform/command_runner.h"

namespace {

using found3::exists;
using found3::readFile;

class OperationLog : public testing::Test {
 protected:
  found3::ScopedRoot root_;
  const found3::TempTree& tree() const { return root_.tree(); }
  std::string log() const { return tree().path("log/log.txt"); }
  std::string backup() const { return tree().path("log/log_bk.txt"); }
  std::string scratch() const { return tree().path("var/tmp_log.txt"); }

  // Answer and result of one reader call.
  std::pair<int, std::string> line(uint32_t n, int kind, uint32_t size = 256) {
    std::string buf(size, 'x');
    const int result = CLogUtils::GetLogLine(n, buf.data(), size, kind);
    return {result, std::string(buf.c_str())};
  }
};

TEST_F(OperationLog, PathsLieUnderTheInstrumentRoot) {
  EXPECT_EQ(CLogUtils::OprLogPath(), log());
  EXPECT_EQ(CLogUtils::OprLogBackupPath(), backup());
  EXPECT_EQ(CLogUtils::InstallLogPath(), tree().path("log/install_log.txt"));
  EXPECT_EQ(CLogUtils::ScratchPath(), scratch());
}

TEST_F(OperationLog, MakeLogDirStartsANewLogWithDateAndSystem) {
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  const std::string text = readFile(log());
  std::string system;
  platform::CommandRunner::instance().run({"uname", "-a"}, &system);
  ASSERT_FALSE(system.empty());
  EXPECT_NE(text.find(system), std::string::npos) << text;
  EXPECT_GT(text.size(), system.size());  // the date line comes first
  EXPECT_FALSE(exists(backup()));
}

TEST_F(OperationLog, RotatesAtExactlyTenThousandBytes) {
  const std::string below(9999, 'a');
  tree().write("log/log.txt", below);
  tree().write("log/log_bk.txt", "older backup\n");
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  EXPECT_EQ(readFile(log()), below);  // 9999 bytes stay
  EXPECT_EQ(readFile(backup()), "older backup\n");

  const std::string full(10000, 'b');
  tree().write("log/log.txt", full);
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  EXPECT_EQ(readFile(backup()), full);  // replaces the older backup
  const std::string fresh = readFile(log());
  EXPECT_FALSE(fresh.empty());
  EXPECT_EQ(fresh.find("bbbb"), std::string::npos);  // new content, not the old log
}

TEST_F(OperationLog, GrowsPastTheLimitDuringARun) {
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  const std::string bulk(12000, 'c');
  ASSERT_EQ(CLogUtils::AppendToOprLog(bulk), 0);
  ASSERT_EQ(CLogUtils::AppendToOprLog("ERR: crash report\n"), 0);
  const std::string text = readFile(log());
  EXPECT_GT(text.size(), 12000u);
  EXPECT_NE(text.find(bulk + "\nERR: crash report\n"), std::string::npos);
  EXPECT_FALSE(exists(backup()));  // only the start-up rotates
}

// A reset of the operation log (the line reader's delete) raced against a writer that
// appends numbered lines and a service that rotates the log: every line appended after
// the reset returned is kept, in the log or its backup, and no line appended before the
// reset began comes back.
TEST_F(OperationLog, ResetRacesAppendsAndRotation) {
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  constexpr int kRounds = 40;
  constexpr int kBefore = 20;  // lines appended before the reset starts
  constexpr int kAfter = 30;   // lines appended after it returned
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<int> started{0};
    std::atomic<int> done{0};
    std::atomic<int> oldBelow{-1};  // lines below this had been appended when the reset began
    std::atomic<int> newFrom{-1};   // lines from this on began after the reset returned
    std::atomic<bool> resetDone{false};
    std::thread writer([&] {
      for (int n = 0;; ++n) {
        const int from = newFrom.load();
        if (from >= 0 && n >= from + kAfter) break;
        started.store(n + 1);
        EXPECT_EQ(CLogUtils::AppendToOprLog("line " + std::to_string(round) + " " + std::to_string(n)), 0);
        done.store(n + 1);
      }
    });
    std::thread rotator([&] {
      // Each pass rotates whatever the log holds, as a service does above its limit.
      while (!resetDone.load()) EXPECT_GE(CLogUtils::AppendToOprLogLocked("rotated\n", 8, 0), 0);
    });
    std::thread resetter([&] {
      while (done.load() < kBefore) std::this_thread::yield();
      oldBelow.store(done.load());
      CLogUtils::ResetLog(CLogUtils::LOG_OPERATION, nullptr);
      // The rotator stops first: a line begun from here on meets at most the one
      // rotation still running, which moves it into the backup rather than losing it.
      resetDone.store(true);
      newFrom.store(started.load());
    });
    resetter.join();
    rotator.join();
    writer.join();

    std::set<int> kept;
    std::istringstream text(readFile(backup()) + readFile(log()));
    for (std::string l; std::getline(text, l);) {
      int r = -1;
      int n = -1;
      if (std::sscanf(l.c_str(), "line %d %d", &r, &n) != 2) continue;
      EXPECT_EQ(r, round) << "a line of an earlier round came back: " << l;
      EXPECT_GE(n, oldBelow.load()) << "a line from before the reset came back: " << l;
      EXPECT_TRUE(kept.insert(n).second) << "twice: " << l;
    }
    for (int n = newFrom.load(); n < newFrom.load() + kAfter; ++n) {
      EXPECT_EQ(kept.count(n), 1u) << "line " << n << " appended after the reset is lost";
    }
    if (HasFailure()) break;
  }
}

// A service that holds the log's lock (in the middle of an append or a rotation) keeps
// the reset waiting; the reset then starts the log again.
TEST_F(OperationLog, ResetWaitsForTheLogsLock) {
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  ASSERT_EQ(CLogUtils::AppendToOprLog("old line"), 0);
  const int fd = ::open(log().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> reset{false};
  std::thread resetter([&] {
    CLogUtils::ResetLog(CLogUtils::LOG_OPERATION, nullptr);
    reset.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(reset.load()) << "the reset ran while a service held the log's lock";
  // The service's line goes into the file it holds, which the reset then empties.
  ASSERT_EQ(::write(fd, "service line\n", 13), 13);
  ::flock(fd, LOCK_UN);
  resetter.join();
  ::close(fd);
  const std::string text = readFile(log());
  EXPECT_EQ(text.find("old line"), std::string::npos) << text;
  EXPECT_EQ(text.find("service line"), std::string::npos) << text;
  EXPECT_FALSE(text.empty());  // the date and system lines
  ASSERT_EQ(CLogUtils::AppendToOprLog("new line"), 0);
  EXPECT_NE(readFile(log()).find("new line"), std::string::npos);
}

TEST_F(OperationLog, MakeLogDirReportsAFolderBlockedByAFile) {
  tree().write("log", "not a folder");
  EXPECT_NE(CLogUtils::MakeLogDir(), 0);
  EXPECT_EQ(readFile(tree().path("log")), "not a folder");
}

TEST_F(OperationLog, ReaderCountsReadsAndDeletesTheOperationLog) {
  tree().write("log/log.txt", "one;two  \n\nthree\t\n");
  EXPECT_EQ(line(0, CLogUtils::LOG_OPERATION), std::make_pair(0, std::string("3")));
  EXPECT_EQ(line(1, 0), std::make_pair(0, std::string("one,two")));
  EXPECT_EQ(line(2, 0), std::make_pair(0, std::string(" ")));  // an empty line answers one blank
  EXPECT_EQ(line(3, 0), std::make_pair(0, std::string("three")));
  // Reading does not refresh the snapshot.
  tree().write("log/log.txt", "changed\n");
  EXPECT_EQ(line(1, 0).second, "one,two");

  EXPECT_EQ(line(4, 0), std::make_pair(0, std::string("the log was deleted.")));
  EXPECT_FALSE(exists(scratch()));
  EXPECT_FALSE(exists(backup()));
  EXPECT_NE(readFile(log()), "changed\n");  // a new log with date and system lines
  EXPECT_FALSE(readFile(log()).empty());

  EXPECT_EQ(line(5, 0).first, -1);
}

TEST_F(OperationLog, ReaderTakesTheBackupFirst) {
  tree().write("log/log_bk.txt", "old 1\nold 2\n");
  tree().write("log/log.txt", "new 1\n");
  EXPECT_EQ(line(0, 0).second, "3");
  EXPECT_EQ(line(1, 0).second, "old 1");
  EXPECT_EQ(line(3, 0).second, "new 1");
  EXPECT_EQ(readFile(scratch()), "old 1\nold 2\nnew 1\n");

  // Only the backup present.
  std::remove(log().c_str());
  EXPECT_EQ(line(0, 0).second, "2");
}

TEST_F(OperationLog, EmptyLogCountsZeroAndTheNextLineDeletesIt) {
  tree().write("log/install_log.txt", "");
  tree().write("log/log.txt", "kept\n");
  EXPECT_EQ(line(0, CLogUtils::LOG_INSTALL), std::make_pair(0, std::string("0")));
  EXPECT_FALSE(exists(scratch()));
  EXPECT_EQ(line(1, CLogUtils::LOG_INSTALL), std::make_pair(0, std::string("the log was deleted.")));
  EXPECT_FALSE(exists(tree().path("log/install_log.txt")));
  EXPECT_EQ(readFile(log()), "kept\n");  // other logs untouched
}

TEST_F(OperationLog, MissingLogsReadAsEmpty) {
  EXPECT_EQ(line(0, CLogUtils::LOG_INSTALL), std::make_pair(0, std::string("0")));
  EXPECT_EQ(line(2, CLogUtils::LOG_INSTALL).first, -1);
  EXPECT_EQ(line(1, CLogUtils::LOG_INSTALL).second, "the log was deleted.");
}

TEST_F(OperationLog, AnswersAreCutToTheBuffer) {
  tree().write("log/log.txt", "abcdefghij\n");
  ASSERT_EQ(line(0, 0).second, "1");
  EXPECT_EQ(line(1, 0, 5), std::make_pair(0, std::string("abcd")));
  EXPECT_EQ(CLogUtils::GetLogLine(1, nullptr, 100, 0), 0);  // a null buffer counts as size 0
}

TEST_F(OperationLog, DiskUsageReportRunsDf) {
  const auto [result, count] = line(0, CLogUtils::LOG_DISK_USAGE);
  EXPECT_EQ(result, 0);
  EXPECT_GT(std::stoul(count), 1u);  // a header and at least one file system
  EXPECT_FALSE(line(1, CLogUtils::LOG_DISK_USAGE).second.empty());
}

TEST_F(OperationLog, KernelLogIsReadButNeverClearedOnAPc) {
  auto& runner = platform::CommandRunner::instance();
  runner.clearRecords();
  line(0, CLogUtils::LOG_KERNEL);
  CLogUtils::ResetLog(CLogUtils::LOG_KERNEL, scratch().c_str());
  const auto records = runner.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].argv, platform::Argv{"dmesg"});
  EXPECT_FALSE(exists(scratch()));
}

TEST_F(OperationLog, ScratchInPlaceOfALinkIsNotFollowed) {
  tree().write("outside.txt", "keep me\n");
  tree().write("log/log.txt", "line\n");
  std::filesystem::create_directories(tree().path("var"));
  std::filesystem::create_symlink(tree().path("outside.txt"), scratch());
  EXPECT_EQ(line(0, 0).second, "1");
  EXPECT_EQ(readFile(tree().path("outside.txt")), "keep me\n");
}

TEST_F(OperationLog, HostToolsThatArePcRecordedReachTheLog) {
  ASSERT_EQ(CLogUtils::MakeLogDir(), 0);
  auto& runner = platform::CommandRunner::instance();
  CLogUtils::ConnectCommandRunnerLog();
  testing::internal::CaptureStdout();
  EXPECT_EQ(runner.run({"ifconfig", "eth0", "down"}), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  runner.setLogSink([](const std::string& l) { std::printf("INF: %s\n", l.c_str()); });
  EXPECT_EQ(out, "INF: host command not executed on a PC: ifconfig eth0 down\n");
  EXPECT_NE(readFile(log()).find("INF: host command not executed on a PC: ifconfig eth0 down\n"),
            std::string::npos);
}

}  // namespace
