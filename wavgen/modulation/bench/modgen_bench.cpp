// The modulation generator: per type with its defaults, a design plus playing every
// segment of its script(s) through a 1024-sample sink (ns per sample written), beside a
// memcpy of the same number of samples (from a source of that length) into the same sink
// in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/CModulatGen.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

// Every segment of the script once through a 1024-sample sink; the samples written.
uint64_t WriteAll(WriteSegs& script, std::vector<uint16_t>& buf) {
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  uint64_t written = 0;
  for (uint32_t s = 0; s < script.GetNumSegs(); ++s) {
    ctx.pWriter_ = &sink;
    script.StartWriteSegment(ctx, s, false);
    while (!ctx.IsFinished() && !ctx.ErrorBit()) {
      sink.Init(buf.data(), static_cast<uint32_t>(buf.size()));
      written += script.WriteSegmentChunk(ctx);
      benchmark::DoNotOptimize(buf.data());
    }
    script.EndWriteSegment(ctx, s + 1 == script.GetNumSegs());
  }
  return written;
}

// A generator of the benchmarked type with its defaults.
struct DefaultGen {
  CBaseConsts consts = testing::ModConstsFixture::InstrumentConsts();
  CModulatGen g{0, consts, 16000000, 1000, 49152, nullptr};
  explicit DefaultGen(int64_t type) {
    g.SetIqCompatibility(MT_NPSK, true);
    g.SetIqCompatibility(MT_NQAM, true);
    g.SetModulatType(static_cast<uint16_t>(type));
  }
  // Designs afresh and plays every segment of the script(s); the samples written, 0 on a
  // failed design.
  uint64_t DesignAndWrite(std::vector<uint16_t>& buf) {
    g.ClearTempInfo();
    if (g.DesignWave(0, 0) != 0) return 0;
    if (!g.IsIQModulatWav()) return WriteAll(*g.GetSegsWriter(IWavGen::kSingleScript), buf);
    return WriteAll(*g.GetSegsWriter(0), buf) + WriteAll(*g.GetSegsWriter(1), buf);
  }
};

// Seconds per sample as a counter (shown in ns).
benchmark::Counter PerSample(uint64_t samples) {
  return benchmark::Counter(static_cast<double>(samples),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ModGenDesignAndWrite(benchmark::State& state) {
  DefaultGen d(state.range(0));
  std::vector<uint16_t> buf(1024);
  uint64_t samples = 0;
  for (auto _ : state) {
    samples = d.DesignAndWrite(buf);
    if (samples == 0) {
      state.SkipWithError("design failed");
      return;
    }
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.counters["per_sample"] = PerSample(samples);
}
BENCHMARK(BM_ModGenDesignAndWrite)->ArgName("type")->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

// The baseline of each type: memcpy of as many samples as its design writes, from a source
// of that length into the same 1024-sample sink, block by block.
void BM_ModGenMemcpyBaseline(benchmark::State& state) {
  constexpr uint32_t kBlock = 1024;
  std::vector<uint16_t> dst(kBlock);
  const uint64_t n = DefaultGen(state.range(0)).DesignAndWrite(dst);
  std::vector<uint16_t> src(n, 0x123);
  for (auto _ : state) {
    for (uint64_t k = 0; k < n; k += kBlock) {
      std::memcpy(dst.data(), src.data() + k, std::min<uint64_t>(kBlock, n - k) * sizeof(uint16_t));
      benchmark::DoNotOptimize(dst.data());
    }
  }
  state.counters["samples"] = static_cast<double>(n);
  state.counters["per_sample"] = PerSample(n);
}
BENCHMARK(BM_ModGenMemcpyBaseline)->ArgName("type")->DenseRange(0, 10)->Unit(benchmark::kMicrosecond);

}  // namespace
