#pragma once
// Logging of the SCPI client library and of the programs that link it: a verbosity
// level and two descriptors (information, warnings and debug lines; error lines). A line
// is the prefix, ": ", the function's name, "()", " (line N): ", the message and "\n".
// Levels: 0 silent; above 0 errors and warnings; above 1 information; above 2 debug.
#include <cstdarg>

enum ScpiLogKind : int { kScpiLogErr = 1, kScpiLogWrn = 2, kScpiLogInf = 3, kScpiLogDbg = 4 };

void scpiLib_SetLogVerbosLevel(int level);
int scpiLib_GetLogVerbosLevel();
int scpiLib_GetLogFdOut();
int scpiLib_GetLogFdErr();

// True when a line of this kind passes the verbosity filter.
bool scpiLib_LogEnabled(ScpiLogKind kind);

// Writes one line when the filter lets it pass: errors to the error descriptor, the
// others to the output descriptor. `prefix` is e.g. "SCPILIB-ERR" or "VXI11-WRN".
void scpiLib_Log(ScpiLogKind kind, const char* prefix, const char* func, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void scpiLib_VLog(ScpiLogKind kind, const char* prefix, const char* func, int line, const char* fmt,
                  va_list args) __attribute__((format(printf, 5, 0)));

// Sends every log line to the terminal of process `pid` ("/proc/<pid>/fd/1" under the
// instrument root). Both descriptors go back to 1 and 2 first; a negative pid, a
// process without such a descriptor or one that is not a terminal leaves them there.
// Nothing is ever created.
void scpiLib_SetLogShell(long pid);
// The descriptor of the log shell's terminal, -1 when none.
int scpiLib_GetLogFdShell();

#define SCPILIB_ERR(fmt, ...) scpiLib_Log(kScpiLogErr, "SCPILIB-ERR", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SCPILIB_WRN(fmt, ...) scpiLib_Log(kScpiLogWrn, "SCPILIB-WRN", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SCPILIB_INF(fmt, ...) scpiLib_Log(kScpiLogInf, "SCPILIB-INF", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__)
#define SCPILIB_DBG(fmt, ...) \
  (scpiLib_LogEnabled(kScpiLogDbg)                                                         \
       ? scpiLib_Log(kScpiLogDbg, "SCPILIB-DBG", __func__, __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__) \
       : void())
