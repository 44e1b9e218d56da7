// Debug and assertion lines with the short name of the source file.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "firmware/foundation/Log.h"

namespace {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

extern "C" const char* GetShortFileName(const char* path) {
  if (path == nullptr || *path == '\0') return "";
  const std::size_t len = std::strlen(path);
  // A separator only counts when a character follows it and it is not the first one.
  for (std::size_t i = len - 1; i-- > 1;) {
    if (isPathSeparator(path[i])) return path + i + 1;
  }
  return path;
}

extern "C" void OSDBG_PrintLogMsg(const char* msg, const char* file, int line) {
  ::dprintf(STDOUT_FILENO, "%s (file=\"%s\", line=%d).", orEmpty(msg), GetShortFileName(file), line);
}

extern "C" void OSDBG_PrintAssertFailMsg(const char* expr, const char* file, int line) {
  ::dprintf(STDERR_FILENO, "Assert (%s) failed in \"%s\" line %d.\n", orEmpty(expr),
            GetShortFileName(file), line);
}

extern "C" void OSDBG_PrintAssertFailMsg1(const char* expr, const char* msg, const char* file, int line) {
  ::dprintf(STDERR_FILENO, "Assert (%s) failed in \"%s\" line %d: %s.\n", orEmpty(expr),
            GetShortFileName(file), line, orEmpty(msg));
}
