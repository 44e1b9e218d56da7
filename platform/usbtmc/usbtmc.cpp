/*
 * Simulates in one process the USB-TMC driver node that the device side opens, and the USB host
 * that talks to it. Everything lives in a single Model guarded by one mutex. Host::send splits the
 * host's bytes into queued text and block segments. The device reads text with read and takes
 * block bytes slice by slice through a shared memory window, driven by ioctl status calls. The
 * open descriptor is an eventfd whose readability updateReadable keeps in step with pending work,
 * and a condition variable wakes host calls that wait. attachHost must come before open, and send
 * waits until the device issues kConnect.
 */
#include "platform/usbtmc/usbtmc.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "firmware/foundation/CScpiQuoteState.h"

namespace platform::usbtmc {
namespace {

// What the host sent, in order: text, or one block's bytes (received so far).
struct Segment {
  bool block = false;
  std::string bytes;
  std::size_t taken = 0;     // bytes at the front already handed to the device
  std::size_t arriving = 0;  // block bytes still to come from the host

  std::size_t left() const { return bytes.size() - taken; }
  const char* next() const { return bytes.data() + taken; }
  // Resetting once everything is taken lets later appends (more text, or block bytes still
  // arriving) start again at offset zero instead of growing behind consumed bytes.
  void take(std::size_t n) {
    taken += n;
    if (taken == bytes.size()) {
      bytes.clear();
      taken = 0;
    }
  }
};

class Model {
 public:
  // The window is a memfd of kWindowSize mapped shared. If creating it fails, memFd() stays
  // negative and the device-side mmap fails with EINVAL.
  Model() {
    m_memFd = ::memfd_create("usbtmc-window", MFD_CLOEXEC);
    if (m_memFd >= 0 && ::ftruncate(m_memFd, static_cast<off_t>(kWindowSize)) == 0) {
      void* p = ::mmap(nullptr, kWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_memFd, 0);
      if (p != MAP_FAILED) m_window = static_cast<unsigned char*>(p);
    }
  }

  std::mutex mutex;
  std::condition_variable changed;

  // ---- state (under mutex) -------------------------------------------------------------
  bool attached = false;
  int fd = -1;  // the open node: an eventfd that is readable while something waits
  bool connected = false;
  Host::Identity identity;
  // The front segment is what the device consumes next; host bytes are appended at the back.
  std::deque<Segment> input;
  std::string held;           // an incomplete block header waiting for the rest
  std::size_t discard = 0;    // bytes of an abandoned block still to come
  // sliceReady is true while the window holds a slice the device has not yet acknowledged with
  // kSliceConsumed.
  bool sliceReady = false;
  bool sliceEob = false;
  std::size_t slice = 0;
  // Clamped to 1..kWindowSize by setSliceSize.
  std::size_t sliceSize = kWindowSize;
  bool stalled = false;
  bool errorPending = false;
  std::uint32_t errorCode = 0;
  std::deque<std::string> answers;
  // Request to errno, each entry used once by scriptedFailure.
  std::map<unsigned long, int> failures;
  int failWriteCount = 0;
  int failWriteErr = 0;
  std::vector<unsigned long> requestLog;
  std::vector<std::uint32_t> acks;

  int memFd() const { return m_memFd; }

  // Drops everything the host sent and the driver's block and error state.
  void clearInput() {
    input.clear();
    held.clear();
    discard = 0;
    sliceReady = false;
    sliceEob = false;
    slice = 0;
    errorPending = false;
  }

  // Pops empty text segments: true when text can be read.
  bool hasText() {
    // The last segment is never popped here, and a block at the front stops the loop, so text
    // queued behind a block is unreadable until the block ends.
    while (!input.empty() && !input.front().block && input.front().left() == 0 && input.size() > 1) {
      input.pop_front();
    }
    return !input.empty() && !input.front().block && input.front().left() != 0;
  }
  bool inBlock() const { return !input.empty() && input.front().block; }

  // Puts the next slice of the front block into the window when it is free.
  void prepareSlice() {
    if (!inBlock() || sliceReady || stalled) return;
    Segment& b = input.front();
    if (b.left() == 0) return;
    // With a 300-byte slice size and 700 block bytes, successive slices are 300, 300 and 100.
    slice = std::min({sliceSize, b.left(), kWindowSize});
    std::memcpy(m_window, b.next(), slice);
    b.take(slice);
    sliceReady = true;
    // End of block needs the host's count fully received, not only the buffer drained: three of
    // ten bytes consumed gives a slice without the flag.
    sliceEob = b.left() == 0 && b.arriving == 0;
  }

  // Ends the front block; what is left of it (also still to come) is dropped.
  void endBlock() {
    if (!inBlock()) return;
    // When other segments follow the block, its count was already met or cut by an end of message,
    // so its arriving is zero; only a lone block can still expect bytes.
    if (input.size() == 1) discard = input.front().arriving;
    // The block's storage is kept for the next block (no allocation per block).
    m_spare.swap(input.front().bytes);
    m_spare.clear();
    input.pop_front();
    sliceReady = false;
    sliceEob = false;
    slice = 0;
  }

  // Keeps the descriptor readable exactly while text, a slice or an error waits.
  void updateReadable() {
    if (fd < 0) return;
    bool want = errorPending || hasText();
    if (!want && inBlock()) {
      const Segment& b = input.front();
      // Block bytes waiting without a prepared slice also count, since prepareSlice runs lazily on
      // kGetRecvSliceStatus; a stall hides them.
      want = sliceReady || (!stalled && b.left() != 0);
    }
    // The eventfd counter is raised by writing 1 and drained by reading it; m_readable is updated
    // only on success, so a failed call is retried on the next change.
    if (want == m_readable) return;
    std::uint64_t v = 1;
    if (want) {
      if (::write(fd, &v, sizeof v) < 0) return;
    } else if (::read(fd, &v, sizeof v) < 0) {
      return;
    }
    m_readable = want;
  }
  // A fresh eventfd starts unreadable, so the flag must match it before updateReadable runs.
  void resetReadable() { m_readable = false; }

  // Splits a send into text and block bytes. A send whose last byte is a line feed ends
  // the host's message: a block, or the dropped rest of one, ends with it even when it
  // falls short of its count.
  void take(std::string_view bytes) {
    const bool endOfMessage = !bytes.empty() && bytes.back() == '\n';
    // Example: "#210abcd" with four bytes arrived leaves six to come; after a reset, the send
    // "efghij:NEXT\n" loses its six leading bytes and ":NEXT\n" becomes text.
    if (discard > 0) {
      const std::size_t n = std::min(discard, bytes.size());
      discard -= n;
      bytes.remove_prefix(n);
      if (endOfMessage && bytes.empty()) discard = 0;
    }
    // Bytes continue a block still short of its count before anything is parsed as text.
    if (!input.empty() && input.back().block && input.back().arriving > 0) {
      Segment& b = input.back();
      const std::size_t n = std::min(b.arriving, bytes.size());
      b.bytes.append(bytes.substr(0, n));
      b.arriving -= n;
      bytes.remove_prefix(n);
      if (endOfMessage && bytes.empty()) b.arriving = 0;
    }
    if (bytes.empty()) return;
    std::string joined;
    // A header split over sends is parsed once joined: ":TRAC #4" holds "#4", then "0010abc"
    // yields header "#40010" and a ten-byte block with three bytes arrived.
    if (!held.empty()) {
      joined = held + std::string(bytes);
      held.clear();
      bytes = joined;
    }
    std::string_view rest(bytes);
    while (!rest.empty()) {
      // Per the tests, a '#' followed by a digit inside quotes is not taken as a header.
      const std::size_t hash = FindBlockHeader(rest);
      if (hash == std::string_view::npos) {
        appendText(rest);
        return;
      }
      // For "#3700", digits is 3, end lies five past the '#', and the length is 700.
      const std::size_t digits = static_cast<std::size_t>(rest[hash + 1] - '0');
      const std::size_t end = hash + 2 + digits;
      if (rest.size() < end) {  // the header continues in the next message
        appendText(rest.substr(0, hash));
        held = std::string(rest.substr(hash));
        return;
      }
      std::size_t length = 0;
      bool valid = digits > 0;
      for (std::size_t i = hash + 2; i < end; ++i) {
        if (rest[i] < '0' || rest[i] > '9') valid = false;
        else length = length * 10 + static_cast<std::size_t>(rest[i] - '0');
      }
      // A zero digit count or a zero length passes only the '#' as text, and the scan resumes
      // right after it.
      if (!valid || length == 0) {  // no block for the driver: plain text
        appendText(rest.substr(0, hash + 1));
        rest.remove_prefix(hash + 1);
        continue;
      }
      appendText(rest.substr(0, end));
      rest.remove_prefix(end);
      Segment b;
      b.block = true;
      const std::size_t n = std::min(length, rest.size());
      // Reusing storage left by endBlock avoids allocating for each block.
      b.bytes.swap(m_spare);
      // Room for what is announced, but never more than what came plus a window: the
      // count is the host's word only.
      b.bytes.reserve(std::min(length, n + kWindowSize));
      b.bytes.assign(rest.substr(0, n));
      b.arriving = length - n;
      rest.remove_prefix(n);
      if (endOfMessage && rest.empty()) b.arriving = 0;
      input.push_back(std::move(b));
    }
  }

 private:
  // Consecutive text merges into the back text segment; text after a block opens a new segment.
  void appendText(std::string_view t) {
    if (t.empty()) return;
    if (input.empty() || input.back().block) input.push_back(Segment{});
    input.back().bytes.append(t);
  }

  int m_memFd = -1;
  unsigned char* m_window = nullptr;
  std::string m_spare;
  bool m_readable = false;
};

// A function-local static, so one Model is shared by all calls and created on first use.
Model& model() {
  static Model m;
  return m;
}

// Holds no state itself; every Host method works through model().
Host g_host;

int fail(int err) {
  errno = err;
  return -1;
}

// The open descriptor's checks: -1 with errno when it is not the node or the host left.
int checkFd(Model& m, int fd) {
  // Only the single descriptor returned by open is accepted, and it stops working once the host
  // detaches.
  if (fd < 0 || fd != m.fd) return fail(EBADF);
  if (!m.attached) return fail(ENODEV);
  return 0;
}

// A failure the host scripted for this step.
bool scriptedFailure(Model& m, unsigned long step) {
  const auto it = m.failures.find(step);
  if (it == m.failures.end()) return false;
  errno = it->second;
  m.failures.erase(it);
  return true;
}

template <typename T>
bool out(void* arg, T value) {
  // Writes a result into the caller's argument; a null argument makes the request end with EINVAL.
  if (arg == nullptr) return false;
  std::memcpy(arg, &value, sizeof value);
  return true;
}

bool setText(void* arg, std::string& target) {
  if (arg == nullptr) return false;
  IdText id;
  std::memcpy(&id, arg, sizeof id);
  // Null text with a zero length sets an empty string; null with a nonzero length is rejected.
  if (id.text == nullptr && id.length != 0) return false;
  target.assign(id.text != nullptr ? id.text : "", id.length);
  return true;
}

}  // namespace

// ---- device side ------------------------------------------------------------------------

int open(const char* path, int) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // ENOENT without an attached host, EBUSY while the node is already open: one opener at a time.
  if (path == nullptr || std::strcmp(path, kDevicePath) != 0 || !m.attached) return fail(ENOENT);
  if (m.fd >= 0) return fail(EBUSY);
  const int fd = ::eventfd(0, EFD_NONBLOCK);
  if (fd < 0) return -1;
  m.fd = fd;
  m.resetReadable();
  m.updateReadable();
  return fd;
}

int close(int fd) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (fd < 0 || fd != m.fd) return fail(EBADF);
  m.fd = -1;
  // Closing disconnects, and the notify wakes host calls waiting on that.
  m.connected = false;
  m.changed.notify_all();
  return ::close(fd);
}

int ioctl(int fd, unsigned long request, void* arg) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (checkFd(m, fd) != 0) return -1;
  // Logged before a scripted failure, so requests that fail still appear in requests().
  m.requestLog.push_back(request);
  if (scriptedFailure(m, request)) return -1;
  bool ok = true;
  switch (request) {
    case kGetDrvStatus:
      // Bit 0x1 reports readable text; kStatusError reports a pending error.
      ok = out<std::uint32_t>(arg, (m.hasText() ? 0x1u : 0u) | (m.errorPending ? kStatusError : 0u));
      break;
    case kConnect:
      m.connected = true;
      break;
    case kDisconnect:
      m.connected = false;
      break;
    case kGetWindowSize:
      ok = out<std::int32_t>(arg, static_cast<std::int32_t>(kWindowSize));
      break;
    case kSetRecvSliceStatus: {
      std::uint32_t v = 0;
      // A null argument fails before any state change or notification.
      if (arg == nullptr) return fail(EINVAL);
      std::memcpy(&v, arg, sizeof v);
      m.acks.push_back(v);
      if (v == kBlockReceived) {
        m.endBlock();
      } else if (v == kSliceConsumed) {
        m.sliceReady = false;
      } else {
        return fail(EINVAL);
      }
      break;
    }
    case kGetRecvSliceStatus:
      // The next slice is prepared only when the device asks for status, so each answer reflects
      // the window at that moment.
      m.prepareSlice();
      ok = out<std::uint32_t>(arg, (m.sliceReady ? kSliceReady : 0u) | (m.sliceReady && m.sliceEob ? kSliceEndOfBlock : 0u));
      break;
    case kGetRecvSliceSize:
      ok = out<std::int32_t>(arg, m.sliceReady ? static_cast<std::int32_t>(m.slice) : 0);
      break;
    case kResetBinaryBlockMech:
      m.endBlock();
      break;
    case kSetManufacturer:
      ok = setText(arg, m.identity.manufacturer);
      break;
    case kSetModel:
      ok = setText(arg, m.identity.model);
      break;
    case kSetSerialNumber:
      ok = setText(arg, m.identity.serial);
      break;
    case kSetUsbId: {
      std::uint32_t id = 0;
      if (arg == nullptr) return fail(EINVAL);
      std::memcpy(&id, arg, sizeof id);
      m.identity.usbId = id;
      break;
    }
    case kDevClear:
      m.clearInput();
      break;
    case kGetErrorCode:
      ok = out<std::uint32_t>(arg, m.errorCode);
      // Reading the code clears the pending error even when arg is null and the call reports
      // EINVAL.
      m.errorPending = false;
      break;
    default:
      return fail(ENOTTY);
  }
  // Reached by every handled request: identity mirrors the connection, readability is recomputed
  // and waiters are woken.
  m.identity.connected = m.connected;
  m.updateReadable();
  m.changed.notify_all();
  return ok ? 0 : fail(EINVAL);
}

ssize_t read(int fd, void* buf, std::size_t size) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (checkFd(m, fd) != 0) return -1;
  if (buf == nullptr && size != 0) return fail(EFAULT);
  // EAGAIN also while a block sits at the front, even when text follows it.
  if (!m.hasText()) return fail(EAGAIN);
  Segment& text = m.input.front();
  // Short reads are fine: the rest stays for the next read.
  const std::size_t n = std::min(size, text.left());
  std::memcpy(buf, text.next(), n);
  text.take(n);
  m.updateReadable();
  return static_cast<ssize_t>(n);
}

ssize_t write(int fd, const void* data, std::size_t size) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (checkFd(m, fd) != 0) return -1;
  // failWrites makes the next count writes fail with its errno, without storing an answer.
  if (m.failWriteCount > 0) {
    --m.failWriteCount;
    return fail(m.failWriteErr);
  }
  if (data == nullptr && size != 0) return fail(EFAULT);
  // Each write becomes one whole answer for Host::receive.
  m.answers.emplace_back(static_cast<const char*>(data), size);
  m.changed.notify_all();
  return static_cast<ssize_t>(size);
}

void* mmap(std::size_t length, int prot, int flags, int fd, off_t offset) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  if (checkFd(m, fd) != 0) return MAP_FAILED;
  m.requestLog.push_back(Host::kMapStep);
  if (scriptedFailure(m, Host::kMapStep)) return MAP_FAILED;
  // The offset must equal the window size, yet the mapping always starts at offset zero of the
  // memfd.
  if (offset != static_cast<off_t>(kWindowSize) || length == 0 || length > kWindowSize || m.memFd() < 0) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  return ::mmap(nullptr, length, prot, flags, m.memFd(), 0);
}

int munmap(void* addr, std::size_t length) { return ::munmap(addr, length); }

// ---- host side --------------------------------------------------------------------------

Host& attachHost() {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // Resets only on the first attach; attaching again while attached keeps all state.
  if (!m.attached) {
    m.attached = true;
    m.identity = {};
    m.connected = false;
    m.clearInput();
    m.answers.clear();
    m.failures.clear();
    m.failWriteCount = 0;
    m.sliceSize = kWindowSize;
    m.stalled = false;
    m.requestLog.clear();
    m.acks.clear();
  }
  return g_host;
}

// The descriptor stays open, but its calls then fail with ENODEV until a host attaches again.
void detachHost() {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.attached = false;
  m.connected = false;
  m.identity.connected = false;
  m.clearInput();
  m.updateReadable();
  m.changed.notify_all();
}

bool Host::send(std::string_view bytes, int timeoutMs) {
  Model& m = model();
  std::unique_lock<std::mutex> lock(m.mutex);
  // Waits up to timeoutMs for kConnect; a detach or a timeout returns false and drops the bytes.
  if (!m.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m.connected || !m.attached; }) ||
      !m.connected) {
    return false;
  }
  m.take(bytes);
  m.updateReadable();
  m.changed.notify_all();
  return true;
}

std::optional<std::string> Host::receive(int timeoutMs) {
  Model& m = model();
  std::unique_lock<std::mutex> lock(m.mutex);
  // Pops answers in the order the device wrote them; nullopt after timeoutMs without one.
  if (!m.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m.answers.empty(); })) {
    return std::nullopt;
  }
  std::string a = std::move(m.answers.front());
  m.answers.pop_front();
  return a;
}

Host::Identity Host::identity() const {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  Identity id = m.identity;
  id.connected = m.connected;
  return id;
}

void Host::setSliceSize(std::size_t bytes) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // setSliceSize(0) gives one-byte slices; sizes above the window are cut to it.
  m.sliceSize = std::clamp<std::size_t>(bytes, 1, kWindowSize);
}

void Host::stallSlices(bool stalled) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  // A stall only holds back new slices; one already in the window stays ready.
  m.stalled = stalled;
  m.updateReadable();
  m.changed.notify_all();
}

void Host::raiseError(std::uint32_t code) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.errorPending = true;
  m.errorCode = code;
  m.updateReadable();
  m.changed.notify_all();
}

void Host::failNext(unsigned long request, int err) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.failures[request] = err;
}

void Host::failWrites(int count, int err) {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.failWriteCount = count;
  m.failWriteErr = err;
}

std::vector<unsigned long> Host::requests() const {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.requestLog;
}

std::vector<std::uint32_t> Host::sliceAcks() const {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  return m.acks;
}

void Host::clearLog() {
  Model& m = model();
  std::lock_guard<std::mutex> lock(m.mutex);
  m.requestLog.clear();
  m.acks.clear();
}

}  // namespace platform::usbtmc
