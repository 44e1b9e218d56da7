// The hardware update after each message, seen from a client of the real arbmain process
// over one SCPI connection: round trips of settings that the update applies, beside the
// round trip of a query that requests nothing (":FREQ:RAST?") in the same run. The
// simulated FPGA needs no settling time, so the hardware waits of the update cost nothing
// here, as on the simulated instrument.
//
// Each row sends bursts of the baseline query and bursts of the setting in turns on one
// connection (so both sides of each ratio met the same load) and gives:
//   x_baseline   the median over the bursts of (setting's time / baseline's time)
//   us_setting   mean microseconds per round trip of the setting
//   us_baseline  the same for the baseline query
//   writes_per_msg  register-window writes per setting message (serial-train bits
//                included), counted from the access trace of a second, traced arbmain
//                (ARB_FPGA_TRACE) that runs the same messages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/main/bench/ArbmainProcess.h"
#include "firmware/remote/bench/LoopbackConnect.h"

namespace {

using arbmain_bench::ArbmainProcess;
using arbmain_bench::Clock;
using arbmain_bench::RoundTrip;

constexpr int kBurst = 20;
const std::string kBaseline = ":FREQ:RAST?\n";

// One setting alternating between two values; `setup` runs first (it begins with a reset).
struct UpdateCase {
  const char* setup;
  const char* first;
  const char* second;
};

const UpdateCase kAmplitude{"*RST;*OPC?\n", ":VOLT 1.5;*OPC?\n", ":VOLT 1.4;*OPC?\n"};
const UpdateCase kUserClock{"*RST;:FUNC:MODE USER;*OPC?\n", ":FREQ:RAST 1.2e9;*OPC?\n", ":FREQ:RAST 1.1e9;*OPC?\n"};

ArbmainProcess& Timed() {
  static ArbmainProcess process;
  return process;
}

// A second arbmain that records every register access in a trace file (removed at the end).
struct TracedArbmain {
  std::filesystem::path trace =
      std::filesystem::temp_directory_path() / ("arbmain-update-trace-" + std::to_string(::getpid()) + ".bin");
  ArbmainProcess process{{"ARB_FPGA_TRACE=" + trace.string()}};
  ~TracedArbmain() {
    std::error_code ec;
    std::filesystem::remove(trace, ec);
  }
};

TracedArbmain& Traced() {
  static TracedArbmain traced;
  return traced;
}

// Writes in the trace file from byte `from` on (records of five bytes: kind 0 = write,
// address and value little-endian 16 bits).
std::uint64_t TraceWritesFrom(std::uintmax_t from) {
  std::ifstream in(Traced().trace, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::uint64_t writes = 0;
  char record[5];
  while (in.read(record, sizeof record)) {
    if (record[0] == 0) ++writes;
  }
  return writes;
}

// Register writes per setting message on the traced arbmain; -1 when it did not run.
double WritesPerMessage(const UpdateCase& c) {
  if (!Traced().process.ready()) return -1;
  const int fd = ConnectLoopback(Traced().process.port());
  if (fd < 0) return -1;
  std::string answer;
  constexpr int kMessages = 20;
  bool ok = RoundTrip(fd, c.setup, answer) && RoundTrip(fd, c.second, answer);
  const std::uintmax_t before = std::filesystem::file_size(Traced().trace);
  for (int i = 0; ok && i < kMessages; ++i) ok = RoundTrip(fd, i % 2 == 0 ? c.first : c.second, answer);
  ::close(fd);
  if (!ok) return -1;
  return static_cast<double>(TraceWritesFrom(before)) / kMessages;
}

double BurstSeconds(int fd, const std::string& a, const std::string& b, std::string& answer) {
  const auto start = Clock::now();
  for (int i = 0; i < kBurst; ++i) {
    if (!RoundTrip(fd, i % 2 == 0 ? a : b, answer)) return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void SettingInTurnsWithBaseline(benchmark::State& state, const UpdateCase& c) {
  if (!Timed().ready()) {
    state.SkipWithError("arbmain did not start");
    return;
  }
  const int fd = ConnectLoopback(Timed().port());
  std::string answer;
  if (fd < 0 || !RoundTrip(fd, c.setup, answer) || answer != "1\n") {
    if (fd >= 0) ::close(fd);
    state.SkipWithError("set-up failed");
    return;
  }
  std::vector<double> ratios;
  double baseSeconds = 0;
  double settingSeconds = 0;
  for (auto _ : state) {
    const double b = BurstSeconds(fd, kBaseline, kBaseline, answer);
    const double s = BurstSeconds(fd, c.first, c.second, answer);
    if (b <= 0 || s <= 0) {
      state.SkipWithError("round trip failed");
      break;
    }
    baseSeconds += b;
    settingSeconds += s;
    ratios.push_back(s / b);
  }
  // The settings must have been applied without an error.
  const bool clean = RoundTrip(fd, ":SYST:ERR?\n", answer) && answer == "0, No error\n";
  ::close(fd);
  if (!clean) state.SkipWithError(("error queue: " + answer).c_str());
  if (ratios.empty()) return;
  std::sort(ratios.begin(), ratios.end());
  const double rounds = static_cast<double>(ratios.size()) * kBurst;
  state.counters["x_baseline"] = ratios[ratios.size() / 2];
  state.counters["x_baseline_p75"] = ratios[ratios.size() * 3 / 4];
  state.counters["us_setting"] = 1e6 * settingSeconds / rounds;
  state.counters["us_baseline"] = 1e6 * baseSeconds / rounds;
  state.counters["writes_per_msg"] = WritesPerMessage(c);
}

// One train of DAC numbers and one attenuator word per message (aim: within 2x).
void BM_AmplitudeAlternatingVsClockQuery(benchmark::State& state) { SettingInTurnsWithBaseline(state, kAmplitude); }
BENCHMARK(BM_AmplitudeAlternatingVsClockQuery)->UseRealTime()->Iterations(50);

// A full re-programming of part 0 with a new DDS clock per message (aim: within 20x).
void BM_UserModeClockAlternatingVsClockQuery(benchmark::State& state) { SettingInTurnsWithBaseline(state, kUserClock); }
BENCHMARK(BM_UserModeClockAlternatingVsClockQuery)->UseRealTime()->Iterations(50);

}  // namespace
