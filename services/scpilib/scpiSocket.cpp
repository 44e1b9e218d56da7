/*
 * Provides the socket layer under both transports. connectLocal connects to localhost on the
 * configured port. sendAll pushes bytes with non-blocking sends and polls for room. receiveReply
 * reads exactly one framed reply by peeking, then consuming only the bytes the framer takes. The
 * port and reply time-out are atomics read on each call, and replyFailure and errnoFailure turn
 * results into ReplyFailure, where an answer already seen makes a close Lost.
 */
#include "services/scpilib/scpiSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "services/scpilib/CScpiReplyFramer.h"

namespace {
// The atomics let other threads change the port and time-out. A new port takes effect on the next
// connectLocal, which then resolves again.
std::atomic<int> g_scpiPort{scpi_port};
std::atomic<std::uint32_t> g_replyTimeoutMs{kScpiDefaultReplyTimeoutMs};
}  // namespace

void scpiLib_SetScpiPort(int port) { g_scpiPort = port; }
int scpiLib_GetScpiPort() { return g_scpiPort; }
void scpiLib_SetReplyTimeoutMs(std::uint32_t ms) { g_replyTimeoutMs = ms; }
std::uint32_t scpiLib_GetReplyTimeoutMs() { return g_replyTimeoutMs; }

namespace scpilib {
namespace {

int remainingMs(Deadline deadline) {
  // A deadline in the past gives 0, a poll that does not wait. The cap at 2^30 ms keeps the value
  // within int.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Connects one address; a non-blocking connect in progress is waited for (loopback:
// at once) so that a refused address can be told from an accepted one.
int connectOne(const addrinfo& ai, bool nonBlocking) {
  // The socket is created non-blocking so the connect can be bounded by the reply time-out.
  // Blocking mode is restored at the end when asked for.
  const int fd = ::socket(ai.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return -1;
  // The 1-second receive time-out applies to recv calls that block on this socket.
  timeval tv{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int rc = ::connect(fd, ai.ai_addr, ai.ai_addrlen);
  if (rc != 0 && errno == EINPROGRESS) {
    // Once the socket is writable, SO_ERROR tells an accepted connect from a refused one. A wait
    // that ends otherwise is reported as ETIMEDOUT.
    if (waitReady(fd, POLLOUT, deadlineIn(scpiLib_GetReplyTimeoutMs())) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      rc = err == 0 ? 0 : -1;
      errno = err;
    } else {
      errno = ETIMEDOUT;
    }
  }
  if (rc != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  if (!nonBlocking) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

namespace {

// The addresses of "localhost" in the order they are tried (IPv4 first), resolved once
// per port: the name service is not asked again for every page and query.
struct LocalAddresses {
  int port = -1;
  std::vector<sockaddr_storage> addrs;
  std::vector<socklen_t> lens;
};

bool resolveLocal(LocalAddresses& cache, int port) {
  // The cache is per thread and per port, so a repeated call with the same port skips the name
  // service.
  if (cache.port == port && !cache.addrs.empty()) return true;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo("localhost", service.c_str(), &hints, &list) != 0 || list == nullptr) return false;
  std::vector<const addrinfo*> order;
  for (const addrinfo* p = list; p != nullptr; p = p->ai_next) order.push_back(p);
  // The stable partition moves IPv4 first and keeps the resolver's order within each family.
  std::stable_partition(order.begin(), order.end(), [](const addrinfo* p) { return p->ai_family == AF_INET; });
  // The cache is replaced only after a successful lookup; a failed one leaves it as it was.
  cache = {};
  cache.port = port;
  for (const addrinfo* p : order) {
    sockaddr_storage ss{};
    std::memcpy(&ss, p->ai_addr, p->ai_addrlen);
    cache.addrs.push_back(ss);
    cache.lens.push_back(p->ai_addrlen);
  }
  ::freeaddrinfo(list);
  return true;
}

}  // namespace

int connectLocal(bool nonBlocking) {
  static thread_local LocalAddresses cache;
  if (!resolveLocal(cache, scpiLib_GetScpiPort())) {
    errno = EHOSTUNREACH;
    return -1;
  }
  int lastErr = ECONNREFUSED;
  for (std::size_t i = 0; i < cache.addrs.size(); ++i) {
    addrinfo ai{};
    ai.ai_family = cache.addrs[i].ss_family;
    ai.ai_addr = reinterpret_cast<sockaddr*>(&cache.addrs[i]);
    ai.ai_addrlen = cache.lens[i];
    const int fd = connectOne(ai, nonBlocking);
    if (fd >= 0) return fd;
    lastErr = errno;
    // Made and reset at once: the instrument turned the connection away.
    if (lastErr == ECONNRESET) break;
  }
  errno = lastErr;
  return -1;
}

int waitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, remainingMs(deadline));
    // An interrupted poll restarts with the time left, so the deadline still holds.
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    return rc == 0 ? 0 : 1;
  }
}

int sendAll(int fd, const char* data, std::size_t len, int flags, std::uint32_t timeoutMs) {
  std::size_t offs = 0;
  while (offs < len) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of SIGPIPE. MSG_DONTWAIT keeps each send
    // from blocking, even on a blocking socket.
    const ssize_t n = ::send(fd, data + offs, len - offs, flags | MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      offs += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The deadline restarts for each wait, so timeoutMs bounds each stall rather than the whole
      // send.
      const int ready = waitReady(fd, POLLOUT, deadlineIn(timeoutMs));
      if (ready == 0) errno = ETIMEDOUT;
      if (ready != 1) return -1;
      continue;
    }
    return -1;
  }
  return 0;
}

ReplyResult receiveReply(int fd, std::string& out, std::size_t keepLimit, Deadline deadline, std::size_t* total,
                         FirstWait firstWait) {
  CScpiReplyFramer framer;
  std::size_t count = 0;
  std::size_t kept = 0;
  char buf[64 * 1024];
  // With BlockingRecv, the first wait is the recv itself under the socket's receive time-out, and
  // EAGAIN there means a time-out.
  bool waitInRecv = firstWait == FirstWait::BlockingRecv;
  for (;;) {
    ssize_t n;
    if (waitInRecv) {
      waitInRecv = false;
      n = ::recv(fd, buf, sizeof buf, MSG_PEEK);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kReplyTimeout;
    } else {
      // A reply is usually not there yet when this is called: wait first, then look.
      const int ready = waitReady(fd, POLLIN, deadline);
      if (ready == 0) return kReplyTimeout;
      if (ready < 0) return kReplyError;
      n = ::recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    }
    if (n > 0) {
      // The framer sees everything peeked; only the count it returns is then consumed.
      const std::size_t take = framer.feed(buf, static_cast<std::size_t>(n));
      // Consume exactly the reply's bytes; what follows stays in the socket.
      ssize_t got;
      while ((got = ::recv(fd, buf, take, MSG_DONTWAIT)) < 0 && errno == EINTR) {
      }
      // A consume shorter than the framed count leaves the stream misaligned and is reported as an
      // error.
      if (got != static_cast<ssize_t>(take)) return kReplyError;
      // Bytes beyond keepLimit are consumed but not kept, while total still counts them, which is
      // how callers detect an oversize reply. With keepLimit 255 and a 300-byte reply, 255 are
      // kept and total is 300.
      const std::size_t keep = std::min(take, keepLimit - kept);
      out.append(buf, keep);
      kept += keep;
      count += take;
      if (total != nullptr) *total = count;
      if (framer.complete()) return kReplyComplete;
      continue;
    }
    if (n == 0) return kReplyClosed;
    if (errno == ECONNRESET || errno == EPIPE) return kReplyReset;
    // EINTR and a spurious EAGAIN loop back to wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return kReplyError;
  }
}

ReplyFailure replyFailure(ReplyResult r, bool answered) {
  switch (r) {
    case kReplyComplete: return ReplyFailure::None;
    case kReplyTimeout: return ReplyFailure::NoReply;
    case kReplyClosed:
    case kReplyReset: return answered ? ReplyFailure::Lost : ReplyFailure::ClosedBeforeAnswer;
    case kReplyError: break;
  }
  return ReplyFailure::Lost;
}

ReplyFailure errnoFailure(int err, bool answered) {
  // Only a broken pipe or a reset before any answer is ClosedBeforeAnswer. Every other errno is
  // Lost.
  return (err == EPIPE || err == ECONNRESET) && !answered ? ReplyFailure::ClosedBeforeAnswer : ReplyFailure::Lost;
}

}  // namespace scpilib
