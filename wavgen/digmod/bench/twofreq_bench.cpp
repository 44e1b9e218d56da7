// The two-frequency segment search per call over a grid of pairs (integer, near-integer
// and irrational ratios over the whole carrier range) with the share of each strategy,
// the longest walk of the third strategy, and the slice division of a 512-entry list
// repeated to 16 M samples beside memcpy of as many bytes as those samples take.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "wavgen/core/RetCode.h"
#include "wavgen/core/bench/QuietStdio.h"
#include "wavgen/digmod/CDigMod.h"
#include "wavgen/digmod/CNQAMModMap.h"
#include "wavgen/digmod/CalcSegLenAndSclk.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"

namespace {

using namespace KavorElectronics::WavGen;
using namespace KavorElectronics::WavGen::ModCore;
using bench::QuietStdio;

// The fixed seed 3 makes the 400 pairs the same on every run, so the strategy shares can be
// compared between runs.
std::vector<std::pair<double, double>> Grid() {
  std::vector<std::pair<double, double>> pairs;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 400; ++i) {
    // f1 is log-uniform from 1e4 to 1e9, since exp(log 1e4 + u log 1e5) spans that range. The
    // ratio is log-uniform from 1 to 7.9e6.
    const double f1 = std::exp(std::log(1e4) + unit(rng) * std::log(1e5));
    const double ratio = std::exp(unit(rng) * std::log(7.9e6));
    // i % 4 cycles through the four kinds, so each kind gets 100 pairs.
    switch (i % 4) {
      case 0:  // integer Hz, integer ratio
        // The ratio is at least 1, so the floored divisor is at least 1 and f2 never exceeds f1.
        pairs.emplace_back(std::floor(f1), std::floor(f1) / std::fmax(1.0, std::floor(ratio)));
        break;
      case 1:  // integer Hz
        // The result is floored to whole hertz but kept at 1 Hz or above. For example, f1 = 12000
        // with ratio 5000 gives f2 = 2.
        pairs.emplace_back(std::floor(f1), std::fmax(1.0, std::floor(f1 / ratio)));
        break;
      case 2:  // near-integer ratio
        // The 1e-7 offset makes the ratio land just beside an integer.
        pairs.emplace_back(f1, f1 / (std::floor(ratio) + 1e-7));
        break;
      default:  // irrational ratio
        pairs.emplace_back(f1, f1 / (ratio * std::sqrt(2.0)));
        break;
    }
  }
  return pairs;
}

void BM_SegLenAndSclkGrid(benchmark::State& state) {
  testing::ModConstsFixture f;
  const std::vector<std::pair<double, double>> grid = Grid();
  // One counter per value of the low two bits of the reported strategy; index 0 is shown as none.
  double byStrategy[4] = {};
  {
    QuietStdio quiet;
    for (auto _ : state) {
      for (const auto& [f1, f2] : grid) {
        double sclk = 0, r1 = 0, r2 = 0;
        uint32_t A = 0, B = 0, C = 0, used = 0;
        benchmark::DoNotOptimize(
            WaveBuilder::CalcSegLenAndSclk(f1, f2, 1.0, 1.0, sclk, A, B, C, r1, r2, &f.consts, nullptr, &used));
        // Masking with 3 keeps the index inside the four counters.
        byStrategy[used & 3] += 1;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * grid.size()));
  // Shares are taken over all calls. For example, 10 iterations over 400 pairs make 4000 calls,
  // and 1000 strategy-2 results give s2% = 25.
  const double total = static_cast<double>(state.iterations() * grid.size());
  state.counters["none%"] = 100.0 * byStrategy[0] / total;
  state.counters["s1%"] = 100.0 * byStrategy[1] / total;
  state.counters["s2%"] = 100.0 * byStrategy[2] / total;
  state.counters["s3%"] = 100.0 * byStrategy[3] / total;
}
BENCHMARK(BM_SegLenAndSclkGrid)->Unit(benchmark::kMicrosecond);

// The grid pair whose third strategy walks longest, timed alone.
void BM_SegLenStrategy3Worst(benchmark::State& state) {
  testing::ModConstsFixture f;
  // This pair is kept if no grid pair counts any step.
  std::pair<double, double> worst{1e6, 1e6};
  uint64_t most = 0;
  double sclk = 0;
  uint32_t A = 0, B = 0, C = 0;
  for (const auto& [f1, f2] : Grid()) {
    uint64_t steps = 0;
    // The first pass counts steps for each pair without timing. The timed loop below reruns only
    // the longest pair, without a step counter.
    WaveBuilder::DoCalcSegLenAndSclk3(f1, f2, sclk, A, B, C, &f.consts, nullptr, &steps);
    if (steps > most) {
      most = steps;
      worst = {f1, f2};
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        WaveBuilder::DoCalcSegLenAndSclk3(worst.first, worst.second, sclk, A, B, C, &f.consts, nullptr));
  }
  state.counters["steps"] = static_cast<double>(most);
  state.counters["f1"] = worst.first;
  state.counters["f2"] = worst.second;
}
BENCHMARK(BM_SegLenStrategy3Worst)->Unit(benchmark::kMicrosecond);

// 2^24 = 16,777,216 samples.
constexpr uint64_t kVBuffLen = uint64_t{1} << 24;

void BM_DigModSlices16M(benchmark::State& state) {
  testing::ModConstsFixture f;
  const CNQAMModMap<16> map;
  std::mt19937 rng(9);
  std::vector<unsigned char> syms(512);
  for (auto& s : syms) s = static_cast<unsigned char>(rng() % 16);
  const uint32_t repeats = 512;  // 64 samples per symbol
  // 2^24 / (512 × 512) = 64 samples per symbol.
  const double symbLen = static_cast<double>(kVBuffLen) / (512.0 * repeats);
  std::vector<CDigMod::VBSlice> slices;
  std::vector<CDigMod::MarkerPos> markers;
  for (auto _ : state) {
    CDigMod::FindVBuffSlices(map.GetConstell(nullptr), syms.data(), 512, repeats, 100, symbLen, kVBuffLen, &f.consts,
                             &slices, &markers);
    benchmark::DoNotOptimize(slices.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVBuffLen));
  state.counters["slices"] = static_cast<double>(slices.size());
}
BENCHMARK(BM_DigModSlices16M)->Unit(benchmark::kMillisecond);

void BM_DigModSlicesMemcpyBaseline(benchmark::State& state) {
  // The baseline copies all 2^24 uint16_t samples, 32 MiB, in one memcpy per iteration.
  std::vector<uint16_t> src(kVBuffLen, 0x123), dst(kVBuffLen);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kVBuffLen * sizeof(uint16_t));
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVBuffLen));
}
BENCHMARK(BM_DigModSlicesMemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
