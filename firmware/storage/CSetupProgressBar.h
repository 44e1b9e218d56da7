#pragma once
// The progress of a setup archive operation on the front panel: the store bar, or the
// boot bar of the logo screen while the power-up setup is stored at shutdown or restored
// at power-up. A big store at shutdown first shows the shutdown message, replaced by the
// plain logo screen once the store is well advanced. Without a GUI object or bar the bar
// turns invisible and the operation runs on.
#include "firmware/storage/CProgressMonitor.h"

class IGuiCtrl;
class IProgressCtrl;

class CSetupProgressBar : public CProgressMonitor {
 public:
  explicit CSetupProgressBar(ILogger* logger);

  bool OnStartOperation(const OprInf& info) override;
  bool OnEndOperation() override;
  bool OnOperationErr(unsigned short row) override;
  void OnProgress() override;
  // Prepares the bar for one operation: drawn when `visible` is not 0. Returns 0.
  virtual int Init(unsigned char visible, double minStep);

  IProgressCtrl* GetProgCtrl() const;
  IGuiCtrl* GetGuiCtrl() const;
  bool IsVisible() const { return m_visible; }
  bool IsOnShutDown() const { return m_onShutDown; }
  bool IsOnPowerUp() const { return m_onPowerUp; }

 private:
  void SetUpBar();

  bool m_visible = false;
  bool m_shutdownMsgShown = false;
  bool m_onShutDown = false;
  bool m_onPowerUp = false;
  bool m_bigStore = false;
};
