#pragma once
// Calls a writer's sample loop with its sink: the plain buffer sink (CSampBuffWriter, the
// units' usual one) without virtual dispatch, so that the per-sample fullness test and
// store are inlined; any other sink through ISamplesWriter. The loop receives an object
// with IsFull() and Write(sample).
//
//   const uint32_t n = WithSink(*ctx.pWriter_, [&](auto sink) { ... sink.Write(code); ... });
#include <cstdint>
#include <typeinfo>
#include <utility>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/ISamplesWriter.h"

namespace KavorElectronics::WavGen {

struct BuffSink {
  CSampBuffWriter& w;
  bool IsFull() const { return w.CSampBuffWriter::IsFull(); }
  void Write(uint16_t v) { w.CSampBuffWriter::WriteNextSample(v); }
};

struct AnySink {
  ISamplesWriter& w;
  bool IsFull() const { return w.IsFull(); }
  void Write(uint16_t v) { w.WriteNextSample(v); }
};

template <class Loop>
auto WithSink(ISamplesWriter& sink, Loop&& loop) {
  if (typeid(sink) == typeid(CSampBuffWriter)) return loop(BuffSink{static_cast<CSampBuffWriter&>(sink)});
  return loop(AnySink{sink});
}

}  // namespace KavorElectronics::WavGen
