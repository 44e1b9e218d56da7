#pragma once
// A generator unit whose generator designs hand-written scripts, put in place of one of
// the image's own units (modulation, digital pulse, pattern) where a test needs a design
// the waveform library would not give at will. Designed at once: the script's clock and
// sequencer use, the burst count and the repetition trigger are the test's.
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
