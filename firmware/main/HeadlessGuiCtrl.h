#pragma once
// The GUI controller of a build without a front panel: it logs the boot progress and the
// start screens, and it has no GUI command handler: the changes of the panel's state (the
// lock for remote use and back to local when the state changes, screens on or off) are
// logged, and every command answers -1.
#include <vector>

#include "firmware/instrument/IGuiCtrl.h"

class HeadlessGuiCtrl final : public IGuiCtrl, private IProgressBar {
 public:
  void startup() override;
  bool poll() override { return false; }
  IProgressBar* getProgressBarObject() override { return this; }
  void drawErrorSymbol() override;
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override;
  int sendGuiCmdMsg(std::uint16_t id, long param) override;

  // The positions the progress bar was set to.
  const std::vector<int>& progress() const { return m_progress; }
  bool errorSymbolDrawn() const { return m_errorSymbol; }

 private:
  void setRange(int lower, int upper) override;
  void setPos(int position, int colour) override;
  void drawBorder(int colour) override;
  int getUpper() const override { return m_upper; }
  int getPos() const override { return m_pos; }

  std::vector<int> m_progress;
  int m_pos = 0;
  bool m_errorSymbol = false;
  bool m_remoteLocked = false;
  int m_upper = 100;
};
