// Builds of the pattern and pulse units into a memory writer that keeps nothing, in ns per
// written sample, beside memcpy of the same number of sample bytes in the same run: a PRBS
// pattern of 1,000,000 symbols, and the default pulse (its design timed on its own too).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "firmware/waveunits/CDPulsGenUnit.h"
#include "firmware/waveunits/CPattGenUnit.h"
#include "firmware/waveunits/bench/NullDwlArbMem.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

namespace wg = KavorElectronics::WavGen;

constexpr std::uint32_t kSymbols = 1000000;

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PattUnitPrbsBuild(benchmark::State& state) {
  const wg::CBaseConsts consts(wg::testing::ModConstsFixture::InstrumentConsts());
  CPattGenUnit unit;  // the share of the largest memory option: a list this long needs it
  unit.Init(0, consts, 64000000, kPattUnitShare.firstSeg,
            kPattUnitShare.numSegs, kPattUnitShare.sysSeq, kPattUnitShare.seqLines, nullptr);
  wg::CPattGen& gen = unit.Gen();
  if (gen.SetPattMode(wg::CPattGen::PREDefined) != 1 || gen.SetMlpPrbsListLen(kSymbols) != 1 ||
      gen.SetMlpBaud(static_cast<double>(state.range(0))) == 2) {
    state.SkipWithError("settings refused");
    return;
  }
  NullDwlArbMem mem;
  double unitSeconds = 0;
  double copySeconds = 0;
  std::vector<std::uint16_t> from;
  std::vector<std::uint16_t> to;
  for (auto _ : state) {
    unit.ClearTempInfo();
    mem.samples = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint16_t row = unit.CreateWave(1, mem, 0, 0, 1);
    unitSeconds += Seconds(t0);
    if (row != 0) {
      state.SkipWithError("build failed");
      return;
    }
    // The baseline: memcpy of as many samples.
    from.assign(mem.samples, 0x0800);
    to.resize(mem.samples);
    const auto t1 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), to.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copySeconds += Seconds(t1);
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(mem.samples);
  state.counters["samples"] = static_cast<double>(mem.samples);
  state.counters["unit_ns_per_sample"] = unitSeconds * 1e9 / n;
  state.counters["memcpy_ns_per_sample"] = copySeconds * 1e9 / n;
  state.counters["x_memcpy"] = unitSeconds / copySeconds;
}
// 10 Mbaud: the list's tail segments (24,000,000 points); 100 Mbaud: the whole list in
// segments of several passes.
BENCHMARK(BM_PattUnitPrbsBuild)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DPulsUnitDefaultBuild(benchmark::State& state) {
  const wg::CBaseConsts consts(wg::testing::ModConstsFixture::InstrumentConsts());
  CDPulsGenUnit unit;
  unit.Init(0, consts, kDPulsUnitShare.memory, kDPulsUnitShare.firstSeg, kDPulsUnitShare.numSegs,
            kDPulsUnitShare.sysSeq, kDPulsUnitShare.seqLines, nullptr);
  NullDwlArbMem mem;
  double buildSeconds = 0;
  double designSeconds = 0;
  double copySeconds = 0;
  std::vector<std::uint16_t> from(32768, 0x0800);
  std::vector<std::uint16_t> to(32768);
  for (auto _ : state) {
    // The design alone.
    unit.Gen().ClearTempInfo();
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint16_t designRow = unit.Gen().DesignWave(0, 0);
    designSeconds += Seconds(t0);
    // Design and writing through the unit.
    unit.ClearTempInfo();
    mem.samples = 0;
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint16_t row = unit.CreateWave(1, mem, 0, 0, 1);
    buildSeconds += Seconds(t1);
    if (row != 0 || designRow != 0) {
      state.SkipWithError("build failed");
      return;
    }
    // The baseline: memcpy of as many samples (the buffers are warm).
    from.resize(mem.samples, 0x0800);
    to.resize(mem.samples);
    const auto t2 = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), to.size() * sizeof(std::uint16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copySeconds += Seconds(t2);
  }
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(mem.samples);
  state.counters["samples"] = static_cast<double>(mem.samples);
  state.counters["unit_ns_per_sample"] = buildSeconds * 1e9 / n;
  state.counters["design_ns_per_sample"] = designSeconds * 1e9 / n;
  state.counters["memcpy_ns_per_sample"] = copySeconds * 1e9 / n;
  state.counters["x_memcpy"] = buildSeconds / copySeconds;
}
BENCHMARK(BM_DPulsUnitDefaultBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
