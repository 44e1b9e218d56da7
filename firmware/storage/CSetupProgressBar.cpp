/*
 * Shows a setup operation's progress on a GUI progress bar. OnStartOperation uses the operation's
 * SetupOpInf to tell a shutdown, a power-up or a plain store apart, then places the bar. Later
 * progress and error reports redraw it or show the error. When the GUI controller or its bar is
 * missing, the bar turns invisible and drawing stops.
 */
#include "firmware/storage/CSetupProgressBar.h"

#include <exception>

#include "firmware/foundation/Log.h"
#include "firmware/instrument/DevApi.h"
#include "firmware/instrument/IGuiCtrl.h"
#include "firmware/storage/SetupOpInf.h"

namespace {

constexpr int kPosColour = 30;
constexpr int kWhite = 255;
constexpr int kLightGray = 132;
// A store at shutdown above this many wave bytes shows the shutdown message.
constexpr std::uint32_t kBigStoreBytes = 999999;

}  // namespace

// Redraws need a move of at least 10 percent.
CSetupProgressBar::CSetupProgressBar(ILogger* logger) : CProgressMonitor(10.0) { SetLogger(logger); }

int CSetupProgressBar::Init(unsigned char visible, double minStep) {
  m_visible = false;
  m_shutdownMsgShown = false;
  m_onShutDown = false;
  m_onPowerUp = false;
  m_bigStore = false;
  InitMonitor(minStep);
  m_visible = visible != 0;
  return 0;
}

IGuiCtrl* CSetupProgressBar::GetGuiCtrl() const { return gb_pGUICtrl; }

IProgressCtrl* CSetupProgressBar::GetProgCtrl() const {
  IGuiCtrl* gui = GetGuiCtrl();
  if (gui == nullptr) return nullptr;
  return m_onShutDown || m_onPowerUp ? gui->getProgressBarObject() : gui->getStoreProgressBarObject();
}

bool CSetupProgressBar::OnStartOperation(const OprInf& info) {
  CProgressMonitor::OnStartOperation(info);
  m_shutdownMsgShown = false;
  m_onShutDown = false;
  m_onPowerUp = false;
  m_bigStore = false;
  try {
    if (m_visible) {
      const auto* op = dynamic_cast<const SetupOpInf*>(&info);
      // Only cell 0 is classified. Type 0 is a shutdown and type 1 a power-up, and a shutdown
      // storing more than 999999 wave bytes also shows the shutdown message.
      if (op != nullptr && op->cell == 0) {
        m_onShutDown = op->setupOpType == 0;
        m_bigStore = m_onShutDown && op->waveBytes > kBigStoreBytes;
        m_onPowerUp = op->setupOpType == 1;
      }
      SetUpBar();
    }
  } catch (const std::exception& e) {
    m_visible = false;
    Cancel();
    LOG_ERR("CSetupProgressBar::%s() (line=%d): %s.\n", "OnStartOperation", __LINE__, e.what());
  } catch (...) {
    m_visible = false;
    Cancel();
    LOG_ERR("CSetupProgressBar::%s() (line=%d): unknown exception.\n", "OnStartOperation", __LINE__);
  }
  return !IsCanceled();
}

// The bar's place: the boot bar of the logo screen for the power cycle operations, the
// store bar otherwise.
void CSetupProgressBar::SetUpBar() {
  IProgressCtrl* bar = GetProgCtrl();
  if (bar != nullptr) {
    if (m_onShutDown || m_onPowerUp) {
      bar->Init(30, 200, 260, 20, 0, 100, 1, 0);
      bar->drawBorder(kWhite);
    } else {
      bar->Init(100, 163, 200, 12, 0, 100, 1, 0);
      bar->drawBorder(kLightGray);
    }
  }
  if (m_bigStore && GetGuiCtrl() != nullptr) {
    GetGuiCtrl()->drawShutdownMessage();
    m_shutdownMsgShown = true;
  }
  if (bar != nullptr) {
    bar->setPos(static_cast<int>(m_progress), kPosColour);
  } else {
    // Without a bar nothing is drawn later, because OnProgress returns early while the bar is
    // invisible.
    m_visible = false;
  }
}

void CSetupProgressBar::OnProgress() {
  // During a power-up, progress is never drawn after the initial position.
  if (!m_visible || m_onPowerUp) return;
  IGuiCtrl* gui = GetGuiCtrl();
  IProgressCtrl* bar = GetProgCtrl();
  if (gui == nullptr || bar == nullptr) return;
  // Once progress reaches 80, the shutdown message is replaced by the logo and a white border.
  if (m_shutdownMsgShown && m_progress >= 80.0) {
    gui->drawLogo(0, 3);
    bar->drawBorder(kWhite);
    m_shutdownMsgShown = false;
  }
  bar->setPos(static_cast<int>(m_progress), kPosColour);
}

bool CSetupProgressBar::OnOperationErr(unsigned short row) {
  // Row 0 and a repeat of the current row show nothing. A store shows the error message, and a
  // power cycle shows the error symbol.
  if (row != 0 && row != GetErrStatus()) {
    if (!m_onShutDown && !m_onPowerUp) {
      dev_DispErrMsg(row);
    } else if (IGuiCtrl* gui = GetGuiCtrl()) {
      gui->drawErrorSymbol();
    }
  }
  // The base class records the row and redraws when it changed.
  return CProgressMonitor::OnOperationErr(row);
}

bool CSetupProgressBar::OnEndOperation() { return CProgressMonitor::OnEndOperation(); }
