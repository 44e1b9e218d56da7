#pragma once
// The GUI controller of a build without a front panel: it logs the boot and store
// progress, the start screens and the shutdown message, and it has no GUI command
// handler: the changes of the panel's state (the lock for remote use and back to local
// when the state changes, screens on or off) are logged, and every command answers -1.
#include <vector>

#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/main/HeadlessProgressBar.h"

class HeadlessGuiCtrl final : public IGuiCtrl {
 public:
  void startup() override;
  bool poll() override { return false; }
  IProgressBar* getProgressBarObject() override { return &m_bootBar; }
  IProgressBar* getStoreProgressBarObject() override { return &m_storeBar; }
  void drawErrorSymbol() override;
  void drawShutdownMessage() override;
  void drawLogo(std::uint16_t picture, std::uint8_t flags) override;
  int sendGuiCmdMsg(std::uint16_t id, long param) override;

  // The positions the boot and the store progress bar were set to.
  const std::vector<int>& progress() const { return m_bootBar.positions(); }
  const std::vector<int>& storeProgress() const { return m_storeBar.positions(); }
  bool errorSymbolDrawn() const { return m_errorSymbol; }

 private:
  HeadlessProgressBar m_bootBar{"progress"};
  HeadlessProgressBar m_storeBar{"store progress"};
  bool m_errorSymbol = false;
  bool m_remoteLocked = false;
};
