#pragma once
// The baseline of the sample converters' benchmarks: memcpy of a 1 MB stream into a
// 4 KB staging part, part by part (the same source bytes and the same destination size
// as a converter that fills 1024-point parts). Benchmarks report their time per stream as
// a multiple of this baseline, measured once in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dwlbench {

inline constexpr std::size_t kStreamWords = 512 * 1024;  // 1 MB of 16-bit words
inline constexpr std::size_t kPartWords = 2048;          // one 1024-point part

inline const std::vector<std::uint16_t>& Stream() {
  static const std::vector<std::uint16_t> words = [] {
    std::vector<std::uint16_t> v(kStreamWords);
    std::mt19937 rng(7);
    for (auto& w : v) w = static_cast<std::uint16_t>(rng());
    return v;
  }();
  return words;
}

// One pass of the baseline.
inline void CopyStreamInParts(std::uint16_t* part) {
  const std::uint16_t* src = Stream().data();
  for (std::size_t k = 0; k < kStreamWords; k += kPartWords) {
    std::memcpy(part, src + k, kPartWords * sizeof(std::uint16_t));
    benchmark::ClobberMemory();
  }
}

// Seconds per pass of the baseline: the median of repeated measurements.
inline double BaselineSeconds() {
  static const double seconds = [] {
    std::vector<std::uint16_t> part(kPartWords);
    std::vector<double> runs;
    for (int rep = 0; rep < 201; ++rep) {
      const auto t0 = std::chrono::steady_clock::now();
      CopyStreamInParts(part.data());
      const auto t1 = std::chrono::steady_clock::now();
      runs.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
    std::nth_element(runs.begin(), runs.begin() + 100, runs.end());
    return runs[100];
  }();
  return seconds;
}

// Runs `pass` as the benchmark's body and reports bytes per second and the ratio of
// its time per pass to the baseline's ("x_memcpy").
template <typename Pass>
void RunBesideMemcpy(benchmark::State& state, Pass&& pass) {
  const double baseline = BaselineSeconds();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pass();
    const auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double>(t1 - t0).count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamWords * 2));
  state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / baseline;
}

}  // namespace dwlbench
