// The keyed modulations (ASK and FSK objects on their hop engines): what a design costs
// for the defaults and for 256-symbol lists at the slowest and fastest rates the list
// allows (us per design), and writing the played segments of the default designs through
// 1024-sample sinks (ns per sample), beside the memcpy baseline of analog_bench.cpp.
// The default designs are the "bench_ask" / "bench_fsk" entries of
// arb_wavgen_shiftkey_dump's bench mode, so compare_numpy.py computes the same codes.
#include <benchmark/benchmark.h>

#include <vector>

#include "wavgen/modulation/CArbAsk.h"
#include "wavgen/modulation/CArbFsk.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

std::vector<unsigned char> List256() {
  std::vector<unsigned char> v(256);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>((i * 37 / 11) & 1);
  return v;
}

// Arguments: 0 the defaults; 1 256 symbols at 25.6 symbols/s (10 s); 2 256 symbols at
// 1e6 symbols/s.
template <class Mod>
void KeyedDesign(benchmark::State& state) {
  testing::ModConstsFixture f;
  Mod m(f.consts, nullptr);
  if (state.range(0) != 0) {
    const auto list = List256();
    m.SetSymbolsList(list.data(), 256, true);
    m.SetSymbolsRate(state.range(0) == 1 ? 25.6 : 1e6);
  }
  bench::DesignLoop(state, m);
}
void BM_AskDesign(benchmark::State& s) { KeyedDesign<CArbAsk>(s); }
void BM_FskDesign(benchmark::State& s) { KeyedDesign<CArbFsk>(s); }
BENCHMARK(BM_AskDesign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FskDesign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Every segment of the design once, through 1024-sample sinks.
template <class Mod>
void KeyedWrite(benchmark::State& state) {
  testing::ModConstsFixture f;
  Mod m(f.consts, nullptr);
  if (m.DesignWave(0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  bench::WriteSegmentsLoop(state, *m.GetModScript());
}
void BM_KeyedWriteAsk(benchmark::State& s) { KeyedWrite<CArbAsk>(s); }
void BM_KeyedWriteFsk(benchmark::State& s) { KeyedWrite<CArbFsk>(s); }
BENCHMARK(BM_KeyedWriteAsk);
BENCHMARK(BM_KeyedWriteFsk);

}  // namespace
