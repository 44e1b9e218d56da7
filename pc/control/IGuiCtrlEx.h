#pragma once
// The PC control's GUI control: the instrument's interface, extended by what the PC
// needs: a GUI step, key input, and the two LED rows that the control paints over the
// panel picture (the ten mode LEDs and the four output LEDs).
#include <cstdint>

#include "firmware/instrument/IGuiCtrl.h"

namespace pc {

class IGuiCtrlEx : public IGuiCtrl {
 public:
  // One pass of the kit's executor.
  virtual void Tick() = 0;
  // GUI command 100 through the manager's GUI control.
  virtual void Refresh() = 0;
  // A key for the next tick: true when it was stored.
  virtual bool PutKey(std::uint32_t key) = 0;
  // Both masks 0, both LED rows not drawn since; -1.
  virtual std::int32_t ResetLeds() = 0;
  // GUI command 109 (the saved header area drawn back) through the manager's GUI control.
  virtual void RestoreTitle() = 0;
  // Bit i: mode LED i lit (bits 0 to 9: standard, arbitrary, sequence, modulation, pulse,
  // run mode, store/recall, utility, markers, outputs).
  virtual std::uint32_t GetModeLeds() = 0;
  // Stores the mask: false when it equals the current one and the row was drawn since
  // the last reset (nothing to repaint), true otherwise.
  virtual bool SetModeLeds(std::uint32_t mask) = 0;
  // Bit i: the output LED of channel i + 1 lit.
  virtual std::uint32_t GetChannelLeds() = 0;
  virtual bool SetChannelLeds(std::uint32_t mask) = 0;
};

}  // namespace pc
