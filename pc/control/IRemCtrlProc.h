#pragma once
// What the instrument link sees of the remote-control manager that bound it: the
// notification sink's two operations, then the manager's operations in their slot order.
// The link uses the GUI control (GUI command messages) and the channel-LED setter.
#include <cstdint>

#include "firmware/instrument/IGuiCtrl.h"

struct FwCB;

namespace pc {

// Run states of the manager.
enum CtrlMgrRunState : std::uint32_t {
  CMR_OFF = 0,
  CMR_ON = 1,
  CMR_STARTUP = 2,
  CMR_SHUTDWN = 3,
};

// "CMR_OFF", ...; "??" for any other value.
const char* CtrlMgrRunStateName(std::uint32_t state);

// GUI command messages that the link sends.
inline constexpr std::uint16_t kGuiCmdRedrawRemSymbol = 104;
inline constexpr std::uint16_t kGuiCmdDrawBusySymbol = 107;
inline constexpr std::uint16_t kGuiCmdEraseBusySymbol = 108;
inline constexpr std::uint16_t kGuiCmdShowError = 110;

// Notification codes to the control's window: 1 the LCD changed (redraw it), 2 the saved
// title area is drawn back and the LCD redrawn, 3 the mode LEDs changed, 4 the channel
// LEDs changed, 5 the run state changed (value: the new state).
inline constexpr std::uint32_t kNotifyLcdChanged = 1;
inline constexpr std::uint32_t kNotifyRestoreTitle = 2;
inline constexpr std::uint32_t kNotifyModeLeds = 3;
inline constexpr std::uint32_t kNotifyChannelLeds = 4;
inline constexpr std::uint32_t kNotifyRunState = 5;

class IMsgParentWin {
 public:
  virtual ~IMsgParentWin() = default;
  virtual bool PostNotify(std::uint32_t code, std::uint32_t value) = 0;
  virtual bool SendNotify(std::uint32_t code, std::uint32_t value) = 0;
};

class IRemCtrlProc : public IMsgParentWin {
 public:
  virtual FwCB* GetFwCallbacks() = 0;
  // The bound GUI control, null when none.
  virtual IGuiCtrl* GetGuiCtrl() = 0;
  virtual bool Start() = 0;
  virtual bool Stop() = 0;
  virtual bool PostKey(std::uint32_t key) = 0;
  virtual std::uint32_t GetState() = 0;
  virtual const char* GetStateName() = 0;
  virtual bool IsOn() = 0;
  virtual void WorkerThreadProc() = 0;
  virtual void StartupThreadProc() = 0;
  virtual void CloseNetwork() = 0;
  virtual void SetState(std::uint32_t state) = 0;
  virtual void RequestLcdRedraw() = 0;
  virtual void SetModeLeds(std::uint16_t mask) = 0;
  virtual void SetChannelLeds(std::uint16_t mask) = 0;
};

}  // namespace pc
