/*
 * Carries out the rename-based replace declared in the header: a unique temporary file beside the
 * target gets the mode, the whole text and an fsync, and is then renamed over the target.
 */
#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

bool replaceFileAtomically(const std::string& hostPath, const std::string& text, mode_t mode) {
  std::string tmp = hostPath + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t off = 0;
  while (ok && off < text.size()) {
    const ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    // A write cut short by a signal is retried; a write of zero bytes ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else off += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
