/*
 * Helpers shared by the service programs: appending to the operation log with rotation, formatting
 * the local time, finding a process by the first word of its title, deriving the config file path
 * from the running executable, and splitting configuration lines into key and value in place. The
 * functions keep no state of their own, and each reports failure through a zero or -1 return.
 */
#include "services/scpilib/scpiSysUtil.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

#include "firmware/foundation/Log.h"
#include "platform/process_titles.h"
#include "services/scpilib/scpiLog.h"

namespace {

// The log is rotated before a write once it holds more bytes.
constexpr long kLogRotateAbove = 9999;

// These are the blanks that split_conf_file_line trims around keys and values, line ends included.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int print_to_log_file(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const long written = CLogUtils::AppendToOprLogLocked(text, std::strlen(text), kLogRotateAbove);
  // A failed append, with a zero or negative count, is reported as 0 bytes.
  return written > 0 ? static_cast<int>(written) : 0;
}

int get_datetime_str(char* buf, std::size_t size, const char* format) {
  if (buf == nullptr || size == 0) return 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::size_t n = std::strftime(buf, size, format != nullptr ? format : "%Y/%m/%d %H:%M:%S", &local);
  // strftime returns 0 when the text does not fit and leaves buf undefined, so it is emptied.
  if (n == 0) buf[0] = '\0';
  return static_cast<int>(n);
}

int redirect_std_output(const char* path, int flags) { return redirect_std_output(path, flags, 0, 0); }

long find_proc_id(const char* name) {
  if (name == nullptr || *name == '\0') return -1;
  for (const auto& p : platform::processTitles()) {
    // Without a space, find gives npos and the whole title is the word, so "foo -x" compares as
    // "foo".
    const std::string word = p.title.substr(0, p.title.find(' '));
    if (word == name) return p.pid;
  }
  return -1;
}

int find_config_file_path(char* buf, std::size_t size, const char* argv0) {
  SCPILIB_DBG("argv0=\"%s\".", argv0 != nullptr ? argv0 : "");
  if (buf == nullptr || size == 0) return 0;
  buf[0] = '\0';
  // The running program itself, not an instrument path.
  char exe[257] = {};
  // readlink does not terminate, so its count sets the length, and reading at most 256 bytes
  // leaves room in exe.
  const ssize_t n = ::readlink("/proc/self/exe", exe, 256);
  std::string path;
  if (n > 0) {
    path.assign(exe, static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    if (argv0[0] == '/') {
      path = argv0;
    } else {
      char cwd[4096];
      if (::getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + argv0;
    }
  }
  if (path.empty() || path.size() > 255) return 0;
  const int len = std::snprintf(buf, size, "%s.config", path.c_str());
  // snprintf returns the length it wanted, so a value at or above size means the text was cut.
  if (len < 0 || static_cast<std::size_t>(len) >= size) {
    buf[0] = '\0';
    return 0;
  }
  SCPILIB_DBG("outBuff=\"%s\".", buf);
  return len;
}

void split_conf_file_line(char* line, int length, char** key, char** value) {
  if (key != nullptr) *key = nullptr;
  if (value != nullptr) *value = nullptr;
  if (line == nullptr || length <= 0 || key == nullptr || value == nullptr) return;
  // A line not terminated within its length loses its last character to the terminator.
  std::size_t len = strnlen(line, static_cast<std::size_t>(length));
  if (len == static_cast<std::size_t>(length)) line[--len] = '\0';
  char* const end = line + len;
  char* p = line;
  while (p < end && isBlank(*p)) ++p;
  if (p == end) return;
  *key = p;
  // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c".
  char* eq = static_cast<char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
  char* keyEnd = eq != nullptr ? eq : end;
  while (keyEnd > p && isBlank(keyEnd[-1])) --keyEnd;
  if (eq == nullptr) {
    *keyEnd = '\0';
    return;
  }
  *keyEnd = '\0';
  char* v = eq + 1;
  while (v < end && isBlank(*v)) ++v;
  char* vEnd = end;
  while (vEnd > v && isBlank(vEnd[-1])) --vEnd;
  *vEnd = '\0';
  *value = v;
}
