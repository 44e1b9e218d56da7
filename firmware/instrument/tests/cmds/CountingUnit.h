#pragma once
// A generator unit (a scripted generator, so the hardware update can build its wave) that
// records how often its design was dropped.
#include "firmware/instrument/tests/ScriptedUnit.h"

namespace cmds_test {

class CountingUnit final : public scripted_unit::CScriptedUnit {
 public:
  void ClearTempInfo() override {
    ++cleared;
    CScriptedUnit::ClearTempInfo();
  }
  int cleared = 0;
};

}  // namespace cmds_test
