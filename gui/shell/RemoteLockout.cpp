// Remote lockout: while a remote interface holds the instrument the lockout picture
// covers the screen (the panel driver drops keys meanwhile); back to local, the screen of
// the function mode comes back.
#include "gui/shell/GuiState.h"
#include "gui/shell/Header.h"
#include "gui/shell/MainWindowState.h"
#include "gui/shell/ShellMessages.h"
#include "gui/shell/StatusBar.h"

namespace {

constexpr long kAseqMode = 3;

bool _Locked() {
  const FwCB* fw = GUI_GetFwCB();
  return fw != nullptr && fw->IsRemoteIntfLocked != nullptr && fw->IsRemoteIntfLocked() != 0;
}

void _SetLocked(bool locked) {
  const FwCB* fw = GUI_GetFwCB();
  if (fw != nullptr && fw->LockRemoteIntf != nullptr) fw->LockRemoteIntf(locked ? 1 : 0);
}

// Back to local: the screen of the function mode (or the open setup screen) again.
void _ReactivateScreens() {
  MainWindowState& s = _MainState();
  const long mode = _ReadFunctionMode();
  if (mode == kAseqMode && s.remoteSetupOpen != 0) _SendData(s.setupScreen, msgs::kReactivate);

  // The pattern mode keeps the pulse screen open.
  const int target = _ModeToScreenId(mode);
  if (s.modeId != target && !(target == screen_id::kPatternGen && s.modeId == screen_id::kPulse)) {
    _SwitchScreen(target, s.setupScreen != 0 ? msgs::kReactivate : msgs::kAttrChanged);
    if (s.setupScreen == 0) {
      // Nothing opened over an empty work area: the main client paints it again.
      if (s.modeScreen == 0) WM_InvalidateWindow(s.client);
      return;
    }
  }
  if (s.setupScreen != 0) {
    _SendData(s.setupScreen, msgs::kReactivate);
  } else if (s.modeScreen != 0) {
    _SendData(s.modeScreen, _SendData(s.modeScreen, msgs::kAskReactivate) != 0 ? msgs::kReactivate : msgs::kTakeFocus);
  } else {
    // No screen to reactivate: the main client paints the empty work area over the
    // lockout picture.
    WM_InvalidateWindow(s.client);
  }
}

}  // namespace

int _OnGuiLock() {
  if (_Locked()) return 0;
  _SetLocked(true);
  draw_rem_lockout_message();
  const MainWindowState& s = _MainState();
  const long lastMask = _SendData(s.statusBar, SB_MSG_GET_LAST_MASK);
  if ((lastMask & SB_REBUILD_TRIGGER) == 0) _SendData(s.statusBar, msgs::kAttrChanged, SB_REBUILD_TRIGGER);
  return 0;
}

int _OnGuiUnlock() {
  if (!_Locked()) {
    DT_RedrawRemIntfSymbol();
    return 0;
  }
  _SetLocked(false);
  _ReactivateScreens();
  // The remote session may have changed anything the status bar shows (coupling, run
  // mode, sync, the trigger group): it reads all of it again before the panel is used.
  _SendData(_MainState().statusBar, msgs::kAttrChanged, SB_REFRESH_BASE | SB_REFRESH_SYNC);
  return 0;
}
