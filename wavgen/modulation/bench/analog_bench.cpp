// The analog modulation waves: each writer producing a 102,400-point segment through
// 1024-point sinks (ns per point), beside a memcpy of the same 204,800 bytes measured in
// the same run; and the bare carrier's design over a grid of carriers (us per design).
// The designs are those of arb_wavgen_analog_dump's "bench_*" entries, so the numpy
// comparison (compare_numpy.py) computes the same codes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/CModAm.h"
#include "wavgen/modulation/CModChirp.h"
#include "wavgen/modulation/CModFm.h"
#include "wavgen/modulation/CModNone.h"
#include "wavgen/modulation/CModSweep.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

constexpr uint32_t kSink = 1024;
constexpr uint32_t kPoints = 102400;

void BM_AnalogMemcpyBaseline(benchmark::State& state) {
  std::vector<uint16_t> src(kPoints, 0x123), dst(kPoints);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kPoints * sizeof(uint16_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] = kPoints;
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AnalogMemcpyBaseline);

// Writes the wave's segment (repeated until 102,400 points for a shorter segment).
void WriteBench(benchmark::State& state, CModWave& w) {
  if (w.DesignWave(0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  std::vector<uint16_t> buf(kSink);
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &sink;
  const uint32_t repeats = (kPoints + w.SegLen() - 1) / w.SegLen();
  for (auto _ : state) {
    for (uint32_t r = 0; r < repeats; ++r) {
      w.StartWriteSegment(ctx, 0, false);
      while (!ctx.IsFinished() && !ctx.ErrorBit()) {
        sink.Init(buf.data(), kSink);
        w.WriteSegmentChunk(ctx);
        benchmark::DoNotOptimize(buf.data());
      }
      w.EndWriteSegment(ctx, false);
    }
  }
  state.counters["points"] = static_cast<double>(repeats) * w.SegLen();
  state.SetItemsProcessed(state.iterations() * repeats * w.SegLen());
}

void BM_AnalogWriteCwSine(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModNone w(f.consts, nullptr);
  WriteBench(state, w);
}
BENCHMARK(BM_AnalogWriteCwSine);

void BM_AnalogWriteAm(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModAm w(f.consts, nullptr);
  WriteBench(state, w);
}
BENCHMARK(BM_AnalogWriteAm);

void BM_AnalogWriteFm(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModFm w(f.consts, nullptr);
  WriteBench(state, w);
}
BENCHMARK(BM_AnalogWriteFm);

void BM_AnalogWriteSweepLog(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModSweep w(f.consts, nullptr);
  w.SetStartFreq(1e6);
  w.SetStopFreq(2e6);
  w.SetModPeriod(1e-3);
  w.SetFreqSpacing(1);
  WriteBench(state, w);
}
BENCHMARK(BM_AnalogWriteSweepLog);

void BM_AnalogWriteChirp(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModChirp w(f.consts, nullptr);
  w.SetStartFreq(1e6);
  w.SetStopFreq(2e6);
  w.SetModPeriod(1.27e-3);
  WriteBench(state, w);
}
BENCHMARK(BM_AnalogWriteChirp);

// The bare carrier's design over 64 carriers from 10 kHz to 1 GHz; time per design.
void BM_ModNoneDesignGrid(benchmark::State& state) {
  testing::ModConstsFixture f;
  CModNone w(f.consts, nullptr);
  std::vector<double> grid;
  for (int i = 0; i < 64; ++i) grid.push_back(1e4 * std::pow(1e5, i / 63.0));
  int failed = 0;
  for (auto _ : state) {
    for (double fr : grid) {
      w.SetCwFreq(fr);
      failed += w.DesignWave(0) != 0;
    }
  }
  state.counters["failed"] = failed;
  state.counters["us_per_design"] = benchmark::Counter(static_cast<double>(state.iterations()) * grid.size() / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModNoneDesignGrid);

}  // namespace
