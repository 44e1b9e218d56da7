#pragma once
// The main window: the root of the front panel. It opens the status bar and the screen of
// the function mode, switches between the mode screens (one fills the area under the
// header) and the setup screens (opened over it), handles the keys no screen consumed,
// lights the mode LEDs, covers the screen while a remote interface holds the panel, and
// answers the instrument's GUI command messages. GUI thread only.
#include <cstdint>

#include "firmware/instrument/DevCallbackTables.h"
#include "firmware/instrument/GuiCmdIds.h"
#include "platform/guikit/WM.h"

// Zeroes the module, keeps the two tables, puts the GUI command handler into
// *callbackSlot (when not null), reads the LAN state, opens the main window and the status
// bar, and opens the screen of the current function mode: answers that screen's handle
// (0 when none opened).
int Main_InitDialog(const FwCB* fwcb, const HwCB* hwcb, GuiCmdHandler* callbackSlot);

// 1 when the function mode may change, 0 on a slave instrument (unless channel 2 is
// selected with coupling off). On refusal with a parent, the slave notice opens as its
// child with the focus, its handle stored through boxOut (when not null).
int Main_SlaveMessage(WM_HWIN parent, WM_HWIN* boxOut);

// Reads the LAN state; when something changed, redraws the remote-interface symbol and
// tells the remote-interface screen while it is open.
void GUI_RedrawLxiStatus();
// The periodic refresh of the instrument's LAN-state command: reads the LAN state, redraws
// the remote-interface symbol whatever changed, and tells the remote-interface screen of
// a change while it is open.
void GUI_RefreshLanState();
