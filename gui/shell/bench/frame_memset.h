#pragma once
// The baseline of the LCD benchmarks: a memset of the frame's 76,800 bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/lcd_format.h"

namespace bench {

inline void memsetFrame(benchmark::State& state) {
  std::vector<std::uint8_t> frame(platform::lcd::kFrameBytes);
  std::uint8_t index = 0;
  for (auto _ : state) {
    std::memset(frame.data(), ++index, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * platform::lcd::kFrameBytes);
}

}  // namespace bench
