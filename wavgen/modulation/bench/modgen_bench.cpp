// The modulation generator: per type with its defaults, a design plus playing every
// segment of its script(s) through a 1024-sample sink (ns per sample written), beside a
// memcpy of the same number of samples in 1024-sample blocks in the same run.
#include <benchmark/benchmark.h>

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

void BM_ModGenDesignAndWrite(benchmark::State& state) {
  const CBaseConsts consts = testing::ModConstsFixture::InstrumentConsts();
  CModulatGen g(0, consts, 16000000, 1000, 49152, nullptr);
  g.SetIqCompatibility(MT_NPSK, true);
  g.SetIqCompatibility(MT_NQAM, true);
  g.SetModulatType(static_cast<uint16_t>(state.range(0)));
  std::vector<uint16_t> buf(1024);
  uint64_t samples = 0;
  for (auto _ : state) {
    g.ClearTempInfo();
    if (g.DesignWave(0, 0) != 0) {
      state.SkipWithError("design failed");
      return;
    }
    samples = 0;
    if (g.IsIQModulatWav()) {
      samples += WriteAll(*g.GetSegsWriter(0), buf);
      samples += WriteAll(*g.GetSegsWriter(1), buf);
    } else {
      samples += WriteAll(*g.GetSegsWriter(IWavGen::kSingleScript), buf);
    }
  }
  state.counters["samples"] = static_cast<double>(samples);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_ModGenDesignAndWrite)->ArgName("type")->DenseRange(0, 10)->Unit(benchmark::kMillisecond);

// memcpy of 16 M samples through a 1024-sample block.
void BM_ModGenMemcpyBaseline(benchmark::State& state) {
  constexpr uint32_t kBlock = 1024;
  const uint64_t n = 16000000;
  std::vector<uint16_t> src(kBlock, 0x123), dst(kBlock);
  for (auto _ : state) {
    for (uint64_t k = 0; k < n; k += kBlock) {
      std::memcpy(dst.data(), src.data(), kBlock * sizeof(uint16_t));
      benchmark::DoNotOptimize(dst.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ModGenMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
