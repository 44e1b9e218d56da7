// Composed patterns: writing every segment of a ramp-and-hold design of about 16,000,000
// memory points through 1024-sample sinks (ns per sample), beside a memcpy of the same
// bytes in the same blocks; and the design time of 1000-item tables (us per design).
#include <benchmark/benchmark.h>

#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/pattern/bench/MemcpyBaseline.h"
#include "wavgen/pattern/CDcPattern.h"
#include "wavgen/pattern/CLinPattern.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

// 500 ramps of 398 us (31,840 points at 80 MHz), each followed by 1 us held at its level:
// 15,960,000 memory points in about 1000 segments.
std::vector<digpattdata_t> RampAndHold() {
  std::vector<digpattdata_t> items;
  for (int i = 0; i < 500; ++i) {
    const float level = (i % 2 == 0) ? 1.5f : -1.5f + 0.001f * i;
    items.push_back(digpattdata_t::Make(level, 398e-6));
    items.push_back(digpattdata_t::Make(level, 1e-6));
  }
  return items;
}

// 1000 held levels of 1 to 50 us.
std::vector<digpattdata_t> Steps1000() {
  std::vector<digpattdata_t> items;
  for (int i = 0; i < 1000; ++i) {
    items.push_back(digpattdata_t::Make(-1.5f + 0.003f * i, 1e-6 * (1 + (i * 7) % 50)));
  }
  return items;
}

template <class Pattern>
struct Bench {
  explicit Bench(const std::vector<digpattdata_t>& items) : p(f.consts, f.bounds, nullptr) {
    ok = p.SetPattDat(items.data(), static_cast<uint32_t>(items.size()), true, nullptr) == 1;
  }
  testing::PattFixture f;
  Pattern p;
  bool ok = false;
};

void BM_PattWriteRampAndHold(benchmark::State& state) {
  Bench<CLinPattern> b(RampAndHold());
  if (!b.ok || b.p.DesignWave(0, 0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  bench::WriteSegmentsLoop(state, b.p);
  state.counters["segments"] = b.p.GetNumSegs();
}
BENCHMARK(BM_PattWriteRampAndHold)->Unit(benchmark::kMillisecond);

// The same number of 16-bit samples copied in 1024-sample blocks into one sink buffer.
void BM_PattMemcpyBaseline(benchmark::State& state) {
  Bench<CLinPattern> b(RampAndHold());
  if (!b.ok || b.p.DesignWave(0, 0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  bench::MemcpyLoop(state, b.p.GetSumSegsLen());
}
BENCHMARK(BM_PattMemcpyBaseline)->Unit(benchmark::kMillisecond);

template <class Pattern>
void DesignBench(benchmark::State& state, const std::vector<digpattdata_t>& items) {
  Bench<Pattern> b(items);
  if (!b.ok) {
    state.SkipWithError("table refused");
    return;
  }
  uint16_t row = 0;
  for (auto _ : state) {
    b.p.ClearTempInfo();
    row = b.p.DesignWave(0, 0);
    benchmark::DoNotOptimize(row);
  }
  state.counters["row"] = row;
  state.counters["segments"] = b.p.GetNumSegs();
  state.counters["memory"] = b.p.GetTotMemUsed();
}
void BM_PattDesignSteps1000(benchmark::State& s) { DesignBench<CDcPattern>(s, Steps1000()); }
void BM_PattDesignRampAndHold1000(benchmark::State& s) { DesignBench<CLinPattern>(s, RampAndHold()); }
BENCHMARK(BM_PattDesignSteps1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PattDesignRampAndHold1000)->Unit(benchmark::kMicrosecond);

}  // namespace
