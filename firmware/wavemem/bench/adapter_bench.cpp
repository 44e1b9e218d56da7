// The download adapter end to end on the simulated FPGA: a 1,000,000-point download fed
// in 3008-byte pieces as a TCP session delivers them, beside a loop that writes the same
// number of words straight to the simulated data port.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/instrument/bench/BenchExecutor.h"
#include "firmware/wavemem/CDwlAdapter.h"
#include "firmware/wavemem/DWM_MODE.h"

namespace {

constexpr std::uint32_t kPoints = 1000000;
constexpr std::uint16_t kSeg = 3;
constexpr std::uint32_t kPieceWords = 3008 / 2;

// An executor on the simulated FPGA with the segment defined, made once for the whole run.
struct Instrument : bench_rig::BenchExecutor {
  Instrument() {
    const std::uint32_t len = kPoints;
    img().prepareSegTable(1, 1, 1, kSeg, &len);
  }
};

double BarePortPass(Instrument& in, const std::vector<std::uint16_t>& groups);

// The instrument, with the segment's memory written once so that neither side of the
// comparison pays for the simulation's first touch of its pages.
Instrument& Inst() {
  static Instrument instrument;
  static const bool warm = [] {
    BarePortPass(instrument, std::vector<std::uint16_t>(2 * kPoints + 32, 0));
    return true;
  }();
  (void)warm;
  return instrument;
}

std::vector<std::uint16_t> Stream(std::uint32_t words) {
  std::vector<std::uint16_t> v(words);
  std::mt19937 rng(11);
  for (auto& w : v) w = static_cast<std::uint16_t>(rng() & 0x0FFF);
  return v;
}

// Seconds of one bare pass: the segment's window opened, then every hardware word of the
// download written straight to the data port and the six closing zeros.
double BarePortPass(Instrument& in, const std::vector<std::uint16_t>& groups) {
  const auto t0 = std::chrono::steady_clock::now();
  in.img().m_userExtWave.prepareHW4write(0, kSeg, 2, &in.img());
  CCntrlReg::writeWordBuffer(0x1404, groups.data(), 2 * static_cast<std::uint32_t>(groups.size()),
                             CCntrlReg::kStepSource);
  CCntrlReg::write_stam(0x1404);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AdapterDownload(benchmark::State& state, std::uint16_t mode) {
  Instrument& in = Inst();
  IDwlAdapter& dwl = in.img().m_dwlAdapter;
  const std::uint32_t words = mode == DWM_COMBINED ? 2 * kPoints : kPoints;
  const std::vector<std::uint16_t> stream = Stream(words);
  const std::vector<std::uint16_t> hwWords(2 * kPoints + 32, 0x0123);
  double adapterSeconds = 0, bareSeconds = 0;
  std::uint64_t portWrites = 0;
  for (auto _ : state) {
    in.rig.fpga.clearLog();
    const auto t0 = std::chrono::steady_clock::now();
    std::uint16_t row = dwl.StartWrArbMem(words, mode, 1, kSeg);
    for (std::uint32_t at = 0; at < words && row == 0; at += kPieceWords) {
      row = dwl.WrArbMemBlock(stream.data() + at, std::min(kPieceWords, words - at));
    }
    if (row == 0) row = dwl.EndWrArbMem();
    adapterSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (row != 0) {
      state.SkipWithError("the download failed");
      break;
    }
    // Every data-port write is stored, dropped as a burst's closing zero or ignored.
    for (const auto& b : in.rig.fpga.bursts(0)) portWrites += b.wordsStored + b.overrun;
    portWrites += in.rig.fpga.ignoredDataWrites(0);
    bareSeconds += BarePortPass(in, hwWords);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_word"] = adapterSeconds / n / words * 1e9;
  state.counters["bare_ns_per_word"] = bareSeconds / n / words * 1e9;
  state.counters["port_writes_per_point"] = static_cast<double>(portWrites) / n / kPoints;
  state.counters["x_bare_port"] = adapterSeconds / bareSeconds;
}
BENCHMARK_CAPTURE(BM_AdapterDownload, combined, DWM_COMBINED)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_AdapterDownload, duplicate, DWM_DUPLICATE)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
