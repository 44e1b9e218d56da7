/*
 * Keeps the verbosity level and the output, error and shell descriptors in file-scope state. Each
 * line is filtered by its kind against the level, then formatted and written. scpiLib_SetLogShell
 * can point both descriptors at another process's terminal.
 */
#include "services/scpilib/scpiLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "firmware/foundation/ke_util.h"
#include "platform/instrument_paths.h"

namespace {

int m_logVerbosLevel = 2;
int m_logFdOut = STDOUT_FILENO;
int m_logFdErr = STDERR_FILENO;
int m_logFdShell = -1;

// A kind passes when the level is above its threshold. At level 2, errors, warnings and
// information pass but debug does not, since 2 > 2 fails. Any unlisted value gets the debug
// threshold.
int thresholdOf(ScpiLogKind kind) {
  switch (kind) {
    case kScpiLogErr:
    case kScpiLogWrn: return 0;
    case kScpiLogInf: return 1;
    case kScpiLogDbg: return 2;
  }
  return 2;
}

}  // namespace

void scpiLib_SetLogVerbosLevel(int level) { m_logVerbosLevel = level; }
int scpiLib_GetLogVerbosLevel() { return m_logVerbosLevel; }
int scpiLib_GetLogFdOut() { return m_logFdOut; }
int scpiLib_GetLogFdErr() { return m_logFdErr; }
int scpiLib_GetLogFdShell() { return m_logFdShell; }

bool scpiLib_LogEnabled(ScpiLogKind kind) { return m_logVerbosLevel > thresholdOf(kind); }

void scpiLib_VLog(ScpiLogKind kind, const char* prefix, const char* func, int line, const char* fmt,
                  va_list args) {
  if (!scpiLib_LogEnabled(kind)) return;
  char message[1024];
  // vsnprintf cuts messages longer than 1023 characters.
  std::vsnprintf(message, sizeof message, fmt, args);
  ::dprintf(kind == kScpiLogErr ? m_logFdErr : m_logFdOut, "%s: %s() (line %d): %s\n", prefix, func, line,
            message);
}

void scpiLib_Log(ScpiLogKind kind, const char* prefix, const char* func, int line, const char* fmt, ...) {
  if (!scpiLib_LogEnabled(kind)) return;
  va_list args;
  va_start(args, fmt);
  scpiLib_VLog(kind, prefix, func, line, fmt, args);
  va_end(args);
}

void scpiLib_SetLogShell(long pid) {
  m_logFdOut = STDOUT_FILENO;
  m_logFdErr = STDERR_FILENO;
  // The previous terminal is closed first, so a redirect that fails below leaves output on 1 and
  // 2.
  if (m_logFdShell >= 0) {
    ::close(m_logFdShell);
    m_logFdShell = -1;
  }
  if (pid < 0) return;

  std::string path;
  try {
    path = platform::instrumentPath("/proc/" + std::to_string(pid) + "/fd/1");
  } catch (...) {
    return;
  }
  // Never created: a missing process leaves the log where it is.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (::isatty(fd) == 0) {
    ::close(fd);
    return;
  }
  set_cloexec_flag(fd, 1);
  m_logFdShell = fd;
  m_logFdOut = fd;
  m_logFdErr = fd;
}
