// The built-in user waveform of a 16,000,000-point segment written into the simulated
// FPGA (cycle count 1 and 1000), beside a plain loop that writes the same number of
// port words in blocks of the writer's size in the same run. Reports ns per point of
// both, their ratio, and the heap the call holds at its peak; beside them the time the two
// shape objects take to compute their periods alone (the part of the call that is not
// writing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/bench/BenchExecutor.h"
#include "firmware/waveunits/bench/HeapCounter.h"

namespace {

constexpr std::uint32_t kPoints = 16000000;
constexpr std::uint16_t kSeg = 3;
constexpr std::uint32_t kBlockWords = CHardArbMem::kBlockGroups * 32;

// An executor on the simulated FPGA with the segment defined, made once for the run.
struct Instrument : bench_rig::BenchExecutor {
  Instrument() {
    CsegInf& table = img().m_segInf[0];
    table.initUserTable(4);
    defined = table.defineEntry(kSeg, kPoints) == 0;
    table.setActiveUserSegment(kSeg);
  }
  bool defined = false;
};

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds of the plain pass: the segment's window opened, the prefix and data groups of
// the segment written to the data port block by block, the six closing zeros.
double PlainPortPass(Instrument& in) {
  static const std::vector<std::uint16_t> block(kBlockWords, 0x0800);
  const std::uint32_t words = (kPoints / 16 + 1) * 32;
  const auto t0 = std::chrono::steady_clock::now();
  in.img().m_userWave[0].prepareHW4write(0, kSeg, CHardArbMem::kWrite, &in.img());
  for (std::uint32_t done = 0; done < words; done += kBlockWords) {
    const std::uint32_t n = std::min(kBlockWords, words - done);
    CCntrlReg::writeWordBuffer(CHardArbMem::kDataPortPart0, block.data(), 2 * n, CCntrlReg::kStepSource);
  }
  CCntrlReg::write_stam(CHardArbMem::kDataPortPart0);
  return Seconds(t0);
}

// The instrument, with the segment's memory written once so that neither side pays for
// the simulation's first touch of its pages.
Instrument& Inst() {
  static Instrument instrument;
  static const bool warm = [] {
    PlainPortPass(instrument);
    return true;
  }();
  (void)warm;
  return instrument;
}

void BM_CreateUserWaveForm(benchmark::State& state) {
  Instrument& in = Inst();
  if (!in.defined) {
    state.SkipWithError("the segment could not be defined");
    return;
  }
  const auto cycles = static_cast<std::uint16_t>(state.range(0));
  CUserWaveManag& user = in.img().m_userWave[0];
  for (std::uint16_t ch = 0; ch < 2; ++ch) {
    user.setActiveWaveShape(CUserWaveManag::kShapeSine, ch);
    user.setWaveShapePtr(ch, in.img().setUserActiveWavePtr(CUserWaveManag::kShapeSine));
    user.setCycle(cycles, ch);
  }
  // The two periods computed alone, once.
  double shapeSeconds = 0;
  {
    std::vector<std::uint16_t> period(user.periodOf(0, kPoints));
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint16_t ch = 0; ch < 2; ++ch) user.getWaveShapePtr(ch)->CreateWaveShape(period.size(), period.data(), ch);
    shapeSeconds = Seconds(t0);
    benchmark::DoNotOptimize(period.data());
  }
  double userSeconds = 0, plainSeconds = 0;
  std::size_t peak = 0;
  for (auto _ : state) {
    in.rig.fpga.clearLog();
    heap_counter::start();
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint16_t row = user.createUserWaveForm(&in.img(), 0);
    userSeconds += Seconds(t0);
    peak = std::max(peak, heap_counter::stop().peak);
    if (row != 0) {
      state.SkipWithError("the build failed");
      break;
    }
    plainSeconds += PlainPortPass(in);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_point"] = userSeconds / n / kPoints * 1e9;
  state.counters["plain_ns_per_point"] = plainSeconds / n / kPoints * 1e9;
  state.counters["x_plain"] = userSeconds / plainSeconds;
  state.counters["shapes_ns_per_point"] = shapeSeconds / kPoints * 1e9;
  state.counters["x_plain_writing"] = (userSeconds / n - shapeSeconds) / (plainSeconds / n);
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_CreateUserWaveForm)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
