// The frequency hop engine: what a design costs (time, build passes in all and per
// strategy) for a 2-FSK stream and a 64-entry hop table over 10 kHz to 1 GHz, at
// tolerances 0 and 1 %; and the segment writer's cost per sample beside a plain copy of
// the same 1024-sample block, measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "wavgen/core/CFreqHop.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;

struct Table {
  std::vector<double> freqs, times;
};

Table Fsk2() {
  Table t;
  const char* bits = "1011001110001011";
  for (const char* b = bits; *b != 0; ++b) {
    t.freqs.push_back(*b == '1' ? 1.5e6 : 1.2e6);
    t.times.push_back(20e-6);
  }
  return t;
}

Table Hop64() {
  std::mt19937_64 rng(64);
  std::uniform_real_distribution<double> lf(std::log(1e4), std::log(1e9));
  Table t;
  for (int i = 0; i < 64; ++i) {
    t.freqs.push_back(std::exp(lf(rng)));
    t.times.push_back((1 + rng() % 100) * 1e-6);
  }
  return t;
}

// Arguments: table (0 2-FSK, 1 64 entries), tolerance in hundredths of a percent.
void BM_FreqHopBuildWave(benchmark::State& state) {
  const Table t = state.range(0) == 0 ? Fsk2() : Hop64();
  const double tol = static_cast<double>(state.range(1)) / 100.0;
  testing::ModConstsFixture f;
  CFreqHop hop(f.consts, nullptr);
  uint32_t rc = RetCode::ERR_FAIL;
  for (auto _ : state) {
    rc = hop.BuildWave(static_cast<uint32_t>(t.freqs.size()), t.freqs.data(), t.times.data(), tol, tol, 10.0 * tol);
    benchmark::DoNotOptimize(rc);
  }
  state.counters["ok"] = RetCode::IsOk(rc) ? 1 : 0;
  state.counters["strategy"] = hop.BuiltByStrategy();
  state.counters["passes"] = static_cast<double>(hop.BuildPasses());
  for (int s = 0; s < 4; ++s) {
    state.counters["passes_s" + std::to_string(s + 1)] = static_cast<double>(hop.StrategyPasses()[s]);
  }
  state.counters["segments"] = hop.GetNumSegs();
  state.counters["samples"] = static_cast<double>(hop.GetTotDataLen());
}
BENCHMARK(BM_FreqHopBuildWave)
    ->Args({0, 0})
    ->Args({0, 100})
    ->Args({1, 0})
    ->Args({1, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

constexpr uint32_t kBlock = 1024;

void BM_FreqHopMemcpyBaseline(benchmark::State& state) {
  std::vector<uint16_t> src(kBlock, 0x123), dst(kBlock);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBlock * sizeof(uint16_t));
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_FreqHopMemcpyBaseline);

// All segments of the 2-FSK design, chunk after chunk into a 1024-sample buffer.
void BM_FreqHopWriteSegments(benchmark::State& state) {
  const Table t = Fsk2();
  testing::ModConstsFixture f;
  CFreqHop hop(f.consts, nullptr);
  if (!RetCode::IsOk(hop.BuildWave(static_cast<uint32_t>(t.freqs.size()), t.freqs.data(), t.times.data(), 1, 1, 10))) {
    state.SkipWithError("design failed");
    return;
  }
  std::vector<uint16_t> buf(kBlock);
  CSampBuffWriter w;
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &w;
  int64_t samples = 0;
  for (auto _ : state) {
    for (uint32_t s = 0; s < hop.GetNumSegs(); ++s) {
      hop.StartWriteSegment(ctx, s, false);
      while (!ctx.IsFinished() && !ctx.ErrorBit()) {
        w.Init(buf.data(), kBlock);
        samples += hop.WriteSegmentChunk(ctx);
        benchmark::DoNotOptimize(buf.data());
      }
      hop.EndWriteSegment(ctx, false);
    }
  }
  state.SetItemsProcessed(samples);
}
BENCHMARK(BM_FreqHopWriteSegments);

}  // namespace
