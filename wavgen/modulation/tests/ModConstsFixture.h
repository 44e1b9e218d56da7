#pragma once
// The constants chain of a modulation generator for tests: the instrument's device
// constants -> the generator's memory bounds -> the modulation constants. The default is
// the modulation unit's share (16,000,000 samples, 1000 segments, 49,152 sequence lines);
// the small-memory variants drive the out-of-memory paths of the engines.
//
//   ModConstsFixture f;                       // the instrument
//   ModConstsFixture small(ModConstsFixture::Memory{4096, 8, 16});
//   engine.Init(f.consts, nullptr);
#include <cstdint>
#include <stdexcept>

#include "wavgen/core/CArbMemBounds.h"
#include "wavgen/core/CBaseConsts.h"
#include "wavgen/modulation/CModulatConsts.h"

namespace KavorElectronics::WavGen::testing {

struct ModConstsFixture {
  struct Memory {
    uint32_t capacity = 16000000;
    uint32_t maxNumSegs = 1000;
    uint32_t maxSeqLines = 49152;
  };

  // The values the instrument image gives its constants at start-up (a test may ask for
  // another memory granularity or sequencer repeat limit).
  static CBaseConsts InstrumentConsts(uint8_t ptsPerAddr = 16, uint32_t maxSeqStepRepeats = 16000000) {
    static constexpr float kMinVpp[] = {0.05f, 0.05f, 0.025f, 0.025f};
    static constexpr float kMaxVpp[] = {2.0f, 4.0f, 1.0f, 2.0f};
    static constexpr float kMinOffs[] = {-1.0f, -1.0f, -1.0f, -1.0f};
    static constexpr float kMaxOffs[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kWin[] = {2.0f, 3.0f, 1.5f, 2.0f};
    return CBaseConsts(75e6, 2.3e9, 12, ptsPerAddr, 16, 192, 3, maxSeqStepRepeats, 4, kMinVpp, kMaxVpp, kMinOffs,
                       kMaxOffs, kWin);
  }

  ModConstsFixture() : ModConstsFixture(Memory{}) {}
  explicit ModConstsFixture(Memory m, uint8_t ptsPerAddr = 16, uint32_t maxSeqStepRepeats = 16000000)
      : device(InstrumentConsts(ptsPerAddr, maxSeqStepRepeats)) {
    if (bounds.Init(device, m.capacity, m.maxNumSegs, m.maxSeqLines) == 2) {
      throw std::invalid_argument("ModConstsFixture: unusable memory capacity");
    }
    consts.Init(bounds);
  }
  // The members point at each other.
  ModConstsFixture(const ModConstsFixture&) = delete;
  ModConstsFixture& operator=(const ModConstsFixture&) = delete;

  // A smaller share of memory, as a unit with less memory grants.
  void Resize(Memory m) {
    if (bounds.SetArbMemProps(m.capacity, m.maxNumSegs, m.maxSeqLines) == 2) {
      throw std::invalid_argument("ModConstsFixture: unusable memory capacity");
    }
  }

  CBaseConsts device;
  CArbMemBounds bounds;
  CModulatConsts consts;
};

}  // namespace KavorElectronics::WavGen::testing
