// A generator unit's segment download of a 16,000,000-point script into a memory writer
// that takes the blocks and does nothing, beside the script player draining the same
// script through the same block size in the same run. Reports ns per sample of both,
// their ratio, and the heap the unit's call allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/bench/HeapCounter.h"
#include "firmware/waveunits/bench/NullDwlArbMem.h"
#include "firmware/waveunits/tests/GenUnitFakes.h"
#include "wavgen/core/CBaseConsts.h"
#include "wavgen/core/CScriptPlayer.h"

namespace {

using namespace genunit_test;
namespace wg = KavorElectronics::WavGen;

constexpr std::uint32_t kPoints = 16000000;

using NullMem = NullDwlArbMem;

class BenchUnit : public CSingleGenUnit<FakeGen, &FakeGen::CopyAll> {
 public:
  using CWavGenUnit::DwlSegsNonNormalMode;
};

FaultyScript& Script() {
  static FaultyScript* script = [] {
    auto* s = new FaultyScript;
    Fill(*s, {kPoints});
    s->sequencer = false;
    return s;
  }();
  return *script;
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The player's time for the same script: the median of a few drains.
double PlayerSeconds() {
  static const double seconds = [] {
    const wg::ModCore::CScriptPlayer player(wg::ModCore::PlayOptions{1024, false, 0});
    std::vector<double> runs;
    for (int rep = 0; rep < 5; ++rep) {
      const auto t0 = std::chrono::steady_clock::now();
      const auto played = player.Play(Script());
      runs.push_back(Seconds(t0));
      benchmark::DoNotOptimize(played.segments.data());
    }
    std::nth_element(runs.begin(), runs.begin() + 2, runs.end());
    return runs[2];
  }();
  return seconds;
}

void BM_DwlSegsNonNormalMode(benchmark::State& state) {
  wg::CBaseConsts consts;
  BenchUnit unit;
  unit.Init(0, consts, kPoints, 32010, 1000, 1002, 49152, nullptr);
  NullMem mem;
  FaultyScript& script = Script();
  const double player = PlayerSeconds();
  double total = 0;
  std::size_t heap = 0;
  for (auto _ : state) {
    heap_counter::start();
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint16_t row = unit.DwlSegsNonNormalMode(1, &script, 1, 32010, mem);
    total += Seconds(t0);
    heap = std::max(heap, heap_counter::stop().allocated);
    if (row != 0) state.SkipWithError("download failed");
  }
  const double perCall = total / static_cast<double>(state.iterations());
  state.counters["unit_ns_per_sample"] = perCall * 1e9 / kPoints;
  state.counters["player_ns_per_sample"] = player * 1e9 / kPoints;
  state.counters["x_player"] = perCall / player;
  state.counters["heap_bytes"] = static_cast<double>(heap);
}
BENCHMARK(BM_DwlSegsNonNormalMode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
