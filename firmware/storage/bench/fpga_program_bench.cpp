// Programming and verifying a 1 MiB image in a simulated configuration flash, beside a
// loop that makes the same number of plain register writes and reads through the
// register window: what the flash protocol adds to the bus accesses themselves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "firmware/hardware/CCntrlReg.h"
#include "firmware/storage/CFpgaProgrammer.h"
#include "platform/fpga/sim_rig.h"

namespace {

constexpr int kImageBytes = 1 << 20;

struct Bench {
  Bench() {
    CCntrlReg::initMsgBasePort();
    programmer = CFpgaProgrammer::init();
    regs = std::make_unique<ISpiRegisters>(0);
    auto f = std::make_unique<CSpiFlash>(regs.get());
    flash = f.get();
    programmer->AddSpiFlash(std::move(f));
    std::mt19937 rng(5);
    for (auto& b : image) b = static_cast<std::uint8_t>(rng());
    // The bus accesses of one programmed and verified byte, counted on a small image.
    rig.fpga.clearLog();
    const std::uint64_t before = rig.fpga.accessCount();
    flash->Write(0, image.data(), kSample);
    programmer->isEqual(flash, image.data(), kSample, 0);
    const auto log = rig.fpga.log();
    std::uint64_t reads = 0;
    for (const auto& a : log) reads += a.kind == platform::fpga::Access::Kind::Read ? 1 : 0;
    const double perByte = static_cast<double>(rig.fpga.accessCount() - before) / kSample;
    readsPerByte = static_cast<double>(reads) / kSample;
    writesPerByte = perByte - readsPerByte;
  }
  ~Bench() {
    CFpgaProgrammer::close();
    CCntrlReg::closeMsgBasePort();
  }

  static constexpr int kSample = 4096;
  platform::fpga::SimRig rig;
  CFpgaProgrammer* programmer = nullptr;
  std::unique_ptr<ISpiRegisters> regs;
  CSpiFlash* flash = nullptr;
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kImageBytes);
  double writesPerByte = 0;
  double readsPerByte = 0;
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

void BM_ProgramAndVerify1MiB(benchmark::State& state) {
  Bench& b = TheBench();
  for (auto _ : state) {
    if (b.flash->Write(0, b.image.data(), kImageBytes) != 0) state.SkipWithError("write failed");
    if (!b.programmer->isEqual(b.flash, b.image.data(), kImageBytes, 0)) state.SkipWithError("verify failed");
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
  state.counters["writes/byte"] = b.writesPerByte;
  state.counters["reads/byte"] = b.readsPerByte;
}
BENCHMARK(BM_ProgramAndVerify1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same number of register writes (an address register) and reads (the
// status register, each after the read select) per image byte, and nothing else.
void BM_BareRegisterAccesses1MiB(benchmark::State& state) {
  Bench& b = TheBench();
  SYSPORT_HANDLE io = CCntrlReg::getSysPortHandle();
  const auto reads = static_cast<std::uint64_t>(b.readsPerByte * kImageBytes);
  const auto plainWrites = static_cast<std::uint64_t>(b.writesPerByte * kImageBytes) - reads;
  for (auto _ : state) {
    std::uint16_t sum = 0;
    for (std::uint64_t i = 0; i < plainWrites; ++i) sysport_outw(io, static_cast<std::uint16_t>(i & 0xFF), 0x1458);
    for (std::uint64_t i = 0; i < reads; ++i) {
      sysport_outw(io, ISpiRegisters::kReadSelectValue, ISpiRegisters::kReadSelectRegister);
      sum = static_cast<std::uint16_t>(sum + sysport_inw(io, 0x147C));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_BareRegisterAccesses1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
