// Round trips per second on loopback over one connection, against the real arbmain
// process (its main loop with its idle wait, the session thread, the manager, the
// translator and the executor; "*IDN?" reads the serial number from the simulated EEPROM
// every time), beside a plain echo server driven by the same client in the same run.
// Every server runs in a process of its own, as arbmain does.
// The client sends one message and waits for its answer before it sends the next.
//
// Each arbmain row carries "vs_echo": its rate divided by the echo row's rate of this
// run, and "vs_handoff": divided by the rate of a server of arbmain's shape (a receiving
// thread handing each line to an answering thread) without the instrument. The
// executor's share of a round trip (the command callback alone, in this process) is
// measured last. The "InTurns" rows alternate bursts to the echo server and to arbmain
// on two connections of one client and give the median of the bursts' ratios (the
// hand-over server's row the same way).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/main/bench/ArbmainProcess.h"
#include "firmware/remote/bench/LoopbackConnect.h"
#include "platform/instrument_paths.h"

namespace {

using arbmain_bench::ArbmainProcess;
using arbmain_bench::Clock;
using arbmain_bench::RoundTrip;

// A listening socket on a free loopback port, served by a child process of its own (as
// arbmain is a process of its own, so a round trip crosses processes in every row).
class ChildServer {
 public:
  template <typename Serve>
  explicit ChildServer(Serve serve) {
    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd, 1);
    socklen_t size = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &size);
    m_port = ntohs(addr.sin_port);
    m_pid = ::fork();
    if (m_pid == 0) {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      serve(fd);
      ::close(fd);
      ::_exit(0);
    }
    ::close(listenFd);
  }
  ~ChildServer() {
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
  }
  int port() const { return m_port; }

 private:
  int m_port = 0;
  pid_t m_pid = -1;
};

// The baseline: a server that sends back every byte it receives.
void Echo(int fd) {
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) ::send(fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
}

// The floor of a server built as arbmain is: a receiving thread that reads the socket and
// hands each line over a pipe to a second thread, which answers "1" - the shape of the
// session thread and the main loop, without the instrument. Its rate beside the plain
// echo shows what the hand-over itself costs on this machine.
class HandOff {
 public:
  explicit HandOff(int fd) : m_fd(fd) {
    if (::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
    std::thread answerer([this] { answer(); });
    receive();
    answerer.join();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
  }

 private:
  void receive() {
    char buf[3008];
    for (;;) {
      pollfd p{m_fd, POLLIN, 0};
      ::poll(&p, 1, -1);
      const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\n') continue;
        {
          std::lock_guard<std::mutex> lock(m_mutex);
          ++m_lines;
        }
        const char one = 1;
        (void)!::write(m_pipe[1], &one, 1);
      }
    }
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    const char one = 1;
    (void)!::write(m_pipe[1], &one, 1);
  }
  void answer() {
    for (;;) {
      bool line = false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lines > 0) {
          --m_lines;
          line = true;
        } else if (m_done) {
          break;
        }
      }
      if (line) {
        ::send(m_fd, "1\n", 2, MSG_NOSIGNAL);
        continue;
      }
      pollfd p{m_pipe[0], POLLIN, 0};
      ::poll(&p, 1, 250);
      char buf[256];
      (void)!::read(m_pipe[0], buf, sizeof buf);
    }
  }

  int m_fd;
  int m_pipe[2] = {-1, -1};
  std::mutex m_mutex;
  long m_lines = 0;
  bool m_done = false;
};

ArbmainProcess& Arbmain() {
  static ArbmainProcess process;
  return process;
}

// Rate of the echo row of this run, 0 until it ran.
double g_echoRate = 0;

// Runs the client against the port; the round trips per second.
double RunClient(benchmark::State& state, int port, const std::string& message) {
  const int fd = ConnectLoopback(port);
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return 0;
  }
  std::string answer;
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!RoundTrip(fd, message, answer)) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
  return seconds > 0 ? static_cast<double>(state.iterations()) / seconds : 0;
}

void BM_EchoServerBaseline(benchmark::State& state) {
  ChildServer echo(Echo);
  g_echoRate = RunClient(state, echo.port(), "*OPC?\n");
}
BENCHMARK(BM_EchoServerBaseline)->UseRealTime();

// Rate of the hand-over row of this run, 0 until it ran.
double g_handOffRate = 0;

void BM_HandOffServerBaseline(benchmark::State& state) {
  ChildServer server([](int fd) { HandOff{fd}; });
  g_handOffRate = RunClient(state, server.port(), "*OPC?\n");
  if (g_echoRate > 0) state.counters["vs_echo"] = g_handOffRate / g_echoRate;
}
BENCHMARK(BM_HandOffServerBaseline)->UseRealTime();

// The round trips per second of the message; 0 when arbmain did not start.
double ArbmainRoundTrip(benchmark::State& state, const char* message) {
  if (!Arbmain().ready()) {
    state.SkipWithError("arbmain did not start");
    return 0;
  }
  const double rate = RunClient(state, Arbmain().port(), message);
  if (g_echoRate > 0) state.counters["vs_echo"] = rate / g_echoRate;
  if (g_handOffRate > 0) state.counters["vs_handoff"] = rate / g_handOffRate;
  return rate;
}

// Rate of the "*OPC?" row of this run, 0 until it ran.
double g_opcRate = 0;

void BM_ArbmainOpcQuery(benchmark::State& state) { g_opcRate = ArbmainRoundTrip(state, "*OPC?\n"); }
BENCHMARK(BM_ArbmainOpcQuery)->UseRealTime();

// A modulation parameter set and read back in one message; "vs_opc" is its rate divided
// by the "*OPC?" row's.
void BM_ArbmainModulationParameter(benchmark::State& state) {
  const double rate = ArbmainRoundTrip(state, ":AM:DEPT 60;:AM:DEPT?\n");
  if (g_opcRate > 0) state.counters["vs_opc"] = rate / g_opcRate;
}
BENCHMARK(BM_ArbmainModulationParameter)->UseRealTime();

// Seconds per pair of messages of the last fixed-mode row, 0 until it ran.
double g_fixedPairSeconds = 0;

// Each iteration sends ":MOD:TYPE QAM" and then ":MOD:TYPE OFF" (each with "*OPC?"): in the
// modulation mode each message designs and writes its wave (the default 16-QAM I/Q design
// of 16 segments of 8,000 points, then the 1,280-point carrier), in the fixed mode they only
// set the parameter. The modulation row gives the points written per second and "vs_fixed",
// its time per pair divided by the fixed-mode row's.
constexpr double kPointsPerPair = 16 * 8000 + 1280;

void ModulationTypePairs(benchmark::State& state, const char* mode) {
  if (!Arbmain().ready()) {
    state.SkipWithError("arbmain did not start");
    return;
  }
  const int fd = ConnectLoopback(Arbmain().port());
  std::string answer;
  if (fd < 0 || !RoundTrip(fd, std::string(":FUNC:MODE ") + mode + ";*OPC?\n", answer)) {
    state.SkipWithError("connect failed");
    if (fd >= 0) ::close(fd);
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!RoundTrip(fd, ":MOD:TYPE QAM;*OPC?\n", answer) || !RoundTrip(fd, ":MOD:TYPE OFF;*OPC?\n", answer)) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  RoundTrip(fd, ":FUNC:MODE FIX;*OPC?\n", answer);
  ::close(fd);
  if (state.iterations() == 0 || seconds <= 0) return;
  const double perPair = seconds / static_cast<double>(state.iterations());
  if (std::string(mode) == "FIX") {
    g_fixedPairSeconds = perPair;
    return;
  }
  state.counters["points_per_s"] = kPointsPerPair / perPair;
  if (g_fixedPairSeconds > 0) state.counters["vs_fixed"] = perPair / g_fixedPairSeconds;
}

void BM_ArbmainModulationTypesInFixedMode(benchmark::State& state) { ModulationTypePairs(state, "FIX"); }
BENCHMARK(BM_ArbmainModulationTypesInFixedMode)->UseRealTime();

void BM_ArbmainModulationTypesDesigned(benchmark::State& state) { ModulationTypePairs(state, "MOD"); }
BENCHMARK(BM_ArbmainModulationTypesDesigned)->UseRealTime();

void BM_ArbmainIdnQuery(benchmark::State& state) { ArbmainRoundTrip(state, "*IDN?\n"); }
BENCHMARK(BM_ArbmainIdnQuery)->UseRealTime();

// On a loaded machine the rate of one row drifts between rows. Here the client's
// connections to an echo server and to arbmain take turns in bursts, and "vs_echo" is
// the median of the bursts' ratios, so both sides of each ratio met the same load.
constexpr int kBurst = 50;

double BurstSeconds(int fd, const std::string& message, std::string& answer) {
  const auto start = Clock::now();
  for (int i = 0; i < kBurst; ++i) {
    if (!RoundTrip(fd, message, answer)) return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bursts to the server on `port` in turns with bursts to an echo server.
void InTurnsWithEcho(benchmark::State& state, int port, const std::string& message) {
  ChildServer echo(Echo);
  const int echoFd = ConnectLoopback(echo.port());
  const int arbFd = ConnectLoopback(port);
  std::vector<double> ratios;
  double echoSeconds = 0;
  double arbSeconds = 0;
  std::string answer;
  for (auto _ : state) {
    const double e = BurstSeconds(echoFd, message, answer);
    const double a = BurstSeconds(arbFd, message, answer);
    if (e <= 0 || a <= 0) {
      state.SkipWithError("round trip failed");
      break;
    }
    echoSeconds += e;
    arbSeconds += a;
    ratios.push_back(e / a);
  }
  if (echoFd >= 0) ::close(echoFd);
  if (arbFd >= 0) ::close(arbFd);
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  const double rounds = static_cast<double>(ratios.size()) * kBurst;
  state.counters["server_per_s"] = rounds / arbSeconds;
  state.counters["echo_per_s"] = rounds / echoSeconds;
  state.counters["vs_echo"] = ratios[ratios.size() / 2];
  state.counters["vs_echo_p25"] = ratios[ratios.size() / 4];
  state.counters["vs_echo_p75"] = ratios[ratios.size() * 3 / 4];
}

void ArbmainInTurnsWithEcho(benchmark::State& state, const std::string& message) {
  if (!Arbmain().ready()) {
    state.SkipWithError("arbmain did not start");
    return;
  }
  InTurnsWithEcho(state, Arbmain().port(), message);
}

void BM_HandOffServerInTurns(benchmark::State& state) {
  ChildServer server([](int fd) { HandOff{fd}; });
  InTurnsWithEcho(state, server.port(), "*OPC?\n");
}
BENCHMARK(BM_HandOffServerInTurns)->UseRealTime()->Iterations(400);

void BM_ArbmainOpcQueryInTurns(benchmark::State& state) { ArbmainInTurnsWithEcho(state, "*OPC?\n"); }
BENCHMARK(BM_ArbmainOpcQueryInTurns)->UseRealTime()->Iterations(400);

void BM_ArbmainIdnQueryInTurns(benchmark::State& state) { ArbmainInTurnsWithEcho(state, "*IDN?\n"); }
BENCHMARK(BM_ArbmainIdnQueryInTurns)->UseRealTime()->Iterations(400);

// The executor's share: the command callback alone, on an instrument built in this
// process as start-up builds it.
class InProcessInstrument {
 public:
  InProcessInstrument() {
    m_root = std::filesystem::temp_directory_path() / ("arbmain_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    platform::setInstrumentRoot(m_root);
    CCntrlReg::initMsgBasePort();
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
  }
  ~InProcessInstrument() {
    delete gb_pCInstrument;
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
    std::filesystem::remove_all(m_root);
  }

 private:
  std::filesystem::path m_root;
};

void CommandCallback(benchmark::State& state, const char* message) {
  static InProcessInstrument instrument;
  char answer[1024];
  for (auto _ : state) {
    SendToParser(message, answer, sizeof answer);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_CommandCallbackOpcQuery(benchmark::State& state) { CommandCallback(state, "*OPC?"); }
BENCHMARK(BM_CommandCallbackOpcQuery);

void BM_CommandCallbackIdnQuery(benchmark::State& state) { CommandCallback(state, "*IDN?"); }
BENCHMARK(BM_CommandCallbackIdnQuery);

}  // namespace
