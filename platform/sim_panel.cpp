/*
 * Simulates the front-panel controller. All descriptors share one state; numbered requests read or
 * set fields of a PanelRecord, and changes are saved as a text file under the instrument root.
 * Keys come from a queue that tests fill, or from a FIFO made at the first open and closed at the
 * last close. A PortReadyWatch wakes the main loop when the FIFO has input. One key at a time
 * waits in slot_ until a request takes it.
 */
#include "platform/sim_panel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "firmware/foundation/GccWarnings.h"
#include "platform/atomic_file.h"
#include "platform/instrument_paths.h"
#include "platform/main_wake.h"

namespace platform {

std::string PanelRecord::text() const {
  char head[160];
  // The fixed fields fit in head. The system states, any number of them, are appended after it,
  // e.g. "system_state: 1 2".
  std::snprintf(head, sizeof head, "leds: 0x%04X\nbacklight: %d\nknob_direction: %d\nshutdown_timer: %d\npid: %d\n",
                static_cast<unsigned>(leds), backlight, knobDirection, shutdownTimer, pid);
  std::string t = head;
  t += "system_state:";
  ARB_GCC_IGNORE_BEGIN("-Wrestrict")  // g++ 12 false positive: inlined std::string operator+
  for (int s : systemStates) t += " " + std::to_string(s);
  ARB_GCC_IGNORE_END
  t += "\n";
  return t;
}

int SimPanel::openDevice() {
  std::lock_guard lock(mutex_);
  if (failing_.count(kOpen) != 0) {
    errno = EIO;
    return -1;
  }
  // The FIFO is open only while a descriptor is; every open also saves the record.
  if (fds_.empty()) openFifo();
  const int fd = nextFd_++;
  fds_.insert(fd);
  saveRecord();
  return fd;
}

int SimPanel::closeDevice(int fd) {
  std::lock_guard lock(mutex_);
  if (fds_.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  if (fds_.empty()) closeFifo();
  return 0;
}

void SimPanel::openFifo() {
  const auto fail = [this](const std::string& path, const char* step) {
    if (!fifoFailureLogged_) {
      std::fprintf(stderr, "ERR: simulated panel: cannot %s the key FIFO %s (%s); no keys arrive.\n", step,
                   path.c_str(), std::strerror(errno));
    }
    fifoFailureLogged_ = true;
    closeFifo();
  };
  std::string path;
  try {
    path = instrumentPathForWrite(kKeysPath);
  } catch (const std::exception&) {
    fail(kKeysPath, "make");
    return;
  }
  struct stat st {};
  // Anything at the name that is not a FIFO is removed so mkfifo can make one. This includes a
  // symbolic link, since lstat does not follow it.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode) && ::unlink(path.c_str()) != 0) {
    fail(path, "replace");
    return;
  }
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    fail(path, "make");
    return;
  }
  // The read end is opened first: a non-blocking write-only open of a FIFO that has no reader
  // fails.
  fifoRead_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  // Whatever now holds the name must be the FIFO itself.
  if (fifoRead_ < 0 || ::fstat(fifoRead_, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    fail(path, "open");
    return;
  }
  ::fchmod(fifoRead_, 0600);
  // Holding a write end open means a read with no outside writer finds no data instead of end of
  // file.
  fifoWrite_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fifoWrite_ < 0) {
    fail(path, "open");
    return;
  }
  fifoFailureLogged_ = false;
  // Without the watch, keys are still read when a request polls; only the early wake-up is lost.
  if (fifoWatch_.start(fifoRead_, &raiseMainWake) != 0) {
    std::fprintf(stderr, "ERR: simulated panel: cannot watch the key FIFO %s (%s); keys wait for the next turn.\n",
                 path.c_str(), std::strerror(errno));
  }
}

void SimPanel::closeFifo() {
  fifoWatch_.stop();
  if (fifoWrite_ >= 0) ::close(fifoWrite_);
  if (fifoRead_ >= 0) ::close(fifoRead_);
  fifoRead_ = fifoWrite_ = -1;
}

int SimPanel::readKey(int* value) {
  // Injected keys come before the FIFO. readKey runs with mutex_ held, called from request.
  if (!slot_) {
    if (!injected_.empty()) {
      slot_ = injected_.front();
      injected_.pop_front();
    } else if (fifoRead_ >= 0) {
      std::uint8_t b = 0;
      ssize_t n;
      do {
        n = ::read(fifoRead_, &b, 1);
      } while (n < 0 && errno == EINTR);
      if (n == 1) slot_ = b;
      // Acknowledged after every read attempt, so the watch waits on the FIFO again.
      fifoWatch_.acknowledge();
    }
  }
  *value = slot_ ? 1 : 0;
  return 0;
}

int SimPanel::request(int fd, unsigned long request, int* value) {
  std::lock_guard lock(mutex_);
  if (fds_.count(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  if (failing_.count(static_cast<int>(request)) != 0) {
    errno = EIO;
    return -1;
  }
  if (value == nullptr) {
    errno = EFAULT;
    return -1;
  }
  switch (request) {
    case 1:
      return readKey(value);
    case 2:
      // Taking a key never fills the slot, so without a prior request 1 this fails with EAGAIN.
      if (!slot_) {
        errno = EAGAIN;
        return -1;
      }
      *value = *slot_;
      slot_.reset();
      return 0;
    // Reads return at once; only the setting cases below break out to save the record.
    case 11: *value = record_.knobDirection; return 0;
    case 21: *value = record_.leds; return 0;
    case 23: *value = record_.backlight; return 0;
    case 33: *value = record_.shutdownTimer; return 0;
    case 10: record_.knobDirection = *value; break;
    case 20: record_.leds = *value; break;
    case 22: record_.backlight = *value; break;
    case 31: record_.pid = *value; break;
    case 32: record_.shutdownTimer = *value; break;
    case 30:
      if (*value != 1 && *value != 2) {
        errno = EINVAL;
        return -1;
      }
      // Each accepted state is appended, so the record keeps every one in order.
      record_.systemStates.push_back(*value);
      break;
    default:
      errno = ENOTTY;
      return -1;
  }
  saveRecord();
  return 0;
}

void SimPanel::saveRecord() {
  std::string path;
  try {
    path = instrumentPathForWrite(kRecordPath);
  } catch (const std::exception&) {
    path.clear();
  }
  const std::string text = record_.text();
  // An unchanged text at the same path is not written again.
  if (!path.empty() && path == savedPath_ && text == savedText_) return;
  if (path.empty() || !replaceFileAtomically(path, text, 0644)) {
    // The controller itself took the value; only its record is behind until the next change.
    if (!recordFailureLogged_) {
      std::fprintf(stderr, "ERR: simulated panel: cannot write %s.\n", path.empty() ? kRecordPath : path.c_str());
    }
    // Logged once until a save succeeds. savedText_ stays old, so the next change retries the
    // save.
    recordFailureLogged_ = true;
    return;
  }
  recordFailureLogged_ = false;
  savedPath_ = path;
  savedText_ = text;
}

void SimPanel::injectKey(std::uint8_t code) {
  std::lock_guard lock(mutex_);
  injected_.push_back(code);
}

void SimPanel::failRequest(int request, bool fail) {
  std::lock_guard lock(mutex_);
  if (fail) {
    failing_.insert(request);
  } else {
    failing_.erase(request);
  }
}

PanelRecord SimPanel::record() const {
  std::lock_guard lock(mutex_);
  return record_;
}

int SimPanel::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(fds_.size());
}

// Leaves descriptors and the FIFO as they are.
void SimPanel::reset() {
  std::lock_guard lock(mutex_);
  failing_.clear();
  record_ = PanelRecord{};
  slot_.reset();
  injected_.clear();
  savedPath_.clear();
  savedText_.clear();
  fifoFailureLogged_ = recordFailureLogged_ = false;
}

SimPanel& defaultSimPanel() {
  static SimPanel panel;
  return panel;
}

}  // namespace platform
