#pragma once
// A generator unit whose generator designs hand-written scripts, for the image's
// generator modes (modulation, digital pulse, pattern) while no generator of the
// waveform library serves them. Designed at once: the script's clock and sequencer use,
// the burst count and the repetition trigger are the test's.
#include "firmware/waveunits/CSingleGenUnit.h"
#include "firmware/waveunits/tests/GenUnitFakes.h"

namespace scripted_unit {

class CScriptedUnit : public CSingleGenUnit<genunit_test::FakeGen, &genunit_test::FakeGen::CopyAll> {
 public:
  CScriptedUnit() {
    Gen().designed = true;
    Gen().designNeeded = false;
  }
  // The designed script: its sample clock and whether it plays through the sequencer.
  void design(double sclk, bool sequencer) {
    Gen().single.sclk = sclk;
    Gen().single.sequencer = sequencer;
  }
};

}  // namespace scripted_unit
