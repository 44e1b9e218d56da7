#pragma once
// Loopback sockets for the control's tests: a free port bound on 127.0.0.1, and a port
// there that refuses connections at once.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace pctest {

// Binds a TCP socket to a free port of 127.0.0.1: the address (with the port).
inline sockaddr_in bindLoopback(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return a;
}

// A port on 127.0.0.1 that refuses connections: bound, never listening, held while the
// object lives.
class RefusedPort {
 public:
  RefusedPort() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) { m_port = ntohs(bindLoopback(m_fd).sin_port); }
  ~RefusedPort() { ::close(m_fd); }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  int port() const { return m_port; }

 private:
  int m_fd;
  int m_port = 0;
};

}  // namespace pctest
