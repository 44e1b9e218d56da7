#pragma once
// Report lines of the amplitude/phase hop engine, written with dprintf: errors to standard
// error, warnings to standard output. The line number is the reporting statement's.
#include <cstdio>
#include <unistd.h>

// "ERR: CAPHop::<func>() (line=<n>): <status> (<message>).\n"
#define CAPHOP_ERR_STATUS_MSG(func, status, msg) \
  ::dprintf(STDERR_FILENO, "ERR: CAPHop::%s() (line=%d): %s (%s).\n", (func), __LINE__, (status), (msg))
// "ERR: CAPHop::<func>() (line=<n>): <status> (exception).\n"
#define CAPHOP_ERR_STATUS_EXC(func, status) \
  ::dprintf(STDERR_FILENO, "ERR: CAPHop::%s() (line=%d): %s (exception).\n", (func), __LINE__, (status))
// "ERR: CAPHop::<func>() (line=<n>): <message>.\n"
#define CAPHOP_ERR_MSG(func, msg) ::dprintf(STDERR_FILENO, "ERR: CAPHop::%s() (line=%d): %s.\n", (func), __LINE__, (msg))
// "ERR: CAPHop::<func>() (line=<n>): exception.\n"
#define CAPHOP_ERR_EXC(func) ::dprintf(STDERR_FILENO, "ERR: CAPHop::%s() (line=%d): exception.\n", (func), __LINE__)
// "WRN: CAPHop::<func>() (line=<n>): <text>.\n"
#define CAPHOP_WRN(func, text) ::dprintf(STDOUT_FILENO, "WRN: CAPHop::%s() (line=%d): %s.\n", (func), __LINE__, (text))
