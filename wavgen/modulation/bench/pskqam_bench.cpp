// N-PSK and N-QAM: what a design costs for each type with its defaults and for 256-symbol
// lists at the slowest (25.6 symbols/s, 10 s) and fastest (2.5e8 symbols/s) rates (us per
// design, with the I/Q engine's work count), the hostile QPSK design on a 101 MHz carrier,
// and writing the default 8PSK and 16-QAM designs on the 1 MHz carrier through
// 1024-sample sinks (ns per sample, per axis), beside the memcpy baseline of iq_bench.cpp.
// The written designs are arb_wavgen_psk_qam_dump's bench mode, so compare_iq_numpy.py
// computes the same codes.
#include <benchmark/benchmark.h>

#include <vector>

#include "wavgen/modulation/CArbNpsk.h"
#include "wavgen/modulation/CArbNqam.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/modulation/tests/pskqam/PskQamBenchDesigns.h"

namespace {

using namespace KavorElectronics::WavGen;

std::vector<unsigned char> List256() {
  std::vector<unsigned char> v(256);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<unsigned char>(i * 37 / 11);
  return v;
}

// The script whose samples a design reports: an I/Q design's I axis.
const ModScript& Counted(CArbNpsk& m) { return m.IsIQModulation() ? *m.GetIQModSqript(I) : *m.GetModScript(); }
const ModScript& Counted(CArbNqam& m) { return *m.GetIQModSqript(I); }

// Arguments: type; 0 the defaults, 1 256 symbols at 25.6 symbols/s, 2 256 symbols at
// 2.5e8 symbols/s.
template <class Mod, class Type>
void PskQamDesign(benchmark::State& state) {
  testing::ModConstsFixture f;
  Mod m(f.consts, nullptr);
  m.LoadDefaultParams(static_cast<Type>(state.range(0)));
  if (state.range(1) != 0) {
    const auto list = List256();
    m.SetSymbolsList(list.data(), 256, true);
    m.SetSymbolsRate(state.range(1) == 1 ? 25.6 : 2.5e8);
  }
  bench::DesignLoop(state, m, Counted(m));
  if (m.IsIQModulation()) state.counters["work"] = static_cast<double>(m.DigIQMod().LastBuildWork());
}
void BM_NpskDesign(benchmark::State& s) { PskQamDesign<CArbNpsk, NpskMod_t>(s); }
void BM_NqamDesign(benchmark::State& s) { PskQamDesign<CArbNqam, NqamMod_t>(s); }
BENCHMARK(BM_NpskDesign)
    ->ArgNames({"type", "list"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NqamDesign)->ArgNames({"type", "list"})->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// QPSK 0,1,2,3,0,1,2,3 at 2.5e8 symbols/s on a 101 MHz carrier.
void BM_NpskHostileQpsk(benchmark::State& state) {
  testing::ModConstsFixture f;
  CArbNpsk m(f.consts, nullptr);
  const std::vector<unsigned char> list{0, 1, 2, 3, 0, 1, 2, 3};
  m.SetModType(NPSK_QPSK);
  m.SetSymbolsList(list.data(), 8, true);
  m.SetSymbolsRate(2.5e8);
  m.SetCwFreq(101e6);
  m.SetCwCtrl(CW_ON);
  bench::DesignLoop(state, m, *m.GetIQModSqript(I));
  state.counters["work"] = static_cast<double>(m.DigIQMod().LastBuildWork());
  state.counters["workLimit"] = static_cast<double>(ModCore::CDigIQMod::kMaxBuildWork);
}
BENCHMARK(BM_NpskHostileQpsk)->Unit(benchmark::kMillisecond);

// Every segment of one axis of the design once, through 1024-sample sinks.
template <class Mod>
void PskQamWrite(benchmark::State& state) {
  testing::ModConstsFixture f;
  Mod m(f.consts, nullptr);
  if (!testing::SetBenchDesign(m) || m.DesignWave(0) != 0) {
    state.SkipWithError("design failed");
    return;
  }
  bench::WriteSegmentsLoop(state, *m.GetIQModSqript(state.range(0) == 0 ? I : Q));
}
void BM_PskQamWriteNpsk(benchmark::State& s) { PskQamWrite<CArbNpsk>(s); }
void BM_PskQamWriteNqam(benchmark::State& s) { PskQamWrite<CArbNqam>(s); }
BENCHMARK(BM_PskQamWriteNpsk)->ArgName("axis")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PskQamWriteNqam)->ArgName("axis")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
