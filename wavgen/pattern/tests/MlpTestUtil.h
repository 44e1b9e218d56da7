#pragma once
// Helpers of the multi-level pattern tests: a pattern bound to the instrument's constants
// and the pattern unit's memory share, designs with the log captured, single segments
// written into small sinks, and the played stream read back as symbol values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "wavgen/core/CSampBuffWriter.h"
#include "wavgen/core/CScriptPlayer.h"
#include "wavgen/pattern/CMultiLevelPatt.h"
#include "wavgen/pattern/tests/PattFixture.h"

namespace KavorElectronics::WavGen::testing {

struct MlpDesigned {
  uint16_t result;
  std::string log;
};

inline MlpDesigned DesignLogged(CMultiLevelPatt& p, uint16_t amplType = 0, uint8_t runFlag = 0) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const uint16_t r = p.DesignWave(amplType, runFlag);
  std::string log = ::testing::internal::GetCapturedStdout();
  log += ::testing::internal::GetCapturedStderr();
  return {r, log};
}

// The symbols of a table: "0".."4" and "-" as characters.
inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A user list of n symbols from a fixed pseudo-random sequence of values below `levels`.
inline std::vector<uint8_t> RandomList(uint32_t n, uint32_t levels, uint32_t seed = 1) {
  std::vector<uint8_t> list(n);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : list) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>('0' + (x >> 16) % levels);
  }
  return list;
}

// One whole segment written from a fresh context through sinks of `chunk` samples.
inline std::vector<uint16_t> WriteSegment(WriteSegs& script, uint32_t seg, bool prefix = false,
                                          uint32_t chunk = 1024) {
  WriteSegs::SegWrCtx ctx;
  CSampBuffWriter sink;
  std::vector<uint16_t> buf(chunk), out;
  ctx.pWriter_ = &sink;
  script.StartWriteSegment(ctx, seg, prefix);
  while (!ctx.IsFinished() && !ctx.ErrorBit()) {
    sink.Init(buf.data(), chunk);
    const uint32_t n = script.WriteSegmentChunk(ctx);
    out.insert(out.end(), buf.begin(), buf.begin() + n);
    if (n == 0 && !ctx.IsFinished()) break;
  }
  EXPECT_FALSE(ctx.ErrorBit());
  script.EndWriteSegment(ctx, true);
  return out;
}

// Samples read back as symbol values, one per `symbolLen` samples (each run checked to
// hold one code); 0xFF for a code that no symbol value has.
inline std::vector<uint8_t> DecodeSymbols(const std::vector<uint16_t>& samples, const uint16_t* dacVals,
                                          uint32_t levels, uint32_t symbolLen) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at + symbolLen <= samples.size(); at += symbolLen) {
    uint8_t v = 0xFF;
    for (uint8_t s = 0; s < levels; ++s) {
      if (dacVals[s] == samples[at]) v = s;
    }
    for (uint32_t i = 1; i < symbolLen; ++i) {
      if (samples[at + i] != samples[at]) return {};
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace KavorElectronics::WavGen::testing
