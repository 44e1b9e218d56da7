// Converting a 1 MB stream of user words to DAC words, part by part, beside memcpy of
// the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "firmware/wavemem/bench/MemcpyBaseline.h"
#include "firmware/waveunits/CWavSampConv.h"

namespace {

void BM_ConvUsrToDac(benchmark::State& state, std::uint8_t usr, std::uint8_t dac) {
  const CWavSampConv conv(usr, dac);
  std::vector<std::uint16_t> part(dwlbench::kPartWords);
  const std::uint16_t* src = dwlbench::Stream().data();
  dwlbench::RunBesideMemcpy(state, [&] {
    for (std::size_t k = 0; k < dwlbench::kStreamWords; k += dwlbench::kPartWords) {
      for (std::size_t j = 0; j < dwlbench::kPartWords; ++j) part[j] = conv.ConvUsrToDac(src[k + j]);
      benchmark::ClobberMemory();
    }
  });
}
BENCHMARK_CAPTURE(BM_ConvUsrToDac, U14_to_U12, 2, 4);
BENCHMARK_CAPTURE(BM_ConvUsrToDac, S14swapped_to_U12, 11, 4);
BENCHMARK_CAPTURE(BM_ConvUsrToDac, S16_to_U12, 1, 4);

}  // namespace
