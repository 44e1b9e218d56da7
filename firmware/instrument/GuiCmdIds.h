#pragma once
// The GUI command messages through which the instrument talks to the front panel: a
// 16-bit id and a 32-bit argument, handed to the GUI controller's sendGuiCmdMsg. The
// device API sends them, the GUI controller passes them to the handler the main window
// installs, and that handler answers them.
#include <cstdint>

enum : std::uint16_t {
  kGuiCmdNone = 100,         // nothing
  kGuiCmdAttrChanged = 101,  // argument: the attribute id
  kGuiCmdLock = 102,         // remote lockout
  kGuiCmdUnlock = 103,       // back to local
  kGuiCmdRedrawLxi = 104,    // the remote-interface symbol from the LAN state
  kGuiCmdDrawErr = 105,      // the error symbol
  kGuiCmdEraseErr = 106,
  kGuiCmdDrawBusy = 107,  // the hourglass
  kGuiCmdEraseBusy = 108,
  kGuiCmdRestoreTitle = 109,  // the title area as it was before a notice
  kGuiCmdShowError = 110,     // argument: the error row to show
  kGuiCmdUserMsg = 111,       // argument: the function mode whose screen opens
  kGuiCmdMode = 112,          // argument: header drawing on (non-zero) or off
};

// The handler's answer: 0 for the ids above, 6 ("Parameter not allowed") for any other.
constexpr int GuiCmdAnswer(std::uint16_t id) { return id >= kGuiCmdNone && id <= kGuiCmdMode ? 0 : 6; }

// The handler the main window installs into the GUI controller.
using GuiCmdHandler = int (*)(std::uint16_t id, std::int32_t param);
