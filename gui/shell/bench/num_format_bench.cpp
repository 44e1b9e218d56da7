// Formatting the panel's typical attribute values, beside snprintf("%.11g") of the same
// numbers: one knob detent formats one value, a screen refresh dozens.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gui/shell/AttValToStr.h"

namespace {

// One benchmark case: the attribute id and value handed to HW_AttValToStr, its third argument c,
// and the value as a double for the snprintf baseline.
struct Field {
  std::uint16_t id;
  S_GenAtt value;
  int c;
  double number;  // the same value as a double, for the baseline
};

// Clears the value, tags it with the attribute type, then stores v; e.g. MakeField(1066,
// kGenAttFloat, 0.5f, -3) holds a float 0.5 with c = -3 and number 0.5.
template <typename T>
Field MakeField(std::uint16_t id, std::uint8_t tag, T v, int c) {
  Field f{id, {}, c, static_cast<double>(v)};
  f.value.Clear();
  f.value.SetTag(tag);
  f.value.SetValue(v);
  return f;
}

// The 23 cases are built once, on the first call, and shared by both benchmarks, so both format
// the same numbers.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      MakeField(1054, kGenAttDouble, 1e6, 0),
      MakeField(1054, kGenAttDouble, 123456789.0, 0),
      MakeField(1054, kGenAttDouble, 1e6, 3),
      MakeField(1055, kGenAttDouble, 2.5e9, 0),
      MakeField(1152, kGenAttDouble, 9600.0, 0),
      MakeField(1066, kGenAttFloat, 0.5f, -3),
      MakeField(1066, kGenAttFloat, 1.2345f, -3),
      MakeField(1066, kGenAttFloat, 9.99999f, -3),
      MakeField(1074, kGenAttFloat, 0.5f, -3),
      MakeField(1074, kGenAttFloat, -1.25f, -3),
      MakeField(1074, kGenAttFloat, 0.0f, -3),
      MakeField(1005, kGenAttDouble, 1.5e-10, -12),
      MakeField(1005, kGenAttDouble, -2.5e-9, -12),
      MakeField(1005, kGenAttDouble, 0.0, -12),
      MakeField(1230, kGenAttDouble, 2.5e-6, -9),
      MakeField(1230, kGenAttDouble, 1e-3, -9),
      MakeField(1230, kGenAttDouble, 0.0, -9),
      MakeField(1051, kGenAttU32, std::uint32_t{1000}, 0),
      MakeField(1004, kGenAttS32, std::int32_t{1000}, 0),
      MakeField(1004, kGenAttS32, std::int32_t{-1000}, 2),
      MakeField(1088, kGenAttFloat, 12.5f, 0),
      MakeField(1, kGenAttDouble, 1234.5, 0),
      MakeField(1, kGenAttU16, std::uint16_t{7}, 0),
  };
  return fields;
}

void BM_AttValToStr(benchmark::State& state) {
  // Works on a copy so the non-const value pointers passed below never point into the shared
  // static cases.
  std::vector<Field> fields = Fields();
  char text[kNumTextSize];
  for (auto _ : state) {
    for (Field& f : fields) {
      // DoNotOptimize on the result and ClobberMemory after each value keep the compiler from
      // dropping or merging calls whose text is never read.
      benchmark::DoNotOptimize(HW_AttValToStr(f.id, &f.value, f.c, text));
      benchmark::ClobberMemory();
    }
  }
  // Items are values formatted, iterations times 23, so the rate compares directly with
  // BM_SnprintfG11.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_AttValToStr);

// Baseline: the C library's shortest general form of the same numbers.
void BM_SnprintfG11(benchmark::State& state) {
  const std::vector<Field>& fields = Fields();
  char text[kNumTextSize];
  for (auto _ : state) {
    for (const Field& f : fields) {
      // The format ignores id and c, so this times only the number-to-text step.
      benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.11g", f.number));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * fields.size()));
}
BENCHMARK(BM_SnprintfG11);

}  // namespace
