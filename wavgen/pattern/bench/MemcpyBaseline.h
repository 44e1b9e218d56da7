#pragma once
// The baseline of the pattern writers' benchmarks: `points` 16-bit samples copied in
// 1024-sample blocks into one sink-sized buffer, as the writers fill their sinks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace KavorElectronics::WavGen::bench {

inline void MemcpyLoop(benchmark::State& state, size_t points) {
  std::vector<uint16_t> src(points, 0x123), dst(1024);
  for (auto _ : state) {
    for (size_t at = 0; at < points; at += 1024) {
      const size_t n = points - at < 1024 ? points - at : 1024;
      std::memcpy(dst.data(), src.data() + at, n * sizeof(uint16_t));
      benchmark::DoNotOptimize(dst.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

}  // namespace KavorElectronics::WavGen::bench
