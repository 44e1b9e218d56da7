// Per-sample cost of the sample sinks beside a plain copy of the same 1024-sample block,
// and the cost of exact fraction operations beside the same operations in double.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "wavgen/core/CSampBlockWriter.h"
#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/Ratio.h"
#include "wavgen/core/RatioApprox.h"

namespace {

using namespace KavorElectronics::WavGen;

// Sample count of one block in every benchmark here, and the unit SetItemsProcessed reports in.
constexpr uint32_t kBlock = 1024;

void BM_BaselineMemcpy(benchmark::State& state) {
  std::vector<uint16_t> src(kBlock, 0x123), dst(kBlock);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kBlock * sizeof(uint16_t));
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BaselineMemcpy);

// Fills the buffer one sample at a time until the sink reports full, re-initialising the writer
// each pass; only IsFull bounds i, so src must hold as many samples as the sink takes.
template <class Writer>
void WriteBlock(benchmark::State& state, Writer& w, std::vector<uint16_t>& buf,
                const std::vector<uint16_t>& src) {
  for (auto _ : state) {
    w.Init(buf.data(), kBlock);
    ISampBuffWriter& sink = w;  // called through the interface, as the scripts do
    for (uint32_t i = 0; !sink.IsFull(); ++i) sink.WriteNextSample(src[i]);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void BM_SampBuffWriter(benchmark::State& state) {
  std::vector<uint16_t> src(kBlock, 0x123), buf(kBlock);
  CSampBuffWriter w;
  WriteBlock(state, w, buf, src);
}
BENCHMARK(BM_SampBuffWriter);

void BM_SampBlockWriter(benchmark::State& state) {
  std::vector<uint16_t> src(kBlock, 0x123), buf(2 * kBlock);
  CSampBlockWriter w(16, 16);
  WriteBlock(state, w, buf, src);
}
BENCHMARK(BM_SampBlockWriter);

// Double counterpart of BM_RatioAddCompare, with the same add-then-compare pattern, so the two
// timings can be set side by side.
void BM_BaselineDoubleAddCompare(benchmark::State& state) {
  double a = 1.0 / 3.0, b = 7.0 / 11.0;
  for (auto _ : state) {
    double s = a + b;
    // Passing both the comparison and the sum to DoNotOptimize keeps the compiler from dropping
    // either.
    benchmark::DoNotOptimize(s < b);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_BaselineDoubleAddCompare);

void BM_RatioAddCompare(benchmark::State& state) {
  using R = ModCore::Ratio<unsigned long long>;
  // The cross products, such as 2300000000 × 11, exceed 32 bits, so the unsigned long long
  // arithmetic is exercised.
  const R a(2300000000ull, 3ull), b(1000000007ull, 11ull);
  for (auto _ : state) {
    R s = a + b;
    benchmark::DoNotOptimize(s < b);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RatioAddCompare);

void BM_RatioApprox(benchmark::State& state) {
  double x = 2.3e9 / 7.0;
  for (auto _ : state) {
    // 0xFFFFFFFF is the largest denominator bound RatioApprox accepts, the case its 128-bit
    // convergents are for.
    benchmark::DoNotOptimize(ModCore::RatioApprox<unsigned long long>(x, 0xFFFFFFFFu));
  }
}
BENCHMARK(BM_RatioApprox);

}  // namespace
