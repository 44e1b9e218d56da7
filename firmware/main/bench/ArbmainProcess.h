#pragma once
// The real arbmain process for the round-trip benchmarks: started under a private root on
// free loopback ports, served once it answers, ended with SIGTERM. Also the client's round
// trip: one message, then the answer up to its line feed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "firmware/remote/bench/LoopbackConnect.h"

extern char** environ;

namespace arbmain_bench {

using Clock = std::chrono::steady_clock;

inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Sends one message and reads until the answer's line feed.
inline bool RoundTrip(int fd, const std::string& message, std::string& answer) {
  if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) return false;
  answer.clear();
  char buf[1024];
  while (answer.empty() || answer.back() != '\n') {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    answer.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

// One arbmain process under a private root on free ports, started once for the run and
// ended with SIGTERM.
class ArbmainProcess {
 public:
  // `extraEnv` ("NAME=VALUE" entries) is added to this process's environment.
  explicit ArbmainProcess(const std::vector<std::string>& extraEnv = {}) {
    char tmpl[] = "/tmp/arbmain-bench-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    m_dir = tmpl;
    m_port = FreePort();
    const std::string out = (m_dir / "out.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, STDOUT_FILENO, STDERR_FILENO);
    std::string args[] = {ARBMAIN_PATH,
                          "--root",
                          (m_dir / "root").string(),
                          "--scpi-port",
                          std::to_string(m_port),
                          "--telnet-port",
                          std::to_string(FreePort()),
                          "--udp-port",
                          std::to_string(FreePort()),
                          "--no-boot-wait"};
    char* argv[std::size(args) + 1] = {};
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    std::vector<std::string> extra = extraEnv;
    for (std::string& e : extra) env.push_back(e.data());
    env.push_back(nullptr);
    if (::posix_spawn(&m_pid, argv[0], &fa, nullptr, argv, env.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    // Served once a connection is accepted and answered.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (m_pid > 0 && Clock::now() < deadline) {
      const int fd = ConnectLoopback(m_port);
      std::string answer;
      const bool up = fd >= 0 && RoundTrip(fd, "*OPC?\n", answer);
      if (fd >= 0) ::close(fd);
      if (up) {
        m_ready = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~ArbmainProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }
  bool ready() const { return m_ready; }
  int port() const { return m_port; }
  // The private root's directory (files the benchmark asks arbmain to write go there).
  const std::filesystem::path& dir() const { return m_dir; }

 private:
  std::filesystem::path m_dir;
  pid_t m_pid = -1;
  int m_port = 0;
  bool m_ready = false;
};

}  // namespace arbmain_bench
