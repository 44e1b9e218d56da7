// Speed of the instrument link against a fake SCPI server that answers at once, each
// beside a plain socket client doing the same exchanges in the same run:
//  - attribute writes of 1045 (the setting and the device-state read-back that follows
//    it), with and without TCP_NODELAY on the link's connection;
//  - attribute reads of 1055.
#include <sys/socket.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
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

void setUpServer() {
  pc::SetTraceVerbosity(0);
  scpiLib_SetLogVerbosLevel(0);
  server().setRecording(false);
  server().answer(":TABL:LINE:READ 28,0?", "AAAAAA==\n");
  server().answer(":SOUR:FREQ:RAST ?", "1.2e+09\n");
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

}  // namespace
