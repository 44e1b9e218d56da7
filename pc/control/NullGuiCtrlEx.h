#pragma once
// A PC GUI control without a GUI: the instrument's null slots, and nothing to tick, no key
// taken, no LEDs lit. Tests and benchmarks derive from it and override what they need.
#include "firmware/instrument/NullGuiCtrl.h"
#include "pc/control/IGuiCtrlEx.h"

namespace pc {

class NullGuiCtrlEx : public NullGuiCtrlOf<IGuiCtrlEx> {
 public:
  void Tick() override {}
  void Refresh() override {}
  bool PutKey(std::uint32_t) override { return false; }
  std::int32_t ResetLeds() override { return -1; }
  void RestoreTitle() override {}
  std::uint32_t GetModeLeds() override { return 0; }
  bool SetModeLeds(std::uint32_t) override { return false; }
  std::uint32_t GetChannelLeds() override { return 0; }
  bool SetChannelLeds(std::uint32_t) override { return false; }
};

}  // namespace pc
