// The operation log under "/log/" and the line reader over the four logs.
//
// The logs are copied and the system tools run in-process or as argument vectors
// through the command runner; no shell line is ever built.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "platform/command_runner.h"
#include "platform/instrument_paths.h"

namespace {

constexpr const char* kLogDeletedAnswer = "the log was deleted.";

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Deletes a file; a missing file is not an error.
void removeQuietly(const std::string& path) {
  if (!path.empty()) (void)::unlink(path.c_str());
}

// Appends the contents of `source` to the open descriptor. A missing source adds nothing.
bool appendFileTo(int fd, const std::string& source) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT;
  const bool ok = ke_copy_fd(in, fd) == kCopyFdOk;
  ::close(in);
  return ok;
}

// Writes the sources one after the other into `target` (created or truncated; a link in
// its place is not followed).
bool concatenateInto(const std::string& target, const std::vector<std::string>& sources) {
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) return false;
  bool ok = true;
  for (const auto& source : sources) ok = appendFileTo(out, source) && ok;
  return ::close(out) == 0 && ok;
}

// Snprintf-style answer into the caller's buffer (null counts as size 0).
void answer(char* buf, uint32_t size, const char* format, const char* text) {
  std::snprintf(size != 0 ? buf : nullptr, size, format, text);
}

}  // namespace

std::string CLogUtils::OprLogPath() { return platform::instrumentPath("/log/log.txt"); }
std::string CLogUtils::OprLogBackupPath() { return platform::instrumentPath("/log/log_bk.txt"); }
std::string CLogUtils::InstallLogPath() { return platform::instrumentPath("/log/install_log.txt"); }
std::string CLogUtils::ScratchPath() { return platform::instrumentPath("/var/tmp_log.txt"); }

namespace {

// The first lines of a new operation log: the date and the system description, as
// "(date; uname -a)".
std::string OprLogHeader() {
  std::string date;
  std::string system;
  auto& runner = platform::CommandRunner::instance();
  runner.run({"date"}, &date);
  runner.run({"uname", "-a"}, &system);
  return date + system;
}

// A log file opened for appending under its lock: an exclusive advisory lock (flock) on
// the file that every writer of the operation log, its rotation and its reset hold, in
// this program and in the service programs. The file is never replaced, only emptied
// under the lock, so a writer that waited for the lock still holds the log's file; should
// something outside the programs have deleted or replaced it meanwhile, the writer opens
// the file now at the path again. Unlocked and closed on destruction.
class LockedOprLog {
 public:
  LockedOprLog() : LockedOprLog(platform::instrumentPathForWrite("/log/log.txt")) {}
  explicit LockedOprLog(const std::string& path) {
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
      if (!openAndLock(path)) return;
      if (!stillAtPath(path)) release();
    }
  }
  ~LockedOprLog() { release(); }
  LockedOprLog(const LockedOprLog&) = delete;
  LockedOprLog& operator=(const LockedOprLog&) = delete;

  int fd() const { return fd_; }
  // Whether this opening made the file.
  bool created() const { return created_; }
  off_t size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  }
  // Copies the log to the backup (replaced) and empties it; a log that cannot be copied
  // is kept as it is rather than emptied.
  bool rotate() const {
    const std::string backup = platform::instrumentPathForWrite("/log/log_bk.txt");
    const int out = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) return false;
    ::lseek(fd_, 0, SEEK_SET);
    const bool copied = ke_copy_fd(fd_, out) == kCopyFdOk;
    const bool closed = ::close(out) == 0;
    return copied && closed && ::ftruncate(fd_, 0) == 0;
  }
  // Empties the file and writes `header` as its first lines.
  bool restart(const std::string& header) const {
    return ::ftruncate(fd_, 0) == 0 && ke_write_all(fd_, header.data(), header.size());
  }

 private:
  // Opens (creating when missing) and locks; false with errno when either fails.
  bool openAndLock(const std::string& path) {
    constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
    fd_ = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path.c_str(), kFlags);
    if (fd_ < 0) return false;
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0) return true;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
    return false;
  }
  // Whether the locked file is still the one at the path.
  bool stillAtPath(const std::string& path) const {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd_, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }
  void release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  bool created_ = false;
};

}  // namespace

int CLogUtils::CreateOprLogFile(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  // The header is made before the lock is taken: the tools it runs may log.
  const std::string header = OprLogHeader();
  const LockedOprLog log(path);
  if (log.fd() >= 0) log.restart(header);
  return 0;
}

int CLogUtils::MakeLogDir() {
  const std::string dir = platform::instrumentPath(kLogDir);
  errno = 0;
  if (make_dir(dir.c_str()) != 0) return errno != 0 ? errno : EIO;

  const LockedOprLog log;
  if (log.fd() < 0) return 0;
  if (log.created() || (log.size() >= kOprLogRotateSize && log.rotate())) {
    const std::string header = OprLogHeader();
    ke_write_all(log.fd(), header.data(), header.size());
  }
  return 0;
}

void CLogUtils::ResetLog(int kind, const char* scratch) {
  if (scratch != nullptr) removeQuietly(scratch);
  switch (kind) {
    case LOG_OPERATION: {
      // One hold of the log's lock for both files: a rotation in between would move the
      // new log's lines into the backup that is being deleted, or old lines into a new
      // backup.
      const std::string header = OprLogHeader();
      const LockedOprLog log;
      if (log.fd() < 0) break;
      removeQuietly(OprLogBackupPath());
      log.restart(header);
      break;
    }
    case LOG_KERNEL:
      // Clearing the kernel message buffer belongs to the instrument: on a PC the host's
      // kernel log is left alone.
      break;
    case LOG_INSTALL:
      removeQuietly(InstallLogPath());
      break;
    default:
      break;
  }
}

void CLogUtils::PrepareTmpLogFile(int kind, const char* scratch) {
  if (scratch == nullptr || *scratch == '\0') return;
  removeQuietly(scratch);
  auto& runner = platform::CommandRunner::instance();
  switch (kind) {
    case LOG_OPERATION: {
      std::vector<std::string> sources;
      for (const auto& path : {OprLogBackupPath(), OprLogPath()}) {
        if (fileExists(path)) sources.push_back(path);
      }
      if (!sources.empty()) concatenateInto(scratch, sources);
      break;
    }
    case LOG_KERNEL:
      runner.runToFile({"dmesg"}, scratch);
      break;
    case LOG_INSTALL: {
      const std::string install = InstallLogPath();
      if (fileExists(install)) concatenateInto(scratch, {install});
      break;
    }
    case LOG_DISK_USAGE:
      runner.runToFile({"df"}, scratch);
      break;
    default:
      break;
  }
}

int CLogUtils::GetLogLine(uint32_t n, char* buf, uint32_t size, int kind) {
  if (buf == nullptr) size = 0;
  if (size != 0) buf[0] = '\0';
  const std::string scratch = platform::instrumentPathForWrite("/var/tmp_log.txt");

  if (n == 0) {
    PrepareTmpLogFile(kind, scratch.c_str());
    unsigned long count = 0;
    int result = 0;
    {
      // A missing snapshot (nothing to copy) reads as an empty log.
      std::ifstream in(scratch, std::ios::binary);
      std::string line;
      while (in.is_open() && std::getline(in, line)) ++count;
      if (in.is_open() && in.bad()) result = -1;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%lu", count);
    answer(buf, size, "%s", text);
    if (count == 0) removeQuietly(scratch);
    return result;
  }

  std::ifstream in(scratch, std::ios::binary);
  std::string line;
  uint32_t read = 0;
  while (read < n && in.is_open() && std::getline(in, line)) ++read;
  if (in.is_open() && in.bad()) return -1;
  if (read == n) {
    for (auto& c : line) {
      if (c == ';') c = ',';
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    answer(buf, size, "%s", line.empty() ? " " : line.c_str());
    return 0;
  }
  if (read == n - 1) {
    in.close();
    ResetLog(kind, scratch.c_str());
    answer(buf, size, "%s", kLogDeletedAnswer);
    return 0;
  }
  return -1;
}

long CLogUtils::AppendToOprLogLocked(const char* text, std::size_t len, long rotateAbove) {
  if (text == nullptr) len = 0;
  try {
    const LockedOprLog log;
    if (log.fd() < 0) return -1;
    if (rotateAbove >= 0 && log.size() > rotateAbove) log.rotate();
    if (!ke_write_all(log.fd(), text, len)) return -1;
    return static_cast<long>(len);
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
}

int CLogUtils::AppendToOprLog(const std::string& line) {
  std::string text = line;
  if (text.empty() || text.back() != '\n') text += '\n';
  return AppendToOprLogLocked(text.data(), text.size()) < 0 ? (errno != 0 ? errno : EIO) : 0;
}

void CLogUtils::ConnectCommandRunnerLog() {
  platform::CommandRunner::instance().setLogSink([](const std::string& line) {
    ::dprintf(STDOUT_FILENO, "INF: %s\n", line.c_str());
    AppendToOprLog("INF: " + line);
  });
}
