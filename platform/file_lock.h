#pragma once
// An advisory lock (flock) on a lock file, held for the object's life: the file is
// created when missing, and the system drops the lock when the process ends, in whatever
// way it ends.
#include <string>

namespace platform {

class FileLock {
 public:
  // `operation`: LOCK_SH or LOCK_EX, with LOCK_NB for a lock that must not wait.
  FileLock(const std::string& path, int operation);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Why it is not held (EWOULDBLOCK for a LOCK_NB lock someone else holds, else the
  // error of the open or the lock); 0 when held.
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace platform
