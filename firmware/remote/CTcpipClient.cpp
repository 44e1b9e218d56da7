/*
 * One accepted TCP session: a receive thread splits the byte stream into CR/LF-ended messages or
 * definite-length binary blocks, and the main thread takes them through Read, GetState, Write,
 * SetBuffer and CancelBinDatMode. Messages pass through a bounded CQueue under m_queueMutex; the
 * thread waits on m_queueCv while it is full, and Read wakes it. A block uses a handshake on
 * m_binState under m_binMutex: the thread queues the header message, waits until SetBuffer sets 1,
 * sets 2 while streaming, and 0 is restored on completion, cancel or exit. Errors found while
 * parsing are held with the count of messages queued before them until GetState sees that many
 * read. SignalTimeToExit wakes every wait; Close then stops the thread and closes the socket.
 */
#include "firmware/remote/CTcpipClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "platform/clock.h"

namespace {
// Urgent data counts as readable too; POLLHUP and POLLERR are always reported by poll and are
// tested apart in ThreadMain.
constexpr int kPollEvents = POLLIN | POLLPRI;
// Either character ends a message, so a CRLF pair queues one line and then meets an empty cache,
// which queues nothing.
bool IsLineEnd(char ch) { return ch == '\r' || ch == '\n'; }
}  // namespace

// m_id keeps the socket number for log lines even after m_socket has been set to -1.
CTcpipClient::CTcpipClient(int sock, const char* manufacturer, const char* model, const char* serial,
                           const __keepalive__* keepalive, CRemIntf* manager)
    : m_id(sock),
      m_socket(sock),
      m_pManager(manager != nullptr ? manager : CRemIntf::init(nullptr, nullptr)) {
  // Prompt mode needs all three texts; snprintf cuts the banner to 63 characters. It changes
  // Write: every answer then ends in CRLF plus the prompt.
  if (manufacturer != nullptr && model != nullptr && serial != nullptr) {
    char banner[64];
    std::snprintf(banner, sizeof banner, "\rWelcome to %s %s (%s)", manufacturer, model, serial);
    m_banner = banner;
    m_prompt = ">>";
    m_promptEnabled = true;
  }
  // consumeText clears the cache once it reaches kCacheMax, so this reserve covers its whole
  // growth.
  m_cache.reserve(kCacheMax + 1);
  // Non-blocking so the drain loops can read until EAGAIN; ThreadMain polls it beside the socket
  // so Wake can end an unbounded poll.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_socket != -1) {
    if (keepalive != nullptr) {
      setKeepaliveOption(keepalive->on, keepalive->count, keepalive->idle, keepalive->interval);
    }
    Init();
  }
  // Held for the object's lifetime; the destructor pairs it with unlockSystem.
  m_pManager->lockSystem();
}

// Close stops the thread, which polls m_wakeFd, before that descriptor is closed here.
CTcpipClient::~CTcpipClient() {
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  m_pManager->unlockSystem();
}

// Restarts a session: stops a running thread, resets shared and thread-only state before the new
// thread can touch it, then starts the thread.
int32_t CTcpipClient::Init() {
  if (ThreadState() == kOSThreadStartedSuccessfully) {
    LOG_WRN("CTcpipClient::%s() (line %d, id=%d): worker thread state is %d\n", __func__, __LINE__, m_id,
            ThreadState());
    Close();
  }
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_closed = false;
  }
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_cancelRequest = false;
    m_binState = 0;
  }
  m_cache.clear();
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queuedCount = 0;
    m_readCount = 0;
    m_pendingErrors.clear();
  }
  m_lanUser = 0;
  m_recvMode = kText;
  m_quotes.reset();
  m_pendingHash = false;
  m_skipLine = false;
  m_discardLeft = 0;
  m_writeFailed = false;
  uint64_t drained;
  // Wake-ups left from an earlier run would otherwise make the new thread's first poll return at
  // once.
  if (m_wakeFd >= 0) while (::read(m_wakeFd, &drained, sizeof drained) > 0) {}
  const long r = StartThread(kOSThreadPriorityNormal, 10000);
  if (r < 0) {
    LOG_ERR("CTcpipClient::%s () (line=%d, id=%d): StartThread()=%ld.\n", __func__, __LINE__, m_id, r);
    return IF_FAILED;
  }
  // Sent through Write, so the banner is followed by CRLF and the first prompt.
  if (m_promptEnabled) Write(m_banner.data(), m_banner.size());
  return IF_SUCCESS;
}

// ---- main-thread side ------------------------------------------------------------------

int32_t CTcpipClient::Write(const char* data, unsigned long len) {
  // After one failed send every later Write returns -1 without touching the socket again.
  if (m_socket < 0 || m_writeFailed) return -1;
  if (data == nullptr && len != 0) return -1;
  // An empty answer sends nothing in raw mode; in prompt mode it still sends CRLF and the prompt.
  if (len == 0 && !m_promptEnabled) return 0;
  int result = -1;
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // The write goes ahead even when the LAN lock is not obtained within 2500 ms; only the unlock is
  // then skipped.
  const bool locked = lan->LockLanAcc(2500, CLanSyncLock::kLockLevelShort) == 0;
  try {
    std::string out;
    out.reserve(len + 4);
    if (len != 0) out.append(data, len);
    // Example: "1.0" goes out as "1.0\r\n>>" in prompt mode and as "1.0\n" in raw mode.
    out += m_promptEnabled ? "\r\n" + m_prompt : std::string("\n");
    result = doWrite(out.data(), out.size());
    if (result == 0) lan->SetLastCommTime(static_cast<long>(std::time(nullptr)));
  } catch (const std::exception& e) {
    LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): %s.\n", __func__, __LINE__, m_id, e.what());
    result = -1;
  } catch (...) {
    LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): unknown exception.\n", __func__, __LINE__, m_id);
    result = -1;
  }
  if (locked) lan->UnlockLanAcc();
  return result;
}

// Non-blocking sends in a loop, so a client that stops reading holds the main thread for at most
// kSendStallLimitMs; the stall timer starts at the first EAGAIN and restarts on any progress.
int CTcpipClient::doWrite(const char* data, std::size_t len) {
  std::size_t sent = 0;
  uint64_t stallSince = 0;
  while (sent < len) {
    const ssize_t n = ::send(m_socket, data + sent, len - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      stallSince = 0;
      continue;
    }
    const int err = errno;
    if (n < 0 && err == EINTR) continue;
    if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
      const uint64_t now = platform::nowMs();
      // Storing now+1 keeps 0 free to mean "not stalled"; the test adds the same 1. Example:
      // EAGAIN at 5000 ms gives 5001; at 7001 ms, 7002-5001=2001 > 2000, so the send is given up.
      if (stallSince == 0) stallSince = now + 1;  // never 0 while stalled
      if (now + 1 - stallSince > kSendStallLimitMs) {
        LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): peer takes no data for %llu ms.\n", __func__, __LINE__,
                m_id, static_cast<unsigned long long>(kSendStallLimitMs));
        break;
      }
      pollfd p{m_socket, POLLOUT, 0};
      // The zero-timeout poll only probes writability; when the socket is not writable a 1 ms
      // sleep keeps the loop from spinning.
      if (::poll(&p, 1, 0) <= 0) platform::sleepMs(1);
      continue;
    }
    LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): send()=%ld, errno=%d (%s).\n", __func__, __LINE__, m_id,
            static_cast<long>(n), err, std::strerror(err));
    break;
  }
  // A partly sent answer leaves the stream out of step, so the session is ended rather than
  // continued.
  if (sent < len) {
    LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): only %lu bytes out of %lu bytes were sent.\n", __func__,
            __LINE__, m_id, static_cast<unsigned long>(sent), static_cast<unsigned long>(len));
    endFromMainThread();
    return -1;
  }
  return 0;
}

void CTcpipClient::endFromMainThread() {
  // Only this session ends: its thread sees the shut-down socket and reports itself
  // closed; the descriptor is closed once the thread has ended.
  m_writeFailed = true;
  ::shutdown(m_socket, SHUT_RDWR);
  // Wakes the thread out of poll and out of any queue or block wait so it can end.
  SignalTimeToExit();
}

// Hands over the oldest message and returns its length even when it did not fit; the caller then
// gets an empty string.
long CTcpipClient::Read(char* buf, unsigned long size) {
  unsigned long len = 0;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    const char* text = m_queue.dequeue(&len);
    if (text == nullptr) {
      if (buf != nullptr && size != 0) buf[0] = '\0';
      return 0;
    }
    ++m_readCount;
    // Room for the terminator is needed: a 10-byte message needs size 11 or more.
    if (buf != nullptr && len < size) {
      std::memcpy(buf, text, len);
      buf[len] = '\0';
    } else {
      if (buf != nullptr && size != 0) buf[0] = '\0';
      LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): bytes=%u bufSz=%lu.\n", __func__, __LINE__, m_id,
              static_cast<unsigned>(len), size);
    }
  }
  // Notified after the lock is released, so a receive thread waiting on a full queue can queue its
  // next message.
  m_queueCv.notify_all();
  return static_cast<long>(len);
}

uint32_t CTcpipClient::GetState() {
  uint32_t state = 0;
  bool closed;
  {
    // The closed flag first: once it is set, every message has been queued.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    closed = m_closed;
  }
  bool hasMessage;
  std::vector<int32_t> errors;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    hasMessage = !m_queue.empty();
    // An error tagged n is due once n messages have been read. Example: an error found after two
    // queued messages is released by the first GetState after the second Read.
    auto due = [&](const std::pair<int, int32_t>& e) { return e.first <= m_readCount; };
    for (const auto& e : m_pendingErrors) {
      if (due(e)) errors.push_back(e.second);
    }
    std::erase_if(m_pendingErrors, due);
  }
  // setError is called after m_queueMutex is released, so the receive thread is not held up
  // meanwhile.
  for (int32_t code : errors) m_pManager->setError(IFC_TYPE_TCPIP, static_cast<unsigned long>(code));
  if (hasMessage) state |= IFC_RECV_MSG;
  // Closed is reported only when the queue is empty, so the last messages are still read first.
  if (closed && !hasMessage) state |= IFC_CLOSED;
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    // Done is reported whenever no block handshake is open.
    if (m_binState == 0) state |= IFC_BBF_DONE;
  }
  return state;
}

// The exit signal comes first so the thread leaves poll or a wait and StopThread can end it within
// 1000 ms; the result is StopThread's.
int32_t CTcpipClient::Close() {
  SignalTimeToExit();
  const long r = StopThread(1000);
  closeSocket();
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_closed = true;
  }
  return static_cast<int32_t>(r);
}

// Closing under m_stateMutex keeps IsEnding from polling a descriptor number while it is being
// closed.
void CTcpipClient::closeSocket() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  if (m_socket >= 0) {
    ::close(m_socket);
    m_socket = -1;
  }
}

// POLLRDHUP with a zero timeout sees the peer's shutdown or hangup without reading any data, so
// the receive thread need not have noticed it yet.
bool CTcpipClient::IsEnding() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  if (m_closed || m_socket < 0) return true;
  pollfd p{m_socket, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// The main thread's answer to a queued header message: it prepares the manager's buffer and
// releases the thread waiting in headerComplete.
int32_t CTcpipClient::SetBuffer(unsigned long size) {
  const long r = m_pManager != nullptr ? m_pManager->prepareBuffer(size, 1) : IF_FAILED;
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 1;  // the bytes are consumed whatever the buffer answered
  }
  m_binCv.notify_all();
  if (r != 0) {
    LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): status=0x%02lX.\n", __func__, __LINE__, m_id,
            static_cast<unsigned long>(r));
  }
  return static_cast<int32_t>(r);
}

// Returns 0 when no block is open, also clearing a stale request. Otherwise it sets the request,
// wakes the thread in both its wait and its poll, and checks every 10 ms until m_binState is 0;
// seconds below 0 waits without limit, and a timeout returns -2 with the request still set.
int32_t CTcpipClient::CancelBinDatMode(int seconds) {
  std::unique_lock<std::mutex> lock(m_binMutex);
  if (m_binState == 0) {
    m_cancelRequest = false;
    return 0;
  }
  m_cancelRequest = true;
  // The lock is released first, since the thread's wait predicate must take this mutex to see the
  // request.
  lock.unlock();
  m_binCv.notify_all();
  Wake();
  lock.lock();
  const uint64_t start = platform::nowMs();
  while (m_binState != 0) {
    // Without a running thread nothing else would ever clear the state.
    if (ThreadState() != kOSThreadStartedSuccessfully) {
      m_binState = 0;  // no thread to answer: nothing is streaming any more
      break;
    }
    m_binCv.wait_for(lock, std::chrono::milliseconds(10));
    if (m_binState != 0 && seconds >= 0 &&
        platform::nowMs() - start > static_cast<uint64_t>(seconds) * 1000) {
      return -2;
    }
  }
  return 0;
}

void CTcpipClient::SignalTimeToExit() {
  SetTimeToExit();
  Wake();
  { std::lock_guard<std::mutex> lock(m_binMutex); }
  m_binCv.notify_all();
  { std::lock_guard<std::mutex> lock(m_queueMutex); }
  m_queueCv.notify_all();
}

// Adds to the eventfd counter; several wakes before the thread reads merge into one readable
// event.
void CTcpipClient::Wake() {
  if (m_wakeFd >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
}

// ---- keepalive -----------------------------------------------------------------------

int CTcpipClient::setKeepaliveOption(int on, int count, int idle, int interval) {
  struct Opt {
    int level, name, value;
    const char* text;
  };
  // Applied in order and stopped at the first failure, leaving earlier options set.
  const Opt opts[] = {{SOL_SOCKET, SO_KEEPALIVE, on, "SO_KEEPALIVE"},
                      {IPPROTO_TCP, TCP_KEEPCNT, count, "TCP_KEEPCNT"},
                      {IPPROTO_TCP, TCP_KEEPIDLE, idle, "TCP_KEEPIDLE"},
                      {IPPROTO_TCP, TCP_KEEPINTVL, interval, "TCP_KEEPINTVL"},
                      {IPPROTO_IP, IP_RECVERR, 1, "IP_RECVERR"}};
  for (const Opt& o : opts) {
    // With on 0, SO_KEEPALIVE is still written to switch keepalive off and IP_RECVERR is still
    // set; only the TCP tuning is skipped.
    if (on == 0 && o.level == IPPROTO_TCP) continue;
    if (::setsockopt(m_socket, o.level, o.name, &o.value, sizeof o.value) != 0) {
      const int err = errno;
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): setsockopt(%s), errno=%d (%s).\n", __func__, __LINE__, m_id,
              o.text, err, std::strerror(err));
      return LXI_ERROR_KEEPALIVE;
    }
  }
  return 0;
}

// On a failure the values already read stay in the outputs.
int CTcpipClient::getKeepaliveOption(int& on, int& count, int& idle, int& interval) const {
  struct Opt {
    int level, name;
    int* value;
  };
  const Opt opts[] = {{SOL_SOCKET, SO_KEEPALIVE, &on},
                      {IPPROTO_TCP, TCP_KEEPCNT, &count},
                      {IPPROTO_TCP, TCP_KEEPIDLE, &idle},
                      {IPPROTO_TCP, TCP_KEEPINTVL, &interval}};
  for (const Opt& o : opts) {
    socklen_t size = sizeof(int);
    if (::getsockopt(m_socket, o.level, o.name, o.value, &size) != 0) {
      const int err = errno;
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): getsockopt(), errno=%d (%s).\n", __func__, __LINE__, m_id,
              err, std::strerror(err));
      return LXI_ERROR_KEEPALIVE;
    }
  }
  return 0;
}

void CTcpipClient::showKeepaliveOption() const {
  int on = 0, count = 0, idle = 0, interval = 0;
  // Logs only when all four values could be read.
  if (getKeepaliveOption(on, count, idle, interval) != 0) return;
  LOG_INF("CTcpipClient::%s() (line=%d, id=%d):\n  SO_KEEPALIVE is %s\n     (1) TCP_KEEPCNT        [%d]\n"
          "     (2) TCP_KEEPIDLE       [%d]\n     (3) TCP_KEEPINTVL      [%d]\n",
          __func__, __LINE__, m_id, on ? "ON" : "OFF", count, idle, interval);
}

// ---- LAN access lock -----------------------------------------------------------------

int CTcpipClient::AttachSelfAsLanUser(long msTimeout, int watchdogSec) {
  // An attached session attaches once only; m_lanUser is cleared by DetachLanUser.
  if (m_lanUser != 0) return 0;
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // With no watchdog a single attach attempt is made with the given timeout.
  if (watchdogSec == 0) return lan->AttachLanUser(msTimeout, &m_lanUser);
  const uint64_t start = platform::nowMs();
  uint64_t lastWarn = start;
  int r;
  // Retries while AttachLanUser returns 1 and no exit is asked; each watchdogSec seconds without
  // success logs a warning.
  while ((r = lan->AttachLanUser(msTimeout, &m_lanUser)) == 1 && !IsTimeToExit()) {
    const uint64_t now = platform::nowMs();
    if (now - lastWarn > static_cast<uint64_t>(watchdogSec) * 1000) {
      lastWarn = now;
      LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): watchdog timeout (%d sec)\n", __func__, __LINE__, m_id,
              watchdogSec);
      // Below kLockLevelSetup the receive proceeds unattached rather than waiting on; at higher
      // levels the loop keeps trying.
      if (lan->GetLockLevel() < CLanSyncLock::kLockLevelSetup) {
        LOG_ERR("CTcpipClient::%s() (line %d): %s.\n", __func__, __LINE__, "watchdog timeout");
        return 0;  // the receive goes ahead unattached
      }
    }
  }
  if (r != 0 && !IsTimeToExit()) {
    LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): AttachLanUser()=%d.\n", __func__, __LINE__, m_id, r);
  }
  return r;
}

int CTcpipClient::DetachSelfAsLanUser(bool keepUnlessWanted) {
  if (m_lanUser == 0) return 0;
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // With keepUnlessWanted the session stays attached unless another party wants the lock.
  if (keepUnlessWanted && !lan->IsLockWanted()) return 0;
  const int r = lan->DetachLanUser(&m_lanUser);
  // The short sleep after detaching lets the party wanting the lock take it before this thread can
  // attach again.
  if (!IsTimeToExit() && lan->IsLockWanted()) platform::sleepUs(1);
  return r;
}

// ---- receive thread ------------------------------------------------------------------

void CTcpipClient::ThreadMain() {
  // Paired with the decrease in cleanup, which runs on every way out, exceptions included.
  CLanSyncLock::GetInstance()->IncreaseNumTcpipClients();
  OnStartThreadRoutine("CTcpipClient");
  // Sized for the largest receive; text mode reads at most kRecvChunk of it.
  std::vector<char> buf(kBlockRecvChunk);
  try {
    while (!IsTimeToExit()) {
      pollfd fds[2] = {{m_socket, kPollEvents, 0}, {m_wakeFd, POLLIN, 0}};
      // No timeout: only socket events or Wake end the wait.
      const int pr = ::poll(fds, 2, -1);
      if (pr < 0) {
        const int err = errno;
        if (err == EINTR) continue;
        LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): poll()=%ld, revents=0x%02x, errno=%d (%s).\n", __func__,
                __LINE__, m_id, static_cast<long>(pr), 0, err, std::strerror(err));
        SetTimeToExit();
        break;
      }
      // The counter is drained so the next poll blocks again.
      if (fds[1].revents != 0) {
        uint64_t drained;
        while (::read(m_wakeFd, &drained, sizeof drained) > 0) {}
      }
      if (IsTimeToExit()) break;
      // Taken before reading, so a cancel during streaming switches to discarding before the next
      // bytes arrive.
      takeCancelRequest();
      if ((fds[0].revents & POLLNVAL) != 0) {
        LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): poll()=%ld, revents=0x%02x, errno=%d (%s).\n", __func__,
                __LINE__, m_id, static_cast<long>(pr), fds[0].revents, 0, "invalid descriptor");
        SetTimeToExit();
        break;
      }
      // Hangup and error events still go to recv, which then returns 0 or the error and ends the
      // loop.
      if ((fds[0].revents & (kPollEvents | POLLHUP | POLLERR)) == 0) continue;
      // Each receive is done attached, with 100 ms attach attempts and a 30 s watchdog.
      AttachSelfAsLanUser(100, 30);
      const std::size_t size = m_recvMode == kData ? kBlockRecvChunk : kRecvChunk;
      const ssize_t n = ::recv(m_socket, buf.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
      // errno is saved at once, since the calls that follow may change it.
      const int err = errno;
      if (n > 0 && !IsTimeToExit()) {
        const long now = static_cast<long>(std::time(nullptr));
        // The shared time is updated at most once per second.
        if (now > m_lastCommSec) {
          m_lastCommSec = now;
          CLanSyncLock::GetInstance()->SetLastCommTime(now);
        }
      }
      DetachSelfAsLanUser(false);
      if (n > 0) {
        // consume may block on a full queue or on the SetBuffer wait.
        consume(buf.data(), static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) {
        SetTimeToExit();
        LOG_INF("CTcpipClient::%s() (line=%d, id=%d): socket was closed from remote end.\n", __func__, __LINE__,
                m_id);
        break;
      }
      if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) continue;
      // A reset or any other receive error ends this session only.
      LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): recv()=%ld, errno=%d (%s).\n", __func__, __LINE__, m_id,
              static_cast<long>(n), err, std::strerror(err));
      SetTimeToExit();
      break;
    }
  } catch (const std::exception& e) {
    LOG_ERR("CTcpipClient::%s() (line %d, id=%d): %s.\n", __func__, __LINE__, m_id, e.what());
  } catch (...) {
    LOG_ERR("CTcpipClient::%s() (line %d, id=%d): unknown exception.\n", __func__, __LINE__, m_id);
  }
  cleanup();
}

// Runs on the receive thread as it ends: marks the session closed, ends any block handshake, drops
// the LAN attachment and tells the manager.
void CTcpipClient::cleanup() {
  // Closed before the block ends: a block wait that sees the block end also sees the
  // session gone, never a short block of an open session.
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_closed = true;
  }
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    m_binState = 0;
    m_cancelRequest = false;
  }
  m_binCv.notify_all();
  DetachSelfAsLanUser(false);
  // The descriptor stays open until Close: a peer that only ended its sending half
  // still receives the answers to the messages it sent.
  CLanSyncLock::GetInstance()->DecreaseNumTcpipClients();
  // The event leads the main thread to GetState, which reports closed once the queue is empty.
  if (m_pManager != nullptr) m_pManager->signalEvent();
}

bool CTcpipClient::takeCancelRequest() {
  {
    std::lock_guard<std::mutex> lock(m_binMutex);
    if (!m_cancelRequest) return false;
    m_cancelRequest = false;
    m_binState = 0;
  }
  m_binCv.notify_all();
  if (m_recvMode == kData) {
    LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): Canceling Binary-Data Mode.\n", __func__, __LINE__, m_id);
    // Example: a block of 1000 bytes with 400 received leaves 600 to discard before text resumes.
    m_discardLeft = getBinaryBlockSize() - getReceivedCount();
    m_recvMode = m_discardLeft > 0 ? kDiscard : kText;
  }
  if (m_pManager != nullptr) m_pManager->signalEvent();
  return true;
}

// Each handler returns how many bytes it used and may change m_recvMode, so the rest of the chunk
// goes to the next mode's handler.
void CTcpipClient::consume(const char* data, std::size_t len) {
  while (len > 0 && !IsTimeToExit()) {
    std::size_t used = 0;
    switch (m_recvMode) {
      case kHeader: used = consumeHeader(data, len); break;
      case kData: used = consumeData(data, len); break;
      case kDiscard: used = consumeDiscard(data, len); break;
      default: used = consumeText(data, len); break;
    }
    data += used;
    len -= used;
  }
}

// A '#' outside quotes is held back one character: a digit after it starts a block header and is
// left for consumeHeader by returning i; any other character puts the '#' back as text.
std::size_t CTcpipClient::consumeText(const char* data, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    const char ch = data[i];
    if (m_skipLine) {
      if (IsLineEnd(ch)) m_skipLine = false;
      continue;
    }
    if (m_pendingHash) {
      m_pendingHash = false;
      if (ch >= '0' && ch <= '9') {
        // A block starts: the text before it stays in the cache.
        resetHeader();
        setHeaderSuffixAt('#');
        m_recvMode = kHeader;
        return i;
      }
      m_cache.push_back('#');
    }
    // A line end ends the message even inside quotes, and resets the quote state.
    if (IsLineEnd(ch)) {
      queueLine();
      continue;
    }
    if (ch == '#' && !m_quotes.inside()) {
      m_pendingHash = true;
      continue;
    }
    m_quotes.outsideAfter(ch);
    m_cache.push_back(ch);
    // Reaching kCacheMax characters drops the partial message, records an error and skips the rest
    // of that line.
    if (m_cache.size() >= kCacheMax) {
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): cache buffer overflow (count=%d, max=%d).\n", __func__,
              __LINE__, m_id, static_cast<int>(m_cache.size()), static_cast<int>(kCacheMax));
      m_cache.clear();
      m_quotes.reset();
      m_skipLine = true;  // the rest of that line is not a message of its own
      reportError(IF_FAILED);
    }
  }
  return len;
}

// A '#' still pending at the line end is plain text. An empty cache queues nothing; a failure
// other than too-long drops the line silently.
void CTcpipClient::queueLine() {
  if (m_pendingHash) {
    m_pendingHash = false;
    m_cache.push_back('#');
  }
  if (!m_cache.empty()) {
    const int r = enqueue(m_cache.data(), m_cache.size());
    if (r == CQueue::kTooLong) {
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): bufLen=%d exceeds max=%u\n", __func__, __LINE__, m_id,
              static_cast<int>(m_cache.size()), static_cast<unsigned>(CQueue::kTextSize));
      reportError(IF_ERROR_INV_LENGTH);
    }
  }
  m_cache.clear();
  m_quotes.reset();
}

// Feeds bytes one by one to the header parser; the log shows at most the first 31 bytes of the
// chunk.
std::size_t CTcpipClient::consumeHeader(const char* data, std::size_t len) {
  for (std::size_t i = 0; i < len; ++i) {
    const int r = setHeaderSuffixAt(data[i]);
    if (r == BBF_HDR_FAILED) {
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): bad header format ('%.*s').\n", __func__, __LINE__, m_id,
              static_cast<int>(std::min<std::size_t>(len, 31)), data);
      m_cache.clear();
      m_quotes.reset();
      m_recvMode = kText;
      // A failing byte that is itself a line end already ends the line, so nothing is skipped.
      m_skipLine = !IsLineEnd(data[i]);
      reportError(IF_ERROR_INV_BIN_HEADER_FORMAT);
      return i + 1;
    }
    if (r == BBF_HDR_DETECTED) {
      headerComplete();
      return i + 1;
    }
  }
  return len;
}

// Validates the header length, queues the text before the block with its header as one message,
// then waits for SetBuffer, a cancel or exit.
void CTcpipClient::headerComplete() {
  const long length = hdrtol(getHeaderSuffix());
  // A header giving length 0 is refused and the parser returns to text.
  if (length == 0) {
    LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): bad header format ('%s').\n", __func__, __LINE__, m_id,
            getHeaderSuffix());
    m_cache.clear();
    m_quotes.reset();
    m_recvMode = kText;
    reportError(IF_ERROR_INV_BIN_HEADER_FORMAT);
    return;
  }
  setBinaryBlockSize(length);
  std::string message = m_cache;
  message += getHeaderSuffix();
  m_cache.clear();
  m_quotes.reset();
  // From here on exactly `length` bytes are block data, whatever becomes of the block.
  m_discardLeft = length;
  // Discard mode is set before queueing, so any return below that does not reach the data state
  // drops the block's bytes.
  m_recvMode = kDiscard;
  const int q = enqueue(message.data(), message.size());
  if (q != CQueue::kOk) {
    if (q == CQueue::kTooLong) {
      LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): bufLen=%d exceeds max=%u\n", __func__, __LINE__, m_id,
              static_cast<int>(message.size()), static_cast<unsigned>(CQueue::kTextSize));
      reportError(IF_ERROR_INV_LENGTH);
    }
    return;
  }
  std::unique_lock<std::mutex> lock(m_binMutex);
  // The predicate reads IsTimeToExit, which SignalTimeToExit's notify makes effective.
  m_binCv.wait(lock, [&] { return m_binState != 0 || m_cancelRequest || IsTimeToExit(); });
  if (IsTimeToExit()) return;
  if (m_cancelRequest) {
    m_cancelRequest = false;
    m_binState = 0;
    lock.unlock();
    m_binCv.notify_all();
    LOG_WRN("CTcpipClient::%s() (line=%d, id=%d): Canceling Binary-Data Mode.\n", __func__, __LINE__, m_id);
    return;
  }
  // State 2 tells GetState the block is still open; consumeData returns it to 0.
  m_binState = 2;
  m_recvMode = kData;
}

// Takes at most the bytes the block still lacks, counts them and streams them into the manager's
// buffer; a buffer error is recorded but streaming continues.
std::size_t CTcpipClient::consumeData(const char* data, std::size_t len) {
  const long left = getBinaryBlockSize() - getReceivedCount();
  // Example: block of 100 with 90 received and a 30-byte chunk: 10 are taken and 20 go on as text.
  const std::size_t take = std::min<std::size_t>(len, static_cast<std::size_t>(std::max(left, 0L)));
  if (take > 0) {
    *this += static_cast<long>(take);
    const long r = m_pManager->writeBlockToBuffer(reinterpret_cast<const unsigned char*>(data), take);
    if (r != 0) reportError(static_cast<int32_t>(r));
  }
  // Block complete: the handshake closes, text resumes and the main thread is told.
  if (getReceivedCount() >= getBinaryBlockSize()) {
    {
      std::lock_guard<std::mutex> lock(m_binMutex);
      m_binState = 0;
      m_cancelRequest = false;
    }
    m_binCv.notify_all();
    m_recvMode = kText;
    m_pManager->signalEvent();
  }
  return take;
}

// Drops up to m_discardLeft bytes; example: 600 left and a 1000-byte chunk drops 600 and leaves
// 400 as text.
std::size_t CTcpipClient::consumeDiscard(const char* data, std::size_t len) {
  (void)data;
  const std::size_t take = std::min<std::size_t>(len, static_cast<std::size_t>(std::max(m_discardLeft, 0L)));
  m_discardLeft -= static_cast<long>(take);
  if (m_discardLeft <= 0) m_recvMode = kText;
  return take;
}

int CTcpipClient::enqueue(const char* text, std::size_t len) {
  std::unique_lock<std::mutex> lock(m_queueMutex);
  int r;
  // A full queue holds the session up until the main thread has taken a message.
  while ((r = m_queue.enqueue(text, len)) == CQueue::kFull && !IsTimeToExit()) {
    // Woken by Read taking a message, or by SignalTimeToExit, after which kFull is returned.
    m_queueCv.wait(lock);
  }
  if (r == CQueue::kOk) {
    ++m_queuedCount;
  } else if (r != CQueue::kFull) {
    LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): buffCount=%d, queue-error=%ld.\n", __func__, __LINE__, m_id,
            m_queuedCount, static_cast<long>(r));
  }
  lock.unlock();
  // Signalled after the lock is released so the main thread can take m_queueMutex at once.
  if (r == CQueue::kOk) m_pManager->signalEvent();
  return r;
}

// Errors are not recorded once exit is asked. Discard mode is logged as the data state.
void CTcpipClient::reportError(int32_t code) {
  if (IsTimeToExit()) return;
  LOG_ERR("CTcpipClient::%s() (line=%d, id=%d): recvMode=%s, %s.\n", __func__, __LINE__, m_id,
          receiveDataStateToStr(m_recvMode == kDiscard ? RECV_BBF_DATA : m_recvMode), CRemIntf::GetIntfErrDesc(code));
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // The error is tagged with the messages queued so far, so GetState releases it only after they
    // have been read.
    m_pendingErrors.emplace_back(m_queuedCount, code);
  }
  m_pManager->signalEvent();
}
