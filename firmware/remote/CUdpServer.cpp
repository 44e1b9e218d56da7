/*
 * Runs a UDP service on one worker thread. Init turns the stored address and port text into a
 * socket address, binds a datagram socket that may broadcast, reads the interface MAC and starts
 * the thread; Close and the destructor stop it again. ThreadMain loops on WaitForEvent, which
 * polls the socket together with an eventfd that SignalTimeToExit writes. Each datagram is
 * received into m_buffer while the thread holds a shared LAN user slot, then passed to
 * CUdpRequestHandler; if the handler starts a download, RecvAndStoreFirmwareToFile keeps receiving
 * until the download ends. Outcomes become state bits, guarded by m_stateMutex, that GetState
 * reports, and the private Env overrides give the handler flash fields, the LAN lock, sending and
 * the manager's optional device callbacks.
 */
#include "firmware/remote/CUdpServer.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "firmware/foundation/Log.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CTcpipServer.h"
#include "firmware/remotecore/CLanSyncLock.h"
#include "firmware/remotecore/IntfCodes.h"
#include "firmware/storage/CFlashData.h"
#include "firmware/storage/UpdatePackage.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"
#include "platform/net/NetSeams.h"

namespace {

// The error and hang-up bits are listed with the input bits so the wanted set is explicit; the
// code after poll() checks POLLERR, POLLHUP and POLLNVAL on the socket entry.
constexpr short kUdpPollEvents = POLLIN | POLLPRI | POLLERR | POLLHUP | POLLNVAL;

}  // namespace

CUdpServer::CUdpServer(const char* ifname, int port, unsigned long address, CRemIntf* manager, platform::INetIf* netIf)
    : m_manager(manager), m_netIf(netIf != nullptr ? netIf : platform::NetSeams::board().netIf) {
  // This only stores the parameters as text; nothing is opened until Init.
  setNetParams(port, address, ifname);
  // The eventfd lets SignalTimeToExit end a poll() that has no timeout. If creation fails it stays
  // -1, which poll() skips and SignalTimeToExit checks for.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CUdpServer::~CUdpServer() {
  // The thread and socket are stopped first, while m_wakeFd is still open to wake the thread.
  Close();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

CRemIntf* CUdpServer::manager() const { return m_manager != nullptr ? m_manager : CRemIntf::GetInstance(); }

void CUdpServer::setNetParams(int port, unsigned long address, const char* ifname) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char addressText[32];
  std::snprintf(addressText, sizeof addressText, "%lu.%lu.%lu.%lu", static_cast<unsigned long>(b[0]),
                static_cast<unsigned long>(b[1]), static_cast<unsigned long>(b[2]), static_cast<unsigned long>(b[3]));
  char portText[16];
  std::snprintf(portText, sizeof portText, "%d", port);
  // Both forms end up in the text overload, so Init always works from m_portText and
  // m_addressText.
  setNetParams(portText, addressText, ifname);
}

void CUdpServer::setNetParams(const char* port, const char* address, const char* ifname) {
  // Null strings are stored as empty strings.
  m_portText = port != nullptr ? port : "";
  m_addressText = address != nullptr ? address : "";
  m_ifname = ifname != nullptr ? ifname : "";
}

int CUdpServer::Init(const char* address, const char* port, const char* ifname) {
  // Replaces the stored parameters and then runs the full Init, which restarts a running service.
  setNetParams(port, address, ifname);
  return Init();
}

int CUdpServer::Init(unsigned long address, int port, const char* ifname) {
  setNetParams(port, address, ifname);
  return Init();
}

int CUdpServer::Init() {
  // A running worker is stopped first, so calling Init again restarts the service with the current
  // parameters.
  if (const int state = ThreadState(); state == kOSThreadStartedSuccessfully) {
    LOG_WRN("CUdpServer::%s() (line %d): worker thread state is %d\n", __func__, __LINE__, state);
    Close();
  }
  // A socket can remain even without a running thread, because a thread that ended by itself
  // leaves m_socket open.
  closeSocket();
  {
    std::lock_guard lock(m_stateMutex);
    // Clears every bit of the previous run, including IFC_RECV_FIRMWARE and IFC_RECV_NETCONFIG,
    // which GetState never clears.
    m_state = 0;
  }
  m_lanUser = 0;
  m_handler.abortDownload();
  sockaddr_in addr{};
  // Any parse failure ends Init before a socket exists.
  if (const int r = CTcpipServer::InitSocketAddrStruct(m_addressText.c_str(), m_portText.c_str(), &addr, "udp");
      r != 0) {
    LOG_ERR("CUdpServer::%s() (line=%d): InitSocketAddrStruct()=0x%02lX.\n", __func__, __LINE__,
            static_cast<unsigned long>(r));
    return m_status = LXI_ERROR_INIT_SOCK_ADDR;
  }
  const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    const int err = errno;
    LOG_ERR("CUdpServer::%s() (line=%d): socket() failed, errno=%d (%s).\n", __func__, __LINE__, err,
            std::strerror(err));
    return m_status = LXI_ERROR_INV_SOCK;
  }
  // On bind failure errno is saved before close() can change it, and the socket is closed.
  if (const int r = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr); r != 0) {
    const int err = errno;
    ::close(sock);
    LOG_ERR("CUdpServer::%s() (line=%d): bind()=%ld, errno=%d (%s).\n", __func__, __LINE__, static_cast<long>(r), err,
            std::strerror(err));
    return m_status = LXI_ERROR_BIND_SOCK;
  }
  // The receive buffer is set to kRecvBufferSize bytes and broadcast sending is enabled. If either
  // fails, the socket is closed and -1 is returned without storing it.
  const int size = kRecvBufferSize;
  const int one = 1;
  if (::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
      ::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
    const int err = errno;
    ::close(sock);
    LOG_ERR("CUdpServer::%s() (line=%d): setsockopt()=%ld, errno=%d (%s).\n", __func__, __LINE__, -1L, err,
            std::strerror(err));
    return m_status = -1;
  }
  // IP_RECVERR queues ICMP errors for sent datagrams on the socket, where they show up as POLLERR
  // and are read by drainErrorQueue. If it cannot be set, the service still runs.
  if (::setsockopt(sock, IPPROTO_IP, IP_RECVERR, &one, sizeof one) != 0) {
    const int err = errno;
    LOG_WRN("CUdpServer::%s() (line=%d): setsockopt(IP_RECVERR)=%ld, errno=%d (%s).\n", __func__, __LINE__, -1L, err,
            std::strerror(err));
  }
  // The socket is stored only after every required option has succeeded, so no failure path above
  // leaves a socket in m_socket.
  m_socket = sock;
  // A failed MAC lookup is only logged; Init goes on, and the handler keeps its previous own MAC.
  GetHWaddr(m_ifname.c_str());
  // The thread starts last, once m_socket is valid, because ThreadMain polls it.
  if (const long r = StartThread(kOSThreadPriorityNormal, 10000); r < 0) {
    closeSocket();
    LOG_ERR("CUdpServer::%s() (line=%d): StartThread()=%ld.\n", __func__, __LINE__, r);
    return m_status = -1;
  }
  return m_status = 0;
}

int CUdpServer::Close() {
  // The signal comes first, so the thread's blocking poll returns before StopThread waits for it.
  // The socket is closed only after that.
  SignalTimeToExit();
  StopThread(1000);
  closeSocket();
  // Ends a download left unfinished, even when the thread had already stopped by itself.
  m_handler.abortDownload();
  return 0;
}

void CUdpServer::SignalTimeToExit() {
  SetTimeToExit();
  if (m_wakeFd >= 0) {
    // Adds one to the eventfd counter; WaitForEvent reads it back to zero after the wake-up.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
}

void CUdpServer::closeSocket() {
  // Reset to -1 so repeated calls do nothing and getBoundPort reports no socket.
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
}

uint32_t CUdpServer::GetState() {
  // Returns the bits as they were, then clears IFC_NEED_RESTART. A restart request is therefore
  // reported once, while IFC_RECV_FIRMWARE and IFC_RECV_NETCONFIG stay set until the next Init.
  std::lock_guard lock(m_stateMutex);
  const uint32_t state = m_state;
  m_state &= ~IFC_NEED_RESTART;
  return state;
}

void CUdpServer::addState(uint32_t bits) {
  // The worker thread sets bits here; the mutex pairs this with GetState called from other
  // threads.
  std::lock_guard lock(m_stateMutex);
  m_state |= bits;
}

void CUdpServer::GetHWaddr(const char* ifname) {
  platform::HwAddr mac{};
  // A null name is treated like a failed lookup.
  if (ifname == nullptr || !m_netIf->hwAddress(ifname, mac)) {
    LOG_ERR("CUdpServer::%s() (line=%d): failed to get Physical Address (MAC) of '%s' interface.\n", __func__, __LINE__,
            ifname != nullptr ? ifname : "");
    return;
  }
  m_handler.setOwnMac(mac);
}

// Parses the configured text, not the bound port: "0" gives 0 even after the kernel chose a port,
// and text that is not a number also gives 0.
int CUdpServer::GetPort() const { return std::atoi(m_portText.c_str()); }

int CUdpServer::getBoundPort() const {
  if (m_socket < 0) return -1;
  sockaddr_in addr{};
  socklen_t size = sizeof addr;
  // getsockname reports the port the kernel actually assigned, converted from network byte order.
  if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&addr), &size) != 0) return -1;
  return ntohs(addr.sin_port);
}

// ---- thread ----------------------------------------------------------------------------

void CUdpServer::CleanupWorkerThread(void* instance) {
  // Static entry point that takes the instance as void*; a null instance is logged and ignored.
  if (instance == nullptr) {
    LOG_ERR("CUdpServer::%s() (line %d): pInst is null.\n", __func__, __LINE__);
    return;
  }
  static_cast<CUdpServer*>(instance)->doCleanupWorkerThread();
}

void CUdpServer::doCleanupWorkerThread() {
  // Releases any LAN user slot the thread still holds (false: whether or not someone wants the
  // lock) and ends an unfinished download.
  DetachSelfAsLanUser(false);
  m_handler.abortDownload();
}

void CUdpServer::ThreadMain() {
  OnStartThreadRoutine("CUdpServer");
  // The service waits 1000 ms before it starts polling.
  platform::settleMs(1000);
  try {
    while (!IsTimeToExit()) {
      // Each pass handles at most one datagram, plus any download it starts. Results other than
      // the three below, such as 0, -1 and LXI_ERROR_LISTEN_SOCK, keep the loop running.
      const int r = WaitForEvent();
      // A stored firmware file or changed LAN fields end the service and leave the matching state
      // bit for the manager.
      if (r == CUdpRequestHandler::kResultFirmware) {
        addState(IFC_RECV_FIRMWARE);
        SetTimeToExit();
      } else if (r == CUdpRequestHandler::kResultNetConfig) {
        addState(IFC_RECV_NETCONFIG);
        SetTimeToExit();
      } else if (r == LXI_ERROR_INV_RSRC) {
        if (!IsTimeToExit()) LOG_ERR("CUdpServer::%s() (line=%d): error=LXI_ERROR_INV_RSRC\n", __func__, __LINE__);
        addState(IFC_NEED_RESTART);
        SetTimeToExit();
      }
    }
  } catch (const std::exception& e) {
    // Exceptions, such as the watchdog from AttachSelfAsLanUser, end the thread with a restart
    // request instead of escaping it.
    addState(IFC_NEED_RESTART);
    LOG_ERR("CUdpServer::%s() (line %d): %s.\n", __func__, __LINE__, e.what());
  } catch (...) {
    addState(IFC_NEED_RESTART);
    LOG_ERR("CUdpServer::%s() (line %d): exception.\n", __func__, __LINE__);
  }
  // Cleanup runs on every way out of the loop, after the try block.
  CleanupWorkerThread(this);
  // A service that ended by itself makes the manager look at it.
  if (CRemIntf* m = manager(); m != nullptr) m->signalEvent();
}

// Reads one message from the error queue without blocking; if none is queued, it returns without
// logging.
void CUdpServer::drainErrorQueue() {
  uint8_t data[64];
  uint8_t control[512];
  iovec iov{data, sizeof data};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  if (::recvmsg(m_socket, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return;
  int err = 0;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    // If several IP_RECVERR records are present, the last one wins.
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
      sock_extended_err e{};
      std::memcpy(&e, CMSG_DATA(c), sizeof e);
      // ee_errno holds the reported error, e.g. ECONNREFUSED for an ICMP port-unreachable answer.
      err = static_cast<int>(e.ee_errno);
    }
  }
  // One line per kind of error, not one per answer to the same closed port.
  if (err != m_lastQueuedError) {
    // err stays 0 when no IP_RECVERR record was found in the control data.
    LOG_WRN("CUdpServer::%s() (line=%d): queued socket error %d (%s).\n", __func__, __LINE__, err, std::strerror(err));
    m_lastQueuedError = err;
  }
}

long CUdpServer::receive(sockaddr_in& from) {
  socklen_t size = sizeof from;
  // MSG_TRUNC makes recvfrom return the full datagram length even when it is larger than m_buffer.
  const ssize_t n = ::recvfrom(m_socket, m_buffer, sizeof m_buffer, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &size);
  // errno from recvfrom is left for the caller.
  if (n < 0) return -1;
  // The length is clamped to the buffer, so a datagram 100 bytes longer than m_buffer is reported
  // as sizeof m_buffer and its tail is lost.
  return static_cast<long>(std::min<ssize_t>(n, static_cast<ssize_t>(sizeof m_buffer)));
}

int CUdpServer::WaitForEvent() {
  // Waits without a timeout on the socket and the wake eventfd; only a datagram, a socket
  // condition or SignalTimeToExit ends the wait.
  pollfd fds[2] = {{m_socket, kUdpPollEvents, 0}, {m_wakeFd, POLLIN, 0}};
  const int pr = ::poll(fds, 2, -1);
  // An exit request takes precedence over anything poll() reported.
  if (IsTimeToExit()) return 0;
  if (pr < 0) {
    const int err = errno;
    if (err == EINTR) return 0;
    LOG_WRN("CUdpServer::%s() (line=%d): poll()=%ld, revents=0x%02x, errno=%ld (%s).\n", __func__, __LINE__,
            static_cast<long>(pr), 0, static_cast<long>(err), std::strerror(err));
    // EBADF means the socket itself is gone and becomes LXI_ERROR_INV_RSRC, which ThreadMain turns
    // into a restart. Other errors give LXI_ERROR_LISTEN_SOCK, and the loop polls again.
    return err == EBADF ? LXI_ERROR_INV_RSRC : LXI_ERROR_LISTEN_SOCK;
  }
  if (fds[1].revents != 0) {
    uint64_t drained;
    // The nonblocking eventfd is read until it is empty, so a stale wake-up does not end the next
    // poll at once.
    while (::read(m_wakeFd, &drained, sizeof drained) > 0) {
    }
  }
  const short revents = fds[0].revents;
  if ((revents & (POLLNVAL | POLLHUP)) != 0) {
    LOG_WRN("CUdpServer::%s() (line=%d): poll()=%ld, revents=0x%02x, errno=%ld (%s).\n", __func__, __LINE__,
            static_cast<long>(pr), static_cast<unsigned>(revents), 0L, "");
    // POLLNVAL, a descriptor that is not open, leads to a restart; POLLHUP alone gives
    // LXI_ERROR_LISTEN_SOCK.
    return (revents & POLLNVAL) != 0 ? LXI_ERROR_INV_RSRC : LXI_ERROR_LISTEN_SOCK;
  }
  // Queued ICMP errors are read off the socket; a datagram may still be readable in the same pass.
  if ((revents & POLLERR) != 0) drainErrorQueue();
  if ((revents & (POLLIN | POLLPRI)) == 0) return 0;

  // Holds a shared LAN user slot only around the receive, trying for 100 ms at a time with a 30 s
  // watchdog. The datagram is read whatever the attach returns.
  AttachSelfAsLanUser(100, 30);
  sockaddr_in from{};
  const long n = receive(from);
  // errno is saved before DetachSelfAsLanUser can change it.
  const int err = errno;
  DetachSelfAsLanUser(false);
  if (IsTimeToExit()) return 0;
  if (n < 0) {
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR) return 0;
    LOG_WRN("CUdpServer::%s() (line=%d): recvfrom()=%ld, errno=%ld (%s)\n", __func__, __LINE__, n,
            static_cast<long>(err), std::strerror(err));
    return err == EBADF ? LXI_ERROR_INV_RSRC : LXI_ERROR_LISTEN_SOCK;
  }
  // An empty datagram is ignored.
  if (n == 0) return 0;
  const int result = m_handler.handle(m_buffer, static_cast<std::size_t>(n), from);
  // If the datagram started a download, the rest is received in this same pass. A finished
  // download is reported as kResultFirmware, which ends the service.
  if (!m_handler.downloading()) return result;
  const int download = RecvAndStoreFirmwareToFile();
  return download == 0 ? CUdpRequestHandler::kResultFirmware : download;
}

int CUdpServer::RecvAndStoreFirmwareToFile() {
  while (m_handler.downloading()) {
    // An exit request aborts the download and returns whatever abortDownload returns.
    if (IsTimeToExit()) return m_handler.abortDownload();
    const uint64_t now = platform::nowMs();
    const uint64_t deadline = m_handler.downloadDeadlineMs();
    // Waits at most 1000 ms per pass, so the exit flag and the deadline are checked regularly. A
    // deadline 2500 ms ahead waits 1000 ms, one 300 ms ahead waits 300 ms, and one already past
    // waits 0.
    const int wait = deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, 1000)) : 0;
    pollfd fds[2] = {{m_socket, kUdpPollEvents, 0}, {m_wakeFd, POLLIN, 0}};
    const int pr = ::poll(fds, 2, wait);
    // EINTR only repeats the pass; any other poll failure aborts the download.
    if (pr < 0 && errno != EINTR) {
      const int err = errno;
      LOG_ERR("CUdpServer::%s() (line=%d): poll()=%d, revents=0x%02x, errno=%d (%s)\n", __func__, __LINE__, pr, 0, err,
              std::strerror(err));
      m_handler.abortDownload();
      return -1;
    }
    if (pr > 0 && (fds[0].revents & (POLLNVAL | POLLHUP)) != 0) {
      LOG_ERR("CUdpServer::%s() (line=%d): poll()=%d, revents=0x%02x, errno=%d (%s)\n", __func__, __LINE__, pr,
              static_cast<unsigned>(fds[0].revents), 0, "");
      m_handler.abortDownload();
      return -1;
    }
    // ICMP errors are read and logged without stopping the download.
    if (pr > 0 && (fds[0].revents & POLLERR) != 0) drainErrorQueue();
    if (pr > 0 && (fds[0].revents & (POLLIN | POLLPRI)) != 0) {
      // The lock is held for the whole download: no LAN user attach here.
      sockaddr_in from{};
      const long n = receive(from);
      // EINTR, EAGAIN and EWOULDBLOCK only mean no datagram this time. Any other error aborts with
      // LXI_ERROR_INV_RSRC, which ThreadMain turns into a restart.
      if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        const int err = errno;
        LOG_ERR("CUdpServer::%s() (line=%d): recvfrom()=%d, errno=%d (%s)\n", __func__, __LINE__, static_cast<int>(n),
                err, std::strerror(err));
        m_handler.abortDownload();
        return LXI_ERROR_INV_RSRC;
      }
      if (n > 0) {
        const int r = m_handler.handle(m_buffer, static_cast<std::size_t>(n), from);
        // kResultFirmware becomes 0 here, and WaitForEvent maps 0 back to kResultFirmware; any
        // other result that ended the download is passed on.
        if (!m_handler.downloading()) return r == CUdpRequestHandler::kResultFirmware ? 0 : r;
      }
    }
    // checkTimeout lets the handler end a download whose deadline has passed; its result is
    // returned only when the download actually ended.
    if (const int r = m_handler.checkTimeout(); !m_handler.downloading()) return r;
  }
  return 0;
}

long CUdpServer::LockLanAndSend(int socket, const void* data, std::size_t length, int flags, const sockaddr* to,
                                socklen_t toLength) {
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // Waits up to 2500 ms for the exclusive short-level lock. If it is not obtained, the datagram is
  // sent without it, and only a lock that was taken is released.
  const bool locked = lan->LockLanAcc(2500, CLanSyncLock::kLockLevelShort) == 0;
  // MSG_NOSIGNAL keeps a send failure from raising SIGPIPE.
  const long sent = static_cast<long>(::sendto(socket, data, length, flags | MSG_NOSIGNAL, to, toLength));
  const int err = errno;
  if (locked) lan->UnlockLanAcc();
  // errno from sendto is restored after the unlock, so callers see the send's own error.
  errno = err;
  return sent;
}

int CUdpServer::AttachSelfAsLanUser(long msTimeout, int watchdogSec) {
  // When already attached, nothing is done, so nested calls keep a single slot.
  if (m_lanUser != 0) return 0;
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  const uint64_t start = platform::nowMs();
  int r;
  // A result of 1 means the attempt timed out, and it is retried until another result comes back
  // or exit is requested. With 100 ms tries and 30 s, roughly 300 tries pass before the watchdog
  // check first trips.
  while ((r = lan->AttachLanUser(msTimeout, &m_lanUser)) == 1 && !IsTimeToExit()) {
    if (platform::nowMs() - start > static_cast<uint64_t>(watchdogSec) * 1000) {
      LOG_WRN("CUdpServer::%s() (line=%d): watchdog timeout (%d sec)\n", __func__, __LINE__, watchdogSec);
      // At kLockLevelSetup or above, waiting goes on and the warning repeats on every further try.
      // Below it, the exception ends ThreadMain with IFC_NEED_RESTART.
      if (lan->GetLockLevel() < CLanSyncLock::kLockLevelSetup) throw std::runtime_error("watchdog timeout");
    }
  }
  // A failure is logged only when no exit was requested; the result is returned either way.
  if (r != 0 && !IsTimeToExit()) LOG_WRN("CUdpServer::%s() (line=%d): AttachLanUser()=%d.\n", __func__, __LINE__, r);
  return r;
}

int CUdpServer::DetachSelfAsLanUser(bool keepUnlessWanted) {
  if (m_lanUser == 0) return 0;
  CLanSyncLock* lan = CLanSyncLock::GetInstance();
  // With keepUnlessWanted, the slot is kept unless another party wants the lock; with false, a
  // held slot is released.
  if (keepUnlessWanted && !lan->IsLockWanted()) return 0;
  return lan->DetachLanUser(&m_lanUser);
}

// ---- the handler's surroundings ------------------------------------------------------

int CUdpServer::fieldImage(uint8_t* buffer, uint32_t size) {
  CFlashData* store = gb_pFlashData;
  // Without the global flash store, the buffer is zeroed and -1 is returned, so the caller gets
  // zeros instead of stale bytes.
  if (store == nullptr) {
    std::memset(buffer, 0, size);
    return -1;
  }
  return store->GetFieldsDatCopy(buffer, size);
}

int CUdpServer::updateFields(const uint8_t* records, int length, int* lanChanged) {
  CFlashData* store = gb_pFlashData;
  // lanChanged is cleared first, so it reads 0 even when the store is missing.
  if (lanChanged != nullptr) *lanChanged = 0;
  return store != nullptr ? store->UpdateFields(records, length, lanChanged) : -1;
}

void CUdpServer::optionNames(char* buffer) {
  // kMaxData bytes are cleared, so the buffer must hold at least that many. Without a manager or
  // callback, it stays all zeros.
  std::memset(buffer, 0, CUdpRequestHandler::kMaxData);
  CRemIntf* m = manager();
  if (m != nullptr && m->deviceApis().getDevOptsDesc != nullptr) m->deviceApis().getDevOptsDesc(buffer);
}

long CUdpServer::send(const uint8_t* data, std::size_t length, const sockaddr_in& to, bool lanLocked) {
  const auto* address = reinterpret_cast<const sockaddr*>(&to);
  // When the handler already holds the LAN lock, the datagram is sent directly; otherwise
  // LockLanAndSend takes the lock around this one send.
  if (lanLocked) return static_cast<long>(::sendto(m_socket, data, length, MSG_NOSIGNAL, address, sizeof to));
  return LockLanAndSend(m_socket, data, length, 0, address, sizeof to);
}

bool CUdpServer::lockLan(long ms) {
  // The short-level lock counts as taken only when LockLanAcc returns 0.
  return CLanSyncLock::GetInstance()->LockLanAcc(ms, CLanSyncLock::kLockLevelShort) == 0;
}

void CUdpServer::unlockLan() { CLanSyncLock::GetInstance()->UnlockLanAcc(); }

void CUdpServer::setGuiMode(int mode) {
  CRemIntf* m = manager();
  if (m != nullptr && m->deviceApis().setGuiMode != nullptr) m->deviceApis().setGuiMode(mode);
}

bool CUdpServer::hasGui() {
  CRemIntf* m = manager();
  // A GUI is assumed present when the manager supplies progressRange; each drawing call below
  // checks its own callback.
  return m != nullptr && m->deviceApis().progressRange != nullptr;
}

void CUdpServer::drawLogo(int picture, int flags) {
  // Each drawing call is skipped when the manager lacks the callback; arguments are narrowed to
  // the callback's types.
  if (auto f = manager()->deviceApis().drawLogo) f(static_cast<uint16_t>(picture), static_cast<uint8_t>(flags));
}

void CUdpServer::progressRange(int lower, int upper) {
  if (auto f = manager()->deviceApis().progressRange) f(lower, upper);
}

void CUdpServer::progressPos(int position, int colour) {
  if (auto f = manager()->deviceApis().progressPos) f(position, colour);
}

void CUdpServer::progressBorder(int colour) {
  if (auto f = manager()->deviceApis().progressBorder) f(colour);
}

int CUdpServer::progressUpper() {
  auto f = manager()->deviceApis().progressUpper;
  // Returns 0 when the callback is missing.
  return f != nullptr ? f() : 0;
}

int CUdpServer::progressPosition() {
  auto f = manager()->deviceApis().progressPosition;
  // Returns 0 when the callback is missing.
  return f != nullptr ? f() : 0;
}

bool CUdpServer::checkFirmware(const std::string& hostPath) {
  // The staged package at hostPath is checked as a firmware package.
  return CheckStagedUpdatePackage(hostPath, UpdatePackageKind::Firmware);
}

void CUdpServer::addError(int row) {
  CRemIntf* m = manager();
  // The row is narrowed to unsigned short for the callback.
  if (m != nullptr && m->deviceApis().addError != nullptr) m->deviceApis().addError(static_cast<unsigned short>(row));
}

// The download target is kFirmwareFile, mapped through platform::instrumentPathForWrite.
std::string CUdpServer::firmwarePath() { return platform::instrumentPathForWrite(kFirmwareFile); }

// The handler's clock is the same one that RecvAndStoreFirmwareToFile compares the download
// deadline against.
uint64_t CUdpServer::nowMs() { return platform::nowMs(); }
