/*
 * Installs the process's signal handlers and serves them without allocation or locks. Fatal
 * signals get a crash report, while SIGUSR1 and SIGALRM only set sig_atomic_t flags that are read
 * back through DeviceShutdownRequested and TakeAlarm. What a crash needs is prepared beforehand:
 * register_signal_handlers resolves the log path and sets the alternate stack, and
 * SetCrashReportFacts and SetCrashReportMainThread store the temperature, the memory text and the
 * main thread id in atomics. On a fatal signal ex_signal_handler2 builds the report with SafeText
 * into static buffers, writes it to standard error, appends it with a timeText stamp to the log
 * file, adds the CLogUtils::ParseSignalInfo details and calls _exit(1).
 */
#include "firmware/main/Signals.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/AppState.h"
#include "firmware/instrument/CInstrument.h"
#include "platform/instrument_paths.h"

namespace {

// The signals that get the crash report; each is installed with SA_RESETHAND, so a second arrival
// takes the default action.
constexpr std::array<int, 7> kFatalSignals = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGSTKFLT, SIGSYS, SIGXFSZ};

// Indexed by signal number: entry 0 is a placeholder, so the text of signal n sits at index n for
// n from 1 to 31.
constexpr std::array<const char*, 32> kSignalTexts = {
    "??",
    "SIGHUP: The controlling terminal is closed.",
    "SIGINT: Terminal interrupt signal (CTRL+C).",
    "SIGQUIT: Terminal quit signal.",
    "SIGILL: Illegal instruction.",
    "SIGTRAP: Trace/breakpoint trap.",
    "SIGABRT: Process abort signal",
    "SIGBUS: Access to an undefined portion of a memory object",
    "SIGFPE: Erroneous arithmetic operation.",
    "SIGKILL: Kill.",
    "SIGUSR1: User-defined signal 1.",
    "SIGSEGV: Invalid memory reference.",
    "SIGUSR2: User-defined signal 2.",
    "SIGPIPE: Write on a pipe with no one to read it.",
    "SIGALRM: Alarm clock",
    "SIGTERM: Termination signal.",
    "SIGSTKFLT: Stack fault.",
    "SIGCHLD: Child process terminated.",
    "SIGCONT: Continue executing, if stopped.",
    "SIGSTOP: Stop executing.",
    "SIGTSTP: Terminal stop signal.",
    "SIGTTIN: Background process attempting read.",
    "SIGTTOU: Background process attempting write.",
    "SIGURG: High bandwidth data is available at a socket.",
    "SIGXCPU: CPU time limit exceeded.",
    "SIGXFSZ: File size limit exceeded.",
    "SIGVTALRM: Virtual timer expired.",
    "SIGPROF: Profiling timer expired.",
    "SIGWINCH: Window size change",
    "SIGPOLL: A poll-able event.",
    "SIGPWR: Power failure restart.",
    "SIGSYS: Bad system call.",
};

// Set by handlers or RequestDeviceShutdown and read by the polling code; sig_atomic_t keeps each
// store whole when a signal interrupts it.
volatile std::sig_atomic_t g_shutdownRequested = 0;
volatile std::sig_atomic_t g_alarm = 0;

// Prepared before any crash.
char g_logPath[512] = {};
// Zero until SetCrashReportMainThread is called; gettid never returns 0, so until then every
// crashing thread is named by its prctl name.
std::atomic<long> g_mainTid{0};
std::atomic<float> g_temperature{0.0f};
// Two buffers of the memory-use text; the index names the complete one.
char g_memText[2][64] = {};
// SetCrashReportFacts fills the buffer this does not name and only then stores its index, so a
// handler reading g_memText[g_memIndex] does not meet the text that call is writing.
std::atomic<int> g_memIndex{0};

// An alternate stack, so a stack overflow can still be reported.
alignas(16) char g_altStack[64 * 1024];

// ---- text without allocation or locks --------------------------------------------------------
class SafeText {
 public:
  // A buffer of size 0 is never touched; otherwise it always holds a terminated string, and text
  // past size - 1 characters is dropped.
  SafeText(char* buf, unsigned size) : m_buf(buf), m_size(size) {
    if (m_size != 0) m_buf[0] = '\0';
  }
  SafeText& str(const char* s) {
    if (s == nullptr) s = "(null)";
    while (*s != '\0') put(*s++);
    return *this;
  }
  SafeText& dec(long v) {
    if (v < 0) {
      put('-');
      // Negating in unsigned arithmetic also covers LONG_MIN, whose magnitude does not fit in a
      // long.
      return udec(0UL - static_cast<unsigned long>(v));
    }
    return udec(static_cast<unsigned long>(v));
  }
  // Digits are collected least significant first, padded with zeros up to minDigits, then emitted
  // in reverse; for example 7 with minDigits 2 becomes "07".
  SafeText& udec(unsigned long v, int minDigits = 1) {
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 24);
    while (n < minDigits && n < 24) tmp[n++] = '0';
    while (n > 0) put(tmp[--n]);
    return *this;
  }
  // Same scheme in base 16 with upper-case digits: 0x2A with minDigits 4 gives "002A".
  SafeText& hex(unsigned long v, int minDigits) {
    char tmp[20];
    int n = 0;
    do {
      tmp[n++] = "0123456789ABCDEF"[v & 0xF];
      v >>= 4;
    } while (v != 0 && n < 20);
    while (n < minDigits && n < 20) tmp[n++] = '0';
    while (n > 0) put(tmp[--n]);
    return *this;
  }
  // Two decimals, rounded.
  SafeText& fixed2(float f) {
    double d = f;
    if (d < 0) {
      put('-');
      d = -d;
    }
    if (d > 1e9) d = 1e9;
    // Rounding is done once, on hundredths: 23.456 gives 2346, printed as 23 and 46; the remainder
    // is padded to two digits, so 5.05 prints as 5.05, not 5.5.
    const auto hundredths = static_cast<unsigned long>(d * 100.0 + 0.5);
    udec(hundredths / 100);
    put('.');
    return udec(hundredths % 100, 2);
  }
  unsigned length() const { return m_len; }

 private:
  // Writes only while a byte is left for the terminator and re-terminates after every character,
  // so the buffer is a valid string at any point.
  void put(char c) {
    if (m_len + 1 < m_size) {
      m_buf[m_len++] = c;
      m_buf[m_len] = '\0';
    }
  }
  char* m_buf;
  unsigned m_size;
  unsigned m_len = 0;
};

// Loops over partial writes and retries a write interrupted by a signal; any other failure or a
// zero-byte write ends it without any report.
void writeAll(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}
void writeStr(int fd, const char* s) { writeAll(fd, s, std::strlen(s)); }

// The current time in the form of asctime (UTC, computed without the C library).
void timeText(SafeText& t) {
  // Starts at Thursday because day 0, 1970-01-01, was a Thursday.
  static constexpr const char* kDays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long long secs = static_cast<long long>(::time(nullptr));
  long long days = secs / 86400;
  long long rem = secs % 86400;
  // Division truncates toward zero, so a time before 1970 gives a negative remainder; this moves
  // it into 0..86399 and the day back by one.
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  const char* wday = kDays[((days % 7) + 7) % 7];
  // Civil date from days since 1970-01-01.
  long long z = days + 719468;
  // Counts 400-year eras of 146097 days from 0000-03-01, which is 719468 days before 1970-01-01;
  // years starting in March put the leap day last. For secs = 0: z = 719468, era 4, doe 135080,
  // yoe 369, doy 306, mp 10, so day 1, month 1, and since m <= 2 moves the year on, 1970.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  // Gives the asctime layout of 25 characters, such as "Thu Jan  1 00:00:00 1970" and a line feed;
  // days below 10 get a leading space.
  t.str(wday).str(" ").str(kMonths[m - 1]).str(" ");
  if (d < 10) t.str(" ");
  t.udec(static_cast<unsigned long>(d)).str(" ");
  t.udec(static_cast<unsigned long>(rem / 3600), 2).str(":");
  t.udec(static_cast<unsigned long>(rem % 3600 / 60), 2).str(":");
  t.udec(static_cast<unsigned long>(rem % 60), 2).str(" ");
  t.udec(static_cast<unsigned long>(y)).str("\n");
}

// Only a flag store and AppWakeNotify happen here; the shutdown itself is left to whoever polls
// DeviceShutdownRequested.
void onShutdownSignal(int) {
  g_shutdownRequested = 1;
  AppWakeNotify();
}

void onAlarmSignal(int) {
  g_alarm = 1;
  AppWakeNotify();
}

// sa_flags stays zero, so there is no SA_RESTART: a blocking call interrupted by SIGUSR1 or
// SIGALRM fails with EINTR. The log names register_signal_handlers literally, since __func__ here
// would give installPlain.
void installPlain(int sig, void (*handler)(int), const char* what) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(sig, &sa, nullptr) != 0) {
    LOG_ERR("%s() (line=%d): Couldn't install %s signal handler! (%s).\n", "register_signal_handlers", __LINE__,
            what, std::strerror(errno));
  }
}

void restoreDefault(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

const char* SignalNameText(unsigned int sig) { return sig >= 1 && sig <= 31 ? kSignalTexts[sig] : "??"; }

bool DeviceShutdownRequested() { return g_shutdownRequested != 0; }
void RequestDeviceShutdown() {
  g_shutdownRequested = 1;
  AppWakeNotify();
}
void ClearDeviceShutdownRequest() { g_shutdownRequested = 0; }

// Reads and clears the flag, so each alarm is reported by one call.
bool TakeAlarm() {
  const bool a = g_alarm != 0;
  g_alarm = 0;
  return a;
}

void SetCrashReportFacts(float temperature, const char* memoryUse) {
  g_temperature.store(temperature);
  // Flips between buffers 0 and 1; snprintf cuts the text to 63 characters, and a null memoryUse
  // stores an empty text.
  const int next = 1 - g_memIndex.load();
  std::snprintf(g_memText[next], sizeof g_memText[next], "%s", memoryUse != nullptr ? memoryUse : "");
  g_memIndex.store(next);
}

void SetCrashReportMainThread(long tid) { g_mainTid.store(tid); }

int BuildCrashReport(int sig, char* buf, unsigned size) {
  // The kernel thread id, not the pid, since all threads share the pid; the report shows both.
  const long tid = ::syscall(SYS_gettid);
  char thread[32] = "main";
  if (tid != g_mainTid.load()) {
    // PR_GET_NAME writes up to 16 bytes including its terminator; the extra zeroed byte keeps name
    // terminated either way.
    char name[17] = {};
    if (::prctl(PR_GET_NAME, name, 0, 0, 0) == 0) {
      SafeText(thread, sizeof thread).str(name);
    } else {
      SafeText(thread, sizeof thread).str("??");
    }
  }
  SafeText t(buf, size);
  t.str("ex_signal_handler2() (line ").dec(__LINE__).str("): sigNum=").dec(sig).str(" (");
  t.str(SignalNameText(static_cast<unsigned>(sig))).str(")\n");
  if (m_currScpi[0] != '\0') {
    // The local copy with a forced terminator bounds the read to kCurrScpiSize bytes even if
    // m_currScpi holds no terminator.
    char scpi[kCurrScpiSize];
    std::memcpy(scpi, m_currScpi, sizeof scpi);
    scpi[sizeof scpi - 1] = '\0';
    t.str(" - currScpi: \"").str(scpi).str("\"\n");
  }
  t.str(" - Temperature=").fixed2(g_temperature.load()).str(", Memory-Usage=").str(g_memText[g_memIndex.load()]);
  // The thread id is printed in hex with at least four digits, for example 4660 as 0x1234.
  t.str("\n - thread='").str(thread).str("'(id=0x").hex(static_cast<unsigned long>(tid), 4);
  t.str(", pid=").dec(::getpid()).str(").");
  // Counts only the characters that fit, at most size - 1.
  return static_cast<int>(t.length());
}

// alarm(0) first cancels a pending alarm, so SIGALRM does not arrive while the report is written.
void ex_signal_handler2(int sig, siginfo_t* info, void* context) {
  ::alarm(0);
  // Static rather than on the stack, which during a stack overflow is the 64 KiB alternate stack.
  static char report[512];
  static char details[512];
  BuildCrashReport(sig, report, sizeof report);
  writeStr(STDERR_FILENO, "FATAL: \n");
  writeStr(STDERR_FILENO, report);
  writeStr(STDERR_FILENO, "\n\n");
  // Opened at each crash from the path resolved at install time; an empty path skips the file, and
  // then only standard error gets the report.
  const int fd = g_logPath[0] != '\0' ? ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (fd >= 0) {
    char when[40];
    SafeText t(when, sizeof when);
    timeText(t);
    writeStr(fd, "\n");
    writeStr(fd, when);
    writeStr(fd, report);
    writeStr(fd, "\n");
  }
  // Cleared first, so details is a valid empty text if ParseSignalInfo writes nothing.
  details[0] = '\0';
  CLogUtils::ParseSignalInfo(sig, info, context, details, sizeof details);
  writeStr(STDERR_FILENO, "ERR: \n");
  writeStr(STDERR_FILENO, details);
  writeStr(STDERR_FILENO, "\n");
  // fsync before _exit pushes the appended text to storage, because _exit runs no further cleanup.
  if (fd >= 0) {
    writeStr(fd, details);
    writeStr(fd, "\n");
    ::fsync(fd);
    ::close(fd);
  }
  ::_exit(1);
}

// Installing sets the log path and the alternate stack first, then the fatal handlers, then
// SIGUSR1 and SIGALRM. Removing restores SIG_DFL for the same signals but leaves the alternate
// stack and the log path set.
void register_signal_handlers(bool install) {
  if (install) {
    try {
      const std::string path = platform::instrumentPath("/log/log.txt");
      // A path that does not fit the 512-byte buffer is stored as empty rather than truncated, so
      // a crash never opens a wrong file; a thrown exception leaves the previous path.
      SafeText(g_logPath, sizeof g_logPath).str(path.size() < sizeof g_logPath ? path.c_str() : "");
    } catch (const std::exception& e) {
      LOG_ERR("%s() (line %d): %s.\n", __func__, __LINE__, e.what());
    }
    // sigaltstack sets the alternate stack of the calling thread only.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    ::sigaltstack(&ss, nullptr);
  }
  for (int sig : kFatalSignals) {
    if (!install) {
      restoreDefault(sig);
      continue;
    }
    struct sigaction sa {};
    sa.sa_sigaction = ex_signal_handler2;
    // SA_SIGINFO passes siginfo and context on to ParseSignalInfo, SA_RESETHAND restores the
    // default action on entry so a fault inside the handler ends the process, and SA_ONSTACK runs
    // it on the alternate stack.
    sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, &sa, nullptr) != 0) {
      const int err = errno;
      LOG_ERR("%s() (line %d): Couldn't install %d (%s) signal handler! error: %d ('%s').\n", __func__, __LINE__,
              sig, SignalNameText(static_cast<unsigned>(sig)), err, std::strerror(err));
    }
  }
  // The alarm(0) after installing cancels any alarm still pending.
  if (install) {
    installPlain(SIGUSR1, onShutdownSignal, "SIGSHUTDOWNDEV");
    installPlain(SIGALRM, onAlarmSignal, "SIGALRM");
    ::alarm(0);
  } else {
    restoreDefault(SIGUSR1);
    restoreDefault(SIGALRM);
  }
}
