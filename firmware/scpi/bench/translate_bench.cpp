// Translating typical SCPI messages, beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/scpi/CTRANSLATE_COMMAND.h"

namespace {

// Built once on first use and shared by both benchmarks, so both walk the same thirteen messages
// in the same order.
const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> corpus = {
      ":SOUR:FREQ 1E6",
      ":OUTP ON",
      ":FREQ?",
      "*IDN?",
      ":VOLT 0.5;:VOLT:OFFS 0.1",
      ":SOUR:MARK:DEL 1;WIDT 2;POS 3",
      ":TRIG:SOUR EXT;:TRIG:LEV 1.2;:INIT:CONT OFF",
      ":SEQ:DEF 1,2,1000,0",
      ":SOUR:FREQ:RAST 2.5GS/S",
      ":FREQ? MIN",
      ":SYST:ERR?",
      ":FUNC:MODE FIX;:FUNC:SHAP SIN;:FREQ 10MHZ;*OPC?",
      ":XYZ 1;*RST",
  };
  return corpus;
}

void BM_TranslateMessage(benchmark::State& state) {
  const auto& corpus = Corpus();
  std::size_t i = 0;
  for (auto _ : state) {
    // A fresh queue each iteration puts queue setup and teardown inside the measured time.
    TCQUEUEOF<CEXE_CMD> q;
    CTRANSLATE_COMMAND::TranslateManager(corpus[i], &q);
    benchmark::DoNotOptimize(q.GetSize());
    // Takes the next message each iteration and wraps to the first after the thirteenth.
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TranslateMessage);

// Baseline: copying the same bytes.
void BM_CopyMessage(benchmark::State& state) {
  const auto& corpus = Corpus();
  // 260 bytes exceeds every corpus message, so the memcpy stays in bounds.
  char buf[260];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& m = corpus[i];
    std::memcpy(buf, m.data(), m.size());
    benchmark::DoNotOptimize(buf);
    // Marks the copied bytes as observed, so the copy is not dropped from the loop.
    benchmark::ClobberMemory();
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CopyMessage);

}  // namespace
