/*
 * Installs the signal handlers and gets their state ready beforehand, so the exception handler
 * needs neither localtime nor stdio: a nonblocking self-pipe, a crash-log descriptor and the local
 * UTC offset. Each control signal becomes one byte in the pipe. rpc_handle_pending_signals drains
 * those bytes on the loop's thread and acts on them there. The exception handler builds its line
 * in a fixed stack buffer, with its own number and date formatting, and writes it with write(2).
 * rpc_install_signal_handlers must run before the pipe is polled, because both pipe ends stay -1
 * until then.
 */
#include "services/rpcserver/rpcSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/instrument_paths.h"
#include "services/rpcserver/rpcConfig.h"
#include "services/rpcserver/rpcLog.h"
#include "services/scpilib/scpiLib.h"

namespace {

// Pairs a signal number with the name printed in the crash line.
struct sigIdn_t {
  int sigNum;
  const char* sigName;
};

// One table serves both purposes: handlers are installed for exactly these signals, and the
// handler looks names up here.
constexpr sigIdn_t exceptSignals[] = {
    {SIGFPE, "SIGFPE"}, {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"},
    {SIGSTKFLT, "SIGSTKFLT"}, {SIGSYS, "SIGSYS"}, {SIGXFSZ, "SIGXFSZ"},
};

// [1] is written by pipe_signal_handler and [0] is read by rpc_handle_pending_signals; both stay
// -1 until rpc_install_signal_handlers runs.
int g_pipe[2] = {-1, -1};
// Stays -1 when the log could not be opened; the crash line then goes only to standard error.
int g_crashLogFd = -1;
long g_utcOffset = 0;  // seconds east of UTC, taken at start

// ---- async-signal-safe text building ------------------------------------------------

struct Text {
  // Never NUL-terminated; only the first len bytes are ever written out, and len stays below 255,
  // so longer text is cut off.
  char buf[256];
  std::size_t len = 0;
  void add(const char* s) {
    while (*s != '\0' && len + 1 < sizeof buf) buf[len++] = *s++;
  }
  // Pads with leading zeros up to width, e.g. addNum(7, 2) gives "07" and addNum(-5, 1) gives
  // "-5"; 0ul minus the cast value takes the magnitude without overflowing on LONG_MIN.
  void addNum(long v, int width) {
    char digits[24];
    int n = 0;
    const bool neg = v < 0;
    unsigned long u = neg ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n < width) digits[n++] = '0';
    if (neg && len + 1 < sizeof buf) buf[len++] = '-';
    while (n > 0 && len + 1 < sizeof buf) buf[len++] = digits[--n];
  }
};

// " YYYY/MM/DD hh:mm:ss " of local time, from days since 1970 (civil calendar).
void addTimeStamp(Text& t) {
  // Local seconds, using the offset noted at install time; the offset is not refreshed afterwards.
  const long secs = static_cast<long>(::time(nullptr)) + g_utcOffset;
  long days = secs / 86400;
  long rem = secs % 86400;
  // Floors toward earlier days for times before 1970: secs = -1 gives days = -1 and rem = 86399,
  // i.e. 23:59:59.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Trace for days = 0: z = 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, d = 1, m
  // = 1, y = 369 + 1600 + 1 = 1970, i.e. 1970/01/01.
  const long z = days + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  t.add(" ");
  t.addNum(y, 4);
  t.add("/");
  t.addNum(m, 2);
  t.add("/");
  t.addNum(d, 2);
  t.add(" ");
  t.addNum(rem / 3600, 2);
  t.add(":");
  t.addNum(rem % 3600 / 60, 2);
  t.add(":");
  t.addNum(rem % 60, 2);
  t.add(" ");
}

// Retries after EINTR and continues after partial writes; on any other error it stops silently,
// because a handler has no way to report the failure.
void writeAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void exception_signal_handler(int sigNum, siginfo_t* info, void*) {
  const int savedErrno = errno;
  Text text;
  addTimeStamp(text);
  if (sigNum == SIGSEGV) {
    text.add("SIGSEGV signal was caught => RpcServer shall exit.\n");
  } else {
    const char* name = nullptr;
    for (const auto& s : exceptSignals) {
      if (s.sigNum == sigNum) name = s.sigName;
    }
    text.add("Exception Signal ");
    if (name != nullptr) {
      text.add(name);
    } else {
      text.addNum(sigNum, 1);
    }
    text.add(" was caught in RpcServer.\n");
  }
  // The stderr copy carries a hand-built prefix in the VXI11_ERR line form, since scpiLib_Log is
  // not used inside a handler.
  if (scpiLib_GetLogVerbosLevel() > 0) {
    Text line;
    line.add("VXI11-ERR: exception_signal_handler() (line ");
    line.addNum(__LINE__, 1);
    line.add("):");
    writeAll(scpiLib_GetLogFdErr(), line.buf, line.len);
    writeAll(scpiLib_GetLogFdErr(), text.buf, text.len);
  }
  // The timestamp's leading space becomes a newline, so each crash entry in the log file starts on
  // a line of its own; the tests check that the file begins with "\n".
  text.buf[0] = '\n';
  if (g_crashLogFd >= 0) writeAll(g_crashLogFd, text.buf, text.len);
  // A fault of the kernel would only happen again: the process ends. A signal sent by
  // another process has nothing to execute again.
  if (info == nullptr || info->si_code > 0) ::_exit(-1);
  // Restores errno, because the handler returns to the interrupted code in the non-exit case.
  errno = savedErrno;
}

void pipe_signal_handler(int sigNum) {
  const int savedErrno = errno;
  // One byte per signal, holding the number itself, which rpc_handle_pending_signals switches on.
  const char b = static_cast<char>(sigNum);
  // The pipe is nonblocking, so when it is full the byte is lost and the handler does not block.
  if (::write(g_pipe[1], &b, 1) < 0) {
  }
  errno = savedErrno;
}

}  // namespace

int rpc_install_signal_handlers() {
  // The pipe is created only once, so a later call keeps the existing ends; O_NONBLOCK lets the
  // drain loop stop when the pipe is empty.
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  if (g_crashLogFd < 0) {
    try {
      // The path lookup may throw; the catch leaves the crash log closed instead of letting the
      // exception escape the install.
      const std::string path = platform::instrumentPathForWrite("/log/log.txt");
      g_crashLogFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    } catch (...) {
      g_crashLogFd = -1;
    }
  }
  // The offset is taken here because the handler cannot call localtime_r.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  g_utcOffset = local.tm_gmtoff;

  // One failed sigaction does not stop the rest: every signal is attempted and only the result
  // records the failure.
  int result = 0;
  for (const auto& s : exceptSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = exception_signal_handler;
    // SA_SIGINFO supplies si_code, which tells a kernel-raised fault from a signal sent with kill.
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(s.sigNum, &sa, nullptr) != 0) {
      VXI11_ERR("failed to register %s to exception_signal_handler(), errno=%d (%s).", s.sigName, errno,
                std::strerror(errno));
      result = -1;
    }
  }
  for (const int sig : {SIGUSR1, SIGUSR2, SIGTERM, SIGINT}) {
    struct sigaction sa {};
    sa.sa_handler = pipe_signal_handler;
    // SA_RESTART resumes system calls interrupted by a control signal, so the loop's blocking
    // calls don't fail with EINTR just because a byte was queued.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, &sa, nullptr) != 0) {
      if (sig == SIGUSR1) {
        VXI11_ERR("failed to register SIGUSR1 to user_signal_handler(), errno=%d (%s).", errno, std::strerror(errno));
      } else if (sig == SIGUSR2) {
        VXI11_ERR("failed to register SIGUSR2 to user_signal_handler(), errno=%d (%s).", errno, std::strerror(errno));
      }
      result = -1;
    }
  }
  return result;
}

int rpc_signal_fd() { return g_pipe[0]; }

// Reads until the nonblocking pipe is empty, 64 bytes at a time. Each queued byte is acted on, so
// two SIGUSR1s reload twice. Any byte other than SIGUSR1 or SIGUSR2 (SIGTERM or SIGINT) makes the
// result false, but the bytes after it are still handled.
bool rpc_handle_pending_signals() {
  bool goOn = true;
  char sigs[64];
  ssize_t n;
  while ((n = ::read(g_pipe[0], sigs, sizeof sigs)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      switch (sigs[i]) {
        case SIGUSR1:
          VXI11_INF("sigNum == SIGUSR1.");
          init_rpcserver_conf(false);
          break;
        case SIGUSR2:
          VXI11_INF("sigNum == SIGUSR2.");
          scpi_clearConn();
          break;
        default: goOn = false; break;
      }
    }
  }
  return goOn;
}
