/*
 * Records each requested time under a mutex so tests can read the list back, then logs the request
 * as a UTC timestamp on standard output and leaves the PC clock unchanged. The setter always
 * reports success.
 */
#include "platform/system_time.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform {
namespace {

struct State {
  std::mutex mutex;
  std::vector<std::time_t> requests;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool setSystemTime(std::time_t when) {
  {
    std::lock_guard lock(state().mutex);
    state().requests.push_back(when);
  }
  struct tm tm {};
  // If gmtime_r fails, the log line shows "?" in place of the time.
  char text[32] = "?";
  if (::gmtime_r(&when, &tm) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  ::dprintf(STDOUT_FILENO, "INF: platform: the system clock is left alone on a PC (asked for %s).\n", text);
  return true;
}

std::vector<std::time_t> systemTimeRequests() {
  std::lock_guard lock(state().mutex);
  return state().requests;
}

void clearSystemTimeRequests() {
  std::lock_guard lock(state().mutex);
  state().requests.clear();
}

}  // namespace platform
