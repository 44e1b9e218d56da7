/*
 * Puts the TCP/IP server on the loopback address, with port 0, in front of the executor rig, and
 * gives tests a blocking line client. SetUp stops if the rig's setup failed, and starts the loop
 * thread only once the server is open. TearDown destroys the server before the rig's teardown,
 * because the server holds the manager that the rig then frees.
 */
#pragma once
// The SCPI socket servers in front of the real executor rig, polled by the rig's loop
// thread, and a loopback client that reads answer lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "firmware/remote/CTcpipServer.h"
#include "firmware/remote/tests/withexec/ExecRig.h"

namespace remote_test {

class Client {
 public:
  // The connect is checked with EXPECT, so a failed connect does not stop the test.
  explicit Client(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~Client() { close(); }
  void close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE in the
  // test process.
  void send(const std::string& s) { ASSERT_EQ(::send(m_fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size()); }
  // One answer line, without its line feed.
  std::string line() {
    std::string out;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
      const auto end = m_pending.find('\n');
      if (end != std::string::npos) {
        out = m_pending.substr(0, end);
        m_pending.erase(0, end + 1);
        return out;
      }
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        m_pending.append(buf, static_cast<std::size_t>(n));
      }
    }
    return "<no answer>";
  }
  std::string query(const std::string& q) {
    send(q + "\n");
    return line();
  }

 private:
  int m_fd;
  std::string m_pending;
};

class SocketExecRig : public ExecRig {
 protected:
  void SetUp() override {
    ExecRig::SetUp();
    if (HasFatalFailure()) return;
    m_server = std::make_unique<CTcpipServer>(0, nullptr, nullptr, nullptr, htonl(INADDR_LOOPBACK), m_manager.get());
    ASSERT_EQ(m_server->Init(), IF_SUCCESS);
    startLoop();
  }
  void TearDown() override {
    if (m_server) m_server->Close();
    m_server.reset();
    ExecRig::TearDown();
  }
  // The server was made with port 0, so getBoundPort gives the port that was actually bound.
  int port() { return m_server->getBoundPort(); }

  // The raw socket on any free loopback port.
  std::unique_ptr<CTcpipServer> m_server;
};

}  // namespace remote_test
