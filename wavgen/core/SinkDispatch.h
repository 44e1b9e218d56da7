#pragma once
// Calls a writer's sample loop with its sink: the plain buffer sink (CSampBuffWriter, the
// units' usual one) without virtual dispatch, so that the per-sample fullness test and
// store are inlined; any other sink through ISamplesWriter. The loop receives an object
// with IsFull(), Room() (the samples it still takes, or a bound of them), Write(sample) and
// Write(samples, n).
//
//   const uint32_t n = WithSink(*ctx.pWriter_, [&](auto sink) { ... sink.Write(code); ... });
#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/ISamplesWriter.h"

namespace KavorElectronics::WavGen {

struct BuffSink {
  CSampBuffWriter& w;
  bool IsFull() const { return w.CSampBuffWriter::IsFull(); }
  uint32_t Room() const { return w.Room(); }
  void Write(uint16_t v) { w.CSampBuffWriter::WriteNextSample(v); }
  // n <= Room() samples at once; n.
  uint32_t Write(const uint16_t* v, uint32_t n) {
    uint16_t* p = w.Take(n);
    for (uint32_t k = 0; k < n; ++k) StoreSampleLE(p + k, v[k]);
    return n;
  }
};

struct AnySink {
  ISamplesWriter& w;
  bool IsFull() const { return w.IsFull(); }
  // Unknown: as many as the caller asks (it stops at IsFull).
  uint32_t Room() const { return w.IsFull() ? 0 : UINT32_MAX; }
  void Write(uint16_t v) { w.WriteNextSample(v); }
  // Up to n samples, while it takes them; the number written.
  uint32_t Write(const uint16_t* v, uint32_t n) {
    uint32_t k = 0;
    for (; k < n && !w.IsFull(); ++k) w.WriteNextSample(v[k]);
    return k;
  }
};

// Writes the points i .. end - 1, computed a block at a time by fill(out, n, first), while
// the sink takes them; the next point to write.
template <class Sink, class Fill>
uint32_t WriteBlocks(Sink& sink, uint32_t i, uint32_t end, Fill&& fill) {
  constexpr uint32_t kRun = 1024;
  uint16_t codes[kRun];
  while (i < end && !sink.IsFull()) {
    const uint32_t n = std::min({end - i, kRun, sink.Room()});
    fill(codes, n, i);
    i += sink.Write(codes, n);
  }
  return i;
}

template <class Loop>
auto WithSink(ISamplesWriter& sink, Loop&& loop) {
  if (typeid(sink) == typeid(CSampBuffWriter)) return loop(BuffSink{static_cast<CSampBuffWriter&>(sink)});
  return loop(AnySink{sink});
}

}  // namespace KavorElectronics::WavGen
