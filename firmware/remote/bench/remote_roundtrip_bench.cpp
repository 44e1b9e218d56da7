// Round trips per second on loopback over one connection: "*OPC?" and "*IDN?" through
// the SCPI socket (session thread, manager, translator, executor; "*IDN?" reads the
// serial number from the simulated EEPROM every time), beside a plain loopback echo
// server driven by the same client in the same run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CScpiServers.h"
#include "platform/instrument_paths.h"

namespace {

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Sends one message and reads until the answer's line feed.
bool RoundTrip(int fd, const std::string& message, std::string& answer) {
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

// The baseline: a server that sends back every byte it receives.
class EchoServer {
 public:
  EchoServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(m_listen, 1);
    socklen_t size = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &size);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] {
      const int fd = ::accept(m_listen, nullptr, nullptr);
      char buf[4096];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) ::send(fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
      ::close(fd);
    });
  }
  ~EchoServer() {
    m_thread.join();
    ::close(m_listen);
  }
  int port() const { return m_port; }

 private:
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

// The executor and the manager as start-up builds them, with the servers on free
// ports and a thread that runs the main loop's manager turns.
class Instrument {
 public:
  Instrument() {
    m_root = std::filesystem::temp_directory_path() / ("arb_remote_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    platform::setInstrumentRoot(m_root);
    CCntrlReg::initMsgBasePort();
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
    m_manager = std::make_unique<CRemIntf>(
        [](const char* m, char* a, unsigned long n) -> long { return SendToParser(m, a, static_cast<uint32_t>(n)); },
        m_buffers);
    CScpiServers::Config config;
    config.scpiPort = 0;
    config.telnetPort = 0;
    config.address = htonl(INADDR_LOOPBACK);
    m_servers.Start(config, m_manager.get());
    m_loop = std::thread([this] {
      while (!m_stop) {
        m_manager->poll();
        if (!m_manager->lastTurnHadWork()) m_manager->waitForEvent(50);
      }
    });
  }
  ~Instrument() {
    m_servers.Stop();
    m_stop = true;
    m_manager->signalEvent();
    m_loop.join();
    m_manager.reset();
    delete gb_pCInstrument;
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
    std::filesystem::remove_all(m_root);
  }
  int port() { return m_servers.rawServer()->getBoundPort(); }

 private:
  std::filesystem::path m_root;
  CBuffer* m_buffers[2] = {nullptr, nullptr};
  std::unique_ptr<CRemIntf> m_manager;
  CScpiServers m_servers;
  std::atomic<bool> m_stop{false};
  std::thread m_loop;
};

void RunClient(benchmark::State& state, int port, const std::string& message) {
  const int fd = Connect(port);
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  std::string answer;
  for (auto _ : state) {
    if (!RoundTrip(fd, message, answer)) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
  ::close(fd);
}

void BM_LoopbackEchoBaseline(benchmark::State& state) {
  EchoServer echo;
  RunClient(state, echo.port(), "*OPC?\n");
}
BENCHMARK(BM_LoopbackEchoBaseline)->UseRealTime();

void BM_ScpiSocketOpcQuery(benchmark::State& state) {
  Instrument instrument;
  RunClient(state, instrument.port(), "*OPC?\n");
}
BENCHMARK(BM_ScpiSocketOpcQuery)->UseRealTime();

void BM_ScpiSocketIdnQuery(benchmark::State& state) {
  Instrument instrument;
  RunClient(state, instrument.port(), "*IDN?\n");
}
BENCHMARK(BM_ScpiSocketIdnQuery)->UseRealTime();

}  // namespace

namespace {

// The executor's share of a round trip: the command callback alone.
void BM_CommandCallbackOpcQuery(benchmark::State& state) {
  Instrument instrument;
  char answer[1024];
  for (auto _ : state) {
    SendToParser("*OPC?", answer, sizeof answer);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommandCallbackOpcQuery);

}  // namespace
