/*
 * Reads the server's control files under the instrument root and applies them to the SCPI client
 * library: the log shell, the log level and the response-terminating character. Each file is read
 * by readUpTo10 into a zeroed 11-byte buffer, so a 1 to 9 byte text is NUL-terminated, and a tenth
 * byte marks the file as too long. init_rpcserver_conf runs the start-up steps first when asked,
 * then reads the files, and ends by dropping the SCPI connection, the stored replies and the
 * links.
 */
#include "services/rpcserver/rpcConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/instrument_paths.h"
#include "services/rpcserver/rpcLog.h"
#include "services/rpcserver/rpcSignals.h"
#include "services/rpcserver/rpcState.h"
#include "services/scpilib/scpiLib.h"

namespace {

constexpr const char* kPidFile = "/var/run/vxi11.pid";
constexpr const char* kLogShellFile = "/var/run/log_shell.pid";
constexpr const char* kLogLevelFile = "/var/run/vxi11.log_level";
constexpr const char* kTermCharFile = "/var/run/scpi_resp_term_char";

// Up to 10 bytes of an open descriptor; the count read.
long readUpTo10(int fd, char (&text)[11]) {
  std::memset(text, 0, sizeof text);
  long total = 0;
  // Loops over short reads and EINTR, and stops at end of file or on an error while keeping what
  // has already arrived.
  while (total < 10) {
    const ssize_t n = ::read(fd, text + total, static_cast<std::size_t>(10 - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// The log shell's id is taken only from a regular file (not a link) of our own user
// that nobody else may write: it decides where the log goes.
long logShellPid() {
  std::string path;
  try {
    path = platform::instrumentPath(kLogShellFile);
  } catch (...) {
    return -1;
  }
  // O_NOFOLLOW makes the open fail on a symbolic link, and the checks below use fstat on this same
  // descriptor, so they apply to the file that is actually read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  char text[11];
  long n = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
    n = readUpTo10(fd, text);
  } else {
    VXI11_WRN("\"%s\" ignored: not a regular file of this user writable only by it.", kLogShellFile);
  }
  ::close(fd);
  // Zero bytes, an error, 10 bytes (a file of 10 bytes or more), or text not starting with a
  // number all give -1. For example, "123\n" gives 123.
  if (n < 1 || n > 9) return -1;
  char* end = nullptr;
  errno = 0;
  const long pid = std::strtol(text, &end, 10);
  return (errno != 0 || end == text) ? -1 : pid;
}

void writePidFile() {
  try {
    const std::string path = platform::instrumentPathForWrite(kPidFile);
    // The file is truncated on each start. A failure to resolve, open or write it is ignored
    // without a message.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::write(fd, text.data(), text.size()) < 0) {
    }
    ::close(fd);
  } catch (...) {
  }
}

}  // namespace

bool read_control_file(const char* instrumentPath, char (&text)[11]) {
  std::memset(text, 0, sizeof text);
  std::string path;
  try {
    path = platform::instrumentPath(instrumentPath);
  } catch (...) {
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const long n = readUpTo10(fd, text);
  ::close(fd);
  if (n < 1 || n > 9) {
    std::memset(text, 0, sizeof text);
    return false;
  }
  return true;
}

void rpcserver_startup_basics(int verbosity) {
  scpiLib_SetLogVerbosLevel(verbosity);
  // 10 is the line feed, which stays in effect unless the term-char control file sets another
  // value.
  scpiLib_SetRespTermChar(10);
  redirect_std_output("/dev/ttyAM0", 3);
  rpc_install_signal_handlers();
  writePidFile();
}

void init_rpcserver_conf(bool isOnStartup, int startVerbosity) {
  if (isOnStartup) rpcserver_startup_basics(startVerbosity);
  VXI11_INF("isOnStartup=%d, pid=%d.", isOnStartup ? 1 : 0, static_cast<int>(::getpid()));

  // Re-read on each call, so a changed or removed file takes effect; an unusable file gives -1.
  scpiLib_SetLogShell(logShellPid());

  char text[11];
  if (read_control_file(kLogLevelFile, text)) {
    char* end = nullptr;
    errno = 0;
    const long level = std::strtol(text, &end, 10);
    if (errno == 0 && end != text) {
      scpiLib_SetLogVerbosLevel(static_cast<int>(level));
      VXI11_INF("the logger verbose level is %ld.", level);
    } else {
      const int err = errno != 0 ? errno : EINVAL;
      VXI11_ERR("failed to parse vxi11.log_level='%s', errno=%d (%s).", text, err, std::strerror(err));
    }
  }

  if (read_control_file(kTermCharFile, text)) {
    long ch = 10;
    // A first byte of NUL gives -1. A leading line feed, or text that does not parse, keeps 10.
    if (text[0] == '\0') {
      ch = -1;
    } else if (text[0] == '\n') {
      ch = 10;
    } else {
      char* end = nullptr;
      errno = 0;
      ch = std::strtol(text, &end, 10);
      if (errno != 0 || end == text) ch = 10;
    }
    VXI11_INF("SCPI Response-Terminating Character: %ld.", ch);
    scpiLib_SetRespTermChar(static_cast<int>(ch));
  }

  scpi_clearConn();
  vxiReplies().clear();
  vxiResetLinks();
}
