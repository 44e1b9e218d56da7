#pragma once
// The loops the modulation benchmarks share: designing a modulation object over and over
// (its built wave dropped before each design), and writing every segment of a designed
// script once per iteration through 1024-sample sinks, as a unit writes it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/IModWaveBase.h"

namespace KavorElectronics::WavGen::bench {

// `counted` is the script whose samples are reported (an I/Q design's axis script).
inline void DesignLoop(benchmark::State& state, IModWaveBase& object, const ModScript& counted) {
  uint16_t row = 0;
  for (auto _ : state) {
    object.ClearTempInfo();
    row = object.DesignWave(0);
    benchmark::DoNotOptimize(row);
  }
  state.counters["row"] = row;
  state.counters["samples"] = static_cast<double>(counted.GetTotDataLen());
}

inline void DesignLoop(benchmark::State& state, IModWaveBase& object) {
  DesignLoop(state, object, *object.GetModScript());
}

inline void WriteSegmentsLoop(benchmark::State& state, WriteSegs& script) {
  std::vector<uint16_t> buf(1024);
  CSampBuffWriter sink;
  WriteSegs::SegWrCtx ctx;
  uint64_t points = 0;
  for (uint32_t s = 0; s < script.GetNumSegs(); ++s) points += script.GetSegmentLen(s);
  for (auto _ : state) {
    for (uint32_t s = 0; s < script.GetNumSegs(); ++s) {
      ctx.pWriter_ = &sink;  // the end of the last segment resets the whole context
      script.StartWriteSegment(ctx, s, false);
      while (!ctx.IsFinished() && !ctx.ErrorBit()) {
        sink.Init(buf.data(), 1024);
        script.WriteSegmentChunk(ctx);
        benchmark::DoNotOptimize(buf.data());
      }
      script.EndWriteSegment(ctx, s + 1 == script.GetNumSegs());
    }
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points));
}

}  // namespace KavorElectronics::WavGen::bench
