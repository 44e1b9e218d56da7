/*
 * Moves bytes between descriptors: ke_write_all repeats write after interruptions and short
 * writes, and ke_copy_fd reads blocks of up to 64 KiB until read returns 0, handing each block to
 * ke_write_all.
 */
#include <unistd.h>

#include <cerrno>

#include "firmware/foundation/ke_util.h"

bool ke_write_all(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

int ke_copy_fd(int in, int out) {
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, block, sizeof block);
    if (n == 0) return kCopyFdOk;
    if (n < 0) {
      if (errno == EINTR) continue;
      return kCopyFdReadFailed;
    }
    if (!ke_write_all(out, block, static_cast<size_t>(n))) return kCopyFdWriteFailed;
  }
}
