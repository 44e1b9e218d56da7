#pragma once
// Unpacks a (gzip) tar archive from a descriptor into a fresh private directory, safely:
// a first pass reads every header and refuses the whole archive, writing nothing, on an
// absolute name, a ".." component, a link, a device, FIFO or socket, a name with a
// control character, a name used twice (or a file where a directory is), or more entries
// or bytes than the caller allows. The second pass writes regular files and directories
// only, below a directory made with mkdtemp (mode 0700), keeping of a file's mode only the
// owner-execute bit and restoring no owner or time. A failure in the second pass removes
// the directory.
#include <cstdint>
#include <string>

struct UnpackLimits {
  std::uint64_t maxEntries = 10000;
  std::uint64_t maxBytes = 256ull * 1024 * 1024;
};

struct UnpackResult {
  std::string directory;  // host path of the fresh directory; empty when refused
  std::string reason;     // why it was refused
  bool ok() const { return !directory.empty(); }
};

// Unpacks the first `length` bytes of fd (read with pread) into a new directory
// "<parentHostDir>/<prefix>XXXXXX".
UnpackResult SafeUnpack(int fd, std::uint64_t length, const std::string& parentHostDir, const std::string& prefix,
                        const UnpackLimits& limits);
