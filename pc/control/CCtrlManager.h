#pragma once
// The remote-control manager of the PC control: owns the instrument link and its TCP
// channel, fills the PC's firmware-callback table with functions that call the link,
// connects on the startup thread, runs the whole front-panel GUI on the worker thread
// (keys and a GUI tick every 100 ms) and tells the control's window of its run state,
// LED changes and redraws.
//
// The programs use the one manager of GetInstance; tests make their own. The entries of
// the firmware-callback table reach the published manager: the one of GetInstance, or
// the one bound last by Init.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "firmware/instrument/DevCallbackTables.h"
#include "pc/control/CNetwork.h"
#include "pc/control/CRemCtrlProc.h"
#include "pc/control/Core.h"
#include "pc/control/INetworkParams.h"

namespace pc {

// GUI command 112: the header drawn (1) or not (0).
inline constexpr std::uint16_t kGuiCmdHeaderDrawing = 112;

class CCtrlManager final : public CRemCtrlProc {
 public:
  CCtrlManager();
  ~CCtrlManager() override;

  // The program's manager, made and published on the first call.
  static CCtrlManager& GetInstance();
  // The manager the firmware-callback entries reach; null before any was published.
  static CCtrlManager* Published();

  // Binding, when the control's window is created: the GUI control (handed the two
  // callback tables), the notification sink, the LCD; any run stopped; the control's
  // network parameters kept; started when off and both texts are set.
  void Init(IGuiCtrl* gui, IMsgParentWin* sink, ILcdCtrl* lcd, INetworkParams* params);
  // Unbinding, when the window goes: stopped unless off, the network closed, every
  // binding dropped.
  void Exit();
  bool IsBound() const { return m_bound; }

  FwCB* GetFwCallbacks() override { return &m_fwCallbacks; }
  void WorkerThreadProc() override;
  void StartupThreadProc() override;
  // Unbinds the link (waiting for an operation in progress) and deletes the own channel.
  void CloseNetwork() override;

  // GUI command 112 through the bound GUI control.
  void SetHeaderDrawing(bool on);

  // How long a query of the channel waits for its reply (default 4000 ms); for the next
  // connection.
  void SetQueryTimeoutMs(std::uint32_t ms) { m_timeoutMs = ms; }

  Core& GetCore() { return m_core; }
  // The own channel's interface type, 0 without a channel.
  std::int32_t ChannelIntfType();

 protected:
  bool OnStarting() override;
  void InterruptNetwork() override;

 private:
  // The startup thread's failure: off, the LCD cleared, both threads asked to end.
  void startupFailed(std::uint16_t row);
  void mainLoop();

  FwCB m_fwCallbacks;
  INetworkParams* m_params = nullptr;
  bool m_bound = false;
  Core m_core;
  // The address and port of the run in progress, copied from the parameters at its start.
  bool m_haveParams = false;
  std::string m_ip;
  std::string m_port;
  std::uint32_t m_timeoutMs = CNetwork::kDefaultTimeoutMs;
  // Ends a connect in progress when a stop is asked for (an eventfd, -1 when none).
  int m_cancelFd = -1;
  std::mutex m_channelLock;
  std::unique_ptr<CNetwork> m_channel;
};

// The PC's firmware-callback table (its entries reach the published manager) and its
// remote-lock flag, one for the process.
FwCB PcFwCallbacks();

}  // namespace pc
