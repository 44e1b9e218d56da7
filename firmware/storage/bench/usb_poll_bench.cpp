// The USB drive manager's poll, once per main-loop turn, beside one access() of a
// missing file in the same run: with no device on the port, and with a stick the manager
// has seen mounted. Each poll row carries "vs_access": the median, over alternating
// bursts, of the poll's time divided by the access() time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "firmware/storage/CUsbFlashDrive.h"
#include "platform/instrument_paths.h"
#include "platform/usb_port.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchRoot {
 public:
  BenchRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "usbpoll-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    platform::setInstrumentRoot(dir_);
  }
  ~BenchRoot() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;

 private:
  std::string dir_;
};

template <typename F>
double burstNs(F&& f, int n) {
  const auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) f();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

template <typename F, typename G>
double medianRatio(F&& subject, G&& baseline) {
  std::vector<double> ratios;
  for (int burst = 0; burst < 31; ++burst) {
    const double b = burstNs(baseline, 500);
    const double s = burstNs(subject, 500);
    ratios.push_back(s / b);
  }
  std::nth_element(ratios.begin(), ratios.begin() + 15, ratios.end());
  return ratios[15];
}

void pollRow(benchmark::State& state, bool stick) {
  BenchRoot root;
  const std::string missing = platform::instrumentPath("/sys/bus/usb/drivers/usb/1-1.3/authorized");
  if (stick) platform::usb_port::plugUsbStick();
  CUsbFlashDrive drive;
  drive.poll();
  if (drive.mounted() != stick) state.SkipWithError("the stick was not seen mounted");
  for (auto _ : state) benchmark::DoNotOptimize(drive.poll());
  state.counters["vs_access"] =
      medianRatio([&] { benchmark::DoNotOptimize(drive.poll()); },
                  [&] { benchmark::DoNotOptimize(::access(missing.c_str(), F_OK)); });
}

void BM_AccessMissingFile(benchmark::State& state) {
  BenchRoot root;
  const std::string missing = platform::instrumentPath("/sys/bus/usb/drivers/usb/1-1.3/authorized");
  for (auto _ : state) benchmark::DoNotOptimize(::access(missing.c_str(), F_OK));
}
BENCHMARK(BM_AccessMissingFile);

void BM_PollNoDevice(benchmark::State& state) { pollRow(state, false); }
BENCHMARK(BM_PollNoDevice);

void BM_PollStickMounted(benchmark::State& state) { pollRow(state, true); }
BENCHMARK(BM_PollStickMounted);

}  // namespace
