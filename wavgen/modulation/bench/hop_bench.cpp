// The hop-table modulations (frequency hop and amplitude hop on their engines): what a
// design costs for the default tables and for 256-row tables at the shortest and longest
// dwell times the limits allow (us per design), and writing the played segments of the
// default designs through 1024-sample sinks (ns per sample), beside the memcpy baseline of
// analog_bench.cpp. The default designs are arb_wavgen_hoptable_dump's bench entries, so
// compare_numpy.py computes the same codes.
#include <benchmark/benchmark.h>

#include <vector>

#include "wavgen/modulation/CArbAmpHop.h"
#include "wavgen/modulation/CArbFreqHop.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;

// Arguments: 0 the default variable table; 1 256 rows of 2e-9 s (the shortest dwell);
// 2 256 rows of 10 / 256 s (the longest table time).
template <class Hop>
void HopDesign(benchmark::State& state, double value0, double valueStep) {
  testing::ModConstsFixture f;
  Hop h(f.consts, nullptr);
  if (state.range(0) != 0) {
    const double dwell = state.range(0) == 1 ? 2e-9 : 10.0 / 256;
    std::vector<double> rows;
    for (int i = 0; i < 256; ++i) rows.insert(rows.end(), {value0 + (i % 4) * valueStep, dwell});
    if (h.SetHopTable(1, rows.data(), 256, true) == 2) {
      state.SkipWithError("table refused");
      return;
    }
  }
  bench::DesignLoop(state, h);
}
void BM_FreqHopTableDesign(benchmark::State& s) { HopDesign<CArbFreqHop>(s, 1e6, 2.5e5); }
void BM_AmpHopTableDesign(benchmark::State& s) { HopDesign<CArbAmpHop>(s, 0.5, 0.5); }
BENCHMARK(BM_FreqHopTableDesign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpHopTableDesign)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

template <class Hop>
void HopWrite(benchmark::State& state) {
  testing::ModConstsFixture f;
  Hop h(f.consts, nullptr);
  if (h.DesignWave(0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  bench::WriteSegmentsLoop(state, *h.GetModScript());
}
void BM_HopWriteFreqHop(benchmark::State& s) { HopWrite<CArbFreqHop>(s); }
void BM_HopWriteAmpHop(benchmark::State& s) { HopWrite<CArbAmpHop>(s); }
BENCHMARK(BM_HopWriteFreqHop);
BENCHMARK(BM_HopWriteAmpHop);

}  // namespace
