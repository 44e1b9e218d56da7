/*
 * Runs a fake SCPI server on one background thread that polls a wake pipe, the listening socket
 * and every open connection, feeds each received chunk through a per-connection parser and answers
 * complete messages from the table. Calls from the test thread share the table and the received
 * bytes with that thread under mutex_, and a condition variable wakes waiters as bytes arrive.
 * Closing is deferred: a handler only marks a connection closed, and run closes and drops it after
 * the whole poll round, so the poll set and the connection list stay index-aligned.
 */
#include "services/scpilib/tests/fake/FakeScpiServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "firmware/foundation/CScpiQuoteState.h"

namespace scpitest {

namespace {

// Closes a connection; with `reset` the system sends a reset instead of an orderly close.
void closeConnection(int fd, bool reset) {
  if (reset) {
    // Lingering on with a zero time makes close discard unsent data and send a reset instead of a
    // FIN.
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  ::close(fd);
}

}  // namespace

// Parser state for one connection: the text gathered so far and where it stands within a
// definite-length block header or payload.
struct FakeScpiServer::Conn {
  int fd = -1;
  bool closed = false;
  bool reset = false;   // closed with a reset
  std::string message;  // text of the message being received
  CScpiQuoteState quotes;
  int blockState = 0;   // 0 text, 1 count digit, 2 length digits, 3 payload
  // digitsLeft counts the length digits still to read, and payloadLeft builds the block length
  // from them, then counts the payload bytes still to skip.
  int digitsLeft = 0;
  std::size_t payloadLeft = 0;
};

int connectPlain(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

bool plainQuery(int fd, const char* line) {
  const std::size_t len = std::strlen(line);
  if (::send(fd, line, len, 0) != static_cast<ssize_t>(len)) return false;
  char buf[4096];
  std::size_t got = 0;
  // Reads until the last byte stored is a line end; the count wraps at the buffer size, so a long
  // reply reuses the buffer.
  while (got == 0 || buf[got - 1] != '\n') {
    const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
    if (n <= 0) return false;
    got = (got + static_cast<std::size_t>(n)) % sizeof buf;
  }
  return true;
}

FakeScpiServer::FakeScpiServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address keeps port 0, so the system picks a free port, which getsockname then reads back.
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
    throw std::runtime_error("fake SCPI server: cannot listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // The wake pipe lets the destructor break the thread out of its poll, which has no time-out.
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw std::runtime_error("fake SCPI server: pipe");
  thread_ = std::thread([this] { run(); });
}

FakeScpiServer::~FakeScpiServer() {
  // stop_ is set before the wake byte, so the woken thread sees it and leaves its loop.
  stop_ = true;
  if (::write(wakeFds_[1], "x", 1) < 0) {
  }
  thread_.join();
  ::close(listenFd_);
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
}

void FakeScpiServer::answer(const std::string& message, const std::string& reply) {
  answer(message, FakeAnswer{{reply}, 0, 0, false});
}

void FakeScpiServer::answer(const std::string& message, FakeAnswer a) {
  std::lock_guard lock(mutex_);
  table_[message] = std::move(a);
}

void FakeScpiServer::answerAllQueries(const std::string& reply) {
  std::lock_guard lock(mutex_);
  answerAll_ = true;
  allReply_ = reply;
}

std::string FakeScpiServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> FakeScpiServer::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void FakeScpiServer::clearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
  messages_.clear();
  count_ = 0;
}

bool FakeScpiServer::waitReceived(std::size_t n, int ms) const {
  std::unique_lock lock(mutex_);
  // Bytes count toward n as run adds them, even while recording is off, and clearReceived starts
  // the count again at zero.
  return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return count_ >= n; });
}

void FakeScpiServer::run() {
  std::vector<std::unique_ptr<Conn>> conns;
  char buf[64 * 1024];
  while (!stop_) {
    // Slot 0 is the wake pipe and slot 1 the listener, so connection k sits at slot k+2 for this
    // round.
    std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const auto& c : conns) fds.push_back({c->fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (stop_) break;
    if ((fds[1].revents & POLLIN) != 0) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0 && refusal_ != Refusal::None) {
        ++connections_;
        closeConnection(fd, refusal_ == Refusal::Reset);
      } else if (fd >= 0) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        conns.push_back(std::move(c));
        ++connections_;
      }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Conn& c = *conns[i - 2];
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      // End of file or a receive error marks the connection for closing after this round.
      if (n <= 0) {
        c.closed = true;
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        if (recording_) received_.append(buf, static_cast<std::size_t>(n));
        count_ += static_cast<std::size_t>(n);
      }
      cv_.notify_all();
      onData(c, buf, static_cast<std::size_t>(n));
    }
    for (auto& c : conns) {
      if (c->closed && c->fd >= 0) {
        closeConnection(c->fd, c->reset);
        c->fd = -1;
      }
    }
    conns.erase(std::remove_if(conns.begin(), conns.end(), [](const auto& c) { return c->fd < 0; }), conns.end());
  }
  for (auto& c : conns) ::close(c->fd);
}

void FakeScpiServer::onData(Conn& c, const char* data, std::size_t len) {
  std::size_t i = 0;
  // Bytes after a message whose answer closed the connection are ignored.
  while (i < len && !c.closed) {
    const char ch = data[i];
    switch (c.blockState) {
      case 0:
        ++i;
        if (ch == '\n') {
          std::string message;
          message.swap(c.message);
          c.quotes.reset();
          onMessage(c, message);
          break;
        }
        // With recording off, the kept text stops at 4096 characters; with it on, the whole
        // message is kept.
        if (recording_ || c.message.size() < 4096) c.message += ch;
        // Only a '#' outside quotes starts a block header. For example, "DATA #15hello" reads
        // count digit 1 and length 5, skips five payload bytes, then runs "DATA #15".
        if (c.quotes.outsideAfter(ch) && ch == '#') c.blockState = 1;
        break;
      case 1:
        if (ch >= '1' && ch <= '9') {
          c.digitsLeft = ch - '0';
          c.payloadLeft = 0;
          c.blockState = 2;
          c.message += ch;
          ++i;
        } else {
          // A non-digit or 0 after '#' means no block, so the state goes back to text without
          // consuming ch, and ch is read again as text.
          c.blockState = 0;
        }
        break;
      case 2:
        if (ch >= '0' && ch <= '9') {
          c.payloadLeft = c.payloadLeft * 10 + static_cast<std::size_t>(ch - '0');
          c.message += ch;
          ++i;
          if (--c.digitsLeft == 0) {
            // A zero length such as "#10" ends the block at once, with no payload.
            c.blockState = c.payloadLeft > 0 ? 3 : 0;
            if (c.payloadLeft == 0) endBlock(c);
          }
        } else {
          c.blockState = 0;
        }
        break;
      default: {
        // Payload bytes are skipped, not added to the message, and may span several receives.
        const std::size_t take = std::min(c.payloadLeft, len - i);
        i += take;
        c.payloadLeft -= take;
        if (c.payloadLeft == 0) {
          c.blockState = 0;
          endBlock(c);
        }
        break;
      }
    }
  }
}

// As arbmain does, the message that carries a block is executed at the block's end;
// the line end that may follow is an empty message.
void FakeScpiServer::endBlock(Conn& c) {
  std::string message;
  message.swap(c.message);
  c.quotes.reset();
  onMessage(c, message);
}

void FakeScpiServer::onMessage(Conn& c, const std::string& message) {
  if (message.empty()) return;
  FakeAnswer a;
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    if (recording_) messages_.push_back(message);
    if (auto it = table_.find(message); it != table_.end()) {
      a = it->second;
      found = true;
    } else if (answerAll_ && message.find('?') != std::string::npos) {
      a.pieces = {allReply_};
      found = true;
    }
  }
  if (!found) return;
  const int delay = a.delayMs + delayMs_;
  // This sleeps on the server thread, so every connection waits, not just this one.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  if (a.close) {
    // The close is only marked here; run closes the connection after the pieces below are sent.
    c.closed = true;
    c.reset = a.reset;
  }
  for (std::size_t k = 0; k < a.pieces.size(); ++k) {
    if (k > 0 && a.pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.pauseMs));
    const std::string& p = a.pieces[k];
    std::size_t off = 0;
    while (off < p.size()) {
      const ssize_t n = ::send(c.fd, p.data() + off, p.size() - off, MSG_NOSIGNAL);
      // A failed send marks the connection closed and drops the rest of the answer.
      if (n <= 0) {
        c.closed = true;
        return;
      }
      off += static_cast<std::size_t>(n);
    }
  }
}

}  // namespace scpitest
