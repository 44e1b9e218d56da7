// Firmware download through the UDP service over loopback (stop and wait: one 1024-byte
// block, one acknowledgement), beside a plain UDP echo of 1046-byte datagrams driven by the
// same client loop in the same run. The download's counter "vs_echo" is its byte rate
// over the echo's.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/CUdpServer.h"
#include "platform/clock.h"
#include "platform/instrument_paths.h"
#include "platform/net/SimNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBlocks = 4096;  // 4 MiB per download, as large as a firmware package
constexpr uint8_t kMac[6] = {0x02, 0x4b, 0x00, 0x12, 0x34, 0x56};

// Builds one datagram: a 22-byte header (the four code bytes, then the block number and the length
// each high byte first, kMac at offsets 8 to 13, eight zero bytes) followed by `data` bytes of
// 0x5A; packet("KEPD", 1, 1024, 1024) is 1046 bytes, the size the echo baseline must return.
std::vector<uint8_t> packet(const char* code, uint16_t block, uint16_t length, std::size_t data) {
  std::vector<uint8_t> p(22 + data, 0x5A);
  std::memcpy(p.data(), code, 4);
  p[4] = static_cast<uint8_t>(block >> 8);
  p[5] = static_cast<uint8_t>(block);
  p[6] = static_cast<uint8_t>(length >> 8);
  p[7] = static_cast<uint8_t>(length);
  std::memcpy(p.data() + 8, kMac, 6);
  std::memset(p.data() + 14, 0, 8);
  return p;
}

// One UDP socket aimed at the loopback port; every answer lands in the same 2048-byte buffer, and
// only its size is checked.
class Client {
 public:
  explicit Client(int port) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    m_to.sin_family = AF_INET;
    m_to.sin_port = htons(static_cast<uint16_t>(port));
    m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A two-second receive timeout makes a lost answer return -1 from exchange, so the transfer
    // fails instead of blocking the benchmark.
    timeval tv{2, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Client() { ::close(m_fd); }
  // Sends and waits for the answer: its size, or -1.
  long exchange(const std::vector<uint8_t>& p) {
    ::sendto(m_fd, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
    return static_cast<long>(::recv(m_fd, m_answer, sizeof m_answer, 0));
  }
  void sendOnly(const std::vector<uint8_t>& p) {
    ::sendto(m_fd, p.data(), p.size(), 0, reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
  }

 private:
  int m_fd;
  sockaddr_in m_to{};
  uint8_t m_answer[2048];
};

class EchoServer {
 public:
  // Binds to port 0 so the system picks a free port, which getsockname then reads back.
  EchoServer() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
    m_port = ntohs(a.sin_port);
    // The 100 ms receive timeout lets the loop see m_stop, so the destructor's join waits at most
    // about that long.
    timeval tv{0, 100000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    m_thread = std::thread([this] {
      uint8_t buf[2048];
      while (!m_stop) {
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n > 0) ::sendto(m_fd, buf, static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), size);
      }
    });
  }
  ~EchoServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
  }
  int port() const { return m_port; }

 private:
  int m_fd;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// One transfer of kBlocks blocks: each answered by an acknowledgement (download) or by
// itself (echo).
bool Transfer(Client& client, bool download) {
  // The download opens with a header-only block 0, sent without reading an answer; the echo run
  // skips it.
  if (download) client.sendOnly(packet("KEPD", 0, 0, 0));
  // A download block is answered by a 22-byte header, an echoed block by its own 1046 bytes.
  const long answer = download ? 22 : 1046;
  for (int b = 1; b <= kBlocks; ++b) {
    if (client.exchange(packet("KEPD", static_cast<uint16_t>(b), 1024, 1024)) != answer) return false;
  }
  // The closing header-only packet, block 4097 with length 0xFFFF, must come back as 22 bytes in
  // both modes, since the echo returns it unchanged.
  return client.exchange(packet("KEPD", kBlocks + 1, 0xFFFF, 0)) == 22;
}

// Times the whole loop with a steady clock and returns payload bytes per second; three iterations
// count 3 × 4096 × 1024 = 12,582,912 bytes.
double Run(benchmark::State& state, int port, bool download) {
  Client client(port);
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!Transfer(client, download)) {
      state.SkipWithError("transfer failed");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double bytes = static_cast<double>(state.iterations()) * kBlocks * 1024;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  return seconds > 0 ? bytes / seconds : 0;
}

// Set by the baseline; while it stays 0 (baseline filtered out or not yet run), the download
// reports no vs_echo counter.
double g_echoRate = 0;

void BM_UdpEchoBaseline(benchmark::State& state) {
  EchoServer echo;
  g_echoRate = Run(state, echo.port(), false);
}
BENCHMARK(BM_UdpEchoBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UdpFirmwareDownload(benchmark::State& state) {
  // A per-process scratch root with a simulated network whose configured address is the same six
  // bytes as kMac.
  const auto root = std::filesystem::temp_directory_path() / ("udpbench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "sim");
  platform::setInstrumentRoot(root);
  platform::setHardwareSimulated(true);
  {
    std::FILE* conf = std::fopen((root / "sim/net.conf").c_str(), "w");
    std::fputs("mac=02:4b:00:12:34:56\n", conf);
    std::fclose(conf);
  }
  CBuffer* none[2] = {nullptr, nullptr};
  // A manager with a null command callback and no buffers, passed to the service.
  CRemIntf manager(nullptr, none);
  CUdpServer server("eth0", 0, htonl(INADDR_LOOPBACK), &manager, &platform::SimNetwork::instance());
  if (server.Init() != 0) {
    state.SkipWithError("service did not start");
    return;
  }
  // Each download ends with the package check refusing the file: the service serves on.
  const double rate = Run(state, server.getBoundPort(), true);
  server.Close();
  std::filesystem::remove_all(root);
  if (g_echoRate > 0) state.counters["vs_echo"] = rate / g_echoRate;
}
BENCHMARK(BM_UdpFirmwareDownload)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
