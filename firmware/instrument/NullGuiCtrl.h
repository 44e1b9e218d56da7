#pragma once
// A GUI controller without a screen: nothing to start or step, no progress bars, nothing to
// draw, and no handler for GUI command messages (-1). Programs and tests without a front
// panel derive from it and override what they need; NullGuiCtrlOf gives the same slots to
// an interface derived from IGuiCtrl.
#include <cstdint>

#include "firmware/instrument/IGuiCtrl.h"

template <class GuiInterface>
class NullGuiCtrlOf : public GuiInterface {
 public:
  int startup() override { return 0; }
  int poll() override { return 0; }
  IProgressCtrl* getProgressBarObject() override { return nullptr; }
  IProgressCtrl* getProgressBarObject() const override { return nullptr; }
  IProgressCtrl* getStoreProgressBarObject() override { return nullptr; }
  IProgressCtrl* getStoreProgressBarObject() const override { return nullptr; }
  void drawErrorSymbol() override {}
  void drawShutdownMessage() override {}
  void drawLogo(std::uint16_t, std::uint8_t) override {}
  int sendGuiCmdMsg(std::uint16_t, long) override { return -1; }
};

using NullGuiCtrl = NullGuiCtrlOf<IGuiCtrl>;
