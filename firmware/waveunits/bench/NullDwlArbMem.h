#pragma once
// A memory writer for the benchmarks of the generator units: takes every call, keeps
// nothing, and counts the samples handed to it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "firmware/wavemem/IDwlArbMem.h"

class NullDwlArbMem : public IDwlArbMem {
 public:
  std::uint16_t prepareSegTable(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                const std::uint32_t*) override {
    return 0;
  }
  std::uint16_t prepareDownloadSeg(std::uint16_t, std::uint16_t, std::uint32_t, std::uint16_t) override { return 0; }
  std::uint16_t downloadBlock(std::uint16_t, std::uint32_t n, const std::uint16_t* a, const std::uint16_t*) override {
    benchmark::DoNotOptimize(a[n - 1]);
    samples += n;
    return 0;
  }
  std::uint16_t downloadDigitalBlock(std::uint16_t, std::uint32_t, const std::uint32_t*) override { return 0; }
  void endDownload(std::uint16_t, std::uint16_t) override {}
  std::uint16_t writeSeqTable(std::uint16_t, std::uint16_t, const DWL_SEQ_TBL_INF*, std::uint32_t) override {
    return 0;
  }

  std::uint64_t samples = 0;
};
