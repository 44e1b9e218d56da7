/*
 * Connects a USBTMC device driver to the remote-interface manager. OpenUsb opens the device,
 * passes the identity texts and USB id, maps the driver's transfer window and connects; Init then
 * starts a worker whose ThreadMain reads the driver status, splits incoming text into line
 * messages in m_queue and signals the manager. The main thread takes messages with Read, polls
 * state with GetState, answers with Write and receives binary blocks with SetBuffer. SetBuffer
 * sets m_blockMode, which parks the worker on m_blockCv until the block ends and m_blockEnds
 * advances. Failures in the worker set m_crashed, which GetState reports once as IFC_NEED_RESTART.
 */
#include "firmware/remote/CUsbIntf.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "firmware/remote/CRemIntf.h"
#include "platform/clock.h"
#include "platform/usbtmc/usbtmc.h"

namespace usb = platform::usbtmc;

namespace {

// How long the worker waits for the driver's input before it looks again (the exit
// flag ends the wait at once).
constexpr int kIdleWaitMs = 100;
// A block's slice wait, and how long a block may go without a slice.
constexpr std::uint32_t kSliceWaitMs = 10;
// How long an answer the driver refuses for the moment is offered again.
constexpr std::uint64_t kWriteRetryMs = 2000;

const char* ErrText(int err) { return err > 0 ? std::strerror(err) : "??"; }

}  // namespace

CUsbIntf::CUsbIntf(const char* manufacturer, const char* model, const char* serialNo, uint32_t usbId,
                   int (*callback)(), CRemIntf* manager)
    : m_pManager(manager != nullptr ? manager : CRemIntf::init(nullptr, nullptr)),
      m_callback(callback),
      m_usbId(usbId) {
  // The texts are kept only if all three are given; otherwise m_hasTexts stays false and OpenUsb
  // fails at its first step.
  if (manufacturer != nullptr && model != nullptr && serialNo != nullptr) {
    m_manufacturer = manufacturer;
    m_model = model;
    m_serial = serialNo;
    m_hasTexts = true;
  }
  // Wakes waitForInput's poll. If creation fails it stays -1, which poll skips and
  // SignalTimeToExit checks for.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Reserves one read's worth of bytes, so typical lines grow without reallocating.
  m_line.reserve(kReadSize);
}

CUsbIntf::~CUsbIntf() {
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

// ---- opening and closing ----------------------------------------------------------------

int CUsbIntf::OpenUsb() {
  // Any earlier descriptor and window are released first, so OpenUsb can run again.
  CloseUsb();
  const int fd = usb::open(kDevicePath, O_RDWR);
  if (fd < 0) {
    const int err = errno;
    LOG_ERR("CUsbIntf::%s() (line %d): open()=%d errno=%d (%s).\n", __func__, __LINE__, fd, err, ErrText(err));
    return -1;
  }
  set_cloexec_flag(fd, 1);
  // Published before setup, so CloseUsb can release it if a later step fails.
  m_hDevice.store(fd);

  int failLine = 0;
  int failErr = 0;
  // Records only the first failure's line and errno (an errno of 0 becomes -1) and returns false
  // from then on, so the chained steps stop at the first failure.
  auto step = [&](bool ok, int line) {
    if (!ok && failLine == 0) {
      failErr = errno != 0 ? errno : -1;
      failLine = line;
    }
    return failLine == 0;
  };
  auto text = [&](unsigned long code, const std::string& t, int line) {
    // Without identity texts, the step fails with EINVAL.
    if (!m_hasTexts) {
      errno = EINVAL;
      return step(false, line);
    }
    usb::IdText arg{static_cast<uint32_t>(t.size()), t.c_str()};
    // errno is cleared first, so a failure that sets no errno is recorded as -1 instead of an
    // older value.
    errno = 0;
    return step(usb::ioctl(fd, code, &arg) == 0, line);
  };
  int32_t windowSize = 0;
  if (text(usb::kSetManufacturer, m_manufacturer, __LINE__) && text(usb::kSetModel, m_model, __LINE__) &&
      text(usb::kSetSerialNumber, m_serial, __LINE__)) {
    uint32_t id = m_usbId;
    errno = 0;
    if (step(usb::ioctl(fd, usb::kSetUsbId, &id) == 0, __LINE__)) {
      errno = 0;
      if (step(usb::ioctl(fd, usb::kGetWindowSize, &windowSize) == 0, __LINE__)) {
        // A non-positive window size gives a mapping length of 0.
        const std::size_t len = windowSize > 0 ? static_cast<std::size_t>(windowSize) : 0;
        errno = 0;
        void* window = usb::mmap(len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(windowSize));
        if (step(window != MAP_FAILED, __LINE__)) {
          m_window = static_cast<unsigned char*>(window);
          m_windowLen = static_cast<int>(len);
          errno = 0;
          // Clear and connect run only after the window is mapped. Both are attempted, and the
          // first failure is recorded.
          step(usb::ioctl(fd, usb::kDevClear, nullptr) == 0, __LINE__);
          errno = 0;
          step(usb::ioctl(fd, usb::kConnect, nullptr) == 0, __LINE__);
        }
      }
    }
  }
  // Any recorded failure undoes the whole setup through CloseUsb, which also sends disconnect and
  // clear to the driver.
  if (failLine != 0) {
    LOG_ERR("CUsbIntf::%s() (line %d): failed at line=%d, errno=%d (%s).\n", __func__, __LINE__, failLine, failErr,
            ErrText(failErr));
    CloseUsb();
    return -1;
  }
  return 0;
}

int CUsbIntf::CloseUsb() {
  // The exchange gives the descriptor to exactly one caller, so it is closed once even if CloseUsb
  // runs again.
  const int fd = m_hDevice.exchange(-1);
  unsigned char* window = m_window;
  const int len = m_windowLen;
  m_window = nullptr;
  m_windowLen = 0;
  if (fd >= 0) {
    LOG_INF("CUsbIntf::%s() (line %d): Closing USB hDevice=%d ..\n", __func__, __LINE__, fd);
    // The driver is asked to disconnect and then clear before close; failures are only logged, and
    // closing goes on.
    int r = usb::ioctl(fd, usb::kDisconnect, nullptr);
    if (r != 0) LOG_WRN("CUsbIntf::%s() (line %d): ioctl('USBTMC_IOCTL_DISCONNECT')=%d.\n", __func__, __LINE__, r);
    r = usb::ioctl(fd, usb::kDevClear, nullptr);
    if (r != 0) LOG_WRN("CUsbIntf::%s() (line %d): ioctl('USBTMC_IOCTL_DEV_CLEAR')=%d.\n", __func__, __LINE__, r);
    if (usb::close(fd) != 0) {
      const int err = errno;
      LOG_WRN("CUsbIntf::%s() (line %d): close()=-1, errno=%d (%s).\n", __func__, __LINE__, err, ErrText(err));
    }
  }
  // The window is unmapped after the descriptor is closed, using the length saved before the
  // fields were reset.
  if (window != nullptr && usb::munmap(window, static_cast<std::size_t>(len)) != 0) {
    const int err = errno;
    LOG_WRN("CUsbIntf::%s() (line %d): munmap()=-1, errno=%d (%s).\n", __func__, __LINE__, err, ErrText(err));
  }
  if (fd >= 0) LOG_INF("CUsbIntf::%s() (line %d): USB hDevice=%d  closed.\n", __func__, __LINE__, fd);
  // Leaves block mode, so a worker that starts later is not parked.
  m_blockMode.store(false);
  return 0;
}

int32_t CUsbIntf::Init() {
  // A running worker is stopped first, so Init restarts the service.
  if (ThreadState() == kOSThreadStartedSuccessfully) {
    LOG_WRN("CUsbIntf::%s() (line %d): worker thread state is %d\n", __func__, __LINE__, ThreadState());
    Close();
  }
  // Clears the crash and block flags and drains stale eventfd counts, so the new worker's first
  // wait is not ended early.
  m_crashed.store(false);
  m_blockMode.store(false);
  std::uint64_t drained;
  while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
  }
  // Drops any partial line and the dropping and skipping modes left by the previous worker.
  m_line.clear();
  m_dropping = false;
  m_skipping = false;
  if (OpenUsb() != 0) return IF_FAILED;
  const long started = StartThread(kOSThreadPriorityNormal, 10000);
  if (started < 0) {
    LOG_ERR("CUsbIntf::%s() (line %d): StartThread()=%d.\n", __func__, __LINE__, static_cast<int>(started));
    // Released without the disconnect requests: the host never saw a running device.
    const int fd = m_hDevice.exchange(-1);
    if (fd >= 0) usb::close(fd);
    if (m_window != nullptr) usb::munmap(m_window, static_cast<std::size_t>(m_windowLen));
    m_window = nullptr;
    m_windowLen = 0;
    return IF_FAILED;
  }
  return IF_SUCCESS;
}

int32_t CUsbIntf::Close() {
  // The thread ends before the descriptor goes, so it never calls the driver with a
  // descriptor that is closed (or already reused).
  SignalTimeToExit();
  StopThread(1000);
  CloseUsb();
  return IF_SUCCESS;
}

void CUsbIntf::SignalTimeToExit() {
  // Wakes every place the worker can wait: a full queue in enqueue, the eventfd poll in
  // waitForInput, and the block condition variable.
  SetTimeToExit();
  m_queue.wakeUp();
  const std::uint64_t one = 1;
  if (m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) < 0) {
    // The worker still sees the flag within its idle wait.
  }
  { std::lock_guard<std::mutex> lock(m_blockMutex); }
  // The empty lock scope above means a waiter that has checked its predicate is already waiting,
  // so this notify cannot fall between its check and its wait.
  m_blockCv.notify_all();
}

void CUsbIntf::failThread() {
  // Marks a crash for GetState and stops the worker loop without closing the device.
  m_crashed.store(true);
  SetTimeToExit();
}

// ---- worker thread ----------------------------------------------------------------------

void CUsbIntf::ThreadMain() {
  OnStartThreadRoutine("CUsbIntf");
  try {
    while (!IsTimeToExit()) {
      // While SetBuffer owns the driver, the worker waits until block mode ends or exit is
      // requested, then checks the loop condition again.
      if (m_blockMode.load()) {
        std::unique_lock<std::mutex> lock(m_blockMutex);
        m_blockCv.wait(lock, [&] { return !m_blockMode.load() || IsTimeToExit(); });
        continue;
      }
      const int r = WaitForEvent();
      // A non-zero result is reported to the manager as a USB error; the loop keeps running unless
      // the exit flag is set.
      if (r != 0) m_pManager->setError(IFC_TYPE_USB, static_cast<unsigned long>(r));
      // After a pass with no text read, the worker waits up to kIdleWaitMs for input; after text
      // it loops at once to read more.
      if (!m_hadInput && !IsTimeToExit()) waitForInput(kIdleWaitMs);
    }
  } catch (const std::exception& e) {
    m_crashed.store(true);
    LOG_ERR("CUsbIntf::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    m_crashed.store(true);
    LOG_ERR("CUsbIntf::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  if (m_crashed.load()) LOG_WRN("CUsbIntf::%s() (line %d): the thread has crashed\n", __func__, __LINE__);
}

void CUsbIntf::waitForInput(int ms) {
  pollfd fds[2] = {{m_hDevice.load(), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
  // Returns at once when the device is closed.
  if (fds[0].fd < 0) return;
  // Taken before poll, so a block that ends during the wait still counts as ended.
  const std::uint64_t blocks = m_blockEnds.load();
  // A timeout, a poll error, an eventfd wake-up or no input on the device ends the wait here.
  if (::poll(fds, 2, ms) <= 0 || (fds[0].revents & POLLIN) == 0) return;
  uint32_t status = 0;
  if (usb::ioctl(fds[0].fd, usb::kGetDrvStatus, &status) != 0 ||
      (status & (usb::kStatusInput | usb::kStatusError)) != 0) {
    return;  // text or an error (or a failure the next poll reports)
  }
  // The driver has something, but neither text nor an error: a block's data, which is
  // the main thread's. Wait until that block has ended.
  std::unique_lock<std::mutex> lock(m_blockMutex);
  // Waits at most ms for m_blockEnds to move past the value taken before poll, so the worker does
  // not spin on readable data that belongs to SetBuffer.
  m_blockCv.wait_for(lock, std::chrono::milliseconds(ms),
                     [&] { return m_blockEnds.load() != blocks || IsTimeToExit(); });
}

int CUsbIntf::WaitForEvent() {
  m_hadInput = false;
  const int fd = m_hDevice.load();
  // A closed device stops the worker.
  if (fd < 0) {
    LOG_WRN("%s() (line %d): m_hDevice=%d\n", __func__, __LINE__, fd);
    SetTimeToExit();
    return -1;
  }
  if (m_blockMode.load() || IsTimeToExit()) return 0;
  int result = 0;
  try {
    uint32_t status = 0;
    // A failed status query counts as a crash: the worker stops, and GetState will ask for a
    // restart.
    if (usb::ioctl(fd, usb::kGetDrvStatus, &status) != 0) {
      const int err = errno;
      LOG_ERR("CUsbIntf::%s() (line=%d): ioctl(USBTMC_IOCTL_GET_DRV_STATUS)=%ld, errno=%d (%s).\n", __func__, __LINE__,
              -1L, err, ErrText(err));
      failThread();
      return -1;
    }
    if ((status & usb::kStatusError) != 0) {
      // The failure is queued for GetState to report; the driver's error code is only logged.
      m_queue.addError(IF_FAILED);
      uint32_t code = 0;
      if (usb::ioctl(fd, usb::kGetErrorCode, &code) != 0) {
        const int err = errno;
        LOG_ERR("CUsbIntf::%s() (line=%d): ioctl(USBTMC_IOCTL_GET_ERROR_CODE)=%ld, errno=%d (%s).\n", __func__,
                __LINE__, -1L, err, ErrText(err));
        failThread();
        return -1;
      }
      LOG_WRN("CUsbIntf::%s() (line %d): status=0x%02lx, errCode=0x%02lx.\n", __func__, __LINE__,
              static_cast<unsigned long>(status), static_cast<unsigned long>(code));
      // With the kOptResetOnStatusErr device option set, a driver error also ends the worker for a
      // restart.
      if (m_pManager->getDevBitsOpts(kOptResetOnStatusErr) != 0) {
        failThread();
        return -1;
      }
    }
    if ((status & usb::kStatusInput) != 0) {
      // Reads at most kReadSize bytes per pass; anything more waits for the next pass.
      char buf[kReadSize];
      const ssize_t n = usb::read(fd, buf, sizeof buf);
      // EINTR and EAGAIN are silent; other read errors are logged, and the pass goes on.
      if (n < 0 && errno != EINTR && errno != EAGAIN) {
        const int err = errno;
        LOG_WRN("CUsbIntf::%s() (line=%d, m_hDevice=%d): read()=%d, errno=%d (%s).\n", __func__, __LINE__, fd,
                static_cast<int>(n), err, ErrText(err));
      }
      // Bytes read after an exit request are discarded.
      if (n > 0 && !IsTimeToExit()) {
        m_hadInput = true;
        splitLines(buf, static_cast<long>(n));
      }
    } else {
      // Nothing more from the host: a line still open is complete as it is.
      if (!m_dropping && !m_line.empty()) queueLine();
      // Both modes end with the host's message, so an overlong line is not carried over and the
      // next message keeps its leading spaces.
      m_dropping = false;
      m_skipping = false;
    }
  } catch (const std::exception& e) {
    failThread();
    result = -1;
    LOG_ERR("CUsbIntf::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    failThread();
    result = -1;
    LOG_ERR("CUsbIntf::%s() (line %d): unknown exception.\n", __func__, __LINE__);
  }
  return result;
}

void CUsbIntf::splitLines(const char* data, long len) {
  // Builds lines across reads. CR or LF queues the line, and skipping then drops the line ends and
  // spaces that follow: "A\r\n  B" gives "A" and "B", and "A\n\nB" queues no empty line between
  // them.
  for (long i = 0; i < len && !IsTimeToExit(); ++i) {
    const char c = data[i];
    const bool end = c == '\n' || c == '\r';
    if (m_skipping) {
      if (end || c == ' ') continue;
      m_skipping = false;
    }
    if (end) {
      // The line end of an overlong line only leaves dropping mode; nothing is queued for it.
      if (m_dropping) m_dropping = false;
      else queueLine();  // a chunk that starts with a line end queues an empty message
      m_skipping = true;
      continue;
    }
    if (m_dropping) continue;
    m_line.push_back(c);
    // The check follows each push, so a line survives only while it is shorter than
    // CQueue::kTextSize; the byte that reaches that size triggers the drop.
    if (m_line.size() >= CQueue::kTextSize) {
      // Too long for a message: dropped whole up to its line end, reported once.
      LOG_WRN("CUsbIntf::%s() (line %d): a line of %zu bytes or more is dropped.\n", __func__, __LINE__,
              m_line.size());
      m_line.clear();
      m_dropping = true;
      m_queue.addError(IF_ERROR_INV_LENGTH);
    }
  }
}

void CUsbIntf::queueLine() {
  // Queues the text and starts the next line empty.
  enqueue(m_line.data(), m_line.size());
  m_line.clear();
}

int CUsbIntf::enqueue(const char* text, unsigned long len) {
  // The enqueue may wait for space, and the exit flag ends that wait. The manager is signalled
  // only when a message was queued.
  const int r = m_queue.enqueue(text, len, [this] { return IsTimeToExit(); });
  if (r == CQueue::kOk) m_pManager->signalEvent();
  return r;
}

// ---- main-thread side -------------------------------------------------------------------

long CUsbIntf::Read(char* buf, unsigned long size) {
  bool fits = true;
  const long len = m_queue.read(buf, size, &fits);
  // A message that did not fit in size bytes is only logged; the length is whatever m_queue.read
  // returned.
  if (!fits) {
    LOG_WRN("CUsbIntf::%s() (line %d): bytes=%lu, bufSz=%lu.\n", __func__, __LINE__, static_cast<unsigned long>(len),
            size);
  }
  return len;
}

uint32_t CUsbIntf::GetState() {
  // On each call, errors that have become due are reported to the manager before the state is
  // built.
  for (int32_t code : m_queue.takeDueErrors()) m_pManager->setError(IFC_TYPE_USB, static_cast<unsigned long>(code));
  // The exchange clears the crash flag, so a crash is reported once. Pending messages are
  // discarded with it, and no other bits are returned.
  if (m_crashed.exchange(false)) {
    m_queue.clear();
    LOG_WRN("CUsbIntf::%s() (line %d): detected thread-crash => set IFC_NEED_RESTART\n", __func__, __LINE__);
    return IFC_NEED_RESTART;
  }
  // Otherwise reports IFC_RECV_MSG while a message waits, combined with SetBuffer's block state
  // (IFC_BBF_DONE once a block has ended, 0 while one runs).
  return (m_queue.hasMessage() ? IFC_RECV_MSG : 0) | m_blockState.load();
}

int32_t CUsbIntf::Write(const char* data, unsigned long size) {
  // Checks run in order: null data with a length, a size over kMaxWrite, no device; then an empty
  // write succeeds without calling the driver.
  if (data == nullptr && size != 0) return IF_ERROR_INV_PARAMETER;
  if (size > kMaxWrite) return IF_ERROR_INV_LENGTH;
  const int fd = m_hDevice.load();
  if (fd < 0) return IF_FAILED;
  if (size == 0) return IF_SUCCESS;
  unsigned long written = 0;
  int err = 0;
  // kWriteRetryMs (2000 ms) is the total time allowed for retries, not the time per attempt.
  const std::uint64_t giveUp = platform::nowMs() + kWriteRetryMs;
  while (written < size) {
    const ssize_t n = usb::write(fd, data + written, size - written);
    if (n > 0) {
      written += static_cast<unsigned long>(n);
      continue;
    }
    // A zero-byte write leaves err at 0 and ends the loop as a failure.
    err = n < 0 ? errno : 0;
    if ((err == EINTR || err == EAGAIN) && platform::nowMs() < giveUp) {
      // EAGAIN waits 1 ms before the next try; EINTR retries at once.
      if (err == EAGAIN) platform::sleepMs(1);
      continue;
    }
    break;
  }
  if (written == size) return IF_SUCCESS;
  LOG_ERR("CUsbIntf::%s() (line %d): size=%lu, written=%lu, errno=%d (%s).\n", __func__, __LINE__, size, written, err,
          ErrText(err));
  return IF_FAILED;
}

bool CUsbIntf::request(unsigned long code, void* arg, const char* name, int line) {
  // Any failed driver request here is logged and calls failThread, so the worker ends and GetState
  // asks for a restart.
  if (usb::ioctl(m_hDevice.load(), code, arg) == 0) return true;
  const int err = errno;
  LOG_ERR("CUsbIntf::%s() (line %d): ioctl(%s)=-1, errno=%d (%s)\n", "SetBuffer", line, name, err, ErrText(err));
  failThread();
  return false;
}

int32_t CUsbIntf::SetBuffer(unsigned long total) {
  // Runs on the caller's thread and takes over the driver: block mode parks the worker, and the
  // block state reads 0 until the block ends.
  m_blockMode.store(true);
  m_blockState.store(0);
  long result = 0;
  unsigned long received = 0;
  bool complete = false;
  std::uint64_t lastSlice = platform::nowMs();
  auto reset = [&](int line) { request(usb::kResetBinaryBlockMech, nullptr, "USBTMC_IOCTL_RESET_BINARY_BLOCK_MECH", line); };
  try {
    m_pManager->prepareBuffer(total, 0);
    for (;;) {
      if (IsTimeToExit()) break;
      uint32_t status = 0;
      if (!request(usb::kGetRecvSliceStatus, &status, "USBTMC_IOCTL_GET_RECV_SLICE_STATUS", __LINE__)) break;
      const bool eob = (status & usb::kSliceEndOfBlock) != 0;
      const bool ready = (status & usb::kSliceReady) != 0;
      if (ready) {
        int32_t size = 0;
        if (!request(usb::kGetRecvSliceSize, &size, "USBTMC_IOCTL_GET_RECV_SLICE_SIZE", __LINE__)) break;
        if (!IsTimeToExit() && size > 0) {
          unsigned long n = static_cast<unsigned long>(size);
          // A slice that would overshoot total is cut to what remains: with total 1000, 900
          // received and a 256-byte slice, 100 bytes are copied.
          if (received + n > total) {
            LOG_WRN("CUsbIntf::%s() (line %d): total_count (%lu) + blk_size (%ld) > total_count (%lu).\n", __func__,
                    __LINE__, received, static_cast<long>(size), total);
            n = total - received;
          }
          // Straight from the driver's window into the receive buffer.
          if (n > 0) m_pManager->writeBlockToBuffer(m_window, n);
          received += n;
          // Only a slice with data resets the no-progress timer.
          lastSlice = platform::nowMs();
        }
        // Every ready slice, empty ones included, is marked consumed so the driver can deliver the
        // next.
        uint32_t consumed = usb::kSliceConsumed;
        if (!request(usb::kSetRecvSliceStatus, &consumed, "USBTMC_IOCTL_SET_RECV_SLICE_STATUS", __LINE__)) break;
      }
      // Success needs both the end-of-block flag and exactly total bytes received.
      if (eob && received == total) {
        uint32_t done = usb::kBlockReceived;
        request(usb::kSetRecvSliceStatus, &done, "USBTMC_IOCTL_SET_RECV_SLICE_STATUS", __LINE__);
        complete = true;
        break;
      }
      // Either one without the other is a mismatch, such as end-of-block after 600 of 1000 bytes,
      // or all 1000 bytes without end-of-block. The block mechanism is reset and the result is -1.
      if (eob || received == total) {
        result = -1;
        LOG_WRN("CUsbIntf::%s() (line %d): conflict is_BBM_EOB_detected=%d total=%lu, size=%lu.\n", __func__, __LINE__,
                eob ? 1 : 0, total, received);
        reset(__LINE__);
        break;
      }
      if (IsTimeToExit()) {
        reset(__LINE__);
        break;
      }
      // A slice was just taken, so the next status is read without waiting.
      if (ready) continue;
      // Otherwise waits up to kSliceWaitMs for the driver to become readable.
      platform::waitReadableMs(m_hDevice.load(), kSliceWaitMs);
      const std::uint64_t idle = platform::nowMs() - lastSlice;
      // More than CRemIntf::kBlockNoProgressMs since the last slice with data fails the block; the
      // log shows that idle time in microseconds.
      if (idle > CRemIntf::kBlockNoProgressMs) {
        result = -1;
        LOG_ERR("CUsbIntf::%s() (line %d): timeout %ld (usec)\n", __func__, __LINE__, static_cast<long>(idle * 1000));
        reset(__LINE__);
        break;
      }
    }
  } catch (const std::exception& e) {
    result = -1;
    LOG_ERR("CUsbIntf::%s() (line %d, m_hDevice=%d): %s.\n", __func__, __LINE__, m_hDevice.load(), e.what());
    failThread();
    reset(__LINE__);
  } catch (...) {
    result = -1;
    LOG_ERR("CUsbIntf::%s() (line %d, m_hDevice=%d): unknown exception.\n", __func__, __LINE__, m_hDevice.load());
    failThread();
    reset(__LINE__);
  }
  // An incomplete block returns -1, even when the loop ended on an exit request.
  if (!complete) {
    if (result == 0) result = -1;
    LOG_WRN("CUsbIntf::%s() (line %d): ended after %lu out of %lu.\n", __func__, __LINE__, received, total);
  }
  // Every failure resets the block mechanism once more here, in addition to any reset above.
  if (result != 0) reset(__LINE__);
  // IFC_BBF_DONE is set whether or not the block succeeded; the return value tells which.
  m_blockState.store(IFC_BBF_DONE);
  {
    // Block mode is cleared and m_blockEnds advanced under m_blockMutex, so the worker's wait
    // predicates see both changes before notify_all wakes it.
    std::lock_guard<std::mutex> lock(m_blockMutex);
    m_blockMode.store(false);
    ++m_blockEnds;
  }
  m_blockCv.notify_all();
  // The manager is signalled so it polls GetState and sees the ended block.
  m_pManager->signalEvent();
  return static_cast<int32_t>(result);
}
