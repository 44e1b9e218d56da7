// Speed of the persistent transport, each beside a baseline in the same run against the
// same local server:
//  - block forwarding: 16 MB of block payload in random chunks (1 byte to 64 KB) through
//    set_command, beside the same bytes sent with plain send();
//  - "*IDN?" round trips through set_command, beside a plain socket client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "services/scpilib/scpiLib.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace {

// Payload size: 16 × 1024 × 1024 = 16777216 bytes. That is eight decimal digits, which is why
// blockMessage writes the block header as "#8".
constexpr std::size_t kPayload = 16u * 1024u * 1024u;

// One fake server serves the whole process and is created on first use. Every benchmark points the
// library at its port.
scpitest::FakeScpiServer& server() {
  static scpitest::FakeScpiServer s;
  return s;
}

// Each benchmark runs this first. Verbosity 0 lets no log line pass, the server stops recording
// what it receives and answers every query with one fixed identity line, and the library's port is
// set to the server's.
void setUpLibrary() {
  scpiLib_SetLogVerbosLevel(0);
  server().setRecording(false);
  server().answerAllQueries("Kavor Electronics,RV5730D,0000004711,2.25\n");
  scpiLib_SetScpiPort(server().port());
}

int plainConnect() { return scpitest::connectPlain(server().port()); }

// The block message cut into random chunks of 1 byte to 64 KB (fixed seed).
const std::vector<std::pair<std::size_t, std::size_t>>& chunks(const std::string& data) {
  // The list is built once, from the data given at the first call, and later calls return it
  // whatever they pass. The fixed seed gives the same chunk sizes in every run, and the min cuts
  // the last chunk to the bytes left.
  static std::vector<std::pair<std::size_t, std::size_t>> list = [&] {
    std::vector<std::pair<std::size_t, std::size_t>> l;
    std::mt19937 rng(5730);
    std::uniform_int_distribution<std::size_t> size(1, 64 * 1024);
    for (std::size_t off = 0; off < data.size();) {
      const std::size_t n = std::min(size(rng), data.size() - off);
      l.emplace_back(off, n);
      off += n;
    }
    return l;
  }();
  return list;
}

const std::string& blockMessage() {
  // Built once: the header with its digit count and length, the pseudo-random payload from a fixed
  // seed, and a line end, all in one reserved allocation.
  static const std::string msg = [] {
    std::string m = ":TRAC:DATA #8" + std::to_string(kPayload);
    std::mt19937 rng(1);
    m.reserve(m.size() + kPayload + 1);
    for (std::size_t i = 0; i < kPayload; ++i) m += static_cast<char>(rng());
    m += '\n';
    return m;
  }();
  return msg;
}

void BM_BlockForward_PlainSend(benchmark::State& state) {
  setUpLibrary();
  const std::string& msg = blockMessage();
  const int fd = plainConnect();
  // Each iteration sends the whole message in the same chunks the set_command benchmark uses, so
  // both move the same bytes.
  for (auto _ : state) {
    for (const auto& [off, n] : chunks(msg)) {
      std::size_t sent = 0;
      while (sent < n) sent += static_cast<std::size_t>(::send(fd, msg.data() + off + sent, n - sent, 0));
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}

void BM_BlockForward_SetCommand(benchmark::State& state) {
  setUpLibrary();
  const std::string& msg = blockMessage();
  for (auto _ : state) {
    for (const auto& [off, n] : chunks(msg)) {
      ScpiReplyBuffer r;
      if (set_command(msg.data() + off, n, r) != 0) state.SkipWithError("set_command failed");
    }
  }
  scpi_closeConn();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}

void BM_IdnRoundTrip_PlainSocket(benchmark::State& state) {
  setUpLibrary();
  const int fd = plainConnect();
  for (auto _ : state) {
    if (!scpitest::plainQuery(fd, "*IDN?\n")) state.SkipWithError("plain query failed");
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

void BM_IdnRoundTrip_SetCommand(benchmark::State& state) {
  setUpLibrary();
  char buf[256];
  for (auto _ : state) {
    if (set_command("*IDN?\n", 6, buf, sizeof buf) != 0) state.SkipWithError("set_command failed");
  }
  scpi_closeConn();
  state.SetItemsProcessed(state.iterations());
}

// Real time is measured because most of each iteration is spent blocked on the socket, not running
// on the CPU.
BENCHMARK(BM_BlockForward_PlainSend)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockForward_SetCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IdnRoundTrip_PlainSocket)->UseRealTime();
BENCHMARK(BM_IdnRoundTrip_SetCommand)->UseRealTime();

}  // namespace
