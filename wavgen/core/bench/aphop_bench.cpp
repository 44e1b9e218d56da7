// The amplitude/phase hop engine: the work of one BuildScript over hostile parameters
// (zero tolerance, long symbol lists, awkward carriers, passes of very many carrier
// cycles), and the segment writer's cost per sample beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "wavgen/core/CAPHop.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/bench/QuietStdio.h"
#include "wavgen/digmod/CPskModMap.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;

constexpr uint32_t kBlock = 1024;

std::vector<unsigned char> Symbols(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> v(n);
  for (auto& s : v) s = static_cast<unsigned char>(rng() & 1);
  return v;
}

using bench::QuietStdio;

// Args: carrier in Hz, symbols, baud, rate tolerance in 1/1000 percent, phase 1 in degrees.
void BM_APHopBuildHostile(benchmark::State& state) {
  const double cwFreq = static_cast<double>(state.range(0));
  const std::vector<unsigned char> syms = Symbols(static_cast<size_t>(state.range(1)), 5);
  const double baud = static_cast<double>(state.range(2));
  const double tol = static_cast<double>(state.range(3)) / 1000.0;
  const CPskModMap map(0.0, static_cast<double>(state.range(4)));
  testing::ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  uint32_t rc = 0;
  {
    QuietStdio quiet;
    for (auto _ : state) {
      rc = hop.BuildScript(cwFreq, syms.data(), static_cast<uint32_t>(syms.size()), map, baud, tol, 1.0);
      benchmark::DoNotOptimize(rc);
    }
  }
  state.counters["ok"] = RetCode::IsOk(rc) ? 1 : 0;
  state.counters["cwLen"] = hop.CwLen();
  state.counters["segs"] = hop.GetNumSegs();
  state.counters["lines"] = static_cast<double>(hop.SeqSteps().size());
}
BENCHMARK(BM_APHopBuildHostile)
    ->ArgNames({"cwHz", "syms", "baud", "tol_m%", "ph1"})
    ->Args({1000000, 100, 100000, 2000, 180})      // the ordinary case
    ->Args({10000, 100, 1000, 0, 0})               // one phase, zero tolerance, lowest carrier
    ->Args({10007, 100, 1001, 0, 180})             // zero tolerance, awkward carrier
    ->Args({10007, 2000, 1001, 0, 180})            // the same with a long list
    ->Args({999983, 1000, 99991, 0, 90})           // zero tolerance, long list
    ->Args({10000, 5000, 100, 2000, 180})          // long list, long dwell times
    ->Args({123456789, 5000, 9876543, 2000, 90})   // long list, fast symbols
    ->Args({10000, 2, 1, 0, 0})                    // passes of many carrier cycles
    ->Args({1000000000, 100, 1000000, 2000, 180})  // highest carrier
    ->Unit(benchmark::kMillisecond);

void BM_BaselineMemcpy(benchmark::State& state) {
  std::vector<uint16_t> src(kBlock, 0x123), dst(kBlock);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBlock * sizeof(uint16_t));
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BaselineMemcpy);

// Writes segment 0 of a PSK design again and again in 1024-sample chunks.
void BM_APHopWriteSegment(benchmark::State& state) {
  testing::ModConstsFixture f;
  CAPHop hop(f.consts, nullptr);
  const std::vector<unsigned char> syms = Symbols(100, 6);
  const CPskModMap map(0.0, 180.0);
  if (!RetCode::IsOk(hop.BuildScript(1e6, syms.data(), 100, map, 1e5, 2, 1))) {
    state.SkipWithError("build failed");
    return;
  }
  std::vector<uint16_t> buf(kBlock);
  CSampBuffWriter w;
  WriteSegs::SegWrCtx ctx;
  ctx.pWriter_ = &w;
  uint64_t samples = 0;
  for (auto _ : state) {
    hop.StartWriteSegment(ctx, 0, false);
    while (!ctx.IsFinished() && !ctx.ErrorBit()) {
      w.Init(buf.data(), kBlock);
      samples += hop.WriteSegmentChunk(ctx);
      benchmark::DoNotOptimize(buf.data());
    }
    hop.EndWriteSegment(ctx, false);
  }
  state.SetItemsProcessed(static_cast<int64_t>(samples));
}
BENCHMARK(BM_APHopWriteSegment);

}  // namespace
