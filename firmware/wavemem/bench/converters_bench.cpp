// Throughput of every sample packing converter over a 1 MB stream filling 1024-point
// parts, beside memcpy of the same bytes part by part.
#include <benchmark/benchmark.h>

#include <vector>

#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/bench/MemcpyBaseline.h"
#include "firmware/wavemem/tests/CDwlAdapterPeer.h"

namespace {

using Peer = CDwlAdapterPeer;
using Buff = CDwlAdapter::WavBuff;

// BM_Memcpy runs the baseline pass itself through RunBesideMemcpy, so its x_memcpy is the ratio of
// that pass under the benchmark loop to the same pass's median from BaselineSeconds, a reference
// point for every converter's ratio.
void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint16_t> part(dwlbench::kPartWords);
  dwlbench::RunBesideMemcpy(state, [&] { dwlbench::CopyStreamInParts(part.data()); });
}
BENCHMARK(BM_Memcpy);

// Feeds the whole stream to one converter as a block writer does: the rest of the
// stream each call, the next part when the converter takes nothing, the counters
// advanced by what it took.
void BM_Converter(benchmark::State& state, CDwlAdapter::AddToBuffFunc fn, bool wave) {
  CDwlAdapter a;
  // wave picks the waveform buffer with DT_COMBINED, otherwise the digital buffer with DT_DIGITAL;
  // the matching counter is chosen the same way below.
  Buff& b = wave ? Peer::wavBuff(a) : Peer::digBuff(a);
  b.Alloc(CDwlAdapter::kBuffCapacity, wave ? Buff::DT_COMBINED : Buff::DT_DIGITAL);
  std::uint32_t& counter = wave ? Peer::wavDatCount(a) : Peer::digDatCount(a);
  const std::uint16_t* src = dwlbench::Stream().data();
  dwlbench::RunBesideMemcpy(state, [&] {
    std::uint32_t done = 0;
    counter = 0;
    // Before each pass the counter is zeroed and the buffer is allocated again with the capacity
    // and type it already has, so every timed pass starts from the same state.
    b.Alloc(CDwlAdapter::kBuffCapacity, b.datType);
    while (done < dwlbench::kStreamWords) {
      std::uint32_t consumed = 0;
      // Calls the chosen converter through its member pointer with 0, the rest of the stream and
      // its length; it reports through consumed how many words it took, and DoNotOptimize keeps
      // its result live.
      const std::uint16_t* out = (a.*fn)(0, src + done, static_cast<std::uint32_t>(dwlbench::kStreamWords - done), consumed);
      benchmark::DoNotOptimize(out);
      // A call that takes no words is treated as a full part: the part is switched and the same
      // offset is offered again.
      if (consumed == 0) {
        b.SwitchPart();
        continue;
      }
      done += consumed;
      // The counter advances by exactly the words taken, as a block writer's running count does.
      counter += consumed;
    }
    benchmark::ClobberMemory();
  });
}

// Each converter is registered under its own name with its member pointer; true fills the waveform
// buffer, false the digital one.
#define CONV_BENCH(name, wave) BENCHMARK_CAPTURE(BM_Converter, name, &CDwlAdapter::name, wave)
CONV_BENCH(AddToWavBuff121, true);
CONV_BENCH(AddToWavBuff122, true);
CONV_BENCH(AddToWavBuff123, true);
CONV_BENCH(AddToWavBuff124, true);
CONV_BENCH(AddToWavBuffB121, true);
CONV_BENCH(AddToWavBuffB122, true);
CONV_BENCH(AddToWavBuffB123, true);
CONV_BENCH(AddToWavBuffB124, true);
CONV_BENCH(AddToWavBuff131, true);
CONV_BENCH(AddToWavBuff132, true);
CONV_BENCH(AddToWavBuff133, true);
CONV_BENCH(AddToWavBuff134, true);
CONV_BENCH(AddToWavBuffB131, true);
CONV_BENCH(AddToWavBuffB132, true);
CONV_BENCH(AddToWavBuffB133, true);
CONV_BENCH(AddToWavBuffB134, true);
CONV_BENCH(AddToWavBuff221, true);
CONV_BENCH(AddToWavBuff222, true);
CONV_BENCH(AddToWavBuff223, true);
CONV_BENCH(AddToWavBuff224, true);
CONV_BENCH(AddToWavBuffB221, true);
CONV_BENCH(AddToWavBuffB222, true);
CONV_BENCH(AddToWavBuffB223, true);
CONV_BENCH(AddToWavBuffB224, true);
// The AddWavToDigBuff and AddToDigBuff converters run against the digital buffer.
CONV_BENCH(AddWavToDigBuff11, false);
CONV_BENCH(AddWavToDigBuff12, false);
CONV_BENCH(AddWavToDigBuff13, false);
CONV_BENCH(AddWavToDigBuff14, false);
CONV_BENCH(AddWavToDigBuff21, false);
CONV_BENCH(AddWavToDigBuff22, false);
CONV_BENCH(AddWavToDigBuff23, false);
CONV_BENCH(AddWavToDigBuff24, false);
CONV_BENCH(AddWavToDigBuff31, false);
CONV_BENCH(AddWavToDigBuff32, false);
CONV_BENCH(AddWavToDigBuff33, false);
CONV_BENCH(AddWavToDigBuff34, false);
CONV_BENCH(AddToDigBuff1, false);
CONV_BENCH(AddToDigBuff2, false);
#undef CONV_BENCH

}  // namespace
