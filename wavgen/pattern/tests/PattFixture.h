#pragma once
// The constants chain of a pattern generator for tests: the instrument's device constants
// -> the pattern constants, and the generator's memory bounds (the pattern unit's share:
// 16,000,000 points, 32,001 segments, 49,152 sequence lines). Smaller shares drive the
// out-of-memory paths.
//
//   PattFixture f;
//   CDcPattern p(f.consts, f.bounds, nullptr);
//   CMultiLevelPatt m(f.mlConsts, f.bounds, nullptr);
#include <cstdint>
#include <stdexcept>

#include "wavgen/core/CArbMemBounds.h"
#include "wavgen/core/CBaseConsts.h"
#include "wavgen/modulation/tests/ModConstsFixture.h"
#include "wavgen/pattern/CMLPattConsts.h"
#include "wavgen/pattern/CPattConsts.h"

namespace KavorElectronics::WavGen::testing {

struct PattFixture {
  struct Memory {
    uint32_t capacity = 16000000;
    uint32_t maxNumSegs = 32001;
    uint32_t maxSeqLines = 49152;
  };

  PattFixture() : PattFixture(Memory{}) {}
  explicit PattFixture(Memory m) : device(ModConstsFixture::InstrumentConsts()) {
    if (bounds.Init(device, m.capacity, m.maxNumSegs, m.maxSeqLines) == 2) {
      throw std::invalid_argument("PattFixture: unusable memory share");
    }
    consts.Init(device);
    mlConsts.Init(device);
  }
  PattFixture(const PattFixture&) = delete;
  PattFixture& operator=(const PattFixture&) = delete;

  CBaseConsts device;
  CArbMemBounds bounds;
  CPattConsts consts;
  CMLPattConsts mlConsts;  // of the multi-level and PRBS patterns
};

}  // namespace KavorElectronics::WavGen::testing
