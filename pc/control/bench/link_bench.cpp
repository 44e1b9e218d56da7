// Speed of the instrument link against a fake SCPI server that answers at once, each
// beside a plain socket client doing the same exchanges in the same run:
//  - attribute writes of 1045 (the setting and the device-state read-back that follows
//    it), with and without TCP_NODELAY on the link's connection;
//  - attribute reads of 1055;
//  - a sequence table of 49,152 rows written as one block (and the error query after it);
//  - the same table read back line by line (49,153 queries).
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include "pc/control/CNetwork.h"
#include "pc/control/Core.h"
#include "pc/control/Trace.h"
#include "services/scpilib/scpiLog.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"

namespace {

constexpr const char* kSetting = ":OUTP:STAT ON\n";
constexpr const char* kStateQuery = ":TABL:LINE:READ 28,0?\n";
constexpr const char* kRateQuery = ":SOUR:FREQ:RAST ?\n";

scpitest::FakeScpiServer& server() {
  static scpitest::FakeScpiServer s;
  return s;
}

constexpr std::uint32_t kTableRows = 49152;

void setUpServer() {
  pc::SetTraceVerbosity(0);
  scpiLib_SetLogVerbosLevel(0);
  server().setRecording(false);
  server().answer(":SYST:IP:BOOT?", "ON\n");
  server().answer(":SYST:IP:ADDR?", "192.0.2.10\n");
  server().answer(":SYST:IP:MASK?", "255.255.255.0\n");
  server().answer(":SYST:IP:GAT?", "0.0.0.0\n");
  server().answer(":TABL:LINE:READ 28,0?", "AAAAAA==\n");
  server().answer(":SOUR:FREQ:RAST ?", "1.2e+09\n");
  server().answer(":SYST:ERR?", "0, No error\n");
  server().answer(":TABL:LINE:READ 2,0?", std::to_string(kTableRows) + "\n");
  server().answerAllQueries("1,100,0\n");  // every other line of the table
}

const std::vector<std::uint8_t>& tableRows() {
  static const std::vector<std::uint8_t> rows = [] {
    std::vector<std::uint8_t> r(kTableRows * 8);
    for (std::uint32_t i = 0; i < kTableRows; ++i) {
      r[8 * i] = static_cast<std::uint8_t>(i);  // repetitions
      r[8 * i + 4] = 1;                          // segment 1
    }
    return r;
  }();
  return rows;
}

// The link bound to its own connection to the server, as the manager binds it.
struct BoundLink {
  explicit BoundLink(bool noDelay) : channel("127.0.0.1", std::to_string(server().port()).c_str()) {
    channel.SetNoDelay(noDelay);
    core.Attach(&channel, nullptr);
  }
  pc::CNetwork channel;
  pc::Core core;
};

void BM_SetAttribute1045(benchmark::State& state) {
  setUpServer();
  BoundLink link(state.range(0) != 0);
  _ALL_TYPE_ on{};
  on.ucVal = 1;
  S_SetAttArgs args;
  args.cmdId = 1045;
  args.values = &on;
  args.count = 1;
  for (auto _ : state) {
    if (link.core.SetAttribute(&args) != 0) state.SkipWithError("the write failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetAttribute1045)->Arg(1)->Arg(0)->ArgName("nodelay")->UseRealTime();

// The same two lines and the one reply on a plain socket.
void BM_PlainSettingAndStateQuery(benchmark::State& state) {
  setUpServer();
  const int fd = scpitest::connectPlain(server().port());
  int on = static_cast<int>(state.range(0));
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const std::size_t settingLength = std::strlen(kSetting);
  for (auto _ : state) {
    if (::send(fd, kSetting, settingLength, 0) != static_cast<ssize_t>(settingLength) ||
        !scpitest::plainQuery(fd, kStateQuery)) {
      state.SkipWithError("the exchange failed");
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSettingAndStateQuery)->Arg(1)->Arg(0)->ArgName("nodelay")->UseRealTime();

void BM_GetAttribute1055(benchmark::State& state) {
  setUpServer();
  BoundLink link(true);
  S_GenAtt result;
  char text[256];
  S_GetAttArgs args;
  args.cmdId = 1055;
  args.atts = &result;
  args.nAtts = 1;
  args.text = reinterpret_cast<signed char*>(text);
  args.textSize = sizeof text;
  for (auto _ : state) {
    if (link.core.GetAttribute(&args) != 0) state.SkipWithError("the read failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetAttribute1055)->UseRealTime();

void BM_PlainQuery(benchmark::State& state) {
  setUpServer();
  const int fd = scpitest::connectPlain(server().port());
  for (auto _ : state) {
    if (!scpitest::plainQuery(fd, kRateQuery)) state.SkipWithError("the query failed");
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainQuery)->UseRealTime();

void BM_WriteTable49152(benchmark::State& state) {
  setUpServer();
  BoundLink link(true);
  S_TblWrArgs args;
  args.type = 2;
  args.data = tableRows().data();
  args.itemSize = 8;
  args.count = kTableRows;
  for (auto _ : state) {
    if (link.core.WriteTable(&args) != 0) state.SkipWithError("the write failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * tableRows().size());
}
BENCHMARK(BM_WriteTable49152)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same header and bytes on a plain socket, then one query.
void BM_PlainBlockAndQuery(benchmark::State& state) {
  setUpServer();
  const int fd = scpitest::connectPlain(server().port());
  const std::string header = ":SEQ:DATA #6" + std::to_string(tableRows().size());
  for (auto _ : state) {
    bool ok = ::send(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    for (std::size_t off = 0; ok && off < tableRows().size();) {
      const ssize_t n = ::send(fd, tableRows().data() + off, tableRows().size() - off, 0);
      ok = n > 0;
      off += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    if (!ok || !scpitest::plainQuery(fd, ":SYST:ERR?\n")) state.SkipWithError("the exchange failed");
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * tableRows().size());
}
BENCHMARK(BM_PlainBlockAndQuery)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadTable49152(benchmark::State& state) {
  setUpServer();
  BoundLink link(true);
  std::vector<std::uint8_t> buffer(tableRows().size());
  for (auto _ : state) {
    S_TblRdArgs args;
    args.type = 2;
    args.buffer = buffer.data();
    args.bufferSize = static_cast<std::uint32_t>(buffer.size());
    if (link.core.ReadTable(&args) != 0 || args.count != kTableRows) state.SkipWithError("the read failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (kTableRows + 1));
}
BENCHMARK(BM_ReadTable49152)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// As many query round trips on a plain socket.
void BM_PlainTableQueries(benchmark::State& state) {
  setUpServer();
  const int fd = scpitest::connectPlain(server().port());
  for (auto _ : state) {
    for (std::uint32_t line = 0; line <= kTableRows; ++line) {
      char query[40];
      std::snprintf(query, sizeof query, ":TABL:LINE:READ 2,%u?\n", static_cast<unsigned>(line));
      if (!scpitest::plainQuery(fd, query)) {
        state.SkipWithError("the query failed");
        break;
      }
    }
  }
  ::close(fd);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (kTableRows + 1));
}
BENCHMARK(BM_PlainTableQueries)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
