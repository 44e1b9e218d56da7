// Building "/home.fcgi" and "/homeadv.fcgi" through the request interface against an
// instant fake SCPI server, beside a plain client asking the same 6 and 13 queries on one
// connection to the same server in the same run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/instrument_paths.h"
#include "services/scpilib/scpiLib.h"
#include "services/scpilib/tests/fake/FakeScpiServer.h"
#include "services/webresponder/WebDispatch.h"
#include "services/webresponder/tests/TestRequest.h"

namespace {

// One fake server serves the whole run; setUp hands its port to the library once.
scpitest::FakeScpiServer& fake() {
  static scpitest::FakeScpiServer s;
  return s;
}

// Runs once for all four benchmarks; after the first call the static flag makes it return at once.
void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  fake().setRecording(false);
  // Every query gets the same reply holding <, & and quotes, so the pages' escaping runs on each
  // value.
  fake().answerAllQueries("Kavor <value> & \"more\"\n");
  scpiLib_SetLogVerbosLevel(0);
  scpiLib_SetScpiPort(fake().port());
  // A temporary instrument root holding opt/kavor/devDescr.txt, so files under the root belong to
  // the benchmark.
  const auto root = std::filesystem::temp_directory_path() / "webbench-root";
  std::filesystem::create_directories(root / "opt" / "kavor");
  std::ofstream(root / "opt" / "kavor" / "devDescr.txt") << "bench\n";
  platform::setInstrumentRoot(root);
}

void plainQueries(benchmark::State& state, int count) {
  setUp();
  // count must not exceed these 13 entries. A new connection each iteration puts connect and close
  // into every timing.
  const char* queries[] = {"SYST:INF:MODEL?\n", "SYST:INF:SER?\n",  "SYST:IP:HOST?\n",      "SYST:IP:HOST?\n",
                           "SYST:IP:ADDR?\n",   "SYST:INF:VISA:TCPIP?\n", "SYST:VERS?\n", "SYST:IP:FIRM:PORT?\n",
                           "SYST:IP:TELN:PORT?\n", "SYST:LXI:CLAS?\n", "SYST:LXI:VERS?\n", "SYST:LXI:MDIX?\n",
                           "XINS:FUNCA ?\n"};
  for (auto _ : state) {
    const int fd = scpitest::connectPlain(fake().port());
    for (int i = 0; i < count; ++i) {
      if (!scpitest::plainQuery(fd, queries[i])) state.SkipWithError("plain query failed");
    }
    ::close(fd);
  }
}

void page(benchmark::State& state, const char* url) {
  setUp();
  for (auto _ : state) {
    TestRequest r(url);
    fcgi_perform_request(r);
    // Keeps the written output observable, so the page build is not optimized away.
    benchmark::DoNotOptimize(r.output.data());
  }
}

void BM_Home_PlainClient6Queries(benchmark::State& s) { plainQueries(s, 6); }
void BM_Home_Page(benchmark::State& s) { page(s, "/home.fcgi"); }
void BM_HomeAdv_PlainClient13Queries(benchmark::State& s) { plainQueries(s, 13); }
void BM_HomeAdv_Page(benchmark::State& s) { page(s, "/homeadv.fcgi"); }

// Measures wall-clock time, so time spent waiting on the fake server's socket is counted.
BENCHMARK(BM_Home_PlainClient6Queries)->UseRealTime();
BENCHMARK(BM_Home_Page)->UseRealTime();
BENCHMARK(BM_HomeAdv_PlainClient13Queries)->UseRealTime();
BENCHMARK(BM_HomeAdv_Page)->UseRealTime();

}  // namespace
