// The SCPI socket in front of the real translator and executor, in one process: the
// manager is polled by a thread that stands for the main loop, clients use loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "firmware/remote/CScpiServers.h"
#include "firmware/remote/tests/withexec/ExecRig.h"

namespace {

class Client {
 public:
  explicit Client(int port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }
  ~Client() { ::close(m_fd); }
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

class RemoteExecTest : public remote_test::ExecRig {
 protected:
  void SetUp() override {
    ExecRig::SetUp();
    CScpiServers::Config config;
    config.scpiPort = 0;
    config.telnetPort = 0;
    config.address = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(m_servers.Start(config, m_manager.get()), IF_SUCCESS);
    startLoop();
  }
  void TearDown() override {
    m_servers.Stop();
    ExecRig::TearDown();
  }
  int port() { return m_servers.rawServer()->getBoundPort(); }

  CScpiServers m_servers;
};

TEST_F(RemoteExecTest, CommonCommandsAndErrorsOverTheSocket) {
  Client c(port());
  EXPECT_TRUE(std::regex_match(c.query("*IDN?"), std::regex(R"(Kavor Electronics,RV5730D,\d{10},2\.25)")));
  EXPECT_EQ(c.query("*RST;*OPC?"), "1");
  c.send("*CLS\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "0, No error");
  c.send(":NO:SUCH:HEADER\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-100, Command error");
}

TEST_F(RemoteExecTest, BlocksWithoutATargetAreRefusedOnceAndConsumed) {
  Client c(port());
  for (const char* message : {":TRAC:DATA #15AB\nC\n", ":SEQ:DATA #14*RST", ":SYST:FIRM:DATA #13xyz"}) {
    SCOPED_TRACE(message);
    c.send(std::string("*CLS\n") + message + "\n*OPC?\n");
    EXPECT_EQ(c.line(), "1");
    // The refusal (and, for a table, the executor's word on its header) and nothing else:
    // the block's bytes never ran as commands.
    int refusals = 0;
    std::string error;
    while ((error = c.query(":SYST:ERR?")) == "-891, not implemented") ++refusals;
    EXPECT_EQ(error, "0, No error");
    EXPECT_GE(refusals, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(m_root / "tmp" / "firmware.bin"));
}

TEST_F(RemoteExecTest, MalformedHeaderAndOverlongLineReachTheErrorQueue) {
  Client c(port());
  c.send("*CLS\n:TRAC:DATA #0\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-100, Command error");
  c.send(std::string(300, 'A') + "\n");
  EXPECT_EQ(c.query(":SYST:ERR?"), "-234, remote-interface err");
  EXPECT_EQ(c.query(":SYST:ERR?"), "0, No error");
}

}  // namespace
