#pragma once
// Helpers of the analog-wave tests: playing one wave through sinks of a chosen size and
// catching the design's log lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/modulation/CModWave.h"

namespace KavorElectronics::WavGen::testing {

struct Written {
  std::vector<uint16_t> prefix;
  std::vector<uint16_t> samples;
  uint32_t calls = 0;  // chunk calls until the finished bit
  bool error = false;
};

// Writes segment 0 through sinks of sinkLen points, as a unit does.
inline Written WriteWave(CModWave& wave, uint32_t sinkLen, bool prefix) {
  Written out;
  WriteSegs::SegWrCtx ctx;
  CSampBuffWriter sink;
  ctx.pWriter_ = &sink;
  wave.StartWriteSegment(ctx, 0, prefix);
  std::vector<uint16_t> buf(sinkLen);
  const uint32_t prefixLen = prefix ? wave.Consts()->IdlePtsPerSeg() : 0;
  std::vector<uint16_t> all;
  const uint64_t limit = uint64_t{wave.SegLen() + prefixLen} * 2 + 4;
  while (!ctx.IsFinished() && !ctx.ErrorBit() && out.calls < limit) {
    sink.Init(buf.data(), sinkLen);
    const uint32_t n = wave.WriteSegmentChunk(ctx);
    ++out.calls;
    all.insert(all.end(), buf.begin(), buf.begin() + n);
  }
  out.error = ctx.ErrorBit();
  wave.EndWriteSegment(ctx, true);
  const size_t p = std::min<size_t>(prefixLen, all.size());
  out.prefix.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(p));
  out.samples.assign(all.begin() + static_cast<std::ptrdiff_t>(p), all.end());
  return out;
}

// The design's result with what it wrote to standard error.
struct Designed {
  uint16_t row;
  std::string log;
};

template <class Wave>
Designed DesignLogged(Wave& wave) {
  ::testing::internal::CaptureStderr();
  const uint16_t row = wave.DesignWave(0);
  return {row, ::testing::internal::GetCapturedStderr()};
}

}  // namespace KavorElectronics::WavGen::testing
