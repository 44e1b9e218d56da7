// One composer chunk (1024 points) per shape at 12 and 14 bits, beside a plain loop that
// fills the same 1024-point buffer with one sin() per point; both report the time per point (ns_per_point, in seconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "firmware/wavemem/IDwlArbMem.h"
#include "firmware/waveunits/CWaveComposer.h"

namespace {

// 1024 * 1024 = 1,048,576 points per wave, which is 1024 chunks of 1024 points.
constexpr std::uint32_t kPoints = 1024 * 1024;

// Takes every call and keeps nothing.
class NullMem final : public IDwlArbMem {
 public:
  std::uint16_t prepareSegTable(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                const std::uint32_t*) override {
    return 0;
  }
  std::uint16_t prepareDownloadSeg(std::uint16_t, std::uint16_t, std::uint32_t, std::uint16_t) override { return 0; }
  std::uint16_t downloadBlock(std::uint16_t, std::uint32_t, const std::uint16_t* a, const std::uint16_t*) override {
    benchmark::DoNotOptimize(a);
    return 0;
  }
  std::uint16_t downloadDigitalBlock(std::uint16_t, std::uint32_t, const std::uint32_t*) override { return 0; }
  void endDownload(std::uint16_t, std::uint16_t) override {}
  std::uint16_t writeSeqTable(std::uint16_t, std::uint16_t, const DWL_SEQ_TBL_INF*, std::uint32_t) override {
    return 0;
  }
};

// Counts an iteration as `points` items; the rate counter inverted with base 1000 reports seconds
// per point.
void PerPoint(benchmark::State& state, std::uint32_t points) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * points);
  state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(state.iterations()) * points,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
}

void BM_PlainSinLoop(benchmark::State& state) {
  std::vector<std::uint16_t> buf(1024);
  std::uint32_t t = 0;
  const double step = 2.0 * std::numbers::pi / kPoints;
  for (auto _ : state) {
    // Adding 2048.5 before the truncating cast rounds to the nearest code: sin 1 gives 4095.5, so
    // 4095; sin -1 gives 1.5, so 1. `t` runs on across iterations, so the phase keeps advancing.
    for (auto& v : buf) v = static_cast<std::uint16_t>(2047.0 * std::sin(step * t++) + 2048.5);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  PerPoint(state, 1024);
}
BENCHMARK(BM_PlainSinLoop);

void BM_ComposeNextChunk(benchmark::State& state) {
  const auto shape = static_cast<std::uint16_t>(state.range(0));
  // Bits 14 selects 0x8001, any other value 0x0001; the two words differ only in the top bit.
  const auto modeWord = static_cast<std::uint16_t>(state.range(1) == 14 ? 0x8001 : 0x0001);
  CWaveComposer c;
  NullMem mem;
  c.SetNumOfPoints(kPoints);
  c.SetShape(shape, 1);
  c.SetNumCycles(16, shape, 1);
  // Noise is set back to one cycle after the 16 set for every shape.
  if (shape == CWaveComposer::kNoise) c.SetNumCycles(1, shape, 1);
  // A failed start ends this benchmark with an error before any timing.
  if (c.StartComposeWave(1, 3, modeWord, mem, 0x200) != 0) {
    state.SkipWithError("start failed");
    return;
  }
  for (auto _ : state) {
    // Once channel 1 is finished it is restarted with timing paused, so each timed iteration is
    // one ComposeNextChunk call.
    if (c.IsFinished(1)) {
      state.PauseTiming();
      c.StartComposeWave(1, 3, modeWord, mem, 0x200);
      state.ResumeTiming();
    }
    c.ComposeNextChunk(1, mem);
  }
  c.EndComposeWave(1, mem);
  // Each iteration composes one chunk, so one iteration counts as 1024 points.
  PerPoint(state, 1024);
}
BENCHMARK(BM_ComposeNextChunk)
    ->ArgNames({"shape", "bits"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {12, 14}});

}  // namespace
