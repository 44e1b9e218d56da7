#pragma once
// What the main window's files share: its module state and the steps that more than one
// of them takes. GUI thread only; not for the screens (they use MainWindow.h).
#include <cstdint>

#include "platform/guikit/WM.h"

struct MainWindowState {
  WM_HWIN frame = 0;
  WM_HWIN client = 0;
  WM_HWIN factoryBox = 0;   // the factory-defaults question while it is open
  WM_HWIN modeScreen = 0;
  WM_HWIN statusBar = 0;
  WM_HWIN setupScreen = 0;
  std::int16_t modeId = 0;  // the screen id of the open mode screen
  std::uint8_t remoteSetupOpen = 0;
};

// The one instance, zeroed by Main_InitDialog.
MainWindowState& _MainState();

// Sends a message with a data word to a window; the data word the window leaves (0 for
// handle 0: a screen that is not open answers nothing).
long _SendData(WM_HWIN h, int id, long data = 0);

// The screen id of a function mode, -1 for a mode without a screen.
constexpr int _ModeToScreenId(long mode) {
  switch (mode) {
    case 0: return 40;
    case 1: return 41;
    case 2:
    case 3: return 42;
    case 4: return 43;
    case 5: return 80;
    case 6: return 85;
    default: return -1;
  }
}

// Opens the screen with the id while the main window handles the message with
// `messageId` (which decides the repaint flag and whether the title path is cleared);
// answers the handle of the mode screen it opened, 0 when it opened none.
WM_HWIN _SwitchScreen(int id, int messageId);

// Who opens the screens of the table: the screens' entry points, or, for a test, its own
// opener (null: the entry points again). The factory-defaults question is always the
// main window's own.
using ScreenOpener = WM_HWIN (*)(int id, WM_HWIN parent, int repaint);
void _SetScreenOpener(ScreenOpener opener);

// The factory-defaults question over the parent (it takes the focus).
WM_HWIN _CreateFactoryDefaultsBox(WM_HWIN parent);

// The keys 0 (SYNC output on/off), 77 (output on/off) and 36 (manual trigger).
void _OnMainKey(int key);

// GUI commands 102 and 103: remote lockout and back to local. 0.
int _OnGuiLock();
int _OnGuiUnlock();

// The GUI command handler installed into the GUI controller.
int _OnGuiCmdMsg(std::uint16_t id, std::int32_t param);

// The callback of the main client.
void _cbMainWindow(WM_MESSAGE* msg);

// The function mode (attribute 1060); 0 when it cannot be read.
long _ReadFunctionMode();
