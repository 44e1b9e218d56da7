#pragma once
// Logging of the firmware.
//
// Console lines: one line per event, written with POSIX dprintf(fd, ...): errors (and
// crash reports) to standard error, warnings, information and debug lines to standard
// output. Every line starts with its level word ("FATAL: ", "ERR: ", "WRN: ", "INF: ",
// "DBG: "), then the class and function name, the source line and the message, as in
//     LOG_ERR("CInstrument::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
// or, shorter, with the function and line filled in:
//     LOG_ERR_AT("CInstrument::", "%s.\n", e.what());   // "ERR: CInstrument::doCommand() (line 42): ...\n"
// The format texts carry their own line end.
//
// Persistent logs: the operation log "/log/log.txt" (rotated to "log_bk.txt" at start-up
// once it holds 10000 bytes) and the line reader over four logs, the crash-report text
// of a fatal signal, the code-location ring, time texts and hex dumps: CLogUtils.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>  // dprintf (stdio.h), STDOUT_FILENO, STDERR_FILENO
#include <cstdio>

// ---- console line macros ---------------------------------------------------------------
// The level word and the caller's format are joined at compile time; arguments as printf.
#define LOG_FATAL(fmt, ...) ::dprintf(STDERR_FILENO, "FATAL: " fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOG_ERR(fmt, ...) ::dprintf(STDERR_FILENO, "ERR: " fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOG_WRN(fmt, ...) ::dprintf(STDOUT_FILENO, "WRN: " fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOG_INF(fmt, ...) ::dprintf(STDOUT_FILENO, "INF: " fmt __VA_OPT__(, ) __VA_ARGS__)
#define LOG_DBG(fmt, ...) ::dprintf(STDOUT_FILENO, "DBG: " fmt __VA_OPT__(, ) __VA_ARGS__)

// As above with "<scope><function>() (line <n>): " after the level word. `scope` is a
// string literal such as "CInstrument::" or "" for a free function.
#define LOG_ERR_AT(scope, fmt, ...) \
  LOG_ERR(scope "%s() (line %d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define LOG_WRN_AT(scope, fmt, ...) \
  LOG_WRN(scope "%s() (line %d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define LOG_INF_AT(scope, fmt, ...) \
  LOG_INF(scope "%s() (line %d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define LOG_DBG_AT(scope, fmt, ...) \
  LOG_DBG(scope "%s() (line %d): " fmt, __func__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// Assertion lines: "Assert (%s) failed in \"%s\" line %d.\n" on standard error, and the
// form with a message. They report and do not stop the program.
#define OSDBG_ASSERT(expr) \
  ((expr) ? (void)0 : OSDBG_PrintAssertFailMsg(#expr, __FILE__, __LINE__))
#define OSDBG_ASSERT_MSG(expr, msg) \
  ((expr) ? (void)0 : OSDBG_PrintAssertFailMsg1(#expr, (msg), __FILE__, __LINE__))

// ---- logger interface ------------------------------------------------------------------
// Accepted (and passed on) by the waveform library's classes; the system passes null.
class ILogger {
 public:
  enum TraceType : int {
    TT_FATAL = 1,
    TT_ERROR = 2,
    TT_WARNING = 3,
    TT_INFO = 4,
    TT_DEBUG = 5,
  };
  virtual ~ILogger() = default;
};

// ---- C-linkage helpers -----------------------------------------------------------------
extern "C" {
// The last component of a path: the text after the last '/' or '\\' that is followed by a
// character (a separator in the first position does not count); "" for null or "".
const char* GetShortFileName(const char* path);
// "%s (file=\"%s\", line=%d)." on standard output without a line end.
void OSDBG_PrintLogMsg(const char* msg, const char* file, int line);
// "Assert (%s) failed in \"%s\" line %d.\n" on standard error.
void OSDBG_PrintAssertFailMsg(const char* expr, const char* file, int line);
// "Assert (%s) failed in \"%s\" line %d: %s.\n" on standard error.
void OSDBG_PrintAssertFailMsg1(const char* expr, const char* msg, const char* file, int line);
}

// ---- log services ----------------------------------------------------------------------
class CLogUtils {
 public:
  CLogUtils() = delete;

  // Log kinds of the line reader.
  enum LogKind : int {
    LOG_OPERATION = 0,  // "/log/log_bk.txt" then "/log/log.txt"
    LOG_KERNEL = 1,     // kernel message buffer
    LOG_INSTALL = 2,    // "/log/install_log.txt"
    LOG_DISK_USAGE = 3, // file-system usage report
  };

  // Instrument paths of the logs (mapped under the instrument root when used).
  static constexpr const char* kLogDir = "/log/";
  static constexpr const char* kOprLogName = "log.txt";
  static constexpr const char* kOprLogBackupName = "log_bk.txt";
  static constexpr const char* kInstallLogName = "install_log.txt";
  static constexpr const char* kScratchDir = "/var/";
  static constexpr const char* kScratchName = "tmp_log.txt";
  // The operation log is rotated at start-up once it holds this many bytes.
  static constexpr long kOprLogRotateSize = 10000;

  // "FATAL: ", "ERR: ", "WRN: ", "INF: ", "DBG: " for 1..5, "" otherwise.
  static const char* GetTracePrefix(ILogger::TraceType t);

  // Code-location ring (10 entries of (major << 16) | (minor & 0xFFFF)); no lock.
  static void PushCodeLocation(int major, int minor);
  static void SetCodeLocation(int major, int minor);
  static void PopCodeLocation();
  static int getCodeLocationStackLen();
  static int GetCodeLocMajor();
  static int GetCodeLocMinor();

  // Virtual memory size in kilobytes; with `previous`, prints
  // "INF: VSS Diff = %0.2f (file='%s', line=%d).\n" when it changed by 0.5 or more and
  // stores the new size.
  static double CheckVSS(double* previous, const char* file, int line);

  // Starts the operation log at host path `path` with the date and the system
  // description. Returns 0.
  static int CreateOprLogFile(const char* path);
  // Creates "/log/" and, under the log's lock, starts a missing operation log or rotates
  // one of kOprLogRotateSize bytes or more (copied to the backup, emptied, started
  // again). 0, or errno when the folder could not be made.
  static int MakeLogDir();
  // Deletes a log (kind 1 on a PC: the host's kernel log is never cleared).
  static void ResetLog(int kind, const char* scratch);
  // Writes the snapshot of a log into the scratch file (host path).
  static void PrepareTmpLogFile(int kind, const char* scratch);
  // n == 0: refreshes the snapshot and answers its line count; n >= 1: answers line n of
  // the snapshot; one past the end deletes the log and answers "the log was deleted.".
  // Returns 0 or -1.
  static int GetLogLine(uint32_t n, char* buf, uint32_t size, int kind);

  // Host paths of the log files and of the scratch file.
  static std::string OprLogPath();
  static std::string OprLogBackupPath();
  static std::string InstallLogPath();
  static std::string ScratchPath();

  // Appends `len` bytes of text to the operation log under its lock: an exclusive
  // advisory lock (flock) on "/log/log.txt" that every writer of the log and every
  // rotation of it take (this program's and the service programs'), so a line is never
  // lost, split or written into a rotated copy. With rotateAbove >= 0 a log holding more
  // bytes is first copied to "/log/log_bk.txt" (replaced) and emptied. The bytes written,
  // or -1 with errno when the file, its lock or the write failed.
  static long AppendToOprLogLocked(const char* text, std::size_t len, long rotateAbove = -1);
  // Appends one line (a line end is added when missing) to the operation log under its
  // lock. Returns 0 or errno.
  static int AppendToOprLog(const std::string& line);

  // The current local time with strftime (default "%Y/%m/%d %H:%M:%S"); 0 and an empty
  // buffer when the clock is not set.
  static int MakeTimeStr(char* buf, uint32_t size, const char* format = nullptr);

  // "%s (size=%lu):" then rows "\n  %04lu: " of `perRow` bytes "  %02X ".
  static std::string BuildBinDatStr(const unsigned char* data, uint32_t size,
                                    const char* title, unsigned int perRow);

  // The crash report of a signal into buf (no allocation; safe in a signal handler).
  // Returns the length of the text.
  static int ParseSignalInfo(int sig, siginfo_t* info, void* context, char* buf,
                             unsigned int size);

  // Points the command runner's record sink at the operation log, so tools that a PC
  // only records show up there (also as an "INF: " console line). Called at start-up
  // after MakeLogDir().
  static void ConnectCommandRunnerLog();

  // Ring storage (exposed as the firmware's code-location state).
  static uint32_t m_codeLocBuff[10];
  static int m_codeLocOffs;
  static int m_codeLocLen;
};
