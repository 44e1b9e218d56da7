#include "firmware/remote/CAsrlIntf.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "firmware/foundation/Log.h"
#include "firmware/foundation/ke_util.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"

namespace {

// How long a write waits for room on the port before the frame counts as refused.
constexpr int kWriteRoomWaitMs = 1000;

// The port settings: raw 8-bit bytes both ways (no character translation, no flow
// control, no signal characters, no echo), 57600 baud, 8 data bits, no parity, 1 stop
// bit, receiver on, modem lines ignored; a read returns what has arrived.
termios PortSettings() {
  termios t;
  std::memset(&t, 0, sizeof t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B57600);
  ::cfsetospeed(&t, B57600);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

CAsrlIntf::CAsrlIntf() = default;

CAsrlIntf::~CAsrlIntf() { Close(); }

int32_t CAsrlIntf::Init() {
  if (ThreadState() == kOSThreadStartedSuccessfully) {
    LOG_WRN("CAsrlIntf::%s() (line %d): worker thread state is %d (%s).\n", __func__, __LINE__, ThreadState(),
            ThreadStateToStr(ThreadState()));
    Close();
  }
  if (m_port >= 0) Close();
  m_crashed.store(false);

  const std::string path = platform::instrumentPath(kPortPath);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int err = errno;
    LOG_ERR("CAsrlIntf::%s() (line=%d): open('%s')=%d, errNo=%d (%s).\n", __func__, __LINE__, path.c_str(), fd, err,
            std::strerror(err));
    return IF_FAILED;
  }
  set_cloexec_flag(fd, 1);
  const termios settings = PortSettings();
  ::tcflush(fd, TCIOFLUSH);
  ::tcsetattr(fd, TCSANOW, &settings);
  {
    std::lock_guard<std::mutex> lock(m_portMutex);
    m_port = fd;
  }

  m_queue.dropOldest();
  m_payloadCount = 0;
  m_blockSize = 0;
  m_state = kWaitHash;
  m_frameStartMs = 0;
  m_rawCount = 0;
  resetHeader();
  if (m_wake != nullptr && m_watch.start(fd, m_wake) != 0) {
    // Input is then read when the loop wakes for other work.
    const int err = errno;
    LOG_ERR("CAsrlIntf::%s() (line=%d): no readiness watch on the port, errNo=%d (%s).\n", __func__, __LINE__, err,
            std::strerror(err));
  }
  return IF_SUCCESS;
}

int32_t CAsrlIntf::Close() {
  SignalTimeToExit();
  StopThread(1000);
  m_watch.stop();
  std::lock_guard<std::mutex> lock(m_portMutex);
  if (m_port >= 0) {
    ::close(m_port);
    m_port = -1;
  }
  return IF_SUCCESS;
}

// ---- reception ------------------------------------------------------------------------

uint32_t CAsrlIntf::GetState() {
  doRead();
  uint32_t state = m_queue.hasMessage() ? IFC_RECV_MSG : 0;
  if (m_crashed.exchange(false)) state |= IFC_NEED_RESTART;
  return state;
}

int CAsrlIntf::doRead() {
  // Whether the port was read and held nothing: only then does an incomplete block count
  // as abandoned. Bytes read late (the main loop was busy) may have come in time.
  bool silent = false;
  if (m_rawCount < kBufferSize) {
    std::lock_guard<std::mutex> lock(m_portMutex);
    if (m_port >= 0) {
      const ssize_t n = ::read(m_port, m_raw + m_rawCount, kBufferSize - m_rawCount);
      if (n > 0) m_rawCount += static_cast<unsigned long>(n);
      else silent = true;
    }
  }
  m_watch.acknowledge();
  unsigned long used = 0;
  for (; used < m_rawCount; ++used) {
    // A byte that completes a payload needs room in the queue: without room it waits
    // (with the bytes after it) until the reader has taken a message.
    const bool completes = m_state == kPayload && m_payloadCount + 1 == static_cast<unsigned long>(m_blockSize);
    if (completes && m_payloadCount < kBufferSize && m_queue.count() >= kQueueSize) break;
    store(m_raw[used], m_state);
  }
  if (used != 0) {
    std::memmove(m_raw, m_raw + used, m_rawCount - used);
    m_rawCount -= used;
  }
  // Bytes left in the raw buffer wait for room in the queue: the block is held here, not
  // by its sender.
  if (silent && m_rawCount == 0 && m_state != kWaitHash) {
    const std::uint64_t now = platform::nowMs();
    if (now > m_frameStartMs && now - m_frameStartMs > kFrameTimeMs) dropIncompleteFrame(now - m_frameStartMs);
  }
  return 0;
}

void CAsrlIntf::dropIncompleteFrame(std::uint64_t elapsedMs) {
  if (m_state == kPayload) {
    LOG_ERR("CAsrlIntf::%s() (line=%d): a received block of %ld bytes is dropped: %lu bytes came in %llu ms.\n",
            __func__, __LINE__, m_blockSize, m_payloadCount, static_cast<unsigned long long>(elapsedMs));
  } else {
    LOG_ERR("CAsrlIntf::%s() (line=%d): an incomplete block header '%s' is dropped after %llu ms.\n", __func__,
            __LINE__, getHeaderSuffix(), static_cast<unsigned long long>(elapsedMs));
  }
  resetHeader();
  m_payloadCount = 0;
  m_blockSize = 0;
  m_state = kWaitHash;
}

void CAsrlIntf::store(unsigned char byte, int& state) {
  switch (state) {
    case kWaitHash:
      // Text between blocks (a stray line end, noise) is dropped.
      if (byte == '#') {
        setHeaderSuffixAt('#');
        state = kHeader;
        m_frameStartMs = platform::nowMs();
      }
      break;
    case kHeader: {
      const int r = setHeaderSuffixAt(static_cast<char>(byte));
      if (byte == '#') m_frameStartMs = platform::nowMs();  // a new header begins
      if (r == BBF_HDR_DETECTED) {
        m_blockSize = hdrtol(getHeaderSuffix());
        m_payloadCount = 0;
        if (static_cast<unsigned long>(m_blockSize) > kBufferSize) {
          // No such block could be delivered, and waiting for its bytes would take the
          // following blocks as its payload: refused here, the next "#" begins again.
          LOG_ERR("CAsrlIntf::%s() (line=%d): a block header '%s' is refused: %ld bytes are more than the receive "
                  "buffer holds (%lu).\n",
                  "store", __LINE__, getHeaderSuffix(), m_blockSize, kBufferSize);
          resetHeader();
          m_blockSize = 0;
          state = kWaitHash;
          break;
        }
        // A block of length 0 is complete at once and carries nothing.
        state = m_blockSize > 0 ? kPayload : kWaitHash;
      } else if (r == BBF_HDR_FAILED) {
        // A corrupted header: wait for the next "#".
        resetHeader();
        state = kWaitHash;
      }
      break;
    }
    case kPayload:
      if (m_payloadCount < kBufferSize) m_payload[m_payloadCount] = byte;
      ++m_payloadCount;
      if (m_payloadCount == static_cast<unsigned long>(m_blockSize)) {
        state = kWaitHash;
        payloadComplete();
      }
      break;
    default:
      state = kWaitHash;
      break;
  }
}

void CAsrlIntf::payloadComplete() {
  const char* reason = nullptr;
  if (m_payloadCount > kBufferSize) {
    LOG_ERR("CAsrlIntf::%s() (line=%d): buffer overwrite during receive.\n", "store", __LINE__);
    reason = "longer than the receive buffer";
  } else {
    const int r = m_queue.enqueue(reinterpret_cast<const char*>(m_payload), m_payloadCount, [] { return true; });
    if (r == CQueue::kTooLong) reason = "a message holds 255 bytes at most";
    else if (r != CQueue::kOk) reason = "the message queue is full";
  }
  if (reason != nullptr) {
    LOG_ERR("CAsrlIntf::%s() (line=%d): a received block of %lu bytes is dropped: %s.\n", "store", __LINE__,
            m_payloadCount, reason);
  }
}

long CAsrlIntf::Read(char* buf, unsigned long size) {
  bool fits = true;
  const long len = m_queue.read(buf, size, &fits);
  if (!fits) {
    LOG_WRN("CAsrlIntf::%s() (line %d): bytes=%lu, bufSz=%lu\n", __func__, __LINE__, static_cast<unsigned long>(len),
            size);
  }
  return len;
}

// ---- sending --------------------------------------------------------------------------

int32_t CAsrlIntf::writeFailed(int32_t code, long line) {
  LOG_ERR("CAsrlIntf::%s(): errCode=0x%lx, errLine=%ld.\n", "Write", static_cast<unsigned long>(static_cast<uint32_t>(code)),
          line);
  return code;
}

bool CAsrlIntf::writeAll(const unsigned char* data, std::size_t len) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(m_port, data + done, len - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The port's output is full: wait for room rather than cut the frame.
      pollfd p{m_port, POLLOUT, 0};
      if (::poll(&p, 1, kWriteRoomWaitMs) > 0 && (p.revents & POLLOUT) != 0) continue;
    }
    return false;
  }
  return true;
}

int32_t CAsrlIntf::Write(const char* data, unsigned long size) {
  if (data == nullptr && size != 0) return writeFailed(IF_ERROR_INV_PARAMETER, __LINE__);
  if (size > kMaxWrite) return writeFailed(IF_ERROR_INV_LENGTH, __LINE__);
  std::lock_guard<std::mutex> lock(m_portMutex);
  if (m_port < 0) return writeFailed(IF_FAILED, __LINE__);
  if (size == 0) return IF_SUCCESS;

  char count[16];
  const int digits = std::snprintf(count, sizeof count, "%lu", size);
  unsigned char frame[2 + sizeof count + kMaxWrite];
  std::size_t len = 0;
  frame[len++] = '#';
  frame[len++] = static_cast<unsigned char>('0' + digits);
  std::memcpy(frame + len, count, static_cast<std::size_t>(digits));
  len += static_cast<std::size_t>(digits);
  std::memcpy(frame + len, data, size);
  len += size;
  if (!writeAll(frame, len)) return writeFailed(IF_FAILED, __LINE__);
  ::tcdrain(m_port);
  return IF_SUCCESS;
}

// ---- thread body ----------------------------------------------------------------------

void CAsrlIntf::ThreadMain() {
  OnStartThreadRoutine("CAsrlIntf");
  int state = kWaitHash;
  try {
    platform::sleepMs(1000);
    while (!IsTimeToExit()) {
      unsigned char bytes[kBufferSize];
      ssize_t n = 0;
      {
        std::lock_guard<std::mutex> lock(m_portMutex);
        if (m_port >= 0) n = ::read(m_port, bytes, sizeof bytes);
      }
      for (ssize_t i = 0; i < n; ++i) store(bytes[i], state);
      if (n <= 0) platform::sleepMs(10);
    }
  } catch (const std::exception& e) {
    m_crashed.store(true);
    LOG_ERR("CAsrlIntf::%s() (line=%d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    m_crashed.store(true);
    LOG_ERR("CAsrlIntf::%s() (line=%d): exception.\n", __func__, __LINE__);
  }
}
