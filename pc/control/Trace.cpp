/*
 * Formats trace lines and passes those the verbosity allows to a replaceable sink, or to standard
 * error when no sink is set. The level is atomic and read without the lock. The sink is swapped
 * and called under one mutex, so it is never replaced while it runs.
 */
#include "pc/control/Trace.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "firmware/foundation/ke_util.h"

namespace pc {
namespace {

constexpr std::size_t kTraceBufSize = 512;

std::atomic<int> g_verbosity{kTraceDefaultVerbosity};
std::mutex g_sinkMutex;
TraceSink g_sink;

// Errors and warnings pass above 0, every other line above 1.
int levelOf(std::string_view line) {
  return line.starts_with("ERR:") || line.starts_with("WRN:") ? 1 : 2;
}

}  // namespace

void SetTraceVerbosity(int level) { g_verbosity = level; }
int GetTraceVerbosity() { return g_verbosity; }

void SetTraceSink(TraceSink sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

void write_trace(const char* format, ...) {
  char buf[kTraceBufSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // A line that fails to format, or needs 512 bytes or more, is dropped whole rather than cut.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return;
  const std::string_view line(buf, static_cast<std::size_t>(n));
  // Verbosity 1 passes only lines starting with ERR: or WRN:, and 0 or less passes none.
  if (g_verbosity < levelOf(line)) return;
  std::lock_guard lock(g_sinkMutex);
  if (g_sink) {
    g_sink(line);
  } else {
    ke_write_all(STDERR_FILENO, line.data(), line.size());
  }
}

}  // namespace pc
