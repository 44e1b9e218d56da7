// The I/Q engine: the layout searches over hostile grids (prime carriers, awkward rates,
// long and short lists) with their counted work and time, beside the literal searches on
// the same cases under a small memory; and the sample writer on a 16 M-sample plan on both
// axes through 1024-sample sinks, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <cstring>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/RetCode.h"
#include "wavgen/core/bench/QuietStdio.h"
#include "wavgen/digmod/CDigIQMod.h"
#include "wavgen/digmod/tests/iq/IQTestSupport.h"
#include "wavgen/digmod/tests/iq/IQMaps.h"
#include "wavgen/digmod/tests/iq/LiteralIQSearches.h"
#include "wavgen/digmod/tests/iq/LiteralIQSelection.h"
#include "wavgen/modulation/bench/ScriptBench.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;
namespace wg_testing = KavorElectronics::WavGen::testing;
using KavorElectronics::WavGen::bench::QuietStdio;

struct SearchCase {
  double rate, cwFreq;
  uint32_t listLen, vals;
};

// Rates on a log grid with awkward values, prime and round carriers, short and long lists.
std::vector<SearchCase> HostileGrid() {
  const double rates[] = {5, 20, 99.7, 1000, 10653, 123457, 1e6, 3333333.3, 1e7, 7e7, 2.5e8};
  const double carriers[] = {0, 10007, 1000003, 15485863, 101e6, 179424673, 999999937};
  const uint32_t lists[] = {1, 2, 5, 8, 256, 512};
  const uint32_t vals[] = {1, 2, 16};
  std::vector<SearchCase> grid;
  for (double r : rates) {
    for (double c : carriers) {
      for (uint32_t l : lists) {
        for (uint32_t v : vals) grid.push_back({r, c, l, v});
      }
    }
  }
  return grid;
}

// Runs both searches of one case; the work they counted.
uint64_t RunSearches(const SearchCase& c, const IMCConsts& cc) {
  uint32_t minLen = 0, maxLen = 0;
  if (!CDigIQMod::SymbolLenRange(c.rate, c.vals, &cc, minLen, maxLen)) return 0;
  WorkBudget work;
  double sclk = 0;
  uint32_t len = 0, cycle = 0, seg = 0, dups = 0;
  CDigIQMod::TrySymbolPerSeg(minLen, maxLen, c.vals, c.rate, c.cwFreq, &cc, sclk, len, cycle, &work);
  CDigIQMod::TryAllInOneSeg(minLen, maxLen, c.listLen, c.rate, c.cwFreq, &cc, sclk, seg, len, cycle, dups, &work);
  return work.Used();
}

void BM_IQSearchHostileGrid(benchmark::State& state) {
  wg_testing::ModConstsFixture f;
  const std::vector<SearchCase> grid = HostileGrid();
  uint64_t maxWork = 0;
  double maxSeconds = 0;
  SearchCase worst{};
  for (auto _ : state) {
    for (const SearchCase& c : grid) {
      const auto t0 = std::chrono::steady_clock::now();
      const uint64_t w = RunSearches(c, f.consts);
      const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (w > maxWork) maxWork = w;
      if (dt > maxSeconds) {
        maxSeconds = dt;
        worst = c;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * grid.size()));
  state.counters["cases"] = static_cast<double>(grid.size());
  state.counters["maxWork"] = static_cast<double>(maxWork);
  state.counters["maxCall_ms"] = maxSeconds * 1e3;
  state.counters["worstRate"] = worst.rate;
  state.counters["worstCw"] = worst.cwFreq;
  state.counters["worstList"] = worst.listLen;
}
BENCHMARK(BM_IQSearchHostileGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same grid under a memory of 16,384 samples, fast and literal.
void BM_IQSearchSmallGrid(benchmark::State& state) {
  wg_testing::ModConstsFixture f(wg_testing::ModConstsFixture::Memory{16384, 64, 1024});
  const bool lit = state.range(0) != 0;
  const std::vector<SearchCase> grid = HostileGrid();
  uint64_t steps = 0;
  for (auto _ : state) {
    for (const SearchCase& c : grid) {
      uint32_t minLen = 0, maxLen = 0;
      if (!CDigIQMod::SymbolLenRange(c.rate, c.vals, &f.consts, minLen, maxLen)) continue;
      double sclk = 0;
      uint32_t len = 0, cycle = 0, seg = 0, dups = 0;
      if (lit) {
        wg_testing::literal::TrySymbolPerSeg(minLen, maxLen, c.vals, c.rate, c.cwFreq, &f.consts, sclk, len, cycle,
                                          &steps);
        wg_testing::literal::TryAllInOneSeg(minLen, maxLen, c.listLen, c.rate, c.cwFreq, &f.consts, sclk, seg, len,
                                         cycle, dups, &steps);
      } else {
        steps += RunSearches(c, f.consts);
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * grid.size()));
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IQSearchSmallGrid)->ArgName("literal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The two pinned hostile searches under the instrument's bounds: 0 symbol per segment
// (BPSK, eight 0s, 20 symbols/s, 10,007 Hz), 1 all in one segment (QPSK, 8 symbols,
// 2.5e8 symbols/s, 101 MHz).
void BM_IQHostileSearch(benchmark::State& state) {
  wg_testing::ModConstsFixture f;
  uint64_t work = 0;
  for (auto _ : state) {
    WorkBudget w;
    double sclk = 0;
    uint32_t seg = 0, len = 0, cycle = 0, dups = 0;
    if (state.range(0) == 0) {
      CDigIQMod::TrySymbolPerSeg(4000000, 15999984, 1, 20, 10007, &f.consts, sclk, len, cycle, &w);
    } else {
      CDigIQMod::TryAllInOneSeg(1, 9, 8, 2.5e8, 101e6, &f.consts, sclk, seg, len, cycle, dups, &w);
    }
    work = w.Used();
  }
  state.counters["work"] = static_cast<double>(work);
}
BENCHMARK(BM_IQHostileSearch)->ArgName("layoutB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Whole designs through the selection over a hostile grid: the three pinned designs, every
// rate decade with awkward rates, prime carriers, lists of 2-512 (random, periodic, every
// pair once) in both modes.
struct Design {
  std::string map;
  std::vector<unsigned char> symbols;
  double rate, cwFreq;
  uint32_t mode;
};

std::vector<Design> HostileDesigns() {
  std::vector<Design> d;
  d.push_back({"qpsk", {0, 1, 2, 3, 0, 1, 2, 3}, 2.5e8, 101e6, 0});
  d.push_back({"bpsk", std::vector<unsigned char>(8, 0), 20, 10007, 0});
  d.push_back({"16qam", iqtest::DeBruijn2(16), 1000, 1e6, 1});
  const double rates[] = {5, 20, 99.7, 1000, 10653, 123457, 1e6, 3333333.3, 1.3e7, 7e7, 2.5e8};
  const double carriers[] = {0, 10007, 1000003, 15485863, 101e6, 179424673, 999999937};
  std::mt19937 rng(31);
  int i = 0;
  for (double r : rates) {
    for (double c : carriers) {
      for (uint32_t n : {2u, 8u, 64u, 256u, 512u}) {
        Design x{i % 2 ? "16qam" : "qpsk", std::vector<unsigned char>(n), r, c, static_cast<uint32_t>(i % 2)};
        const uint32_t period = i % 3 == 0 ? n : 1 + rng() % 6;
        for (size_t k = 0; k < n; ++k) x.symbols[k] = k < period ? static_cast<unsigned char>(rng() % 16) : x.symbols[k - period];
        if (n == 256 && i % 4 == 0) x.symbols = iqtest::DeBruijn2(16);
        d.push_back(std::move(x));
        ++i;
      }
    }
  }
  return d;
}

// arg 0: the instrument's memory; 1: 16,384 samples; 2: the literal selection on 16,384.
void BM_IQBuildWaveHostile(benchmark::State& state) {
  wg_testing::ModConstsFixture big;
  wg_testing::ModConstsFixture small(wg_testing::ModConstsFixture::Memory{16384, 64, 1024});
  const IMCConsts& cc = state.range(0) == 0 ? static_cast<const IMCConsts&>(big.consts) : small.consts;
  const std::vector<Design> designs = HostileDesigns();
  uint64_t maxWork = 0;
  double maxSeconds = 0, total = 0;
  size_t worst = 0;
  int ok = 0;
  for (auto _ : state) {
    QuietStdio quiet;
    for (size_t i = 0; i < designs.size(); ++i) {
      const Design& d = designs[i];
      const auto map = iqtest::MakeMap(d.map);
      const ModIQList list(*map, d.symbols.data(), static_cast<uint32_t>(d.symbols.size()));
      iqtest::IQProbe e(cc, nullptr);
      const auto t0 = std::chrono::steady_clock::now();
      uint32_t rc = 0;
      if (state.range(0) == 2) {
        rc = wg_testing::literal::BuildWave(e, list, d.rate, d.mode, d.cwFreq);
      } else {
        rc = e.BuildWave(list, d.rate, static_cast<CDigIQMod::IQCompatibility>(d.mode), d.cwFreq);
      }
      const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      total += dt;
      maxWork = std::max(maxWork, e.LastBuildWork());
      ok += RetCode::IsOk(rc);
      if (dt > maxSeconds) {
        maxSeconds = dt;
        worst = i;
      }
    }
  }
  state.counters["designs"] = static_cast<double>(designs.size());
  state.counters["ok"] = ok;
  state.counters["maxWork"] = static_cast<double>(maxWork);
  state.counters["maxDesign_ms"] = maxSeconds * 1e3;
  state.counters["meanDesign_ms"] = total * 1e3 / static_cast<double>(designs.size() * state.iterations());
  state.counters["worstRate"] = designs[worst].rate;
  state.counters["worstCw"] = designs[worst].cwFreq;
  state.counters["worstList"] = static_cast<double>(designs[worst].symbols.size());
}
BENCHMARK(BM_IQBuildWaveHostile)->ArgName("memory")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// The writer's plans: 16 M samples per axis (SetWriterBenchPlan) in one segment, or in
// segments of 4 symbols (an N-symbols-per-segment plan); every segment of one axis written
// once per iteration through 1024-sample sinks.
void BM_IQWriter16M(benchmark::State& state) {
  wg_testing::ModConstsFixture f;
  iqtest::IQProbe e(f.consts, nullptr);
  iqtest::SetWriterBenchPlan(e, static_cast<uint32_t>(state.range(0)));
  KavorElectronics::WavGen::bench::WriteSegmentsLoop(state, e.GetIQModScript(state.range(1) == 0 ? I : Q));
}
BENCHMARK(BM_IQWriter16M)
    ->ArgNames({"symbolsPerSeg", "axis"})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

// memcpy of the same 16 M samples through a 1024-sample block.
void BM_IQWriterMemcpyBaseline(benchmark::State& state) {
  constexpr uint32_t kBlock = 1024;
  const uint64_t n = 256ull * 62496;
  std::vector<uint16_t> src(kBlock, 0x123), dst(kBlock);
  for (auto _ : state) {
    for (uint64_t k = 0; k < n; k += kBlock) {
      std::memcpy(dst.data(), src.data(), kBlock * sizeof(uint16_t));
      benchmark::DoNotOptimize(dst.data());
    }
  }
  state.counters["points"] = static_cast<double>(n);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_IQWriterMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
