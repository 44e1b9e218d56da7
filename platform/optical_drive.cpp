/*
 * Implements the simulated optical drive and the process-wide choice of drive. Every
 * SimOpticalDrive member locks the one mutex, so test hooks and drive calls may come from
 * different threads. open succeeds only after a test has set the drive present, and the other
 * calls accept only the one fixed handle that open returns. opticalDrive() returns the installed
 * drive, or the built-in simulated one when none is installed.
 */
#include "platform/optical_drive.h"

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

// The only handle open() gives out; close, status, eject and closeTray treat any other value as
// not open.
constexpr int kHandle = 3;

SimOpticalDrive& pcDrive() {
  static SimOpticalDrive drive;
  return drive;
}

std::atomic<IOpticalDrive*> g_drive{nullptr};

}  // namespace

int SimOpticalDrive::open() {
  std::lock_guard lock(mutex_);
  // Counted before the presence check, so failed opens are counted too.
  ++openCount_;
  if (!present_) {
    errno = ENOMEDIUM;
    return -1;
  }
  open_ = true;
  return kHandle;
}

void SimOpticalDrive::close(int handle) {
  std::lock_guard lock(mutex_);
  if (handle == kHandle) open_ = false;
}

int SimOpticalDrive::status(int handle) const {
  std::lock_guard lock(mutex_);
  return open_ && handle == kHandle ? status_ : -1;
}

bool SimOpticalDrive::eject(int handle) const {
  std::lock_guard lock(mutex_);
  return open_ && handle == kHandle;
}

// Closing the tray has the same outcome as eject: true only for the open handle.
bool SimOpticalDrive::closeTray(int handle) const { return eject(handle); }

int SimOpticalDrive::unmount(const std::string& hostPath, bool force) {
  std::lock_guard lock(mutex_);
  // Each call is recorded, whatever result was scripted for it.
  unmounts_.push_back({hostPath, force});
  return force ? forcedErrno_ : plainErrno_;
}

void SimOpticalDrive::setPresent(bool present) {
  std::lock_guard lock(mutex_);
  present_ = present;
  // Removing the drive also closes it, so status gives -1 until the drive is opened again.
  if (!present) open_ = false;
}

void SimOpticalDrive::setStatus(int status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void SimOpticalDrive::scriptUnmount(int plainErrno, int forcedErrno) {
  std::lock_guard lock(mutex_);
  plainErrno_ = plainErrno;
  forcedErrno_ = forcedErrno;
}

std::vector<SimOpticalDrive::UnmountCall> SimOpticalDrive::unmounts() const {
  std::lock_guard lock(mutex_);
  return unmounts_;
}

int SimOpticalDrive::openCount() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

bool SimOpticalDrive::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

IOpticalDrive& opticalDrive() {
  IOpticalDrive* d = g_drive.load();
  return d != nullptr ? *d : pcDrive();
}

void setOpticalDrive(IOpticalDrive* drive) { g_drive.store(drive); }

}  // namespace platform
