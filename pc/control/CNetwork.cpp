/*
 * Connects a TCP client socket to the instrument and moves SCPI text over it. The constructor
 * opens the connection with a non-blocking connect bounded by a timeout and a cancel descriptor,
 * then switches the socket to blocking with a receive timeout. Write and WriteBlock send through
 * the one send buffer, while Query drops stray input, sends its line and reads the whole reply. A
 * failed send or reply closes the socket and keeps the first Failure, using m_answered to tell
 * whether the peer had answered before. m_mayBeAnswered links writes to the next query: a line
 * with a query mark or a block sets it, and Query clears it.
 */
#include "pc/control/CNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pc/control/Trace.h"
#include "services/scpilib/scpiSocket.h"

namespace pc {
namespace {

// The system's text of an error number, "??" when it has none.
const char* errText(int err) {
  const char* text = ::strerrordesc_np(err);
  return text != nullptr ? text : "??";
}

// Waits for a non-blocking connect to finish, for the cancel descriptor or until
// timeoutMs (0: no limit of its own) has passed; 0 connected, else -1 with errno
// (ETIMEDOUT at the limit).
int finishConnect(int fd, int cancelFd, std::uint32_t timeoutMs) {
  // The cancel descriptor is watched only when one is given; with n of 1, poll never looks at the
  // second entry.
  pollfd p[2] = {{fd, POLLOUT, 0}, {cancelFd, POLLIN, 0}};
  const nfds_t n = cancelFd >= 0 ? 2 : 1;
  const scpilib::Deadline deadline = scpilib::deadlineIn(timeoutMs);
  for (;;) {
    int wait = -1;
    // Without a limit the wait is -1, blocking. Otherwise the time left is rounded up, so 0.3 ms
    // left waits 1 ms instead of polling with 0 before the deadline.
    if (timeoutMs != 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - scpilib::Clock::now()).count();
      wait = static_cast<int>(std::max<std::int64_t>(left, 0));
    }
    const int rc = ::poll(p, n, wait);
    // A retry after EINTR recomputes the time left from the same deadline, so signals never extend
    // the total wait.
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    if (rc == 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    break;
  }
  // Cancel is checked before the connect's outcome, so a cancel arriving together with a finished
  // connect still fails with ECANCELED.
  if (n == 2 && (p[1].revents & POLLIN) != 0) {
    errno = ECANCELED;
    return -1;
  }
  int err = 0;
  socklen_t len = sizeof err;
  // Writability only says the connect ended; SO_ERROR gives its outcome (for example
  // ECONNREFUSED), which is moved into errno for the caller.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -1;
  if (err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}

// A reply is waited for in the receive itself, which the deadline of the channel bounds.
void setReceiveTimeout(int fd, std::uint32_t ms) {
  // Splits milliseconds into seconds and microseconds: 4000 ms gives {4, 0}, 1500 ms gives {1,
  // 500000}.
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

int init_ip_addr(const char* host, sockaddr_in* address, const char* port) {
  if (address == nullptr) return -1;
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  if (host != nullptr) {
    in_addr_t a = ::inet_addr(host);
    // inet_addr gives INADDR_NONE both for bad text and for the broadcast address, so that one
    // text is kept before falling back to a name lookup.
    if (a == INADDR_NONE && std::strcmp(host, "255.255.255.255") != 0) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return -1;
      // Only the first IPv4 result of the lookup is used.
      a = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
      ::freeaddrinfo(list);
    }
    address->sin_addr.s_addr = a;
  }
  // The port is checked after the host, so the address may already be filled when -1 comes back
  // for a missing port.
  if (port == nullptr || *port == '\0') return -1;
  char* end = nullptr;
  errno = 0;
  // Base 0 reads "8080" as decimal, "0x1F90" as hex and "010" as octal 8. Only a text consumed
  // whole counts as a number, so "80tcp" goes to the service lookup.
  const unsigned long number = std::strtoul(port, &end, 0);
  if (end != port && *end == '\0') {
    // A number above 65535, or one that overflowed, fails instead of being truncated into a port.
    if (errno != 0 || number > 0xFFFF) return -1;
    address->sin_port = htons(static_cast<std::uint16_t>(number));
    return 0;
  }
  servent entry{};
  servent* found = nullptr;
  char buf[1024];
  if (::getservbyname_r(port, "tcp", &entry, buf, sizeof buf, &found) != 0 || found == nullptr) return -1;
  // s_port is already in network order, so it is stored without htons.
  address->sin_port = static_cast<in_port_t>(found->s_port);
  return 0;
}

CNetwork::CNetwork(const char* ip, const char* port, int cancelFd, std::uint32_t connectTimeoutMs)
    : m_cancelFd(cancelFd), m_connectTimeoutMs(connectTimeoutMs) {
  write_trace("INF: %s(ip_addr, port) (%d): beginning.\n", "CNetwork::CNetwork", __LINE__);
  // On failure m_socket stays -1 and no send buffer is allocated, so every later send and receive
  // returns -1 at once.
  m_socket = Open(ip, port);
  if (m_socket < 0) {
    write_trace("ERR: %s() (%d): Can't connect to the device.\n", "CNetwork::CNetwork", __LINE__);
    return;
  }
  // With nothrow, a failed allocation leaves m_sendBuf null, which sendLine and WriteBlock check,
  // instead of throwing out of the constructor.
  m_sendBuf.reset(new (std::nothrow) char[kSendBufSize]);
  if (!m_sendBuf) write_trace("ERR: %s() (%d): Can't allocate the requested memory.\n", "CNetwork::CNetwork", __LINE__);
}

CNetwork::~CNetwork() {
  if (m_socket >= 0) ::close(m_socket);
}

int CNetwork::Open(const char* ip, const char* port) {
  static constexpr const char* kFunc = "CNetwork::Open";
  // EINVAL stands until a later step sets its own error, so an empty argument or a failed address
  // lookup reports EINVAL.
  m_connectError = EINVAL;
  if (ip == nullptr || *ip == '\0') {
    write_trace("ERR: %s() (line %d): The IP address is empty.\n", kFunc, __LINE__);
    return -1;
  }
  if (port == nullptr || *port == '\0') {
    write_trace("ERR: %s() (line %d): The port is empty.\n", kFunc, __LINE__);
    return -1;
  }
  write_trace("INF: %s() (line %d): IPADDR='%s', PORT=%s.\n", kFunc, __LINE__, ip, port);
  int fd = -1;
  sockaddr_in address{};
  if (init_ip_addr(ip, &address, port) != 0) {
    write_trace("ERR: %s() (line %d): init_ip_addr() failed.\n", kFunc, __LINE__);
  } else if ((fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0) {
    const int err = errno;
    m_connectError = err;
    write_trace("ERR: %s() (line %d): socket() failed, errno=%d (%s).\n", kFunc, __LINE__, err, errText(err));
  } else {
    // Non-blocking only for the connect, so that the wait can be bounded and cancelled; the flag
    // is cleared again once connected, so sends and reads block within their timeouts.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // An immediate success or failure skips the wait; EINPROGRESS is the usual result of a
    // non-blocking connect.
    if (rc != 0 && errno == EINPROGRESS) rc = finishConnect(fd, m_cancelFd, m_connectTimeoutMs);
    if (rc != 0) {
      const int err = errno;
      m_connectError = err;
      // Made and reset at once: the instrument turned the connection away.
      if (err == ECONNRESET) m_failure = Failure::ClosedBeforeAnswer;
      write_trace("ERR: %s() (line %d): connect() failed, errno=%d (%s).\n", kFunc, __LINE__, err, errText(err));
      ::close(fd);
      fd = -1;
    } else {
      // A new connection starts with no recorded failure and no answer seen.
      m_connectError = 0;
      m_failure = Failure::None;
      m_answered = false;
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      // Every write is a whole message: without this a command followed by its
      // read-back query waits for a delayed acknowledgement.
      int on = m_noDelay ? 1 : 0;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      setReceiveTimeout(fd, m_timeoutMs);
    }
  }
  write_trace("INF: End of %s() (line %d): Status=%s.\n", kFunc, __LINE__, fd >= 0 ? "OK" : "Err");
  return fd;
}

void CNetwork::SetTimeoutMs(std::uint32_t ms) {
  m_timeoutMs = ms;
  if (m_socket >= 0) setReceiveTimeout(m_socket, ms);
}

void CNetwork::SetNoDelay(bool on) {
  m_noDelay = on;
  if (m_socket < 0) return;
  int value = on ? 1 : 0;
  ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value);
}

std::int32_t CNetwork::Close() {
  std::lock_guard lock(m_closeLock);
  if (m_socket >= 0) {
    ::close(m_socket);
    m_socket = -1;
  }
  // Returns 1 whether or not a socket was open.
  return 1;
}

void CNetwork::Shutdown() {
  std::lock_guard lock(m_closeLock);
  if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

int CNetwork::SendBytes(const char* data, std::size_t length, bool more) {
  // The pieces of a block before the last are sent as "more to come": the system fills
  // whole segments with them instead of pushing each piece on its own.
  if (scpilib::sendAll(m_socket, data, length, more ? MSG_MORE : 0, m_timeoutMs) == 0) return 0;
  // errno is saved before the trace call, which could change it.
  const int err = errno;
  write_trace("ERR: %s() (%d): send failed, errno=%d (%s).\n", "CNetwork::SendBytes", __LINE__, err, errText(err));
  // Part of a message may have gone out: nothing later on this connection could be trusted.
  Close();
  // Only the first failure is kept; m_answered decides whether it is classed as before or after
  // the first answer.
  if (m_failure == Failure::None) m_failure = scpilib::errnoFailure(err, m_answered);
  return -1;
}

std::int32_t CNetwork::sendLine(const char* text, std::uint32_t length) {
  // A null text sends a bare "\n".
  if (text == nullptr) length = 0;
  // The buffer holds the line plus its newline, so 32000 bytes is the longest line and 32001 is
  // refused.
  if (length >= kSendBufSize) {
    write_trace("ERR: %s() (%d): Buffer overload.\n", "CNetwork::Write", __LINE__);
    return -1;
  }
  if (m_socket < 0 || !m_sendBuf) return -1;
  if (length != 0) std::memcpy(m_sendBuf.get(), text, length);
  m_sendBuf[length] = '\n';
  return SendBytes(m_sendBuf.get(), length + 1, false) == 0 ? 0 : -1;
}

std::int32_t CNetwork::Write(const char* text, std::uint32_t length, std::uint32_t* sent) {
  if (sendLine(text, length) != 0) return -1;
  // A '?' anywhere in the line makes the next Query drain input first. The sent count includes the
  // newline, so "*RST" reports 5.
  if (length != 0 && std::memchr(text, '?', length) != nullptr) m_mayBeAnswered = true;
  if (sent != nullptr) *sent = (text == nullptr ? 0 : length) + 1;
  return 0;
}

std::int32_t CNetwork::WriteBlock(const void* data, std::uint32_t length) {
  if (m_socket < 0 || !m_sendBuf) return -1;
  if (length == 0) return 0;
  if (data == nullptr) return -1;
  // Pieces are always 32000 bytes; piece exceeds that only when length / 32000 reaches 32000, so
  // blocks of 1,024,000,000 bytes or more are refused.
  const std::uint32_t piece = std::max(kBlockPieceSize, length / kBlockPieceSize + 1);
  if (piece > kBlockPieceSize) {
    write_trace("ERR: %s() (%d): Buffer overload.\n", "CNetwork::WriteBlock", __LINE__);
    return -1;
  }
  m_mayBeAnswered = true;
  const auto* bytes = static_cast<const char*>(data);
  // For example 70,000 bytes go out as 32000, 32000 and 6000, the first two flagged as more to
  // come.
  for (std::uint32_t offset = 0; offset < length;) {
    const std::uint32_t n = std::min(piece, length - offset);
    std::memcpy(m_sendBuf.get(), bytes + offset, n);
    offset += n;
    if (SendBytes(m_sendBuf.get(), n, offset < length) != 0) return -1;
  }
  return 0;
}

std::int32_t CNetwork::Read(char* buffer, std::uint32_t size, std::uint32_t* length) {
  if (buffer == nullptr || size == 0 || m_socket < 0) return -1;
  buffer[0] = '\0';
  // Waits up to the timeout for input; anything but readiness fails without reading.
  if (scpilib::waitReady(m_socket, POLLIN, scpilib::deadlineIn(m_timeoutMs)) != 1) return -1;
  ssize_t n;
  // size - 1 leaves room for the terminator; the receive is retried only on EINTR.
  while ((n = ::recv(m_socket, buffer, size - 1, 0)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return -1;
  m_answered = true;
  buffer[n] = '\0';
  // Only the first line is returned: anything after the first CR or LF that came in the same
  // receive is cut off and lost.
  const std::size_t end = std::strcspn(buffer, "\r\n");
  buffer[end] = '\0';
  if (length != nullptr) *length = static_cast<std::uint32_t>(end);
  return 0;
}

void CNetwork::dropUnasked() {
  char buf[4096];
  std::size_t dropped = 0;
  for (;;) {
    // MSG_DONTWAIT drains only what has already arrived; the loop ends on no data, on the peer
    // closing (0) or on an error.
    const ssize_t n = ::recv(m_socket, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      dropped += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  if (dropped != 0) {
    // Dropped bytes still count as an answer, so a later loss is classed as after answering.
    m_answered = true;
    write_trace("WRN: %s() (%d): %lu bytes arrived unasked and were dropped.\n", "CNetwork::Query", __LINE__,
                static_cast<unsigned long>(dropped));
  }
}

std::int32_t CNetwork::Query(const char* text, std::uint32_t length, char* reply, std::uint32_t* replyLength,
                             std::uint32_t size) {
  if (reply == nullptr) size = 0;
  if (size != 0) reply[0] = '\0';
  if (replyLength != nullptr) *replyLength = 0;
  // Only what went out since the last query can have been answered unasked; looking
  // before every query would cost a system call per transaction.
  if (m_socket >= 0 && m_mayBeAnswered) dropUnasked();
  m_mayBeAnswered = false;
  if (sendLine(text, length) != 0) return -1;
  std::string out;
  std::size_t total = 0;
  // Reply bytes beyond size - 1 are not stored, while total counts all received bytes; size 64
  // keeps 63 bytes and the terminator.
  const std::size_t keep = size != 0 ? size - 1 : 0;
  const scpilib::ReplyResult r = scpilib::receiveReply(m_socket, out, keep, scpilib::deadlineIn(m_timeoutMs), &total,
                                                       scpilib::FirstWait::BlockingRecv);
  m_answered = m_answered || total > 0;
  if (r != scpilib::kReplyComplete) {
    write_trace("ERR: %s() (%d): %s.\n", "CNetwork::Query", __LINE__,
                r == scpilib::kReplyTimeout  ? "no reply within the time-out, the connection is closed"
                : r == scpilib::kReplyClosed ? "the peer closed the connection"
                : r == scpilib::kReplyReset  ? "the peer reset the connection"
                                             : "waiting for the reply failed");
    Close();
    if (m_failure == Failure::None) m_failure = scpilib::replyFailure(r, m_answered);
    // A timeout gives kQueryNoReply, a peer close -1, and a reset or other failure
    // kQueryWaitFailed.
    if (r == scpilib::kReplyTimeout) return kQueryNoReply;
    return r == scpilib::kReplyClosed ? -1 : kQueryWaitFailed;
  }
  // Strips one "\n" then one "\r", so "1.5\r\n" gives "1.5" with length 3.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  if (size != 0) {
    std::memcpy(reply, out.data(), out.size());
    reply[out.size()] = '\0';
  }
  if (replyLength != nullptr) *replyLength = static_cast<std::uint32_t>(out.size());
  return 0;
}

}  // namespace pc
