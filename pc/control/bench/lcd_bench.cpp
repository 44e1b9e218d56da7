// Speed of the PC control's LCD, each beside a baseline in the same run:
//  - a full-screen fill through the view kernel (with its change notification) beside a
//    memset of the 307,200-byte frame;
//  - a 320 x 240 block through the kernel beside a memcpy-like copy of 76,800 index bytes
//    into a 307,200-byte frame through a 256-entry table (one lookup per byte);
//  - 1 x 1 fills with the notification beside the same without (the LCD's own fill):
//    the difference is the cost of one notification.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/control/CRemCtrlKernel.h"
#include "pc/control/NotifyCounter.h"

namespace {

struct BoundKernel {
  BoundKernel() { kernel.Init(&target, &params); }
  pc::CRemCtrlKernel kernel;
  pc::NotifyCounter target;
  pc::PanelDispParams params;
};

void BM_FullFillThroughKernel(benchmark::State& state) {
  BoundKernel bound;
  std::uint8_t index = 0;
  for (auto _ : state) {
    bound.kernel.FillRect(0, 0, 320, 240, index);
    index = static_cast<std::uint8_t>(index + 1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 307200);
}
BENCHMARK(BM_FullFillThroughKernel);

void BM_FullFillMemset(benchmark::State& state) {
  std::vector<std::uint8_t> frame(307200);
  int value = 0;
  for (auto _ : state) {
    std::memset(frame.data(), value++, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 307200);
}
BENCHMARK(BM_FullFillMemset);

std::vector<std::uint8_t> BlockIndexes() {
  std::vector<std::uint8_t> indexes(320 * 240);
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<std::uint8_t>(i * 7);
  return indexes;
}

void BM_BlockThroughKernel(benchmark::State& state) {
  BoundKernel bound;
  const auto indexes = BlockIndexes();
  for (auto _ : state) bound.kernel.DrawBlock(0, 0, indexes.data(), 320, 240);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 307200);
}
BENCHMARK(BM_BlockThroughKernel);

void BM_BlockTableCopy(benchmark::State& state) {
  const auto indexes = BlockIndexes();
  std::array<std::uint32_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint32_t>(i * 0x010101);
  std::vector<std::uint32_t> frame(320 * 240);
  for (auto _ : state) {
    for (std::size_t i = 0; i < indexes.size(); ++i) frame[i] = table[indexes[i]];
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 307200);
}
BENCHMARK(BM_BlockTableCopy);

void BM_TinyFillWithNotification(benchmark::State& state) {
  BoundKernel bound;
  for (auto _ : state) bound.kernel.FillRect(5, 5, 1, 1, 30);
  state.counters["notifications"] = static_cast<double>(bound.target.Posted(pc::kNotifyLcdChanged));
}
BENCHMARK(BM_TinyFillWithNotification);

void BM_TinyFillWithoutNotification(benchmark::State& state) {
  BoundKernel bound;
  for (auto _ : state) bound.kernel.Lcd().FillRect(5, 5, 1, 1, 30);
}
BENCHMARK(BM_TinyFillWithoutNotification);

}  // namespace
