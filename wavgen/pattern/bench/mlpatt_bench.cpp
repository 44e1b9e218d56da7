// Multi-level patterns: the segment writers of one symbol per step, several symbols per
// step and the whole list (user lists and PRBS runs), in ns per sample through
// 1024-sample sinks, beside a memcpy of the same number of samples in the same blocks;
// and the tail segment of a 1,000,000-symbol PRBS list with the preamble at 1 and at
// n - 1, whose cost per sample must not depend on where its passes start.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/pattern/bench/MemcpyBaseline.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using PattFixture = KavorElectronics::WavGen::testing::PattFixture;

// n symbols "0" and "1" of a fixed pseudo-random run.
std::vector<uint8_t> UserList(uint32_t n) {
  std::mt19937 gen(5);
  std::vector<uint8_t> list(n);
  for (auto& b : list) b = static_cast<uint8_t>('0' + (gen() & 1u));
  return list;
}

struct Setup {
  double baud;
  uint32_t n;
  bool prbs;
  uint16_t expectedMode;
};

constexpr Setup kMode3{1e5, 2000, false, 3};
constexpr Setup kMode4{1e8, 40000, false, 4};
constexpr Setup kMode1{1e7, 1000000, false, 1};

struct Bench {
  explicit Bench(const Setup& s, uint32_t preamble = 0, PattFixture::Memory m = {}) : f(m), p(f.mlConsts, f.bounds, nullptr) {
    p.SetSeedSource([] { return 1u; });
    if (s.prbs) {
      p.SetPrbsListLen(s.n);
    } else {
      p.SetPrbsType(6);
      const std::vector<uint8_t> list = UserList(s.n);
      p.SetUserSymbols(list.data(), s.n, nullptr);
    }
    p.SetBaudRate(s.baud);
    p.SetPreamblePos(preamble != 0 ? preamble : s.n);
    ok = p.DesignWave(0, 0) == 0 && p.GetImplParams().implMode == s.expectedMode;
  }
  PattFixture f;
  CMultiLevelPatt p;
  bool ok = false;
};

void WriteAll(benchmark::State& state, const Setup& s, bool prbs) {
  Setup setup = s;
  setup.prbs = prbs;
  Bench b(setup);
  if (!b.ok) {
    state.SkipWithError("design failed");
    return;
  }
  bench::WriteSegmentsLoop(state, b.p);
}

void BM_MlpWriteMode3User(benchmark::State& s) { WriteAll(s, kMode3, false); }
void BM_MlpWriteMode3Prbs(benchmark::State& s) { WriteAll(s, kMode3, true); }
void BM_MlpWriteMode4User(benchmark::State& s) { WriteAll(s, kMode4, false); }
void BM_MlpWriteMode4Prbs(benchmark::State& s) { WriteAll(s, kMode4, true); }
void BM_MlpWriteMode1User(benchmark::State& s) { WriteAll(s, kMode1, false); }
void BM_MlpWriteMode1Prbs(benchmark::State& s) { WriteAll(s, kMode1, true); }
BENCHMARK(BM_MlpWriteMode3User)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlpWriteMode3Prbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlpWriteMode4User)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlpWriteMode4Prbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MlpWriteMode1User)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MlpWriteMode1Prbs)->Unit(benchmark::kMillisecond);

// memcpy of 8,000,000 samples (the whole-list segment) in 1024-sample blocks.
void BM_MlpMemcpyBaseline(benchmark::State& state) {
  bench::MemcpyLoop(state, 8000000);
}
BENCHMARK(BM_MlpMemcpyBaseline)->Unit(benchmark::kMillisecond);

// Segment 1 of the preamble layout: the list from the preamble on, in passes. A memory
// share of 32,000,000 points holds both segments with the preamble at 1.
void TailSegment(benchmark::State& state, uint32_t preamble) {
  Bench b(Setup{1e7, 1000000, true, 1}, preamble, PattFixture::Memory{32000000, 32001, 49152});
  if (!b.ok || b.p.GetImplParams().layoutTag != 'D') {
    state.SkipWithError("design failed");
    return;
  }
  std::vector<uint16_t> buf(1024);
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  const uint32_t len = b.p.GetSegmentLen(1);
  for (auto _ : state) {
    ctx.pWriter_ = &sink;
    b.p.StartWriteSegment(ctx, 1, false);
    while (!ctx.IsFinished() && !ctx.ErrorBit()) {
      sink.Init(buf.data(), 1024);
      b.p.WriteSegmentChunk(ctx);
      benchmark::DoNotOptimize(buf.data());
    }
    b.p.EndWriteSegment(ctx, true);
  }
  state.counters["points"] = len;
  state.counters["passes"] = b.p.WholeListSeg(1).numPasses;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * len));
}
void BM_MlpTailPreamble1(benchmark::State& s) { TailSegment(s, 1); }
void BM_MlpTailPreambleNm1(benchmark::State& s) { TailSegment(s, 999999); }
BENCHMARK(BM_MlpTailPreamble1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MlpTailPreambleNm1)->Unit(benchmark::kMicrosecond);

}  // namespace
