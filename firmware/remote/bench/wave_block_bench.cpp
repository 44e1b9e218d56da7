// A waveform block of 8 MB (4M sample words) over loopback TCP through the SCPI socket
// server, its session, the interface manager, the arbitrary-memory buffer, the executor,
// the download adapter and the simulated FPGA, in bytes per second; beside the same
// client sending the same bytes to a plain loopback server that reads them with the
// session's receive size for a block and throws them away, measured in the same run.
//
// The client sends ":TRAC:DATA #78388608<bytes>" and "*OPC?", then waits for the "1".
// The instrument rows carry "vs_sink": their rate divided by the sink row's rate.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/CArbitraryMemoryBuffer.h"
#include "firmware/instrument/CInstrument.h"
#include "firmware/instrument/CTableBuffer.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/remote/CRemIntf.h"
#include "firmware/remote/bench/LoopbackConnect.h"
#include "firmware/remote/CTcpipServer.h"
#include "firmware/remote/CTcpipClient.h"
#include "firmware/wavemem/DWM_MODE.h"
#include "platform/instrument_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kWords = 4u << 20;
constexpr std::size_t kBytes = 2 * kWords;

// The message: the block with 12-bit codes shifted left by two, then the query.
const std::string& Message() {
  static const std::string message = [] {
    const std::string length = std::to_string(kBytes);
    std::string m = ":TRAC:DATA #" + std::to_string(length.size()) + length;
    const std::size_t at = m.size();
    m.resize(at + kBytes);
    for (std::size_t i = 0; i < kWords; ++i) {
      const auto w = static_cast<std::uint16_t>(((i * 37) & 0x0FFF) << 2);
      std::memcpy(&m[at + 2 * i], &w, 2);
    }
    m += "\n*OPC?\n";
    return m;
  }();
  return message;
}

// Sends the message and reads until the answer's line feed.
bool Transfer(int fd) {
  const std::string& m = Message();
  std::size_t sent = 0;
  while (sent < m.size()) {
    const ssize_t n = ::send(fd, m.data() + sent, m.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  char buf[64];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    if (std::memchr(buf, '\n', static_cast<std::size_t>(n)) != nullptr) return true;
  }
}

// The baseline: reads with the session's receive size, discards, answers each message.
class SinkServer {
 public:
  SinkServer() {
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
      const std::size_t length = Message().size();
      std::vector<char> buf(CTcpipClient::kBlockRecvChunk);
      std::size_t got = 0;  // of the current message
      ssize_t n;
      while ((n = ::recv(fd, buf.data(), buf.size(), 0)) > 0) {
        got += static_cast<std::size_t>(n);
        while (got >= length) {
          got -= length;
          ::send(fd, "1\n", 2, MSG_NOSIGNAL);
        }
      }
      ::close(fd);
    });
  }
  ~SinkServer() {
    m_thread.join();
    ::close(m_listen);
  }
  int port() const { return m_port; }

 private:
  int m_listen = -1;
  int m_port = 0;
  std::thread m_thread;
};

// The instrument in this process as start-up builds it (on the program's simulated FPGA,
// without its trace), its socket server on a free loopback port and a thread that stands
// for the main loop.
class Instrument {
 public:
  Instrument() {
    m_root = std::filesystem::temp_directory_path() / ("wave_block_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    platform::setInstrumentRoot(m_root);
    CCntrlReg::initMsgBasePort();
    gb_pCInstrument = new CInstrument();
    gb_pCInstrument->init(true);
    const tBufferDevAPI api = dev_BufferDevAPI();
    SetBufferDevAPI(&api);
    m_manager = std::make_unique<CRemIntf>(
        [](const char* m, char* a, unsigned long n) -> long { return SendToParser(m, a, static_cast<uint32_t>(n)); },
        m_buffers);
    tREMINTR_DevAPIList_struct dev;
    dev.setDwlDatParams = [](unsigned short type, unsigned short mode) {
      return static_cast<long>(dev_SetDwlDatParams(type, mode));
    };
    m_manager->setDeviceAPIs(&dev);
    m_server = std::make_unique<CTcpipServer>(0, nullptr, nullptr, nullptr, htonl(INADDR_LOOPBACK), m_manager.get());
    m_ready = m_server->Init() == IF_SUCCESS;
    m_loop = std::thread([this] {
      while (!m_stop) {
        m_manager->poll();
        if (!m_manager->lastTurnHadWork()) m_manager->waitForEvent(20);
      }
    });
  }
  ~Instrument() {
    if (m_server) m_server->Close();
    m_stop = true;
    m_manager->signalEvent();
    m_loop.join();
    m_manager.reset();
    SetBufferDevAPI(nullptr);
    delete gb_pCInstrument;
    gb_pCInstrument = nullptr;
    CCntrlReg::closeMsgBasePort();
    std::filesystem::remove_all(m_root);
  }
  bool ready() const { return m_ready; }
  int port() { return m_server->getBoundPort(); }

 private:
  std::filesystem::path m_root;
  CArbitraryMemoryBuffer m_memBuffer;
  CTableBuffer m_tableBuffer{CTableBuffer::kDefaultSize};
  CBuffer* m_buffers[2] = {&m_memBuffer, &m_tableBuffer};
  std::unique_ptr<CRemIntf> m_manager;
  std::unique_ptr<CTcpipServer> m_server;
  std::atomic<bool> m_stop{false};
  std::thread m_loop;
  bool m_ready = false;
};

double g_sinkRate = 0;

// Bytes per second of the block transfers against the port. One transfer first, untimed:
// the segment's first definition and the simulation's first touch of its memory pages
// are not part of a download's steady rate.
double RunClient(benchmark::State& state, int port) {
  const int fd = ConnectLoopback(port);
  if (fd < 0 || !Transfer(fd)) {
    if (fd >= 0) ::close(fd);
    state.SkipWithError("connect failed");
    return 0;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!Transfer(fd)) {
      state.SkipWithError("transfer failed");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Message().size()));
  return seconds > 0 ? static_cast<double>(state.iterations() * Message().size()) / seconds : 0;
}

void BM_LoopbackSinkBaseline(benchmark::State& state) {
  SinkServer sink;
  g_sinkRate = RunClient(state, sink.port());
}
BENCHMARK(BM_LoopbackSinkBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

void InstrumentDownload(benchmark::State& state, std::uint32_t mode) {
  static Instrument instrument;
  if (!instrument.ready()) {
    state.SkipWithError("server did not start");
    return;
  }
  // Set while the main loop is idle between messages.
  gb_pCInstrument->image().m_userExtWave.setUserDownloadMode(mode);
  const double rate = RunClient(state, instrument.port());
  if (gb_pCInstrument->GetLastCmdError(SENDER_REMOTE) != 0) state.SkipWithError("the download queued an error row");
  // The block landed: the first stream words of the active segment (user segment 1) are
  // read back from the memory (one unit after the lead-in; 12-bit codes in both modes).
  std::uint16_t back[64] = {};
  if (gb_pCInstrument->image().m_dwlAdapter.ReadArbMemory(0, 3, 0, 32, back) != 0) {
    state.SkipWithError("read-back failed");
  }
  for (std::size_t k = 0; k < 16; ++k) {
    if (back[k] != ((k * 37) & 0x0FFF)) state.SkipWithError("the memory does not hold the block");
  }
  if (g_sinkRate > 0) state.counters["vs_sink"] = rate / g_sinkRate;
}

void BM_TracDataDuplicate(benchmark::State& state) { InstrumentDownload(state, DWM_DUPLICATE); }
BENCHMARK(BM_TracDataDuplicate)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TracDataCombined(benchmark::State& state) { InstrumentDownload(state, DWM_COMBINED); }
BENCHMARK(BM_TracDataCombined)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
